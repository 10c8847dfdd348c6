import QtQuick
import QtTest
import Varnok.Launcher
import NewsFeed
import "../rig"

// The news panel over the real News object in a home without release notes: with no
// news the one-line notice shows under "News".
Rectangle {
    id: root
    width: 640
    height: 400
    color: Theme.asphalt

    NewsPanel {
        id: panel
        anchors.fill: parent
        anchors.margins: 20
    }

    ScreenTestCase {
        name: "NewsPlaceholder"
        scene: root

        function test_notice_data() {
            const feed = "[[news]]\nid = 'a'\ndate = 2024-01-01\ntitle = 'Held'\n"
            return [
                { tag: "news on, no items", feed: "news = []", enabled: true, text: "News Unavailable" },
                { tag: "news off, items held", feed: feed, enabled: false,
                  text: "News is off. Turn it on in Settings, under Launcher." },
            ]
        }

        function test_notice(row) {
            News.enabled = true
            Feed.serve(row.feed)
            News.enabled = row.enabled
            compare(findChild(panel, "title").text, "News")
            const notice = findChild(panel, "placeholder")
            verify(notice.visible)
            compare(notice.text, row.text)
            compare(notice.verticalAlignment, Text.AlignTop)
            verify(!findChild(panel, "list").visible)
            verify(!findChild(panel, "releaseNotes").visible)
            verify(!findChild(panel, "markRead").visible)
        }
    }
}
