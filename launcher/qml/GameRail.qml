// The navigation rail down the window's left side: the program's name, Home, one tile per
// game, the DX edition's page, and at the bottom "Add game" and "Settings". It marks the
// page the window says is showing and reports every click upward; the window decides
// what happens.
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Varnok.Launcher

Rectangle {
    id: rail

    // Which page shows, as the window tells it. With neither, the chosen game's page shows.
    property bool home: false
    property bool dx: false

    signal openHome()
    signal openGame(int index)
    signal openDx()
    signal addImage()
    signal openSettings()

    color: Theme.asphaltDeep

    // One place on the rail: a 64 px rounded tile with its content, the label under it, the
    // mark against the rail's edge while selected, and a mouse area over all of it. The tile
    // shrinks a little while pressed.
    component Entry: Item {
        id: entry

        property bool selected: false
        property string label: ""
        property color tileColor: Theme.panel
        property real tileOpacity: 1
        readonly property alias hovered: area.containsMouse
        readonly property alias pressed: area.pressed
        // The tile's content, drawn over its panel and under its border.
        default property alias content: box.data

        signal clicked()

        implicitHeight: 92

        Rectangle {
            objectName: "mark"
            x: 0
            y: 6
            width: 4
            height: 52
            radius: 2
            color: Theme.marquee
            visible: entry.selected
        }

        Item {
            id: box
            objectName: "tileBox"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: 64
            height: 64
            opacity: entry.tileOpacity
            scale: area.pressed ? 0.95 : 1
            Behavior on scale { NumberAnimation { duration: 90 } }

            Rectangle {
                objectName: "tilePanel"
                anchors.fill: parent
                radius: 16
                color: entry.tileColor
            }
            Rectangle {
                objectName: "tileBorder"
                anchors.fill: parent
                z: 1
                radius: 16
                color: "transparent"
                border.width: entry.selected ? 2 : entry.hovered ? 1 : 0
                border.color: entry.selected ? Theme.marquee : Theme.dim
            }
        }

        Text {
            objectName: "label"
            anchors.top: box.bottom
            anchors.topMargin: 6
            anchors.horizontalCenter: parent.horizontalCenter
            text: entry.label
            color: entry.selected ? Theme.chalk : Theme.dim
            font.pixelSize: Theme.small
            font.weight: entry.selected ? Font.ExtraBold : Font.Normal
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: entry.clicked()
        }
    }

    // A round button at the rail's foot: an icon in a circle, its name under it.
    component RailButton: Item {
        id: button

        property string icon: ""
        property string label: ""

        signal clicked()

        Layout.fillWidth: true
        implicitHeight: 58

        Rectangle {
            id: circle
            objectName: "circle"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            radius: 20
            color: area.containsMouse ? Theme.panelHover : Theme.panel

            Icon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: button.icon
            }
        }
        Text {
            objectName: "label"
            anchors.top: circle.bottom
            anchors.topMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            color: Theme.dim
            font.pixelSize: Theme.small - 1
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 22
        anchors.bottomMargin: 18
        spacing: 18

        Text {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: "Varnok"
            color: Theme.chalk
            font.pixelSize: Theme.lead
            font.weight: Font.ExtraBold
        }

        Entry {
            id: homeEntry
            objectName: "homeEntry"
            Layout.fillWidth: true
            selected: rail.home
            label: "Home"
            tileColor: hovered ? Theme.panelHover : Theme.panel
            onClicked: rail.openHome()

            Icon {
                anchors.centerIn: parent
                width: 28
                height: 28
                name: "home"
                color: homeEntry.selected ? Theme.chalk : Theme.dim
            }
        }

        ListView {
            id: list
            objectName: "list"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            spacing: 14
            interactive: false
            model: Launcher.games
            currentIndex: Launcher.currentIndex

            delegate: Entry {
                id: game

                required property int index
                required property string shortTitle
                required property string title
                required property string tile
                required property string gameId
                required property int gameState

                readonly property bool chosen: !rail.home && !rail.dx && Launcher.currentIndex === index
                readonly property bool playable: gameState === Launcher.Ready
                readonly property bool running: Launcher.runningId === gameId
                readonly property bool pictureReady: picture.status === Image.Ready
                // Shader effects need a graphics interface; the software renderer has none.
                readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

                objectName: "game" + index
                width: ListView.view.width
                selected: chosen
                label: shortTitle
                // A game's panel has no hover fill: only the border comes up.
                tileColor: Theme.panel
                tileOpacity: playable || chosen ? 1 : 0.55
                onClicked: rail.openGame(index)

                // Until the picture is there (or when there is none), the name stands in for it.
                Text {
                    objectName: "fallbackTitle"
                    anchors.centerIn: parent
                    visible: !game.pictureReady
                    text: game.shortTitle
                    color: Theme.chalk
                    font.pixelSize: Theme.title
                    font.weight: Font.ExtraBold
                }

                // Drawn as it is by the software renderer: square, in full colour.
                Image {
                    id: picture
                    objectName: "picture"
                    anchors.fill: parent
                    source: game.tile
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    mipmap: true
                    visible: game.software && game.pictureReady
                }

                // Elsewhere the picture goes through two effects: greyed while faded, then
                // cut to the tile's rounded square.
                Rectangle {
                    id: mask
                    anchors.fill: parent
                    radius: 16
                    visible: false
                    layer.enabled: true
                }
                Desaturate {
                    id: greyed
                    anchors.fill: parent
                    source: picture
                    desaturation: game.playable || game.chosen ? 0 : 0.8
                    visible: false
                }
                OpacityMask {
                    objectName: "pictureEffect"
                    anchors.fill: parent
                    source: greyed
                    maskSource: mask
                    visible: !game.software && game.pictureReady
                }

                Rectangle {
                    objectName: "runningBadge"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: -3
                    anchors.rightMargin: -3
                    z: 2
                    width: 14
                    height: 14
                    radius: 7
                    color: Theme.red
                    border.width: 2
                    border.color: Theme.asphaltDeep
                    visible: game.running
                }
            }
        }

        Entry {
            id: dxEntry
            objectName: "dxEntry"
            Layout.fillWidth: true
            visible: Launcher.games.count > 0
            selected: rail.dx
            label: "TL DX"
            tileColor: hovered ? Theme.panelHover : Theme.panel
            onClicked: rail.openDx()

            Text {
                anchors.centerIn: parent
                text: "DX"
                color: dxEntry.selected ? Theme.chalk : Theme.dim
                font.pixelSize: Theme.title
                font.weight: Font.ExtraBold
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RailButton {
            objectName: "addButton"
            visible: Launcher.games.count > 0
            icon: "plus"
            label: "Add game"
            onClicked: rail.addImage()
        }
        RailButton {
            objectName: "settingsButton"
            visible: Launcher.games.count > 0
            icon: "gear"
            label: "Settings"
            onClicked: rail.openSettings()
        }
    }
}
