import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The game button over the real controller: it takes its game from the real list and
// reads the home's kind.
Item {
    id: root
    width: 300
    height: 140

    Repeater {
        id: buttons
        model: Launcher.games
        delegate: GameButton {
            required property var model
            width: 232
            height: 60
            index: model.index
            gameId: model.gameId
            gameState: model.gameState
        }
    }
    GameButton { id: install; y: 70; width: 232; height: 60; gameId: "GZXE01"; gameState: Launcher.NotBuilt }

    ScreenTestCase {
        name: "GameButtonOverTheController"
        scene: root

        function test_row_of_the_list() {
            compare(buttons.count, 1)
            const button = buttons.itemAt(0)
            compare(button.gameId, "GZXE01")
            compare(button.gameState, Launcher.games.get(0).gameState)
        }

        function test_package_home() {
            verify(Launcher.isPackage)
            compare(install.text, "Install")
        }
    }
}
