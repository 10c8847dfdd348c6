import QtQuick
import QtTest
import Varnok.Launcher
import NewsFeed
import "../rig"

// The notice over the real Updater, whose release feed (a server on 127.0.0.1) offers a
// newer launcher without a package for this platform: an offer with its page only.
Rectangle {
    id: root
    width: 800
    height: 200
    color: Theme.asphalt

    UpdateNotice {
        id: notice
        x: 20
        y: 40
    }

    ScreenTestCase {
        name: "UpdateOffer"
        scene: root

        function part(name) { return findChild(notice, name) }

        function test_offer_of_the_real_updater() {
            News.enabled = true
            // A refresh of the news asks the updater to check the release feed first.
            Feed.serve("news = []")
            tryCompare(Updater, "name", "Varnok Launcher 1.0.2", 15000)
            verify(notice.visible)
            compare(part("sentence").text, "Varnok Launcher 1.0.2 is out.")
            verify(!Updater.canInstall)
            verify(!part("updateButton").visible)
            compare(part("pageButton").text, "Download")
            verify(part("cross").visible)
            verify(!part("stopButton").visible)
            mouseClick(part("pageButton"))
            compare(Launcher.calls, ["openLink(" + Updater.page + ")"])
            verify(Updater.page.indexOf("releases/tag/v1.0.2") > 0)
            // With the news off nothing is offered.
            News.enabled = false
            compare(Updater.name, "")
            verify(!notice.visible)
            News.enabled = true
            tryVerify(() => notice.visible, 15000)
            mouseClick(findChild(notice, "closeArea"))
            verify(!notice.visible)
        }
    }
}
