// Asks before an action that cannot be undone in one click. A screen places one and calls
// ask(); the action runs only when the user presses the confirming button, after the
// dialog has closed. Escape, "Cancel" and a press outside close it without running it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

Popup {
    id: dialog

    property string heading: ""
    property string text: ""
    property string confirmText: "OK"
    property bool dangerous: false
    property var action: null

    function ask(heading, text, confirmText, dangerous, action) {
        dialog.heading = heading
        dialog.text = text
        dialog.confirmText = confirmText
        dialog.dangerous = dangerous
        dialog.action = action
        open()
    }

    // Above every page, whichever item declares the dialog.
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 524) - 64)
    modal: true
    focus: true
    padding: 24

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: Rectangle {
        color: Theme.panel
        radius: 14
        border.color: Theme.line
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: dialog.heading
            color: Theme.chalk
            font.family: Theme.family
            font.pixelSize: Theme.title
            font.weight: Font.ExtraBold
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.fillWidth: true
            text: dialog.text
            color: Theme.dim
            font.family: Theme.family
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
            lineHeight: 1.2
        }

        // Neither button takes the focus when the dialog opens, so Enter confirms nothing.
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            spacing: 10

            PillButton {
                text: "Cancel"
                onClicked: dialog.close()
            }
            PillButton {
                text: dialog.confirmText
                kind: dialog.dangerous ? "danger" : "primary"
                onClicked: {
                    dialog.close()
                    if (dialog.action)
                        dialog.action()
                }
            }
        }
    }
}
