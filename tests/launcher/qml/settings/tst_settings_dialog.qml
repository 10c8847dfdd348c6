import QtQuick
import QtTest
import Varnok.Launcher
import Varnok.SettingsTest
import "../rig"

// The dialog's frame over the real objects: its size in the window, the page list, the
// page names it opens on, the banner that explains why the games' settings can't be
// changed, and the pages, made once.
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
        name: "SettingsDialog"

        function init() {
            SettingsRig.reset()
            dialog.close()
            dialog.page = 0
            setWindowSize(1280, 760)
        }

        function cleanupTestCase() {
            SettingsRig.reset()
        }

        function setWindowSize(width, height) {
            root.width = width
            root.height = height
            const window = root.Window.window
            window.width = width
            window.height = height
            tryCompare(dialog.parent, "width", width)
            tryCompare(dialog.parent, "height", height)
        }

        function item(name) {
            const found = findChild(dialog.contentItem, name)
            verify(found, "no item " + name)
            return found
        }

        // The rectangle of an item in the window.
        function area(item) {
            return item.mapToItem(null, 0, 0, item.width, item.height)
        }

        function test_size_follows_the_window_data() {
            return [
                { tag: "600x500", width: 600, height: 500, dialogWidth: 536, dialogHeight: 436 },
                { tag: "1280x760", width: 1280, height: 760, dialogWidth: 980, dialogHeight: 696 },
                { tag: "1600x900", width: 1600, height: 900, dialogWidth: 980, dialogHeight: 700 },
            ]
        }

        function test_size_follows_the_window(data) {
            setWindowSize(data.width, data.height)
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            compare(dialog.width, data.dialogWidth)
            compare(dialog.height, data.dialogHeight)
            const shown = area(dialog.contentItem)
            compare(shown.x, (data.width - data.dialogWidth) / 2)
            compare(shown.y, (data.height - data.dialogHeight) / 2)
            // The page list fills the dialog's height at its left.
            const list = area(item("pageList"))
            compare(list.x, shown.x)
            compare(list.width, 220)
            compare(list.height, data.dialogHeight)
        }

        function test_page_list_is_round_on_the_left_only() {
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            waitForRendering(root)
            const list = item("pageList")
            const deep = Theme.asphaltDeep.toString()
            // What lies beside the dialog: the window, dimmed.
            const outside = colourAt(list, -4, 1)
            verify(outside !== deep)
            compare(colourAt(list, 1, 1), outside)
            compare(colourAt(list, 1, list.height - 2), outside)
            compare(colourAt(list, list.width - 2, 1), deep)
            compare(colourAt(list, list.width - 2, list.height - 2), deep)
            compare(colourAt(list, 1, list.height / 2), deep)
            // The dialog around it: asphalt with the dimming behind it black at 0.6.
            compare(colourAt(list, list.width + 10, list.height - 10), Theme.asphalt.toString())
        }

        function test_open_page_keys_data() {
            return [
                { tag: "mixed capitals with the hyphen", name: "LINKED-cabinets", page: 4 },
                { tag: "the blank is no hyphen", name: "linked cabinets", page: 2 },
                { tag: "empty keeps the page", name: "", page: 2 },
                { tag: "a name", name: "Video", page: 0 },
                { tag: "capitals", name: "CONTROLS", page: 5 },
                { tag: "the last", name: "launcher", page: 6 },
                { tag: "camera", name: "camera", page: 3 },
                { tag: "a trailing blank", name: "sound ", page: 2 },
                { tag: "no such page", name: "settings", page: 2 },
                { tag: "the heading's name", name: "Linked cabinets", page: 2 },
            ]
        }

        function test_open_page_keys(data) {
            dialog.page = 2
            dialog.openPage(data.name)
            tryVerify(() => dialog.opened)
            compare(dialog.page, data.page)
            compare(item("pageHeading").text, dialog.pages[data.page])
            compare(item("pageStack").currentIndex, data.page)
        }

        function test_pages_are_made_once_and_kept() {
            const stack = item("pageStack")
            const pages = []
            for (let i = 0; i < stack.children.length; ++i)
                pages.push(stack.children[i])
            compare(pages.length, 7)
            compare(pages.map(page => page.objectName),
                    ["videoPage", "soundPage", "gamePage", "cameraPage", "linkPage", "controlsPage", "launcherPage"])

            // Closed on the Sound page, opened again by the rail's button: the Sound page.
            dialog.openPage("sound")
            dialog.close()
            tryVerify(() => !dialog.visible)
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            compare(dialog.page, 1)
            for (let i = 0; i < 7; ++i) {
                dialog.openPage(dialog.pages[i].toLowerCase().replace(/ /g, "-"))
                dialog.close()
            }
            for (let i = 0; i < 7; ++i)
                verify(stack.children[i] === pages[i], "page " + i + " was made again")
        }

        function test_page_list_click_chooses_the_page_and_ends_a_capture() {
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            const video = item("pageEntry0")
            const controls = item("pageEntry5")
            compare(video.color, Theme.panel)
            compare(controls.color, Qt.rgba(0, 0, 0, 0))

            // Under the mouse: panel's hue at half opacity.
            mouseMove(controls, controls.width / 2, controls.height / 2)
            tryVerify(() => Qt.colorEqual(controls.color, Qt.rgba(0.153, 0.184, 0.255, 0.5)))

            press(controls)
            compare(dialog.page, 5)
            compare(item("pageHeading").text, "Controls")
            compare(controls.color, Theme.panel)
            compare(video.color, Qt.rgba(0, 0, 0, 0))
            const label = controls.children[1]
            compare(label.font.weight, Font.ExtraBold)
            compare(label.color, Theme.chalk)
            compare(video.children[1].font.weight, Font.Normal)
            compare(video.children[1].color, Theme.dim)
            verify(controls.children[0].visible)
            verify(!video.children[0].visible)

            // A click on the page shown, as on any other, ends a capture.
            Controls.startCapture(3)
            compare(Controls.capturing, 3)
            press(controls)
            compare(Controls.capturing, -1)
            compare(dialog.page, 5)
            Controls.startCapture(3)
            press(video)
            compare(Controls.capturing, -1)
            compare(dialog.page, 0)
        }

        function test_closing_ends_a_capture() {
            dialog.openPage("controls")
            tryVerify(() => dialog.opened)
            Controls.startCapture(4)
            compare(Controls.capturing, 4)
            press(item("done"))
            tryVerify(() => !dialog.visible)
            compare(Controls.capturing, -1)

            // Escape closes too, once the capture no longer takes the keys.
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
        }

        // The banner, its sentence and its button for each state of the settings file.
        function test_banner_data() {
            const error = "The settings file can't be read, so the games are using their defaults: "
            const running = "A game is running. Change its settings in its own menu (Esc) until you close it."
            return [
                { tag: "nothing to say", file: "", banner: false },
                { tag: "warnings only", file: "[video]\naspect_ratio = \"5:4\"\n", banner: true,
                  text: () => GameSettings.warning, reset: false },
                { tag: "an unreadable file", file: "[video\n", banner: true,
                  text: () => error + GameSettings.error, reset: true },
                // A warning from the last read, then a write that fails: the error wins.
                { tag: "error and warning", file: "[video]\naspect_ratio = \"5:4\"\n", failWrite: true, banner: true,
                  text: () => error + GameSettings.error, reset: true },
                { tag: "a game running", file: "", game: true, banner: true, text: () => running, reset: false },
                { tag: "a game running over an error", file: "[video\n", game: true, banner: true,
                  text: () => running, reset: false },
            ]
        }

        function test_banner(data) {
            if (data.file !== "")
                SettingsRig.writeFile("settings.toml", data.file)
            GameSettings.reload()
            if (data.failWrite) {
                verify(GameSettings.warning !== "")
                SettingsRig.block("settings.toml.tmp")
                GameSettings.fullscreen = true
                verify(GameSettings.error !== "")
                verify(GameSettings.warning !== "")
            }
            if (data.game)
                SettingsRig.startGame()
            dialog.openPage("")
            tryVerify(() => dialog.opened)

            settle()
            const banner = item("banner")
            const header = item("header")
            const stack = item("pageStack")
            compare(banner.visible, data.banner)
            if (data.banner) {
                verify(data.text() !== "")
                compare(item("bannerText").text, data.text())
                compare(item("resetSettings").visible, data.reset)
                compare(area(banner).y, area(header).y + header.height + 14)
                compare(area(stack).y, area(banner).y + banner.height + 8)
                compare(banner.height, banner.children[0].implicitHeight + 24)
            } else {
                // Hidden, it takes no room.
                compare(area(stack).y, area(header).y + header.height + 8)
            }
            // Only the five game settings pages are disabled while a game runs.
            for (let i = 0; i < 7; ++i)
                compare(stack.children[i].enabled, !(data.game && i < 5), dialog.pages[i])
            SettingsRig.remove("settings.toml.tmp")
        }

        function test_reset_to_defaults_from_the_banner() {
            SettingsRig.writeFile("settings.toml", "[video\nwindow_width = 1600\n")
            GameSettings.reload()
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            press(item("resetSettings"))
            compare(GameSettings.error, "")
            compare(item("bannerText").text, "The old file was kept as settings.toml.bad.")
            verify(!item("resetSettings").visible)
            compare(SettingsRig.readFile("settings.toml.bad"), "[video\nwindow_width = 1600\n")
            verify(SettingsRig.readFile("settings.toml") !== "")

            // When the defaults cannot be written, the reason shows and the button stays.
            SettingsRig.writeFile("settings.toml", "[video\n")
            GameSettings.reload()
            SettingsRig.block("settings.toml.tmp")
            press(item("resetSettings"))
            verify(GameSettings.error !== "")
            verify(item("bannerText").text.endsWith(GameSettings.error))
            verify(item("resetSettings").visible)
            SettingsRig.remove("settings.toml.tmp")
        }

        function test_banner_follows_a_game_starting_and_ending() {
            SettingsRig.writeFile("settings.toml", "[video\n")
            GameSettings.reload()
            dialog.openPage("")
            tryVerify(() => dialog.opened)
            verify(item("resetSettings").visible)
            SettingsRig.startGame()
            verify(item("bannerText").text.startsWith("A game is running."))
            verify(!item("resetSettings").visible)
            verify(!item("videoPage").enabled)
            // The game repaired the file: it is read again when the game ends.
            SettingsRig.writeFile("settings.toml", "[video]\nwindow_width = 1600\n")
            SettingsRig.endGame()
            verify(!item("banner").visible)
            verify(item("videoPage").enabled)
            compare(item("windowWidth").text, "1600")
        }
    }
}
