import QtQuick
import QtTest
import Varnok.Launcher
import Varnok.EndToEnd
import Varnok.ScreensRig
import "../rig"

// A new user's first session on the sample package, in the real window over the
// launcher's own objects, through the window's items alone: the start, the disc image
// dropped on the window, the game installed from its page, played (its output read on
// "Saves & data") and a setting changed. Each step leaves a picture in the build folder.
// The steps build on one another, so they run in their numbered order.
Item {
    id: root

    width: 10
    height: 10

    // As the launcher's start-up makes it: no start view, its first size.
    Main {
        id: window

        width: 1280
        height: 760
    }

    SignalSpy {
        id: gameEnds
        target: Launcher
        signalName: "gameEnded"
    }

    ScreenTestCase {
        id: test

        // Every message the window's toast has shown, in order.
        property var toasts: []
        property var toast: null

        scene: window.contentItem
        name: "EndToEnd"

        // Generous for a loaded machine: the whole sample build takes seconds on a quiet one.
        readonly property int buildMs: 240000
        readonly property int stepMs: 30000

        // A pop-up of the window by name, the ones made when first opened included.
        function popup(name) {
            const found = findChild(window, name)
            verify(found, name)
            return found
        }

        function part(name, from) {
            const found = findChild(from || window.contentItem, name)
            verify(found, name)
            return found
        }

        function click(item) {
            verify(isShown(item) && item.enabled, item.objectName + " can be clicked")
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // The texts the user sees in an item, top to bottom as declared.
        function shownTexts(from) {
            return itemsWhere(item => typeof item.text === "string" && item.text !== "" && isShown(item)
                              && isInside(item, from)).map(item => item.text)
        }

        function isInside(item, from) {
            for (let at = item; at; at = at.parent)
                if (at === from)
                    return true
            return false
        }

        // Once a toast has faded fully in or out.
        function save(step) {
            tryVerify(() => !toast.visible || toast.opened)
            const file = EndToEnd.picturesPath + "/" + step + "-" + Qt.platform.pluginName + ".png"
            grabImage(window.contentItem).save(file)
        }

        function initTestCase() {
            toast = popup("toast")
            toast.messageChanged.connect(() => toasts.push(toast.message))
            // Shown, the launcher's window is the active one, which takes the keys.
            window.requestActivate()
            tryCompare(window, "active", true)
            waitForRendering(window.contentItem)
        }

        function test_1_home_shows_the_game_needing_its_disc_image() {
            const home = part("homeView")
            verify(isShown(home))
            compare(window.title, "Varnok")
            // The first scan has found the game but no disc image in the package.
            tryVerify(() => shownTexts(home).includes("Needs its disc image"), stepMs, shownTexts(home).join(" | "))
            verify(shownTexts(home).includes("Add disc image"))
            save("1-start")
        }

        function test_2_a_dropped_disc_image_is_added() {
            // The file as a file manager drags it, over the news in the middle of the window.
            verify(WindowDrops.drop(window, 600, 380, { "text/uri-list": EndToEnd.image.toString() + "\r\n" }) !== Qt.IgnoreAction)
            const home = part("homeView")
            tryVerify(() => shownTexts(home).includes("Not installed yet"), stepMs, shownTexts(home).join(" | "))
            verify(shownTexts(home).includes("Install"))
            verify(toasts.includes("Varnok Sample: disc image added."), toasts.join(" | "))
            save("2-image-added")
        }

        function test_3_the_game_page_installs_the_game() {
            click(part("game0"))
            verify(isShown(part("gamePage")))
            compare(window.title, "Varnok: Varnok Sample")
            const button = part("gameButton", part("playBar"))
            compare(button.text, "Install")
            click(button)
            compare(button.text, "Building")
            tryVerify(() => toasts.includes("Varnok Sample is ready to play."), buildMs, toasts.join(" | "))
            // The scan after the build finds the game installed.
            tryCompare(button, "text", "Play", stepMs)
            verify(shownTexts(part("playBar")).includes("Ready to play"))
            save("3-installed")
        }

        function test_4_the_game_plays_and_its_output_shows_in_the_log() {
            const button = part("gameButton", part("playBar"))
            gameEnds.clear()
            click(button)
            gameEnds.wait(stepMs)
            tryCompare(button, "text", "Play", stepMs)
            // A game that ends well is not reported.
            verify(!toast.opened || !toast.error, toast.message)

            click(part("tab1"))
            const saves = part("savesTab")
            verify(isShown(saves))
            tryVerify(() => shownTexts(saves).some(text => text.includes("Varnok sample game\n")), stepMs,
                      shownTexts(saves).join(" | "))
            const log = shownTexts(saves).find(text => text.includes("Varnok sample game\n"))
            // The check value of CRC-32, and the square root of 2, as the game computed them.
            verify(log.includes('crc32("123456789") = 0xcbf43926\n'), log)
            verify(log.includes("sqrt(2) = 1.414213562\n"), log)
            save("4-played")
        }

        function test_5_a_setting_changed_in_the_dialog_is_saved() {
            const before = EndToEnd.readUserFile("settings.toml")
            verify(!before.includes("free_play = true"), before)
            click(part("settingsButton"))
            const dialog = popup("settings")
            tryCompare(dialog, "opened", true)
            click(part("pageEntry2", dialog.contentItem))
            const freePlay = part("freePlay", dialog.contentItem)
            verify(!freePlay.checked)
            click(freePlay)
            tryVerify(() => EndToEnd.readUserFile("settings.toml").includes("free_play = true"), stepMs,
                      EndToEnd.readUserFile("settings.toml"))
            verify(freePlay.checked)
            // The knob has slid across.
            const knob = freePlay.indicator.children[0]
            tryCompare(knob, "x", freePlay.indicator.width - knob.width - 3)
            save("5-setting-changed")
            // Escape closes the dialog; the setting stays.
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            verify(EndToEnd.readUserFile("settings.toml").includes("free_play = true"))
        }
    }
}
