import QtQuick
import QtTest
import Varnok.Launcher
import Varnok.SettingsTest
import "../rig"

// The five game settings pages over the real GameSettings and its settings.toml: every
// control shows its setting and writes the user's change back, a refused change snaps
// back, and the camera list is asked for at its two moments only.
Item {
    id: root
    width: 1280
    height: 760

    SettingsDialog {
        id: dialog
    }

    Component {
        id: dialogComponent
        SettingsDialog {}
    }

    SettingsCase {
        id: test
        scene: root
        name: "GamePages"

        function init() {
            SettingsRig.reset()
            dialog.close()
            dialog.page = 0
        }

        function cleanupTestCase() {
            SettingsRig.reset()
        }

        function item(name, within) {
            const found = findChild((within || dialog).contentItem, name)
            verify(found, "no item " + name)
            return found
        }

        function show(page) {
            dialog.openPage(page)
            tryVerify(() => dialog.opened)
            waitForRendering(root)
        }

        // The value the next reading of settings.toml gives: what was written.
        function stored(property) {
            GameSettings.reload()
            return GameSettings[property]
        }

        // Opens the choice's list and clicks its entry.
        function pick(choice, index) {
            press(choice)
            tryVerify(() => choice.popup.opened)
            const list = choice.popup.contentItem
            list.positionViewAtIndex(index, ListView.Contain)
            let entry = null
            tryVerify(() => (entry = list.itemAtIndex(index)) !== null)
            waitForRendering(list)
            press(entry)
            tryVerify(() => !choice.popup.visible)
        }

        // Types into a number box and finishes the edit by leaving it.
        function type(box, text) {
            box.forceActiveFocus()
            box.selectAll()
            for (const c of text)
                keyClick(c)
            keyClick(Qt.Key_Tab)
        }

        // Drags a slider's handle from where it stands to the position of `value`.
        function drag(valueSlider, value) {
            const slider = valueSlider.children[0]
            const handle = slider.handle
            const span = slider.availableWidth - handle.width
            const at = v => slider.leftPadding + handle.width / 2 + span * (v - slider.from) / (slider.to - slider.from)
            const y = slider.height / 2
            mousePress(slider, at(slider.value), y)
            mouseMove(slider, (at(slider.value) + at(value)) / 2, y)
            mouseMove(slider, at(value), y)
            mouseRelease(slider, at(value), y)
        }

        function test_pause_help_is_spelt_right() {
            show("game")
            const help = item("pauseInBackground").parent.parent.children[0].children[1]
            compare(help.text, "Pause the game when in the background (No effect in VS Races)")
        }

        function test_toggles_show_and_write_their_settings_data() {
            return [
                { tag: "Full screen", page: "video", name: "fullscreen" },
                { tag: "VSync", page: "video", name: "vsync" },
                { tag: "Frame Pacing", page: "video", name: "evenPacing" },
                { tag: "Free play", page: "game", name: "freePlay" },
                { tag: "Pause in menu", page: "game", name: "pauseInMenu" },
                { tag: "Pause when unfocused", page: "game", name: "pauseInBackground" },
                { tag: "Discord Rich Presence", page: "game", name: "richPresence" },
                { tag: "Link using LAN", page: "linked-cabinets", name: "lan" },
            ]
        }

        function test_toggles_show_and_write_their_settings(data) {
            show(data.page)
            const toggle = item(data.name)
            const start = GameSettings[data.name]
            compare(toggle.checked, start)
            // From outside.
            GameSettings[data.name] = !start
            compare(toggle.checked, !start)
            // By the user: written to the file.
            press(toggle)
            compare(GameSettings[data.name], start)
            compare(stored(data.name), start)
            compare(toggle.checked, start)
            press(toggle)
            compare(stored(data.name), !start)
        }

        // Each entry stands for its position in the list, both ways.
        function test_choices_store_positions_data() {
            return [
                { tag: "Aspect Ratio", page: "video", name: "aspect", property: "aspect",
                  entries: ["Auto", "4:3 (Original)", "16:9 (Widescreen)", "16:10", "21:9 (Ultrawide)"] },
                { tag: "Resolution", page: "video", name: "resolution", property: "internalResolution",
                  entries: ["Auto", "1× (Original)", "2× (720p)", "3× (1080p)", "4× (1440p)", "5×", "6× (4K)", "7×",
                            "8× (5K)"] },
                { tag: "Camera", page: "camera", name: "camera", property: "camera",
                  entries: ["Disabled", "Enabled", "Colour bars (test)"] },
                { tag: "Cabinet number", page: "linked-cabinets", name: "cabinet", property: "cabinet",
                  entries: ["Use Machine Value (test menu)", "1", "2", "3", "4"] },
            ]
        }

        function test_choices_store_positions(data) {
            show(data.page)
            const choice = item(data.name)
            compare(choice.count, data.entries.length)
            // The last entry first, so that every pick is a change.
            for (let i = data.entries.length - 1; i >= 0; --i) {
                pick(choice, i)
                compare(GameSettings[data.property], i)
                compare(stored(data.property), i)
                compare(choice.displayText, data.entries[i])
            }
            for (let i = 0; i < data.entries.length; ++i) {
                GameSettings[data.property] = i
                compare(choice.currentIndex, i)
                compare(choice.displayText, data.entries[i])
            }
        }

        function test_camera_choice_shows_the_webcam_row_only_when_enabled() {
            show("camera")
            const row = item("webcamRow")
            GameSettings.camera = 2
            compare(item("camera").displayText, "Colour bars (test)")
            verify(!row.visible)
            GameSettings.camera = 1
            verify(row.visible)
            GameSettings.camera = 0
            verify(!row.visible)
        }

        // Finished edits within, below and above the box's range; what is stored is shown.
        function test_number_boxes_write_what_they_show_data() {
            return [
                { tag: "width", page: "video", name: "windowWidth", typed: "1920", value: 1920 },
                { tag: "width below its range", page: "video", name: "windowWidth", typed: "100", value: 320 },
                { tag: "height", page: "video", name: "windowHeight", typed: "1080", value: 1080 },
                { tag: "height below its range", page: "video", name: "windowHeight", typed: "10", value: 240 },
                { tag: "port", page: "linked-cabinets", name: "linkPort", typed: "30000", value: 30000 },
                { tag: "port below its range", page: "linked-cabinets", name: "linkPort", typed: "80", value: 1024 },
                { tag: "port at its top", page: "linked-cabinets", name: "linkPort", typed: "65495", value: 65495 },
            ]
        }

        function test_number_boxes_write_what_they_show(data) {
            show(data.page)
            const box = item(data.name)
            compare(box.text, String(GameSettings[data.name]))
            type(box, data.typed)
            compare(GameSettings[data.name], data.value)
            compare(stored(data.name), data.value)
            compare(box.text, String(data.value))
            // Each box writes its own setting only.
            if (data.name === "windowWidth")
                compare(GameSettings.windowHeight, 720)
            // From outside.
            GameSettings[data.name] = 2000
            compare(box.text, "2000")
        }

        function test_volume_slider_writes_whole_percents() {
            show("sound")
            const volume = item("volume")
            const text = volume.children[1]
            compare(text.text, "100%")
            drag(volume, 37)
            compare(GameSettings.volume, 37)
            compare(stored("volume"), 37)
            compare(text.text, "37%")
            GameSettings.volume = 5
            compare(text.text, "5%")
            compare(volume.value, 5)
        }

        // With the file unreadable every write is refused: each control shows what holds.
        function test_refused_writes_snap_back() {
            SettingsRig.writeFile("settings.toml", "[video\n")
            GameSettings.reload()
            verify(GameSettings.error !== "")
            show("video")
            verify(item("videoPage").enabled)

            const toggle = item("fullscreen")
            press(toggle)
            compare(GameSettings.fullscreen, false)
            compare(toggle.checked, false)

            const choice = item("aspect")
            pick(choice, 3)
            compare(GameSettings.aspect, 0)
            compare(choice.currentIndex, 0)
            compare(choice.displayText, "Auto")

            const box = item("windowWidth")
            type(box, "1920")
            compare(GameSettings.windowWidth, 1280)
            compare(box.text, "1280")

            dialog.page = 1
            waitForRendering(root)
            const volume = item("volume")
            drag(volume, 40)
            compare(GameSettings.volume, 100)
            compare(volume.value, 100)
            compare(volume.children[1].text, "100%")
            compare(SettingsRig.readFile("settings.toml"), "[video\n")
        }

        // A write that fails leaves the old value shown, and every later one is refused.
        function test_failed_write_snaps_back() {
            show("video")
            SettingsRig.block("settings.toml.tmp")
            const box = item("windowHeight")
            type(box, "900")
            verify(GameSettings.error !== "")
            compare(GameSettings.windowHeight, 720)
            compare(box.text, "720")
            SettingsRig.remove("settings.toml.tmp")
            press(item("vsync"))
            compare(item("vsync").checked, true)
        }

        function test_pages_take_no_input_while_a_game_runs() {
            show("video")
            SettingsRig.startGame()
            for (const name of ["videoPage", "soundPage", "gamePage", "cameraPage", "linkPage"])
                verify(!item(name).enabled, name)
            press(item("fullscreen"))
            compare(item("fullscreen").checked, false)
            // The game changed a setting in its menu: shown once it has ended.
            SettingsRig.writeFile("settings.toml", "[video]\nfullscreen = true\n")
            SettingsRig.endGame()
            verify(item("videoPage").enabled)
            compare(item("fullscreen").checked, true)
        }

        // The cameras are asked for when the dialog is made with the camera on, and when
        // the Camera page is turned to with the camera on; never otherwise.
        function test_webcams_are_fetched_at_two_moments_only() {
            const calls = () => GameSettings.webcamCalls
            let before = calls()
            const made = createTemporaryObject(dialogComponent, root)
            compare(calls(), before, "made with the camera off")

            GameSettings.camera = 1
            before = calls()
            const second = createTemporaryObject(dialogComponent, root)
            compare(calls(), before + 1, "made with the camera on")
            second.destroy()

            before = calls()
            dialog.openPage("video")
            dialog.openPage("camera")
            compare(calls(), before + 1, "turned to the camera page")
            dialog.openPage("camera")
            compare(calls(), before + 1, "already on the camera page")
            dialog.page = 2
            dialog.page = 4
            compare(calls(), before + 1, "other pages")
            // A change of the camera setting fetches nothing, nor does turning to the
            // page with the camera off.
            GameSettings.camera = 0
            dialog.page = 3
            GameSettings.camera = 1
            compare(calls(), before + 1, "camera switched on while on the page")
            verify(item("webcamRow").visible)
            compare(item("webcam").displayText, "Default")
            made.destroy()
        }

        function test_webcam_choice_stores_names() {
            GameSettings.camera = 1
            show("camera")
            const choice = item("webcam")
            // The list the system gave last time, with two cameras.
            choice.cams = ["Cam A", "Cam B"]
            compare(choice.count, 3)
            compare(choice.displayText, "Default")
            GameSettings.webcam = "Cam B"
            compare(choice.currentIndex, 2)
            compare(choice.displayText, "Cam B")
            pick(choice, 0)
            compare(stored("webcam"), "")
            compare(choice.displayText, "Default")
            pick(choice, 1)
            compare(stored("webcam"), "Cam A")
            compare(choice.displayText, "Cam A")
        }

        function test_gone_webcam_shows_default_without_a_write() {
            SettingsRig.writeFile("settings.toml", "[camera]\nsource = \"webcam\"\nwebcam = \"Gone\"\n")
            GameSettings.reload()
            compare(GameSettings.camera, 1)
            compare(GameSettings.webcam, "Gone")
            const made = createTemporaryObject(dialogComponent, root)
            made.openPage("camera")
            tryVerify(() => made.opened)
            const choice = item("webcam", made)
            compare(choice.displayText, "Default")
            choice.cams = ["Cam A"]
            compare(choice.displayText, "Default")
            compare(GameSettings.webcam, "Gone")
            compare(SettingsRig.readFile("settings.toml"), "[camera]\nsource = \"webcam\"\nwebcam = \"Gone\"\n")
        }

        function test_linked_cabinets_page_has_its_note_first() {
            show("linked-cabinets")
            const page = item("linkPage")
            const note = page.contentItem.contentItem.children[0].children[0]
            compare(note.text, "Link up to four cabinets for Versus races on computers on your local network. "
                               + "Give each its own number. These apply when the game starts.")
            verify(note.visible)
            compare(note.y, 8)
            // 8 below the note, plus the column's spacing of 10.
            const firstRow = note.parent.children[1]
            compare(firstRow.y, note.y + note.height + 8 + 10)
            // A page without a note begins with its first row.
            const video = item("videoPage")
            const videoColumn = video.contentItem.contentItem.children[0]
            verify(!videoColumn.children[0].visible)
            compare(videoColumn.children[1].y, 0)
            compare(videoColumn.x, 36)
            compare(videoColumn.width, video.availableWidth - 72)
        }
    }
}
