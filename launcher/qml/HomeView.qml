// The Home page: the program's name, the news down the left and one card per game down
// the right, each saying where its game stands and offering the one thing to do next.
// A click on a card opens the game's page; its buttons take their own clicks.
import QtQuick
import QtQuick.Layouts
import Varnok.Launcher

Item {
    id: home

    signal addImage()
    signal openGame(int index)

    component GameCard: Rectangle {
        id: card

        required property int index
        required property string gameId
        required property string title
        required property string logo
        required property int gameState
        required property string imageError

        // An inline component does not see the document's ids: the card reports upward and
        // the repeater's delegate passes it on.
        signal openGame(int index)
        signal addImage()

        readonly property bool building: gameId !== "" && Launcher.buildingId === gameId
        readonly property bool runningThis: gameId !== "" && Launcher.runningId === gameId

        function statusText() {
            if (building && Launcher.stopping)
                return "Stopping"
            if (building)
                return Launcher.progress >= 0 ? "Building: " + Math.round(Launcher.progress * 100) + "%" : "Building"
            if (runningThis)
                return "Playing"
            switch (gameState) {
            case Launcher.Checking:
                return "Checking"
            case Launcher.NoImage:
                return imageError !== "" ? "That disc image can't be used" : "Needs its disc image"
            case Launcher.NotBuilt:
                return Launcher.isPackage ? "Not installed yet" : "Not built yet"
            case Launcher.OutOfDate:
                return "Built by another version of Varnok"
            default:
                return "Ready to play"
            }
        }

        Layout.fillWidth: true
        implicitHeight: 176
        radius: 14
        border.color: Theme.line
        color: area.containsMouse ? Qt.rgba(0.153, 0.184, 0.255, 0.86) : Qt.rgba(0.082, 0.102, 0.145, 0.78)

        // Under the content: the buttons take their own clicks, the rest opens the game.
        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.openGame(card.index)
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 8

            Item {
                id: slot

                Layout.fillWidth: true
                Layout.preferredHeight: 56

                // The logo keeps its proportions at the slot's height, no wider than the card.
                Image {
                    id: logo

                    visible: status === Image.Ready
                    height: slot.height
                    width: Math.min(implicitWidth * height / Math.max(1, implicitHeight), slot.width)
                    source: card.logo
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignLeft
                    smooth: true
                    mipmap: true
                }

                Text {
                    visible: !logo.visible
                    width: slot.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.title
                    color: Theme.chalk
                    font.pixelSize: Theme.title
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                }
            }

            Text {
                Layout.fillWidth: true
                text: card.statusText()
                color: Theme.dim
                font.pixelSize: Theme.body
                elide: Text.ElideRight
            }

            Item {
                Layout.fillHeight: true
            }

            Row {
                spacing: 10

                GameButton {
                    width: 180
                    height: 44
                    font.pixelSize: 18
                    index: card.index
                    gameId: card.gameId
                    gameState: card.gameState
                    onAddImage: card.addImage()
                }

                PillButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.building
                    enabled: !Launcher.stopping
                    text: "Stop"
                    onClicked: Launcher.cancelBuild()
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.topMargin: 36
        anchors.bottomMargin: 24
        spacing: 24

        Text {
            text: "Varnok"
            color: Theme.chalk
            font.pixelSize: Theme.display + 6
            font.weight: Font.ExtraBold
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24

            NewsPanel {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }

            // As tall as its cards: a layout in a layout fills the height unless told not to.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillHeight: false
                Layout.preferredWidth: 380
                Layout.maximumWidth: 380
                spacing: 20

                Repeater {
                    model: Launcher.games
                    delegate: GameCard {
                        onOpenGame: index => home.openGame(index)
                        onAddImage: home.addImage()
                    }
                }
            }
        }
    }
}
