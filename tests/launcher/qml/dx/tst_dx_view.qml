import QtQuick
import QtQuick.Layouts
import QtTest
import Varnok.Launcher
import "../rig"

// The DX help page: its column at narrow and wide pages, the heading kept clear of the
// update notice, the cards, and links in a card's body.
Item {
    id: root
    width: 1400
    height: 700

    DxView {
        id: page
        anchors.fill: parent
    }

    ScreenTestCase {
        name: "DxView"
        scene: root

        function init() {
            root.width = 1400
            page.noticeSpace = 0
            Launcher.calls = []
            settle()
        }

        function part(name) { return findChild(page, name) }
        function settle() { waitForItemPolished(part("column")) }

        // The heading's right margin: max(0, column width + 96 + notice space - available width).
        function test_heading_clear_of_the_notice_data() {
            return [
                { tag: "no notice, narrow", width: 900, notice: 0, margin: 0 },
                { tag: "no notice, wide", width: 1400, notice: 0, margin: 0 },
                { tag: "notice, narrow", width: 900, notice: 300, margin: 300 },
                { tag: "notice, at 956", width: 956, notice: 300, margin: 300 },
                { tag: "notice, 100 px wider", width: 1056, notice: 300, margin: 200 },
                { tag: "notice, room for both", width: 1256, notice: 300, margin: 0 },
                { tag: "notice, wide", width: 1400, notice: 300, margin: 0 },
            ]
        }

        function test_heading_clear_of_the_notice(row) {
            root.width = row.width
            page.noticeSpace = row.notice
            settle()
            const heading = part("heading"), column = part("column")
            compare(part("scroll").availableWidth, row.width)
            compare(column.x, 48)
            compare(column.width, Math.min(row.width - 96, 860))
            compare(heading.Layout.rightMargin, row.margin)
            compare(heading.width, column.width - row.margin)
            if (row.margin > 0) compare(heading.mapToItem(page, heading.width, 0).x, row.width - 48 - row.notice)
        }

        function test_wide_page_keeps_860() {
            root.width = 1400
            settle()
            for (const name of ["paragraph", "loaderCard", "troubleCard", "otherCard", "note"]) {
                const item = part(name)
                compare(item.mapToItem(page, 0, 0).x, 48, name)
                compare(item.width, 860, name)
            }
        }

        function test_cards() {
            const cards = ["loaderCard", "troubleCard", "otherCard"].map(part)
            compare(cards.map(c => c.tag), ["Windows only", "", ""])
            for (const card of cards) {
                compare(card.links.length, 0)
                // No pill row, and no room for it: the body ends 22 px above the card's edge.
                const body = findChild(card, "cardBody"), pills = findChild(card, "pills")
                verify(!pills.visible)
                compare(card.height - (body.mapToItem(card, 0, 0).y + body.height), 22)
                compare(body.textFormat, Text.MarkdownText)
            }
            compare(findChild(cards[0], "cardTag").visible, true)
            compare(findChild(cards[1], "cardTag").visible, false)
            compare(cards[1].body, "- **Graphics error or a tiny window**: install the DirectX runtimes.\n"
                                   + "- **Camera picture turned**: turn the camera itself.")
            compare(part("heading").text, "Tarnello DX")
            compare(part("heading").font.pixelSize, Theme.display + 6)
        }

        // A card's body opens its links through the launcher, like the rest of the window.
        function test_body_links_open_through_the_launcher() {
            const card = part("troubleCard")
            const text = card.body
            const body = findChild(card, "cardBody")
            try {
                card.body = "See [the guide](https://varnok.example/dx)."
                waitForItemPolished(body.parent)
                let at = null
                for (let x = 0; x < body.width && at === null; x += 2)
                    if (body.linkAt(x, body.height / 2) !== "") at = x
                verify(at !== null)
                mouseClick(body, at, body.height / 2)
                compare(Launcher.calls, ["openLink(https://varnok.example/dx)"])
            } finally {
                card.body = text
            }
        }

        function test_scrolls_down_not_sideways() {
            root.width = 900
            root.height = 400
            settle()
            const scroll = part("scroll")
            verify(scroll.contentHeight > scroll.height)
            compare(scroll.contentWidth, scroll.availableWidth)
            root.height = 700
        }
    }
}
