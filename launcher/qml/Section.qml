// A group under a heading, with an optional note, above the items declared inside it.
// An empty heading or note takes no room.
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: root

    property string title: ""
    property string note: ""
    default property alias content: body.data

    spacing: 10

    Text {
        visible: text.length > 0
        text: root.title
        color: Theme.chalk
        font.family: Theme.family
        font.pixelSize: Theme.title
        font.weight: Font.ExtraBold
    }
    Text {
        Layout.fillWidth: true
        visible: text.length > 0
        text: root.note
        wrapMode: Text.WordWrap
        color: Theme.dim
        font.family: Theme.family
        font.pixelSize: Theme.body
        lineHeight: 1.2
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        spacing: 4
    }
}
