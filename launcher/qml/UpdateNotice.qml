// The pill at the top right of every page while a newer release is offered or being
// installed: what is out and the offer to install it (or its page when this launcher
// cannot), then how the update goes, with a way to stop it. The cross hides the offer
// of that one release until the launcher starts again.
import QtQuick
import QtQuick.Layouts
import Varnok.Launcher

Rectangle {
    id: root

    // The release whose offer the user closed; kept in memory only.
    property string dismissed: ""
    readonly property bool busy: Updater.state !== Updater.Idle

    function text() {
        switch (Updater.state) {
        case Updater.Downloading:
            return "Downloading " + Updater.name + ": " + Math.floor(Updater.progress * 100) + "%"
        case Updater.Unpacking:
            return "Unpacking " + Updater.name
        case Updater.Waiting:
            return Updater.name + (Launcher.buildingId !== "" ? " installs when the build ends."
                                                              : " installs when the game closes.")
        case Updater.Installing:
            return "Installing " + Updater.name
        default:
            return Updater.name + " is out."
        }
    }

    function askToInstall() {
        confirm.ask("Update to " + Updater.name + "?",
                    "Varnok downloads it (" + Updater.sizeMB + " MB), puts it in place of this version "
                    + "and opens again. Your saves, settings and disc images stay as they are."
                    + (Updater.rebuilds ? " Then choose Update on each game you installed, to build it "
                                          + "for the new version." : ""),
                    "Update", false, () => Updater.install())
    }

    visible: Updater.name !== "" && (busy || Updater.name !== dismissed)
    implicitWidth: notice.implicitWidth + 40
    implicitHeight: notice.implicitHeight + 14
    radius: height / 2
    color: Qt.rgba(0.082, 0.102, 0.145, 0.92)
    border.color: Theme.line

    RowLayout {
        id: notice
        anchors.centerIn: parent
        spacing: 12

        Rectangle {
            objectName: "dot"
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: Theme.blue
        }
        Text {
            objectName: "sentence"
            text: root.text()
            color: Theme.chalk
            font.pixelSize: Theme.lead
        }
        PillButton {
            objectName: "updateButton"
            visible: !root.busy && Updater.canInstall
            kind: "primary"
            text: "Update"
            onClicked: root.askToInstall()
        }
        PillButton {
            objectName: "pageButton"
            visible: !root.busy
            text: Updater.canInstall ? "What's new" : "Download"
            onClicked: Launcher.openLink(Updater.page)
        }
        PillButton {
            objectName: "stopButton"
            visible: Updater.state === Updater.Downloading || Updater.state === Updater.Unpacking
                     || Updater.state === Updater.Waiting
            text: "Stop"
            onClicked: Updater.cancel()
        }
        Icon {
            objectName: "cross"
            visible: !root.busy
            implicitWidth: 12
            implicitHeight: 12
            name: "cross"
            color: closeArea.containsMouse ? Theme.chalk : Theme.faint

            MouseArea {
                id: closeArea
                objectName: "closeArea"
                anchors.fill: parent
                anchors.margins: -6
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.dismissed = Updater.name
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "confirm"
    }
}
