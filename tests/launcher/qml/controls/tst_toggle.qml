import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The knob slides to the other end, whether the user or the bound value moves it.
Item {
    id: root
    width: 200
    height: 100

    property bool stored: false

    Toggle {
        id: toggle
        checked: root.stored
        onToggled: root.stored = checked
    }
    SignalSpy { id: toggledSpy; target: toggle; signalName: "toggled" }

    ScreenTestCase {
        name: "Toggle"
        scene: root

        readonly property Item knob: toggle.indicator.children[0]

        function init() {
            root.forceActiveFocus()
            root.stored = false
            tryCompare(knob, "x", 3)
            toggledSpy.clear()
        }

        function test_click_slides_the_knob() {
            mouseClick(toggle)
            compare(toggledSpy.count, 1)
            verify(root.stored)
            // It starts where it was and ends 18 px further, 3 px from the other end.
            verify(knob.x < 21)
            compare(colourAt(toggle, 12, 1), Theme.blue.toString())
            tryCompare(knob, "x", 21)
        }

        function test_value_from_elsewhere_slides_the_knob() {
            root.stored = true
            verify(toggle.checked)
            verify(knob.x < 21)
            tryCompare(knob, "x", 21)
            root.stored = false
            verify(knob.x > 3)
            tryCompare(knob, "x", 3)
            compare(colourAt(toggle, 12, 1), Theme.line.toString())
            compare(toggledSpy.count, 0)
        }

        // The border shows only after focus by Tab.
        function test_focus_border() {
            mouseClick(toggle)
            compare(colourAt(toggle, 21, 0), Theme.blue.toString())
            root.forceActiveFocus()
            toggle.forceActiveFocus(Qt.TabFocusReason)
            compare(colourAt(toggle, 21, 0), Theme.chalk.toString())
        }
    }
}
