import QtQuick
import QtTest
import Varnok.Launcher
import Varnok.SettingsTest
import "../rig"

// The controls page over the real Controls, its controls.toml and SDL's virtual
// controllers: device tabs, rows of bindings, captures, and the input settings.
Item {
    id: root
    width: 1280
    height: 900

    ControlsPage {
        id: page
        anchors.fill: parent
    }

    SignalSpy {
        id: saves
        target: Controls
        signalName: "changed"
    }

    SettingsCase {
        id: test
        scene: root
        name: "ControlsPage"

        readonly property var keyboardLabels: ["Steer left", "Steer right", "Gas", "Brake", "Item button",
            "Cancel button", "Start", "Coin", "Test", "Service", "Pause", "Performance overlay"]

        function init() {
            SettingsRig.reset()
            waitForRendering(root)
        }

        function cleanupTestCase() {
            SettingsRig.reset()
        }

        // Every item below `item` whose object name is `name`, in the order they show.
        function all(name, item) {
            let found = []
            const visit = node => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.objectName === name)
                        found.push(child)
                    visit(child)
                }
            }
            visit(item || page)
            return found
        }

        function one(name, item) {
            const found = all(name, item)
            compare(found.length, 1, name)
            return found[0]
        }

        // The control rows, in the column's order.
        function rows() {
            const column = page.contentItem.contentItem.children[0]
            let found = []
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].objectName.startsWith("row"))
                    found.push(column.children[i])
            return found
        }

        function row(control) {
            return one("row" + control)
        }

        function chips(control) {
            return all("chipText", row(control)).map(text => text.text)
        }

        function tab(index) {
            return one("deviceTab" + index)
        }

        function valueText(name) {
            return one(name).children[1].text
        }

        // Waits for the row's prompt to fade and come back: the capture prompt blinks.
        function verifyBlinking(prompt) {
            tryVerify(() => prompt.opacity < 0.6, 2000)
            tryVerify(() => prompt.opacity > 0.95, 2000)
        }

        function test_device_tabs() {
            compare([0, 1, 2].map(i => tab(i).children[0].text), ["Keyboard", "Gamepad", "Wheel and other controllers"])
            for (let chosen = 0; chosen < 3; ++chosen) {
                press(tab(chosen))
                compare(Controls.device, chosen)
                for (let i = 0; i < 3; ++i) {
                    const t = tab(i)
                    const label = t.children[0]
                    compare(t.color, i === chosen ? Theme.chalk : Theme.panel)
                    compare(label.color, i === chosen ? Theme.asphalt : Theme.chalk)
                    compare(label.font.weight, i === chosen ? Font.ExtraBold : Font.Normal)
                    compare(t.width, label.implicitWidth + 32)
                    compare(t.height, 36)
                }
            }
            // Tabs sit 6 apart, so a chosen tab, bolder and wider, pushes the next along.
            compare(tab(1).x, tab(0).x + tab(0).width + 6)
            mouseMove(tab(0), 5, 5)
            tryCompare(tab(0), "color", Theme.panelHover)
        }

        function test_rows_of_each_device() {
            let labels = rows().map(r => r.children[0].text)
            compare(labels, keyboardLabels)
            verify(!one("connected").visible)
            compare(chips(1), ["Left", "A"])
            compare(chips(3), ["Up", "W"])

            press(tab(1))
            labels = rows().map(r => r.children[0].text)
            compare(labels, ["Steering"].concat(keyboardLabels))
            compare(chips(0), ["leftx"])
            compare(chips(5), ["a", "rightshoulder"])
            // A row without bindings shows only its label and "Add".
            compare(chips(12), [])
            verify(one("add", row(12)).visible)

            press(tab(2))
            compare(rows().length, 13)
            compare(chips(0), ["axis0"])
            for (const r of rows())
                verify(r.height >= 44)
        }

        function test_connected_line() {
            press(tab(1))
            const line = one("connected")
            verify(line.visible)
            compare(line.text, "No controllers connected.")
            SettingsRig.attachController("Virtual Pad", true)
            tryCompare(line, "text", "Connected: Virtual Pad")
            SettingsRig.attachController("Virtual Wheel", false)
            tryCompare(line, "text", "Connected: Virtual Pad, Virtual Wheel")
            press(tab(2))
            compare(line.text, "Connected: Virtual Pad, Virtual Wheel")
            press(tab(0))
            verify(!line.visible)
            SettingsRig.detachControllers()
            press(tab(1))
            tryCompare(line, "text", "No controllers connected.")
        }

        function test_cross_removes_a_binding() {
            const before = SettingsRig.readFile("controls.toml")
            let crosses = all("removeArea", row(1))
            compare(crosses.length, 2)
            press(crosses[0])
            compare(chips(1), ["A"])
            verify(SettingsRig.readFile("controls.toml") !== before)
            verify(/steer_left = \[\s*"A"\s*\]/.test(SettingsRig.readFile("controls.toml")))
            // The cross turns red under the mouse.
            const cross = all("remove", row(3))[1]
            const area = all("removeArea", row(3))[1]
            compare(cross.color, Theme.faint)
            mouseMove(area, area.width / 2, area.height / 2)
            tryCompare(cross, "color", Theme.red)
            // The area is the cross grown by 6 px: a click 5 px beside it still removes.
            compare(area.width, 24)
            press(area, 1, 1)
            compare(chips(3), ["Up"])
        }

        function test_removing_the_first_of_three() {
            press(tab(1))
            Controls.startCapture(5)
            const pad = SettingsRig.attachController("Virtual Pad", true)
            tryVerify(() => SettingsRig.pressButton(pad, 2))
            tryCompare(Controls, "capturing", -1)
            compare(chips(5), ["a", "rightshoulder", "x"])
            press(all("removeArea", row(5))[0])
            compare(chips(5), ["rightshoulder", "x"])
            // The second chip now removes the second binding.
            press(all("removeArea", row(5))[1])
            compare(chips(5), ["rightshoulder"])
        }

        function test_capture_data() {
            return [
                { tag: "a key", device: 0, control: 9, prompt: "Press a key (Esc to Cancel)", key: [Qt.Key_G, 34],
                  chips: ["F2", "G"] },
                { tag: "escape on the keyboard", device: 0, control: 9, prompt: "Press a key (Esc to Cancel)",
                  escape: true, chips: ["F2"] },
                { tag: "a gamepad button", device: 1, control: 3, prompt: "Press a button or move a stick (Esc to Cancel)",
                  button: 0, chips: ["righttrigger", "a"] },
                { tag: "the gamepad's steering", device: 1, control: 0, prompt: "Move a stick or wheel (Esc to Cancel)",
                  escape: true, chips: ["leftx"] },
                { tag: "a wheel's button", device: 2, control: 7, prompt: "Press a button or move a stick (Esc to Cancel)",
                  button: 4, chips: ["button9", "button4"] },
                // An input the row has already: no second chip.
                { tag: "the same button again", device: 1, control: 5, prompt: "Press a button or move a stick (Esc to Cancel)",
                  button: 0, chips: ["a", "rightshoulder"] },
            ]
        }

        function test_capture(data) {
            press(tab(data.device))
            let device = 0
            if (data.button !== undefined)
                device = SettingsRig.attachController(data.device === 1 ? "Virtual Pad" : "Virtual Wheel", data.device === 1)
            const r = row(data.control)
            const prompt = one("prompt", r)
            const add = one("add", r)
            verify(!prompt.visible)
            press(add)
            compare(Controls.capturing, data.control)
            verify(prompt.visible)
            verify(!add.visible)
            compare(one("waiting", r).text, data.prompt)
            compare(prompt.border.color, Theme.marquee)
            // Every other row's "Add" waits.
            for (const other of rows())
                if (other !== r)
                    verify(!one("add", other).enabled)
            verifyBlinking(prompt)

            if (data.escape) {
                keyClick(Qt.Key_Escape)
            } else if (data.key) {
                SettingsRig.pressKey(root.Window.window, data.key[0], data.key[1])
            } else {
                tryVerify(() => SettingsRig.pressButton(device, data.button))
            }
            tryCompare(Controls, "capturing", -1)
            verify(!prompt.visible)
            verify(add.visible)
            for (const other of rows())
                verify(one("add", other).enabled)
            compare(chips(data.control), data.chips)
        }

        function test_another_tab_ends_a_capture() {
            press(one("add", row(4)))
            compare(Controls.capturing, 4)
            // The chosen tab again changes nothing.
            press(tab(0))
            compare(Controls.capturing, 4)
            press(tab(1))
            compare(Controls.capturing, -1)
            compare(chips(4), ["lefttrigger"])
        }

        function test_running_game_notice() {
            const notice = one("notice")
            verify(!notice.visible)
            // Editable, the tabs come first, at the column's top.
            compare(one("deviceTabs").y, 0)
            press(tab(1))
            SettingsRig.attachController("Virtual Pad", true)
            tryCompare(one("connected"), "text", "Connected: Virtual Pad")
            SettingsRig.startGame()
            verify(notice.visible)
            compare(notice.text, "Controls can't be changed while the game is running. Use the in game menu for this")
            compare(one("connected").text, "No controllers connected.")
            compare(all("chip").length, 0)
            for (const r of rows())
                verify(!one("add", r).enabled)
            verify(!one("restoreDefaults").enabled)
            // What Controls reports without its devices.
            compare(valueText("deadzone"), "0%")
            compare(valueText("forceFeedback"), "100%")
            verify(!one("backgroundInput").checked)
            verify(!one("deadzoneRow").enabled)
            // The tabs still switch.
            press(tab(0))
            compare(Controls.device, 0)
            compare(valueText("steerSpeed"), "4.0")
            SettingsRig.endGame()
            verify(!notice.visible)
            compare(chips(1), ["Left", "A"])
            // The game's end opens the devices again: a controller still plugged in
            // shows (a virtual one went with the subsystem the game's start closed).
            SettingsRig.attachController("Virtual Pad", true)
            press(tab(1))
            tryCompare(one("connected"), "text", "Connected: Virtual Pad")
        }

        // A controls file that cannot be read nor moved aside: the defaults show, nothing
        // can be edited until they are restored.
        function test_unreadable_file_notice() {
            SettingsRig.writeFile("controls.toml", "[keyboard\n")
            SettingsRig.block("controls.toml.bad")
            SettingsRig.reloadControls()
            verify(Controls.loadFailed)
            const notice = one("notice")
            verify(notice.visible)
            compare(notice.text, "The controls file can't be read, so the games are using the default controls. "
                                 + "To change them, restore the defaults: the old file is kept as controls.toml.bad.")
            compare(chips(1), ["Left", "A"])
            press(all("removeArea", row(1))[0])
            compare(chips(1), ["Left", "A"])
            mouseMove(all("removeArea", row(1))[0], 5, 5)
            compare(all("remove", row(1))[0].color, Theme.faint)
            verify(!one("add", row(1)).enabled)
            verify(!one("steerSpeedRow").enabled)
            verify(one("restoreDefaults").enabled)
            // A game starting meanwhile: its sentence wins.
            SettingsRig.startGame()
            verify(notice.text.startsWith("Controls can't be changed while the game is running."))
            SettingsRig.endGame()

            SettingsRig.writeFile("controls.toml", "[keyboard\n")
            SettingsRig.reloadControls()
            verify(Controls.loadFailed)
            SettingsRig.remove("controls.toml.bad")
            press(one("restoreDefaults"))
            verify(!Controls.loadFailed)
            verify(!notice.visible)
            verify(one("add", row(1)).enabled)
            compare(SettingsRig.readFile("controls.toml.bad"), "[keyboard\n")
        }

        function test_settings_rows_of_each_device_data() {
            return [
                { tag: "keyboard", device: 0, shown: ["steerSpeedRow", "backgroundInputRow"] },
                { tag: "gamepad", device: 1, shown: ["deadzoneRow", "forceFeedbackRow", "backgroundInputRow"] },
                { tag: "wheel", device: 2, shown: ["deadzoneRow", "forceFeedbackRow", "backgroundInputRow"] },
            ]
        }

        function test_settings_rows_of_each_device(data) {
            press(tab(data.device))
            const names = ["steerSpeedRow", "deadzoneRow", "forceFeedbackRow", "backgroundInputRow"]
            compare(names.filter(name => one(name).visible), data.shown)
            // In the column's order: the last control row, the divider, the settings, the
            // error line when there is one, "Restore the defaults".
            const column = page.contentItem.contentItem.children[0]
            const items = []
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].visible)
                    items.push(column.children[i])
            const last = items.indexOf(row(12))
            verify(last > 0)
            const after = items.slice(last + 1).map(item => item.objectName).filter(name => name !== "" && name !== "controlRows")
            compare(after, ["divider"].concat(data.shown, ["restoreDefaults"]))
            const divider = one("divider")
            compare(divider.height, 1)
            compare(divider.color, Theme.line)
            compare(divider.y, row(12).y + row(12).height + 14 + 6)
        }

        function test_setting_texts() {
            compare(valueText("steerSpeed"), "4.0")
            Controls.steerSpeed = 2.5
            compare(valueText("steerSpeed"), "2.5")
            Controls.steerSpeed = 7
            compare(valueText("steerSpeed"), "7.0")
            press(tab(1))
            compare(valueText("deadzone"), "12%")
            compare(valueText("forceFeedback"), "100%")
            Controls.forceFeedback = 2
            compare(valueText("forceFeedback"), "200%")
            Controls.deadzone = 0.29
            compare(valueText("deadzone"), "29%")
            press(tab(2))
            compare(valueText("deadzone"), "0%")
            compare(valueText("forceFeedback"), "200%")
            // A hand-edited dead zone beyond the slider: at its end, and left alone.
            SettingsRig.writeFile("controls.toml", "[gamepad]\ndeadzone = 0.9\n")
            SettingsRig.reloadControls()
            press(tab(1))
            compare(valueText("deadzone"), "50%")
            const slider = one("deadzone").children[0]
            compare(slider.position, 1)
            verify(Math.abs(Controls.deadzone - 0.9) < 1e-6)
        }

        function test_slider_and_toggle_write_back() {
            press(tab(1))
            const slider = one("forceFeedback").children[0]
            reveal(slider)
            settle()
            const span = slider.availableWidth - slider.handle.width
            const at = v => slider.leftPadding + slider.handle.width / 2 + span * v / 2
            const y = slider.height / 2
            mousePress(slider, at(1), y)
            const written = []
            for (let v = 1; v >= 0.5; v -= 0.05) {
                mouseMove(slider, at(v), y)
                written.push(valueText("forceFeedback"))
                compare(Math.round(Controls.forceFeedback * 100) + "%", written[written.length - 1])
            }
            mouseRelease(slider, at(0.5), y)
            compare(valueText("forceFeedback"), "50%")
            verify(/strength = 0\.50/.test(SettingsRig.readFile("controls.toml")))
            // The percentages passed on the way down were each written.
            verify(written.indexOf("75%") >= 0, written)

            press(one("backgroundInput"))
            compare(Controls.backgroundInput, true)
            verify(one("backgroundInput").checked)
        }

        // Every step of a drag saves controls.toml; a reader at any moment finds a whole file.
        function test_file_stays_whole_while_a_slider_is_dragged() {
            press(tab(1))
            const slider = one("deadzone").children[0]
            reveal(slider)
            settle()
            const span = slider.availableWidth - slider.handle.width
            const y = slider.height / 2
            const left = slider.leftPadding + slider.handle.width / 2
            saves.clear()
            SettingsRig.startReading()
            mousePress(slider, left + span * 0.24, y)
            for (let pass = 0; pass < 4; ++pass) {
                for (let step = 0; step <= 100; ++step) {
                    const share = pass % 2 === 0 ? step / 100 : 1 - step / 100
                    mouseMove(slider, left + span * share, y)
                }
            }
            mouseRelease(slider, left, y)
            const reading = SettingsRig.stopReading()
            verify(saves.count > 100, "saves: " + saves.count)
            verify(reading.reads > 0)
            compare(reading.torn, 0)
            compare(valueText("deadzone"), "0%")
        }

        function test_error_line() {
            const line = one("controlsError")
            verify(!line.visible)
            SettingsRig.block("controls.toml.tmp")
            Controls.steerSpeed = 6
            verify(Controls.error !== "")
            verify(line.visible)
            compare(line.text, Controls.error)
            compare(line.color, Theme.red)
            SettingsRig.remove("controls.toml.tmp")
            Controls.steerSpeed = 6.5
            compare(Controls.error, "")
            verify(!line.visible)
        }

        function test_restore_defaults() {
            Controls.steerSpeed = 9
            Controls.backgroundInput = true
            press(all("removeArea", row(1))[0])
            press(tab(1))
            Controls.deadzone = 0.3
            Controls.forceFeedback = 0.5
            press(all("removeArea", row(5))[0])
            press(tab(2))
            Controls.deadzone = 0.2
            press(one("add", row(3)))
            compare(Controls.capturing, 3)

            press(one("restoreDefaults"))
            compare(Controls.capturing, -1)
            compare(valueText("deadzone"), "0%")
            compare(valueText("forceFeedback"), "100%")
            verify(!one("backgroundInput").checked)
            compare(chips(0), ["axis0"])
            press(tab(1))
            compare(valueText("deadzone"), "12%")
            compare(chips(5), ["a", "rightshoulder"])
            press(tab(0))
            compare(valueText("steerSpeed"), "4.0")
            compare(chips(1), ["Left", "A"])
        }
    }
}
