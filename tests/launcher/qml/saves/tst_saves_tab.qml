import QtQuick
import QtTest
import Varnok.Launcher
import SavesFixture
import "../rig"

// The saves tab over the real UserData and GameSettings on the fixture's user folder,
// used as a user would: by the texts of its rows and buttons.
Rectangle {
    id: root
    width: 1100
    height: 1000
    color: Theme.asphalt

    Component {
        id: tabComponent
        SavesTab { anchors.fill: parent }
    }

    TextMetrics { id: metrics }

    ScreenTestCase {
        id: test
        scene: root
        name: "SavesTab"

        property var tab: null

        function init() {
            Fixture.holdGameLock(false)
            tryCompare(UserData, "locked", false, 5000)
            Fixture.reset()
            GameSettings.card = "Card 2"
            UserData.refresh()
            Launcher.calls = []
            tab = createTemporaryObject(tabComponent, root)
            waitForRendering(tab)
        }

        function all(match) { return itemsWhere(match) }
        function shown(item) { return isShown(item) }
        // The shown button with this text; the n-th when several read the same.
        function button(text, n) {
            const found = all(item => item.text === text && item.hasOwnProperty("checkable") && shown(item))
            verify(found.length > (n || 0), "no button " + text)
            return found[n || 0]
        }
        function array(list) {
            let items = []
            for (let i = 0; i < list.length; ++i)
                items.push(list[i])
            return items
        }
        function buttonTexts(parentOf) {
            return array(parentOf.parent.children).filter(item => item.visible).map(item => item.text)
        }
        // The tab's pop-ups: the confirmation dialog and the rename pop-up.
        function confirmDialog() { return array(tab.resources).filter(o => typeof o.ask === "function")[0] }
        function renamePopup() {
            return array(tab.resources).filter(o => o.hasOwnProperty("modal") && typeof o.ask !== "function")[0]
        }
        function label(text) {
            const found = all(item => item.text === text && item.hasOwnProperty("elide") && shown(item))
            verify(found.length === 1, "no single text " + text)
            return found[0]
        }
        function hasLabel(text) {
            return all(item => item.text === text && item.hasOwnProperty("elide") && shown(item)).length > 0
        }
        // The card or backup row that shows this name.
        function row(name) {
            return label(name).parent.parent
        }
        function rowNames(height) {
            return all(item => item.hasOwnProperty("modelData") && item.implicitHeight === height && item.visible)
                .map(item => typeof item.modelData === "string" ? item.modelData : item.modelData.name)
        }
        function confirmButton(text) {
            tryCompare(confirmDialog(), "opened", true)
            const found = all(item => item.text === text && item.hasOwnProperty("checkable") && shown(item))
            // The dialog's own, above the page's button of the same name.
            return found[found.length - 1]
        }
        function clickAndWait(item) {
            // A button that has just appeared may not have its place in its row yet.
            waitForItemPolished(item.parent)
            mouseClick(item)
            waitForRendering(tab)
        }

        // As made, before anything changes: each section's items follow one another
        // down the column, wrapped notes at their own heights.
        function test_columns_as_made() {
            const top = item => item.mapToItem(tab, 0, 0).y
            const bottom = item => top(item) + item.height
            const order = [label("The card shown here is the card the game reads"), button("New card"),
                           label("Game Data"), label("Wipe all local cabinet data and reset to default. (Cards are unaffected)"),
                           button("Factory Reset"), label("Backups")]
            for (let i = 1; i < order.length; ++i)
                verify(top(order[i]) >= bottom(order[i - 1]), order[i].text + " overlaps " + order[i - 1].text)
            for (const note of all(item => item.hasOwnProperty("wrapMode") && item.wrapMode === Text.WordWrap && shown(item)))
                compare(note.height, note.implicitHeight, note.text)
        }

        function test_cards_held_and_selected() {
            compare(rowNames(48), ["Card 1", "Card 2", "Zed"])
            compare(label("Pelko Cards").visible, true)
            verify(hasLabel("The card shown here is the card the game reads"))
            // The held card shows "Using" and a filled dot; the others offer "Use".
            const held = row("Card 2")
            verify(held.held)
            compare(all(item => item.text === "Using" && shown(item)).length, 1)
            compare(all(item => item.text === "Use" && item.hasOwnProperty("checkable") && shown(item)).length, 2)
            compare(colourAt(held, 19, 24), "#ffc629")

            // A click on a row selects it, a second clears it; "Use" holds without selecting.
            clickAndWait(label("Zed"))
            compare(tab.selectedCard, "Zed")
            compare(colourAt(row("Zed"), 4, 24), "#313a4f")
            compare(colourAt(row("Zed"), 0, 24), "#3b9bef")
            compare(buttonTexts(button("New card")), ["New card", "Add a card file", "Rename", "Copy", "Export", "Delete"])
            clickAndWait(label("Card 1"))
            compare(tab.selectedCard, "Card 1")
            clickAndWait(label("Card 1"))
            compare(tab.selectedCard, "")
            compare(buttonTexts(button("New card")), ["New card", "Add a card file"])
            clickAndWait(button("Use", 1))
            compare(GameSettings.card, "Zed")
            compare(tab.selectedCard, "")
            verify(row("Zed").held)

            // The selection is a name: it survives refreshes, also when the card goes.
            clickAndWait(label("Card 1"))
            UserData.refresh()
            compare(tab.selectedCard, "Card 1")
            verify(row("Card 1").selected)
            Fixture.remove("cards/GZXE01/Card 1.bin")
            UserData.refresh()
            compare(rowNames(48), ["Card 2", "Zed"])
            compare(tab.selectedCard, "Card 1")
            verify(button("Rename").visible)
        }

        function test_empty_list_text_data() {
            return [
                { tag: "held card not made yet", card: "Card 2", text: "No cards created yet. Card 2 can be made in game." },
                { tag: "no card held", card: "", text: "No cards yet." },
            ]
        }
        function test_empty_list_text(data) {
            Fixture.remove("cards")
            GameSettings.card = data.card
            UserData.refresh()
            compare(rowNames(48), [])
            verify(hasLabel(data.text))
        }

        function test_rename_data() {
            return [
                { tag: "trimmed, by Enter", card: "Zed", typed: "  Fast one  ", enter: true, selected: "Fast one",
                  file: "cards/GZXE01/Fast one.bin", messages: [] },
                { tag: "trimmed, by the button", card: "Zed", typed: " Fast one", selected: "Fast one",
                  file: "cards/GZXE01/Fast one.bin", messages: [] },
                { tag: "own name", card: "Zed", typed: "Zed", selected: "Zed", file: "cards/GZXE01/Zed.bin",
                  messages: ["error: There is already a card called \"Zed\"."] },
                { tag: "another card's name", card: "Zed", typed: "Card 1", selected: "Zed", file: "cards/GZXE01/Zed.bin",
                  messages: ["error: There is already a card called \"Card 1\"."] },
                { tag: "only spaces, by Enter", card: "Zed", typed: "   ", enter: true, blank: true, selected: "Zed",
                  file: "cards/GZXE01/Zed.bin", messages: ["error: \"\" Invalid card name."] },
                { tag: "the held card", card: "Card 2", typed: "Main", selected: "Main", file: "cards/GZXE01/Main.bin",
                  messages: [], held: "Main" },
            ]
        }
        function test_rename(data) {
            clickAndWait(label(data.card))
            compare(tab.selectedCard, data.card)
            clickAndWait(button("Rename"))
            const popup = renamePopup()
            tryCompare(popup, "opened", true)
            verify(hasLabel("Rename " + data.card))
            // The old name is selected, so typing replaces it.
            const box = all(item => item.hasOwnProperty("acceptableInput") && shown(item))[0]
            compare(box.text, data.card)
            compare(box.selectedText, data.card)
            verify(box.activeFocus)
            box.text = data.typed
            const done = button("Rename", 1)
            compare(done.enabled, !data.blank)
            if (data.enter)
                keyClick(Qt.Key_Return)
            else
                mouseClick(done)
            tryCompare(popup, "visible", false)
            compare(tab.selectedCard, data.selected)
            verify(Fixture.exists(data.file))
            compare(Fixture.messages, data.messages)
            compare(GameSettings.card, data.held || "Card 2")
        }

        function test_rename_cancelled() {
            clickAndWait(label("Zed"))
            clickAndWait(button("Rename"))
            const popup = renamePopup()
            tryCompare(popup, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            compare(rowNames(48), ["Card 1", "Card 2", "Zed"])
            compare(tab.selectedCard, "Zed")
        }

        function test_new_copy_and_delete() {
            clickAndWait(button("New card"))
            compare(GameSettings.card, "Card 3")
            compare(Fixture.messages, ["Card 3 will be saved when the game gives you a new card."])
            compare(all(item => item.text === "Using" && shown(item)).length, 0)

            clickAndWait(label("Zed"))
            clickAndWait(button("Copy"))
            compare(rowNames(48), ["Card 1", "Card 2", "Zed", "Zed (copy)"])
            compare(tab.selectedCard, "Zed")

            // Cancelled, nothing happens; confirmed, the card goes and so does the selection.
            clickAndWait(button("Delete"))
            compare(label("Delete Zed?").visible, true)
            verify(hasLabel("Once deleted, unless you have a backup, the card cannot be recovered."))
            compare(confirmButton("Delete card").kind, "danger")
            mouseClick(button("Cancel"))
            tryCompare(tab, "selectedCard", "Zed")
            verify(Fixture.exists("cards/GZXE01/Zed.bin"))
            clickAndWait(button("Delete"))
            mouseClick(confirmButton("Delete card"))
            tryCompare(tab, "selectedCard", "")
            verify(!Fixture.exists("cards/GZXE01/Zed.bin"))
            compare(rowNames(48), ["Card 1", "Card 2", "Zed (copy)"])
        }

        function dialog(title) {
            for (let i = 0; i < tab.resources.length; ++i)
                if (tab.resources[i].title === title)
                    return tab.resources[i]
            return null
        }

        // In the dialog (Qt's own when the system offers none): a click on the file's row
        // chooses it, a click on the accepting button takes it.
        function pick(fileDialog, file, accept) {
            let found = []
            tryVerify(() => (found = all(item => item.text === file && shown(item))).length > 0, 5000)
            mouseClick(found[0])
            tryVerify(() => fileDialog.selectedFile.toString().endsWith("/" + file))
            found = all(item => item.text === accept && item.hasOwnProperty("checkable") && shown(item))
            mouseClick(found[found.length - 1])
            tryCompare(fileDialog, "visible", false)
            // Gone once its closing transition has ended; until then it keeps the input.
            tryVerify(() => all(item => item.objectName === "dialogTitleBarLabel" && shown(item)).length === 0)
            waitForRendering(tab)
        }

        // The dialogs open from their buttons and start in the folder that holds the file.
        function test_add_and_export_through_file_dialogs() {
            Fixture.write("incoming/Road King.bin", "PELKO002")
            const importDialog = dialog("Add a Pelko Card file")
            importDialog.currentFolder = Fixture.url("incoming")
            clickAndWait(button("Add a card file"))
            tryCompare(importDialog, "visible", true)
            compare(importDialog.nameFilters, ["Pelko Cards (*.bin)", "All files (*)"])
            pick(importDialog, "Road King.bin", "Open")
            tryCompare(importDialog, "visible", false)
            compare(rowNames(48), ["Card 1", "Card 2", "Road King", "Zed"])
            compare(tab.selectedCard, "")

            clickAndWait(label("Zed"))
            Fixture.write("outgoing/Zed copy.bin", "old")
            const exportDialog = dialog("Save the card as a file")
            exportDialog.currentFolder = Fixture.url("outgoing")
            clickAndWait(button("Export"))
            tryCompare(exportDialog, "visible", true)
            compare(exportDialog.fileMode, 2)  // FileDialog.SaveFile
            compare(exportDialog.nameFilters, ["Pelko Cards (*.bin)"])
            pick(exportDialog, "Zed copy.bin", "Open")  // Qt 6.4 names it so also for saving
            tryCompare(exportDialog, "visible", false)
            compare(Fixture.messages, ["Added the card Road King.", "Zed saved."])
            compare(Fixture.read("outgoing/Zed copy.bin"), "PELKO001")

            // Cancelled, neither calls anything.
            clickAndWait(button("Add a card file"))
            tryCompare(importDialog, "visible", true)
            importDialog.reject()
            tryVerify(() => all(item => item.objectName === "dialogTitleBarLabel" && shown(item)).length === 0)
            clickAndWait(button("Export"))
            tryCompare(exportDialog, "visible", true)
            exportDialog.reject()
            tryCompare(exportDialog, "visible", false)
            compare(Fixture.messages.length, 2)
        }

        function test_locked_while_a_game_runs() {
            clickAndWait(label("Zed"))
            tab.selectedBackup = "2026-12-01 10-00-00"
            Fixture.holdGameLock(true)
            tryCompare(tab, "locked", true, 5000)
            waitForRendering(tab)
            verify(hasLabel("Close the game to change cards."))
            const expected = {
                "Use": false, "New card": false, "Add a card file": false, "Rename": false, "Copy": false,
                "Export": true, "Factory Reset": false, "Back up": true, "Restore": false, "Open folder": true,
                "Open logs folder": true,
            }
            for (const text in expected)
                compare(button(text).enabled, expected[text], text)
            // The card's and the backup's Delete.
            compare(button("Delete", 0).enabled, false)
            compare(button("Delete", 1).enabled, true)
            compare(button("Open folder", 1).enabled, true)
            // Rows stay selectable.
            clickAndWait(label("Card 1"))
            compare(tab.selectedCard, "Card 1")
            Fixture.holdGameLock(false)
            tryCompare(tab, "locked", false, 5000)
            compare(button("Rename").enabled, true)
        }

        function test_game_data_reset() {
            verify(hasLabel("Wipe all local cabinet data and reset to default. (Cards are unaffected)"))
            clickAndWait(button("Factory Reset"))
            verify(hasLabel("Reset the game's data?"))
            verify(hasLabel("The game starts as a new cabinet: test-menu settings, records and rankings are reset. "
                            + "A backup of everything is made first."))
            mouseClick(confirmButton("Reset"))
            tryCompare(UserData, "hasGameData", false)
            compare(Fixture.messages, ["Reset Game data (Backup created beforehand)."])
            compare(button("Factory Reset").enabled, false)
            compare(rowNames(40).length, 3)
            verify(rowNames(40).some(name => name.endsWith(" before resetting GZXE01")))
        }

        function test_backups() {
            const newest = "2026-12-10 09-30-00 before restoring", older = "2026-12-01 10-00-00"
            compare(rowNames(40), [newest, older])
            verify(hasLabel("2.00 KiB"))
            compare(button("Restore").enabled, false)
            compare(button("Delete", 0).enabled, false)

            clickAndWait(label(older))
            compare(tab.selectedBackup, older)
            compare(colourAt(row(older), 4, 20), "#313a4f")
            clickAndWait(label(newest))
            compare(tab.selectedBackup, newest)
            clickAndWait(label(newest))
            compare(tab.selectedBackup, "")

            // Restore asks, keeps the selection, and reports through the controller.
            clickAndWait(label(older))
            clickAndWait(button("Restore"))
            verify(hasLabel("Restore " + older + "?"))
            verify(hasLabel("Settings, controls, cards and game data are restored to the time of the backup."))
            compare(confirmButton("Restore").kind, "primary")
            mouseClick(confirmButton("Restore"))
            tryCompare(Fixture, "messages", ["Restored " + older + " (Previous files backed up automatically)."])
            compare(tab.selectedBackup, older)

            // Delete: cancelled keeps everything, confirmed removes and clears.
            clickAndWait(button("Delete", 0))
            verify(hasLabel("Delete this backup?"))
            compare(confirmButton("Delete backup").kind, "danger")
            keyClick(Qt.Key_Escape)
            tryCompare(confirmDialog(), "visible", false)
            compare(tab.selectedBackup, older)
            verify(Fixture.exists("backups/" + older))
            clickAndWait(button("Delete", 0))
            mouseClick(confirmButton("Delete backup"))
            tryCompare(tab, "selectedBackup", "")
            verify(!Fixture.exists("backups/" + older))

            const before = rowNames(40).length
            clickAndWait(button("Back up"))
            compare(rowNames(40).length, before + 1)
            verify(Fixture.messages[Fixture.messages.length - 1].startsWith("Backed up as "))
        }

        function test_folders_open_through_the_launcher() {
            mouseClick(button("Open folder", 0))
            mouseClick(button("Open folder", 1))
            mouseClick(button("Open logs folder"))
            compare(Launcher.calls, ["openFolder(backups)", "openFolder(screenshots)", "openFolder(logs)"])
        }

        function test_nothing_yet() {
            for (const entry of ["cards", "backups", "screenshots", "logs", "backup_GZXE01.bin"])
                Fixture.remove(entry)
            UserData.refresh()
            waitForRendering(tab)
            verify(hasLabel("No backups yet."))
            verify(hasLabel("Press F12 at any time to take a screenshot"))
            verify(hasLabel("The game's internal logs are found here (useful for debugging)"))
            compare(all(item => item.hasOwnProperty("readOnly") && item.readOnly && shown(item)).length, 0)
            compare(button("Restore").enabled, false)
            compare(button("Back up").enabled, true)
            compare(button("Factory Reset").enabled, false)
        }

        function screenshotGrid() {
            return all(item => item.hasOwnProperty("columns") && item.hasOwnProperty("flow") && item.visible)[0]
        }

        function test_screenshots() {
            const grid = screenshotGrid()
            const tiles = array(grid.children).filter(item => item.hasOwnProperty("fillMode"))
            compare(tiles.length, 12)
            verify(tiles[0].source.toString().endsWith("/shot_12.png"))
            verify(tiles[11].source.toString().endsWith("/shot_01.png"))
            verify(tiles.every(tile => tile.asynchronous && tile.sourceSize.width === 320
                               && tile.fillMode === Image.PreserveAspectCrop))
            for (const tile of tiles)
                tryCompare(tile, "status", Image.Ready)
            verify(!hasLabel("Press F12 at any time to take a screenshot"))
        }

        function test_screenshot_grid_data() {
            return [
                { tag: "160 px", width: 160, columns: 1, tile: 160, height: 120 },
                { tag: "320 px", width: 320, columns: 2, tile: 156, height: 117 },
                { tag: "480 px", width: 480, columns: 3, tile: 154.6667, height: 116 },
            ]
        }
        function test_screenshot_grid(data) {
            const grid = screenshotGrid()
            // Each column takes half of what the margins leave: size the tab for the width.
            tab.anchors.fill = undefined
            tab.width = root.width
            tab.width += 2 * (data.width - grid.width)
            tryCompare(grid, "width", data.width)
            compare(grid.columns, data.columns)
            waitForItemPolished(grid)
            const tiles = array(grid.children).filter(item => item.hasOwnProperty("fillMode"))
            const tile = tiles[0]
            fuzzyCompare(tile.width, data.tile, 0.01)
            fuzzyCompare(tile.height, data.height, 0.01)
            const next = tiles[data.columns]
            fuzzyCompare(next.y, data.height + 8, 0.01)
        }

        function test_log() {
            const log = all(item => item.hasOwnProperty("readOnly") && item.readOnly && shown(item))[0]
            compare(log.text, UserData.log)
            compare(log.cursorPosition, log.length)
            compare(log.wrapMode, TextEdit.NoWrap)
            compare(log.color, "#c9d0dc")
            compare(log.font.pixelSize, 12)
            // A fixed-width font: narrow and wide letters take the same room.
            metrics.font = log.font
            metrics.text = "iiiiiiiiii"
            const narrow = metrics.advanceWidth
            metrics.text = "MMMMMMMMMM"
            compare(metrics.advanceWidth, narrow)
            const view = log.parent.parent
            const box = view.parent.parent
            compare(box.height, 220)
            // The long line scrolls sideways; the view shows the end of the log.
            verify(view.contentWidth > view.width)
            verify(view.contentY > 0)
            verify(!hasLabel("The game's internal logs are found here (useful for debugging)"))
        }
    }
}
