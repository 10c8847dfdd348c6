import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The play bar and the Play tab over the real controller, after its scan of the home:
// the game without its disc image, and the file of the ISO folder that was passed over.
Item {
    id: root
    width: 900
    height: 700

    property var game: Launcher.games.get(Launcher.currentIndex)

    Connections {
        target: Launcher
        function onCheckingChanged() { root.game = Launcher.games.get(Launcher.currentIndex) }
    }

    PlayTab { id: tab; width: parent.width; height: 560; game: root.game }
    PlayBar { id: bar; y: 580; width: parent.width; game: root.game }

    ScreenTestCase {
        name: "PlayOverTheController"
        scene: root

        function initTestCase() {
            Launcher.refresh()
            tryCompare(Launcher, "checking", false, 10000)
        }

        function test_game_without_its_disc_image() {
            compare(root.game.gameState, Launcher.NoImage)
            compare(bar.statusTitle(), "Tarnello")
            compare(bar.statusText(), "Varnok plays your own disc image of the game (.iso or .gcm). Add it here, or put it in the ISO folder next to Varnok.")
            compare(findChild(bar, "gameButton").text, "Add disc image")
            verify(!findChild(bar, "options").visible)
            compare(findChild(tab, "fileName").text, "Not Found")
            compare(findChild(tab, "state").text, "No Disc Image.")
            verify(findChild(tab, "openIso").visible)
            verify(!findChild(tab, "rebuild").visible)
        }

        function test_passed_over_file_in_the_notes() {
            compare(Launcher.skippedImages.length, 1)
            const notes = findChild(tab, "notes")
            verify(notes.visible)
            compare(notes.text, Launcher.skippedImages[0])
            verify(notes.text.startsWith("broken.iso: "), notes.text)
        }
    }
}
