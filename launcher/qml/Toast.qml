// The short message at the bottom right that says what just happened or what went wrong.
// Information closes by itself after 4.5 s; an error stays until the user closes it, since
// it may be the only place that says why a game did not start. Long texts scroll inside
// and can be selected.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T

Popup {
    id: toast

    property bool error: false
    property string message: ""
    readonly property Timer hide: Timer {
        onTriggered: toast.close()
    }

    // One toast and no queue: a new message replaces the shown one at once, and the last
    // message decides whether the toast closes by itself.
    function show(text, isError) {
        message = text
        error = isError
        open()
        if (isError) {
            hide.stop()
        } else {
            hide.interval = 4500
            hide.restart()
        }
    }

    parent: T.Overlay.overlay
    // The right edge stays 24 px from the window's and the bottom edge 128 px above the
    // window's bottom, so a taller toast grows upwards.
    x: (parent ? parent.width : 0) - width - 24
    y: (parent ? parent.height : 0) - height - 128
    width: Math.min(440, (parent ? parent.width : 488) - 48)
    padding: 16
    leftPadding: 22
    closePolicy: Popup.CloseOnPressOutside

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
    }

    background: Rectangle {
        color: Theme.panel
        radius: 12
        border.color: Theme.line

        Rectangle {
            width: 4
            radius: 2
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 10
            color: toast.error ? Theme.red : Theme.blue
        }
    }

    contentItem: RowLayout {
        spacing: 10

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(messageText.implicitHeight, toast.parent ? toast.parent.height * 0.6 : 400)
            clip: true

            TextArea {
                id: messageText
                text: toast.message
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WordWrap
                color: Theme.chalk
                selectionColor: Theme.blue
                font.family: Theme.family
                font.pixelSize: Theme.body
                background: null
                padding: 0
            }
        }

        Text {
            Layout.alignment: Qt.AlignTop
            text: "\u2715"
            color: Theme.dim
            font.pixelSize: Theme.body

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: toast.close()
            }
        }
    }
}
