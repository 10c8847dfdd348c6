// One setting: its name and, when there is one, a help line on the left; the items
// declared inside the row (normally its one control) at the right edge.
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: root

    property string label: ""
    property string help: ""
    default property alias control: holder.data

    Layout.fillWidth: true
    Layout.minimumHeight: 48
    spacing: 24

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Text {
            Layout.fillWidth: true
            text: root.label
            color: Theme.chalk
            font.family: Theme.family
            font.pixelSize: Theme.lead
            wrapMode: Text.WordWrap
        }
        // Hidden while empty, so it leaves no gap under the label.
        Text {
            Layout.fillWidth: true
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
        Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
    }
}
