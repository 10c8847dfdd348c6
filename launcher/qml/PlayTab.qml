// The game page's Play tab: one card about the chosen game's files. Its upper half is the
// disc image (name, path, its check against the known good dumps, why the last image was
// refused, the image files passed over) with the actions on it; its lower half is the
// built game's state with rebuilding, uninstalling and the Varnok folder. Every effect
// goes through the Launcher.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Launcher

Item {
    id: tab

    // The chosen game's row of Launcher.games; empty while no game is chosen.
    property var game: ({})

    signal addImage()

    readonly property bool verifying: Launcher.verifyingId !== "" && Launcher.verifyingId === textOf("gameId")

    readonly property string image: textOf("image")
    readonly property bool hasImage: image !== ""
    readonly property int gameState: numberOf("gameState")
    readonly property int dumpCheck: numberOf("dumpCheck")
    // Nothing that changes a game may start while a game runs or a build runs.
    readonly property bool idle: Launcher.runningId === "" && Launcher.buildingId === ""

    // A text key of the map, empty when it is missing.
    function textOf(key) {
        const value = game ? game[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    // A number key of the map; a missing one equals no enumerator.
    function numberOf(key) {
        const value = game ? game[key] : undefined
        return typeof value === "number" ? value : -1000
    }

    // The last piece of a path split at both kinds of separator, which may be mixed.
    function fileName(path) {
        const pieces = path.split(/[\/\\]/)
        return pieces[pieces.length - 1]
    }

    function dumpText() {
        if (verifying)
            return "Checking it against the known good dump: " + Math.round(Launcher.verifyProgress * 100) + "%"
        switch (dumpCheck) {
        case Launcher.DumpGood:
            return "Known good dump"
        case Launcher.DumpKnownBad:
            return "Known bad dump"
        case Launcher.DumpUnknown:
            return "Unknown dump"
        default:
            return "Not checked yet"
        }
    }

    function dumpColor() {
        if (verifying)
            return Theme.blue
        switch (dumpCheck) {
        case Launcher.DumpGood:
            return Theme.green
        case Launcher.DumpKnownBad:
            return Theme.red
        case Launcher.DumpUnknown:
            return Theme.marquee
        default:
            return Theme.faint
        }
    }

    function notesText() {
        let lines = []
        if (textOf("imageNote") !== "")
            lines.push(textOf("imageNote"))
        for (let i = 0; i < Launcher.skippedImages.length; ++i)
            lines.push(Launcher.skippedImages[i])
        return lines.join("\n")
    }

    function stateText() {
        switch (gameState) {
        case Launcher.Ready:
            return Launcher.isPackage ? "Installed, built by the latest version of Varnok." : "Built from source"
        case Launcher.OutOfDate:
            return "Built by an old or outdated version of Varnok."
        case Launcher.NotBuilt:
            return Launcher.isPackage ? "Not installed yet." : "Not built yet."
        case Launcher.NoImage:
            return "No Disc Image."
        default:
            return "Checking"
        }
    }

    // The confirmations act on the game they name: the chosen row when the pill was
    // clicked, even if another game is chosen while the dialog is open (an image dropped
    // on the window chooses its game).
    function askRebuild() {
        const index = Launcher.currentIndex
        confirm.ask("Build " + textOf("title") + " again?",
                    Launcher.isPackage ? "Varnok builds the game from your disc image again. It takes a few minutes."
                                       : "CMake builds the game from this source tree again, with your disc image.",
                    "Build again", false, function() { Launcher.build(index) })
    }

    function askUninstall() {
        const index = Launcher.currentIndex
        confirm.ask("Uninstall " + textOf("title") + "?",
                    "This removes the built game. Your disc image, settings, cards and records stay.",
                    "Uninstall", true, function() { Launcher.removeBuild(index) })
    }

    ScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        anchors.leftMargin: 48
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        contentWidth: availableWidth
        clip: true

        Rectangle {
            id: card
            objectName: "card"
            width: 380
            implicitHeight: column.implicitHeight + 40
            radius: 14
            color: Qt.rgba(0.082, 0.102, 0.145, 0.78)
            border.color: Theme.line

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12

                Text {
                    text: "Disc image"
                    color: Theme.chalk
                    font.pixelSize: Theme.lead
                    font.weight: Font.ExtraBold
                }

                Text {
                    objectName: "fileName"
                    Layout.fillWidth: true
                    text: tab.hasImage ? tab.fileName(tab.image) : "Not Found"
                    color: tab.hasImage ? Theme.chalk : Theme.dim
                    font.pixelSize: Theme.body
                    elide: Text.ElideMiddle
                }

                Text {
                    objectName: "path"
                    Layout.fillWidth: true
                    visible: tab.hasImage
                    text: tab.image
                    color: Theme.faint
                    font.pixelSize: Theme.small
                    elide: Text.ElideMiddle
                }

                RowLayout {
                    objectName: "dumpCheck"
                    Layout.fillWidth: true
                    visible: tab.hasImage
                    spacing: 8

                    Rectangle {
                        objectName: "dot"
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 6
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: tab.dumpColor()
                    }
                    Text {
                        objectName: "dumpText"
                        Layout.fillWidth: true
                        text: tab.dumpText()
                        color: Theme.chalk
                        font.pixelSize: Theme.body
                        wrapMode: Text.WordWrap
                    }
                }

                Text {
                    objectName: "dumpDetail"
                    Layout.fillWidth: true
                    visible: tab.hasImage && text !== "" && !tab.verifying
                    text: tab.textOf(tab.dumpCheck === Launcher.DumpGood ? "dumpName" : "dumpNote")
                    color: Theme.dim
                    font.pixelSize: Theme.small
                    wrapMode: Text.WordWrap
                    lineHeight: 1.2
                }

                Rectangle {
                    objectName: "errorBox"
                    Layout.fillWidth: true
                    visible: tab.textOf("imageError") !== ""
                    implicitHeight: errorRow.implicitHeight + 24
                    radius: 10
                    color: Qt.rgba(0.898, 0.141, 0.231, 0.14)
                    border.color: Qt.rgba(0.898, 0.141, 0.231, 0.5)

                    RowLayout {
                        id: errorRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4

                            Text {
                                text: "Invalid Disc Image"
                                color: Theme.chalk
                                font.pixelSize: Theme.body
                                font.weight: Font.ExtraBold
                            }
                            // Selectable, so the user can copy the reason.
                            TextEdit {
                                objectName: "imageError"
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                text: tab.textOf("imageError")
                                color: Theme.chalk
                                selectionColor: Theme.blue
                                font.family: Theme.family
                                font.pixelSize: Theme.small
                            }
                        }

                        Text {
                            objectName: "dismiss"
                            Layout.alignment: Qt.AlignTop
                            text: "\u2715"
                            color: Theme.dim
                            font.pixelSize: Theme.body

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -8
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Launcher.dismissImageError(Launcher.currentIndex)
                            }
                        }
                    }
                }

                Text {
                    objectName: "notes"
                    Layout.fillWidth: true
                    visible: !tab.hasImage && text !== ""
                    text: tab.notesText()
                    color: Theme.dim
                    font.pixelSize: Theme.small
                    wrapMode: Text.WordWrap
                    lineHeight: 1.2
                }

                Flow {
                    objectName: "imageActions"
                    Layout.fillWidth: true
                    spacing: 8

                    PillButton {
                        objectName: "addImage"
                        text: tab.hasImage ? "Change" : "Add disc image"
                        enabled: tab.idle
                        onClicked: tab.addImage()
                    }
                    PillButton {
                        objectName: "openIso"
                        text: "Open ISO folder"
                        visible: !tab.hasImage
                        onClicked: Launcher.openFolder("iso")
                    }
                    PillButton {
                        objectName: "showFile"
                        text: "Show file"
                        visible: tab.hasImage
                        onClicked: Launcher.openFolder("image")
                    }
                    PillButton {
                        objectName: "verify"
                        text: "Verify"
                        visible: tab.hasImage && tab.dumpCheck !== Launcher.NotChecked
                        enabled: Launcher.verifyingId === ""
                        onClicked: Launcher.checkImage(Launcher.currentIndex)
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    implicitHeight: 1
                    color: Theme.line
                }

                Text {
                    text: "Game"
                    color: Theme.chalk
                    font.pixelSize: Theme.lead
                    font.weight: Font.ExtraBold
                }

                Text {
                    objectName: "state"
                    Layout.fillWidth: true
                    text: tab.stateText()
                    color: Theme.dim
                    font.pixelSize: Theme.body
                    wrapMode: Text.WordWrap
                    lineHeight: 1.2
                }

                Flow {
                    objectName: "gameActions"
                    Layout.fillWidth: true
                    spacing: 8

                    PillButton {
                        objectName: "rebuild"
                        text: "Rebuild"
                        visible: tab.gameState === Launcher.Ready
                        enabled: tab.idle
                        onClicked: tab.askRebuild()
                    }
                    PillButton {
                        objectName: "uninstall"
                        text: "Uninstall"
                        visible: Launcher.isPackage
                                 && (tab.gameState === Launcher.Ready || tab.gameState === Launcher.OutOfDate)
                        enabled: tab.idle
                        onClicked: tab.askUninstall()
                    }
                    PillButton {
                        objectName: "openHome"
                        text: "Open Varnok folder"
                        onClicked: Launcher.openFolder("home")
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "confirm"
    }
}
