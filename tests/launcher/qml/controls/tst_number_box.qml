import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// A finished edit brings the typed number within range, shows it and reports it only
// when it differs; the box never changes `number` itself.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: boxComponent
        NumberBox {}
    }
    TextBox { id: elsewhere; y: 100 }
    SignalSpy { id: editedSpy; signalName: "edited" }

    ScreenTestCase {
        scene: root
        name: "NumberBox"

        function makeBox(properties) {
            const box = createTemporaryObject(boxComponent, root, properties)
            editedSpy.target = box
            editedSpy.clear()
            return box
        }

        function typeInto(box, typed) {
            mouseClick(box)
            box.selectAll()
            for (const character of typed)
                keyClick(character)
        }


        function test_finish_data() {
            return [
                { tag: "below from", from: 320, to: 16384, number: 800, typed: "100", shown: "320", edited: [320] },
                { tag: "below from, already from", from: 320, to: 16384, number: 320, typed: "100", shown: "320", edited: [] },
                { tag: "the same number typed differently", from: 320, to: 16384, number: 800, typed: "0800", shown: "800", edited: [] },
                { tag: "within range", from: 320, to: 16384, number: 800, typed: "1024", shown: "1024", edited: [1024] },
                { tag: "to itself", from: 320, to: 16384, number: 800, typed: "16384", shown: "16384", edited: [16384] },
                { tag: "by leaving the field", from: 320, to: 16384, number: 800, typed: "1024", leave: true, shown: "1024", edited: [1024] },
                // Nothing typed: the shown number still goes through the steps.
                { tag: "untouched, within range", from: 320, to: 16384, number: 800, typed: "", shown: "800", edited: [] },
                { tag: "untouched, below from", from: 320, to: 16384, number: 100, typed: "", shown: "320", edited: [320] },
                { tag: "from above to", from: 500, to: 100, number: 50, typed: "70", shown: "500", edited: [500] },
                // These finish no edit: the text stays as typed and nothing is reported.
                { tag: "empty field", from: 320, to: 16384, number: 800, typed: "", clear: true, shown: "", edited: [] },
                { tag: "above to, as many digits", from: 320, to: 16384, number: 800, typed: "20000", shown: "20000", edited: [] },
                { tag: "empty field left", from: 320, to: 16384, number: 800, typed: "", clear: true, leave: true, shown: "", edited: [] },
                // What cannot be typed at all.
                { tag: "a minus sign", from: 0, to: 99999, number: 10, typed: "-5", shown: "5", edited: [5] },
                { tag: "more digits than to", from: 0, to: 99, number: 10, typed: "123", shown: "12", edited: [12] },
            ]
        }

        function test_finish(data) {
            const box = makeBox({ from: data.from, to: data.to, number: data.number })
            if (data.clear) {
                mouseClick(box)
                box.selectAll()
                keyClick(Qt.Key_Delete)
            } else if (data.typed !== "") {
                typeInto(box, data.typed)
            } else {
                mouseClick(box)
            }
            if (data.leave)
                elsewhere.forceActiveFocus()
            else
                keyClick(Qt.Key_Return)
            compare(box.text, data.shown)
            compare(firstArguments(editedSpy), data.edited)
            compare(box.number, data.number)
        }

        // After an edit, a change of `number` from outside shows at once.
        function test_number_from_outside() {
            const box = makeBox({ from: 320, to: 16384, number: 800 })
            compare(box.text, "800")
            typeInto(box, "1024")
            keyClick(Qt.Key_Return)
            box.number = 1280
            compare(box.text, "1280")
            compare(firstArguments(editedSpy), [1024])
        }

        // Both fields show active focus by their border alone; the placeholder is faint.
        function test_border_and_placeholder() {
            const box = makeBox({ number: 1 })
            const line = Theme.line.toString(), blue = Theme.blue.toString()
            for (const field of [box, elsewhere]) {
                root.forceActiveFocus()
                compare(colourAt(field, 0, field.height / 2), line)
                mouseClick(field)
                compare(colourAt(field, 0, field.height / 2), blue)
            }
            elsewhere.placeholderText = "Card name"
            elsewhere.text = ""
            compare(elsewhere.placeholderTextColor.toString(), Theme.faint.toString())
        }
    }
}
