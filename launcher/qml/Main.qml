// The launcher's window in its plainest form: the start-up problem, if any, and each
// game with its state.
import QtQuick
import QtQuick.Window
import Varnok.Launcher

Window {
    id: window

    property string startView: ""
    // The controller as this document sees it.
    readonly property var controller: Launcher
    readonly property var stateNames: ["Needs its disc image", "Not built", "Built by an older version",
                                       "Ready", "Checking"]

    visible: true
    title: "Varnok"
    color: "#15171c"

    Column {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 12

        Text {
            objectName: "homeErrorTitle"
            visible: text !== ""
            text: Launcher.homeErrorTitle
            color: "#ffffff"
            font.pixelSize: 24
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: "homeError"
            visible: text !== ""
            width: parent.width
            text: Launcher.homeError
            color: "#f0b4a8"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        Repeater {
            objectName: "games"
            model: Launcher.games
            delegate: Text {
                required property int index
                required property string title
                required property int gameState
                text: title + " \u2014 " + window.stateNames[gameState]
                color: index === Launcher.currentIndex ? "#ffffff" : "#a9afbb"
                font.pixelSize: 18
            }
        }
    }
}
