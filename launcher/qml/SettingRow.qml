// One setting: its name and, when there is one, a help line on the left; the items
// declared inside the row (normally its one control) at the right edge.
//
// Placed with anchors rather than a row layout: a layout that first met the row while
// its help line wrapped at a narrow width kept the control at that height's centre after
// the row grew wider and lower, while anchors follow every change of the row's height.
import QtQuick
import QtQuick.Layouts

Item {
    id: root

    property string label: ""
    property string help: ""
    default property alias control: holder.data

    Layout.fillWidth: true
    implicitWidth: Math.max(name.implicitWidth, helpLine.visible ? helpLine.implicitWidth : 0) + 24 + holder.width
    implicitHeight: Math.max(48, texts.implicitHeight, holder.height)

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: holder.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            id: name
            width: texts.width
            text: root.label
            color: Theme.chalk
            font.family: Theme.family
            font.pixelSize: Theme.lead
            wrapMode: Text.WordWrap
        }
        // Hidden while empty, so it leaves no gap under the label.
        Text {
            id: helpLine
            width: texts.width
            visible: text.length > 0
            text: root.help
            color: Theme.dim
            font.family: Theme.family
            font.pixelSize: Theme.small + 1
            wrapMode: Text.WordWrap
        }
    }

    Row {
        id: holder
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
