import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The dialog runs its action only when the user confirms, and only once it has closed;
// everything else closes it without the action. 
Item {
    id: root
    width: 600
    height: 500

    Component {
        id: dialogComponent
        ConfirmDialog {}
    }

    ScreenTestCase {
        scene: root
        name: "ConfirmDialog"

        property var runs: []
        property ConfirmDialog dialog

        function init() {
            runs = []
            dialog = createTemporaryObject(dialogComponent, root)
        }

        function cleanup() {
            root.Window.window.width = 600
        }

        // Asks with an action that notes whether the dialog was still open when it ran.
        function ask(dangerous) {
            dialog.ask("Delete the card?", "The card's file is deleted.", "Delete", dangerous,
                       () => { runs = runs.concat([dialog.visible]) })
            verify(dialog.opened || dialog.visible)
        }

        function buttons() {
            const row = dialog.contentItem.children[2]
            return { cancel: row.children[0], confirm: row.children[1] }
        }

        function test_confirm_runs_the_action_after_closing() {
            ask(true)
            mouseClick(buttons().confirm)
            compare(runs, [false])
            verify(!dialog.visible)
        }

        function test_cancelling_data() {
            return [
                { tag: "Cancel" },
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "a press on the dimmed area", outside: true },
            ]
        }

        function test_cancelling(data) {
            ask(false)
            if (data.key)
                keyClick(data.key)
            else if (data.outside)
                mouseClick(root, 5, 5)
            else
                mouseClick(buttons().cancel)
            tryCompare(dialog, "visible", false)
            compare(runs, [])
        }

        // Neither button has the focus when the dialog opens.
        function test_enter_does_not_confirm() {
            ask(false)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            verify(dialog.visible)
            compare(runs, [])
        }

        function test_confirm_without_action_only_closes() {
            dialog.ask("Restore the backup?", "", "Restore", false, null)
            mouseClick(buttons().confirm)
            verify(!dialog.visible)
        }

        // Every ask sets every property anew: a dangerous request and then a harmless one
        // turn the confirming button from red to marquee.
        function test_each_ask_sets_the_button() {
            const confirm = buttons().confirm
            compare(dialog.confirmText, "OK")
            ask(true)
            compare(confirm.text, "Delete")
            // The dialog lays its buttons out when it is first drawn.
            const fill = () => colourAt(confirm, 8, confirm.height / 2)
            tryVerify(() => fill() === Theme.red.toString())
            dialog.close()
            dialog.ask("Rebuild Tarnello?", "", "Rebuild", false, null)
            compare(confirm.text, "Rebuild")
            tryVerify(() => fill() === Theme.marquee.toString())
        }

        function test_width_follows_the_window_data() {
            return [
                { tag: "wide", window: 600, width: 460 },
                { tag: "524", window: 524, width: 460 },
                { tag: "400", window: 400, width: 336 },
            ]
        }

        function test_width_follows_the_window(data) {
            root.Window.window.width = data.window
            ask(false)
            tryCompare(dialog, "width", data.width)
            tryCompare(dialog, "x", (data.window - data.width) / 2)
        }
    }
}

