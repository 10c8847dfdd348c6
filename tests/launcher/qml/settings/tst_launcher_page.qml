import QtQuick
import QtTest
import Varnok.Launcher
import Varnok.SettingsTest
import "../rig"

// The launcher's own options over the real controller and its launcher.toml, and the
// real News reading a local feed file.
Item {
    id: root
    width: 1280
    height: 760

    SettingsDialog {
        id: dialog
    }

    SettingsCase {
        id: test
        scene: root
        name: "LauncherPage"

        function init() {
            SettingsRig.reset()
            if (!News.enabled)
                News.enabled = true
            dialog.openPage("launcher")
            tryVerify(() => dialog.opened)
            waitForRendering(root)
        }

        function cleanup() {
            dialog.close()
        }

        function item(name) {
            const found = findChild(dialog.contentItem, name)
            verify(found, "no item " + name)
            return found
        }

        // The label and help line of the setting row around a control.
        function rowTexts(row) {
            const texts = row.children[0].children
            return [texts[0].text, texts[1].text]
        }

        function pick(choice, index) {
            press(choice)
            tryVerify(() => choice.popup.opened)
            let entry = null
            tryVerify(() => (entry = choice.popup.contentItem.itemAtIndex(index)) !== null)
            waitForRendering(choice.popup.contentItem)
            press(entry)
            tryVerify(() => !choice.popup.visible)
        }

        function test_when_a_game_starts_is_kept_in_launcher_toml_data() {
            return [
                { tag: "close", index: 2, word: "close", text: "Close the launcher" },
                { tag: "minimize", index: 1, word: "minimize", text: "Minimize the launcher" },
                { tag: "keep open", index: 0, word: "keep", text: "Keep the launcher open", first: 2 },
            ]
        }

        function test_when_a_game_starts_is_kept_in_launcher_toml(data) {
            const choice = item("onLaunch")
            if (data.first !== undefined)
                Launcher.onLaunch = data.first
            pick(choice, data.index)
            compare(Launcher.onLaunch, data.index)
            verify(new RegExp("on_launch = [\"']" + data.word + "[\"']").test(SettingsRig.readFile("launcher.toml")),
                   SettingsRig.readFile("launcher.toml"))
            // Reopened, the dialog shows what was stored.
            dialog.close()
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            compare(choice.displayText, data.text)
        }

        function test_news_toggle_switches_the_news() {
            const toggle = item("news")
            verify(toggle.checked)
            press(toggle)
            compare(News.enabled, false)
            verify(/enabled = false/.test(SettingsRig.readFile("launcher.toml")))
            // Switched on again, the news is read at once.
            SettingsRig.writeFile("news-feed.toml", "[[news]]\nid = 'b'\ndate = 2024-06-01\ntitle = 'Summer cup'\n")
            press(toggle)
            compare(News.enabled, true)
            verify(/enabled = true/.test(SettingsRig.readFile("launcher.toml")))
            compare(News.items.map(entry => entry.title), ["Summer cup"])
            // A change made elsewhere shows.
            News.enabled = false
            compare(toggle.checked, false)
        }

        function test_folders_open_on_the_desktop() {
            compare(rowTexts(item("openHome").parent.parent), ["Varnok's folder", Launcher.homePath])
            compare(rowTexts(item("openUser").parent.parent), ["Settings and saves", Launcher.userPath])
            compare(Launcher.userPath, SettingsRig.userPath)
            press(item("openHome"))
            press(item("openUser"))
            compare(SettingsRig.openedUrls, ["file://" + Launcher.homePath, "file://" + Launcher.userPath])
        }

        function test_versions_row_has_no_control() {
            const row = item("versions")
            compare(rowTexts(row), ["Versions", "Launcher 1.0.1, Varnok 1.0.4"])
            compare(row.children[1].children.length, 0)
        }

        function test_page_stays_usable_while_a_game_runs() {
            SettingsRig.startGame()
            verify(item("banner").visible)
            verify(item("launcherPage").enabled)
            press(item("news"))
            compare(News.enabled, false)
            pick(item("onLaunch"), 1)
            compare(Launcher.onLaunch, 1)
            SettingsRig.endGame()
        }
    }
}
