import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The slider reports each change the user makes, snapped to its step, and nothing else;
// its text follows the value through the format.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: sliderComponent
        ValueSlider { from: 0; to: 10; stepSize: 1; value: 0 }
    }
    SignalSpy { id: movedSpy; signalName: "moved" }

    ScreenTestCase {
        scene: root
        name: "ValueSlider"

        function makeSlider(properties) {
            const slider = createTemporaryObject(sliderComponent, root, properties)
            movedSpy.target = slider
            movedSpy.clear()
            return slider
        }


        // A drag across three and a bit steps, a pixel at a time: each new step once.
        function test_drag_snaps_to_steps() {
            const slider = makeSlider({})
            const inner = slider.children[0]
            const step = (inner.availableWidth - inner.handle.width) / 10
            const x0 = inner.leftPadding + inner.handle.width / 2, y = inner.height / 2
            mousePress(inner, x0, y)
            for (let x = x0; x <= x0 + 3.4 * step; ++x)
                mouseMove(inner, x, y)
            verify(slider.pressed)
            compare(inner.handle.color.toString(), Theme.chalk.toString())
            mouseRelease(inner, x0 + 3.4 * step, y)
            compare(firstArguments(movedSpy), [1, 2, 3])
            compare(slider.value, 3)
            compare(inner.handle.color.toString(), "#dde3ec")
        }

        function test_keys_move_by_a_step() {
            const slider = makeSlider({ value: 4 })
            slider.children[0].forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(firstArguments(movedSpy), [5, 4, 3])
        }

        // A value from a binding or an assignment moves the handle and the text only.
        function test_value_from_outside() {
            const slider = makeSlider({ format: v => v + " per second" })
            const inner = slider.children[0]
            slider.value = 10
            compare(slider.children[1].text, "10 per second")
            compare(inner.handle.x + inner.handle.width, inner.leftPadding + inner.availableWidth)
            compare(inner.background.children[0].width, inner.availableWidth)
            slider.value = 0
            compare(inner.handle.x, inner.leftPadding)
            compare(inner.background.children[0].width, 0)
            compare(firstArguments(movedSpy), [])
        }

        function test_default_format_data() {
            return [
                { value: 0.49, text: "0" },
                { value: 99.5, text: "100" },
                { value: 2.5, text: "3" },
                { value: -2.5, text: "-2" },
            ]
        }

        function test_default_format(data) {
            const slider = makeSlider({ from: -100, to: 100, stepSize: 0, value: data.value })
            compare(slider.children[1].text, data.text)
        }
    }
}
