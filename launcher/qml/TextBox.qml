// A single-line text field in the launcher's look; the number box is drawn the same way.
import QtQuick
import QtQuick.Controls.Basic

TextField {
    id: field

    implicitWidth: 240
    font.family: Theme.family
    font.pixelSize: Theme.body
    color: Theme.chalk
    selectionColor: Theme.blue
    placeholderTextColor: Theme.faint
    leftPadding: 10
    rightPadding: 10

    background: Rectangle {
        implicitHeight: 34
        radius: 8
        color: Theme.panel
        border.width: 1
        border.color: field.activeFocus ? Theme.blue : Theme.line
    }
}
