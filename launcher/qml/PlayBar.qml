// The strip along the bottom of a game's page: under a checkered band, the game button
// with its run options, the chosen game's title and state (or, while it is being built,
// the build's progress and a Stop button), and the versions in the corner. It keeps no
// state of its own: everything follows `game` and the Launcher.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Launcher

Rectangle {
    id: bar

    // The chosen game's row of Launcher.games; empty while no game is chosen.
    property var game: ({})

    signal addImage()

    readonly property string gameId: textOf("gameId")
    readonly property int gameState: game && typeof game.gameState === "number" ? game.gameState : Launcher.Checking
    readonly property bool building: Launcher.buildingId !== "" && Launcher.buildingId === gameId
    readonly property bool buildingOther: Launcher.buildingId !== "" && !building
    readonly property bool running: Launcher.runningId !== ""
    readonly property bool runningThis: running && Launcher.runningId === gameId

    // A text key of the map, empty when it is missing.
    function textOf(key) {
        const value = game ? game[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function statusTitle() {
        if (building)
            return "Building " + textOf("title")
        if (runningThis)
            return "Playing " + textOf("title")
        return textOf("title")
    }

    function statusText() {
        if (runningThis)
            return "Close the game to change its settings here. Until then, use its own menu (Esc)."
        if (running)
            return "Another game is running. Close it to play this one."
        switch (gameState) {
        case Launcher.Checking:
            return "Looking for the disc image and the game"
        case Launcher.NoImage:
            return textOf("imageNote") !== "" ? textOf("imageNote")
                : "Varnok plays your own disc image of the game (.iso or .gcm). Add it here, or put it in the ISO folder next to Varnok."
        case Launcher.NotBuilt:
            return Launcher.isPackage
                ? "Installing builds the game from your disc image. It takes a few minutes, once."
                : "Building runs CMake on this source tree with your disc image. The first build takes a while."
        case Launcher.OutOfDate:
            return "This game was built by another version of Varnok. Updating builds it again."
        default:
            return "Ready to play"
        }
    }

    implicitHeight: 108
    color: Theme.asphaltDeep

    // Two rows of 6 px squares, light first; a width that is not a multiple of 6 cuts the
    // last column. Painted again only when the width changes.
    Canvas {
        id: flag
        objectName: "flag"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 12
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            for (let row = 0; row < 2; ++row) {
                for (let col = 0, x = 0; x < width; ++col, x += 6) {
                    ctx.fillStyle = (row + col) % 2 === 1 ? "#151A25" : "#D9DEE7"
                    ctx.fillRect(x, row * 6, 6, 6)
                }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 28
        anchors.bottomMargin: 16
        anchors.leftMargin: 48
        anchors.rightMargin: 32
        spacing: 22

        Row {
            spacing: 2

            GameButton {
                id: gameButton
                objectName: "gameButton"
                width: 232
                height: 60
                index: Launcher.currentIndex
                gameId: bar.gameId
                gameState: bar.gameState
                joined: options.visible
                onAddImage: bar.addImage()
            }

            Button {
                id: options
                objectName: "options"
                width: 40
                height: 60
                hoverEnabled: true
                visible: bar.gameState === Launcher.Ready && !bar.running && !bar.building && !bar.buildingOther
                onClicked: runMenu.open()

                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        name: "chevron"
                        color: Theme.inkOnMarquee
                    }
                }

                // Rounded 12 px on the right and 4 px on the left, where it meets the game
                // button: the whole face, and over its left half the tighter corners.
                background: Item {
                    id: optionsFace
                    readonly property color fill: options.down ? Theme.marqueeDark
                                                  : options.hovered ? "#FFD24F" : Theme.marquee
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: optionsFace.fill
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: parent.width / 2
                        radius: 4
                        color: optionsFace.fill
                    }
                }

                // Opens above the button, its bottom 8 px over the button's top.
                Menu {
                    id: runMenu
                    objectName: "runMenu"
                    width: 300
                    x: 0
                    y: -height - 8
                    padding: 4

                    background: Rectangle {
                        color: Theme.panel
                        radius: 10
                        border.color: Theme.line
                    }

                    RunItem {
                        text: "Play And Open Test Menu"
                        onTriggered: Launcher.play(Launcher.currentIndex, true, false)
                    }
                    RunItem {
                        text: "Play With Debug Logging"
                        onTriggered: Launcher.play(Launcher.currentIndex, false, true)
                    }
                }
            }
        }

        // A positioner, not a layout: a layout hands each wrapped text a height from
        // before the text was wrapped to its final width and keeps it (Qt 6.4), while
        // here each text keeps its own height.
        Column {
            Layout.fillWidth: true
            // Takes the room the other cells leave, however long its texts are.
            Layout.preferredWidth: 0
            spacing: 6

            Text {
                objectName: "title"
                width: parent.width
                text: bar.statusTitle()
                color: Theme.chalk
                font.pixelSize: Theme.lead
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }

            Text {
                id: status
                objectName: "status"
                width: parent.width
                visible: !bar.building
                text: bar.statusText()
                color: Theme.dim
                font.pixelSize: Theme.body
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            // The progress bar with 4 px of room above and below it.
            Item {
                width: parent.width
                height: progress.height + 8
                visible: bar.building

                ProgressBar {
                    id: progress
                    objectName: "progress"
                    y: 4
                    width: parent.width
                    from: 0
                    to: 1
                    value: Math.max(0, Launcher.progress)
                    indeterminate: Launcher.progress < 0

                    background: Rectangle {
                        implicitHeight: 6
                        radius: 3
                        color: Theme.line
                    }

                    // The runner is clipped to the bar, so that on its way in and out it never
                    // draws over the game button or towards Stop.
                    contentItem: Item {
                        implicitHeight: 6
                        clip: true

                        Rectangle {
                            objectName: "fill"
                            visible: !progress.indeterminate
                            width: progress.visualPosition * parent.width
                            height: parent.height
                            radius: 3
                            color: Theme.marquee
                        }

                        Rectangle {
                            id: runner
                            objectName: "runner"
                            visible: progress.indeterminate
                            width: parent.width / 4
                            height: parent.height
                            radius: 3
                            color: Theme.marquee

                            // Moves only while it can be seen. An animator started before its
                            // item has been drawn once never moves it (Qt 6.4: the item has no
                            // scene node yet, as while an ancestor was hidden), so the start
                            // waits for the window's next frame; a stop comes at once.
                            readonly property bool wanted: progress.indeterminate && progress.visible && progress.width > 0
                            property bool sweeping: false
                            onWantedChanged: if (!wanted) sweeping = false

                            Connections {
                                target: runner.wanted && !runner.sweeping ? runner.Window.window : null
                                function onFrameSwapped() { runner.sweeping = true }
                            }

                            XAnimator on x {
                                objectName: "sweep"
                                from: -runner.width
                                to: progress.width
                                duration: 1400
                                loops: Animation.Infinite
                                running: runner.sweeping
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "progressText"
                width: parent.width
                visible: bar.building
                text: Launcher.progressText
                color: Theme.dim
                font.pixelSize: Theme.small + 1
                elide: Text.ElideMiddle
            }
        }

        PillButton {
            objectName: "stop"
            text: "Stop"
            visible: bar.building
            enabled: !Launcher.stopping
            onClicked: Launcher.cancelBuild()
        }

        Text {
            objectName: "versions"
            Layout.alignment: Qt.AlignRight | Qt.AlignBottom
            horizontalAlignment: Text.AlignRight
            text: "Launcher " + Launcher.launcherVersion + "\nVarnok " + Launcher.varnokVersion
            color: Theme.faint
            font.pixelSize: Theme.small
            lineHeight: 1.2
        }
    }

    // An entry of the run menu.
    component RunItem: MenuItem {
        id: item
        hoverEnabled: true

        contentItem: Text {
            leftPadding: 6
            text: item.text
            color: Theme.chalk
            font.family: Theme.family
            font.pixelSize: Theme.body
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 40
            radius: 6
            color: item.highlighted ? Theme.panelHover : "transparent"
        }
    }
}
