import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The drop-down list opens below its field at most 320 px high, marks the current entry
// and reports the user's pick.
Item {
    id: root
    width: 500
    height: 600

    Component {
        id: choiceComponent
        Choice { x: 20; y: 20 }
    }
    SignalSpy { id: activatedSpy; signalName: "activated" }

    ScreenTestCase {
        name: "Choice"
        scene: root

        function makeChoice(properties) {
            const choice = createTemporaryObject(choiceComponent, root, properties)
            activatedSpy.target = choice
            activatedSpy.clear()
            return choice
        }

        // Opens the list and waits for its rows.
        function openList(choice) {
            mouseClick(choice)
            tryCompare(choice.popup, "opened", true)
            tryVerify(() => choice.popup.contentItem.itemAtIndex(0) !== null)
        }

        function entries(count) {
            return Array.from({ length: count }, (_, i) => "Entry " + i)
        }

        function rowTexts(choice) {
            const list = choice.popup.contentItem
            let colours = []
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                colours.push(row ? row.contentItem.color.toString() : "unbuilt")
            }
            return colours
        }

        function test_height_data() {
            return [
                { tag: "three entries", count: 3, scrolls: false },
                { tag: "sixteen entries", count: 16, scrolls: true },
            ]
        }

        function test_height(data) {
            const choice = makeChoice({ model: entries(data.count), currentIndex: 0 })
            compare(choice.popup.contentItem.count, 0)  // no rows while closed
            openList(choice)
            const list = choice.popup.contentItem
            const rows = list.contentHeight
            compare(choice.popup.height, data.scrolls ? 320 : rows + 8)
            compare(rows > 312, data.scrolls)
            compare(choice.popup.y, choice.height + 4)
            compare(colourAt(choice, 0, choice.height / 2), Theme.blue.toString())
        }

        function test_current_entry_data() {
            return [
                { tag: "second", current: 1, shown: "Entry 1" },
                { tag: "none", current: -1, shown: "" },
            ]
        }

        function test_current_entry(data) {
            const choice = makeChoice({ model: entries(3), currentIndex: data.current })
            compare(choice.contentItem.text, data.shown)
            openList(choice)
            const marquee = Theme.marquee.toString(), chalk = Theme.chalk.toString()
            tryVerify(() => rowTexts(choice).indexOf("unbuilt") < 0)
            compare(rowTexts(choice), [0, 1, 2].map(i => i === data.current ? marquee : chalk))
        }

        // A pick is reported also when it is the current entry already.
        function test_pick() {
            const choice = makeChoice({ model: entries(3), currentIndex: 2 })
            for (const index of [0, 2]) {
                openList(choice)
                mouseClick(choice.popup.contentItem.itemAtIndex(index))
                tryCompare(choice.popup, "visible", false)
                choice.currentIndex = 2  // the owner's binding brings it back
            }
            compare(firstArguments(activatedSpy), [0, 2])
            compare(colourAt(choice, 0, choice.height / 2), Theme.line.toString())
        }

        function test_text_role() {
            const choice = makeChoice({ model: [{ name: "Keep open" }, { name: "Minimise" }], textRole: "name", currentIndex: 1 })
            compare(choice.contentItem.text, "Minimise")
            openList(choice)
            compare(choice.popup.contentItem.itemAtIndex(0).contentItem.text, "Keep open")
        }
    }
}
