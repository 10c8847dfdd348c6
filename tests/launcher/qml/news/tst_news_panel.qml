import QtQuick
import QtTest
import Varnok.Launcher
import NewsFeed
import "../rig"

// The news panel over the real News object, fed by a local feed file (and, for
// "Offline", by a server that fails). This program's home has release notes.
Rectangle {
    id: root
    width: 640
    height: 720
    color: Theme.asphalt

    NewsPanel {
        id: panel
        x: 20
        y: 20
        width: 600
        height: 680
    }

    // Three items in the feed's order: the pinned one is oldest, one has neither body nor link.
    readonly property string threeItems:
        "[[news]]\nid = 'cup'\ndate = 2024-05-01\ntitle = 'Spring cup'\ntag = 'event'\npinned = true\n"
        + "body = '''Race at **Hill Top**, see [the rules](https://varnok.example/rules).'''\n"
        + "[[news]]\nid = 'v105'\ndate = 2024-06-01\ntitle = 'Version 1.0.5'\ntag = 'update'\n"
        + "link = 'https://varnok.example/1.0.5'\n"
        + "[[news]]\nid = 'old'\ndate = 2024-04-01\ntitle = 'Old news'\ntag = 'Update'\n"
        + "body = '''![The podium](https://127.0.0.1:1/podium.png) at the finish'''\n"

    ScreenTestCase {
        name: "NewsPanel"
        scene: root

        // Feeds the panel and lets it lay out its blocks.
        function serve(feed) {
            Feed.serve(feed)
            settle()
        }

        function settle() {
            for (const name of ["frame", "blocks"]) waitForItemPolished(part(name))
        }

        function init() {
            News.enabled = true
            serve("news = []")
            Launcher.calls = []
        }

        function part(name, from) { return findChild(from || panel, name) }
        function block(i) { return part("item" + i) }

        function test_items_pinned_first_then_newest() {
            serve(root.threeItems)
            compare(part("title").text, "News")
            verify(part("list").visible)
            verify(!part("releaseNotes").visible)
            verify(!part("placeholder").visible)
            const titles = [0, 1, 2].map(i => part("itemTitle", block(i)).text)
            compare(titles, ["Spring cup", "Version 1.0.5", "Old news"])
            compare([0, 1, 2].map(i => part("date", block(i)).text), ["2024-05-01", "2024-06-01", "2024-04-01"])
            compare([0, 1, 2].map(i => part("pinned", block(i)).visible), [true, false, false])
        }

        // The tag is compared exactly: "Update" with a capital is an announcement.
        function test_tag_words_and_colours() {
            serve(root.threeItems)
            const tags = [0, 1, 2].map(i => part("tag", block(i)))
            compare(tags.map(t => t.text), ["Event", "Update", "Announcement"])
            compare(tags.map(t => String(t.color)), [String(Theme.marquee), String(Theme.blue), String(Theme.dim)])
        }

        function test_unread_and_mark_as_read() {
            serve(root.threeItems)
            const button = part("markRead")
            verify(button.visible)
            compare(button.text, "Mark 3 as read")
            compare([0, 1, 2].map(i => part("unreadDot", block(i)).visible), [true, true, true])
            mouseClick(button)
            compare(News.unread, 0)
            verify(!button.visible)
            compare([0, 1, 2].map(i => part("unreadDot", block(i)).visible), [false, false, false])
            compare(part("itemTitle", block(2)).text, "Old news")
            // Without a dot the title starts at the row's left edge.
            compare(part("itemTitle", block(0)).x, 0)
        }

        function test_one_unread() {
            serve("[[news]]\nid = 'one'\ndate = 2024-01-01\ntitle = 'One'\n")
            compare(part("markRead").text, "Mark 1 as read")
        }

        function test_blocks_and_separators() {
            serve(root.threeItems)
            const first = block(0), second = block(1)
            verify(!part("separator", first).visible)
            compare(part("date", first).mapToItem(part("list"), 0, 0).y, 0)
            const line = part("separator", second)
            verify(line.visible)
            compare(line.height, 1)
            compare(line.mapToItem(first, 0, 0).y - first.height, 14)
            // No body and no link: neither shows, and they leave no room.
            verify(!part("body", second).visible)
            verify(part("readMore", second).visible)
            verify(!part("readMore", first).visible)
            compare(second.height, part("readMore", second).y + part("readMore", second).height)
        }

        // A body's pictures are never loaded: their text stays (a failed load would be a warning).
        function test_body_pictures_show_their_text() {
            serve(root.threeItems)
            const body = part("body", block(2))
            verify(body.visible)
            compare(body.text, "The podium at the finish")
            compare(body.textFormat, Text.MarkdownText)
        }

        function test_links_open_through_the_launcher() {
            serve(root.threeItems)
            mouseClick(part("readMore", block(1)))
            compare(Launcher.calls, ["openLink(https://varnok.example/1.0.5)"])
            // A click on the link inside a body.
            const body = part("body", block(0))
            let at = null
            for (let x = 0; x < body.width && !at; x += 2)
                if (body.linkAt(x, body.height / 2) !== "") at = x
            verify(at !== null)
            mouseClick(body, at, body.height / 2)
            compare(Launcher.calls, ["openLink(https://varnok.example/1.0.5)", "openLink(https://varnok.example/rules)"])
        }

        function test_read_more_area_is_the_words_only() {
            serve(root.threeItems)
            const more = part("readMore", block(1))
            mouseClick(more, more.width + 20, more.height / 2)
            compare(Launcher.calls, [])
        }

        function test_offline_keeps_the_items() {
            serve(root.threeItems)
            verify(!part("offline").visible)
            Feed.fail()
            tryCompare(News, "offline", true, 15000)
            settle()
            verify(part("offline").visible)
            compare(part("itemTitle", block(0)).text, "Spring cup")
            // Between the title and the button.
            verify(part("offline").x < part("markRead").x)
            verify(part("offline").x > part("title").x + part("title").width - 1)
            // Offline with nothing held: the release notes, without the mark.
            serve("news = []")
            Feed.fail()
            tryCompare(News, "offline", true, 15000)
            verify(!part("offline").visible)
            verify(part("releaseNotes").visible)
        }

        function test_release_notes_in_place_of_news_data() {
            return [
                { tag: "news off, items held", feed: root.threeItems, enabled: false },
                { tag: "news on, no items", feed: "news = []", enabled: true },
            ]
        }

        function test_release_notes_in_place_of_news(row) {
            serve(row.feed)
            News.enabled = row.enabled
            verify(!part("list").visible)
            verify(!part("offline").visible)
            verify(!part("markRead").visible)
            verify(part("releaseNotes").visible)
            verify(!part("placeholder").visible)
            const title = part("title")
            compare(title.text, "What's new in Varnok 1.0.4 (a long heading that the header cannot hold on one line)")
            verify(title.truncated)
            const notes = part("releaseNotesText")
            compare(notes.textFormat, Text.MarkdownText)
            verify(notes.text.indexOf("Quieter fans") > 0)
            // Its links open like a body's.
            let at = null
            for (let y = 0; y < notes.height && at === null; y += 4)
                for (let x = 0; x < notes.width && at === null; x += 4)
                    if (notes.linkAt(x, y) !== "") at = Qt.point(x, y)
            verify(at !== null)
            mouseClick(notes, at.x, at.y)
            compare(Launcher.calls, ["openLink(https://varnok.example/notes)"])
        }

        function test_long_titles_wrap() {
            serve("[[news]]\nid = 'long'\ndate = 2024-01-01\ntitle = '"
                       + "A title far too long for one row of the panel, so it goes on to a second and a third line"
                       + "'\n")
            const title = part("itemTitle", block(0))
            verify(title.lineCount > 1)
            verify(title.width <= part("list").width)
        }
    }
}
