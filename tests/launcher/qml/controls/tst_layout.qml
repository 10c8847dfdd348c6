import QtQuick
import QtQuick.Layouts
import QtTest
import Varnok.Launcher
import "../rig"

// The setting row and the section leave no room for what they do not show, and the
// layout around them makes room for what they do.
Item {
    id: root
    width: 600
    height: 600

    Component {
        id: page
        ColumnLayout {
            width: 500
            spacing: 16
            property alias group: group
            property alias withHelp: withHelp
            property alias withoutHelp: withoutHelp
            property alias bare: bare
            Section {
                id: group
                Layout.fillWidth: true
                title: "IC cards"
                note: "Each game keeps its cards in its own folder."
                PillButton { text: "Add a card" }
                PillButton { text: "Open the folder" }
            }
            SettingRow {
                id: withHelp
                label: "Full screen"
                help: "Starts the game filling the whole screen."
                Toggle {}
            }
            SettingRow {
                id: withoutHelp
                label: "Vertical sync"
                Toggle {}
            }
            Section {
                id: bare
                Layout.fillWidth: true
                Rectangle { implicitWidth: 10; implicitHeight: 10 }
            }
        }
    }

    ScreenTestCase {
        scene: root
        name: "SettingRowAndSection"

        function bottomOf(item) { return item.y + item.height }

        function test_items_stack_below_their_texts() {
            const p = createTemporaryObject(page, root)
            waitForRendering(p)
            // Title, note and body 10 px apart; the body's items 4 px apart.
            const title = p.group.children[0], note = p.group.children[1], body = p.group.children[2]
            compare(note.y, bottomOf(title) + 10)
            compare(body.y, bottomOf(note) + 10)
            compare(body.children[1].y, bottomOf(body.children[0]) + 4)
            // The next item of the page starts below the whole group.
            compare(p.withHelp.y, bottomOf(p.group) + 16)
            compare(p.group.height, bottomOf(body))
            // With neither title nor note the body is all there is.
            compare(p.bare.height, 10)
        }

        // Wrapped lines follow the width: after the page narrows and widens again, nothing
        // keeps the height of its narrow lines.
        function test_wrapped_texts_follow_the_width() {
            const p = createTemporaryObject(page, root, { width: 120 })
            waitForRendering(p)
            p.width = 500
            waitForRendering(p)
            const note = p.group.children[1], body = p.group.children[2]
            compare(note.height, note.implicitHeight)
            compare(body.y, note.y + note.height + 10)
            compare(p.withHelp.y, bottomOf(p.group) + 16)
            const helped = p.withHelp.children[0]
            compare(helped.children[1].height, helped.children[1].implicitHeight)
        }

        function test_rows_leave_no_gap_for_an_empty_help_line() {
            const p = createTemporaryObject(page, root)
            waitForRendering(p)
            const texts = p.withoutHelp.children[0]
            compare(texts.height, texts.children[0].height)
            const helped = p.withHelp.children[0]
            compare(helped.height, helped.children[0].height + 2 + helped.children[1].height)
            // Lower than 48 px: 48 high, the control centred.
            compare(p.withoutHelp.height, 48)
            const holder = p.withoutHelp.children[1]
            compare(holder.y + holder.height / 2, 24)
            compare(holder.x + holder.width, p.withoutHelp.width)
        }
    }
}
