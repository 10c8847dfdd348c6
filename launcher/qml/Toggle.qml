// The launcher's on/off switch: a pill-shaped track with a round knob that slides to the
// other end, and no label (the setting row around it carries the words).
import QtQuick
import QtQuick.Controls.Basic

Switch {
    id: control

    padding: 0
    hoverEnabled: true
    implicitWidth: 42
    implicitHeight: 24
    contentItem: Item {}

    indicator: Rectangle {
        implicitWidth: 42
        implicitHeight: 24
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.blue : Theme.line
        // The label is empty, so this dims the whole visible switch.
        opacity: control.enabled ? 1 : 0.45
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.chalk

        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: Theme.chalk

            // A click and a change of the bound value from elsewhere both slide the knob.
            Behavior on x {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }
    }
}
