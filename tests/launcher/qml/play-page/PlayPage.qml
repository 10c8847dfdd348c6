// A game's page as far as the play tab and the play bar make it, for pictures: the tab
// above the bar, both showing `game`. Over the real controller `game` follows its chosen
// row; over the stand-in a script sets it.
import QtQuick
import Varnok.Launcher

Rectangle {
    id: page

    property var game: Launcher.games.get(Launcher.currentIndex)

    function follow() {
        game = Launcher.games.get(Launcher.currentIndex)
    }

    width: 1280
    height: 760
    color: Theme.asphalt

    Connections {
        target: Launcher
        function onCurrentChanged() { page.follow() }
    }
    Connections {
        target: Launcher.games
        function onDataChanged() { page.follow() }
        function onModelReset() { page.follow() }
        function onRowsInserted() { page.follow() }
    }

    PlayTab {
        id: tab
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        game: page.game
    }

    PlayBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        game: page.game
    }
}
