import QtQuick
import QtQuick.Window
import QtTest
import Varnok.Launcher
import Varnok.ScreensRig

// The main window over the controller's stand-in: which page the start view opens, the
// title, the pages the rail, the cards and the tabs lead to, the logo's room beside the
// update notice, drops, the home-error notice, the controller's requests and messages,
// and a close held back by a build.
Item {
    id: root
    width: 10
    height: 10

    readonly property var twoGames: [
        { gameId: "GZXE01", title: "Tarnello", shortTitle: "TL1", gameState: Launcher.Ready,
          logo: Qt.resolvedUrl("logo_600x200.png").toString() },
        { gameId: "GZXE02", title: "Tarnello 2", shortTitle: "TL2", gameState: Launcher.NotBuilt,
          logo: Qt.resolvedUrl("logo_3000x300.png").toString() },
    ]

    Component {
        id: mainWindow
        Main {}
    }

    TestCase {
        id: test
        name: "MainWindow"
        when: windowShown

        property var window: null

        // A window as the launcher makes it; the page area is 1096 px wide, so its logo
        // box is 1000 px.
        function open(view, width) {
            window = createTemporaryObject(mainWindow, null, { startView: view, width: width || 1192, height: 760 })
            verify(window)
            waitForRendering(window.contentItem)
            return window
        }

        function part(name, from) {
            const found = findChild(from || window.contentItem, name)
            verify(found, name)
            return found
        }

        function popup(name) {
            const found = findChild(window, name)
            verify(found, name)
            return found
        }

        // Pages and the settings dialog are made when first shown: one that was never made
        // does not show.
        function shown(name) {
            const found = findChild(window.contentItem, name)
            return found !== null && found.visible
        }

        function click(name, from) {
            const item = part(name, from)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // Which page shows, as one word.
        function page() {
            const pages = ["homeErrorNotice", "dxView", "homeView", "gamePage"].filter(shown)
            compare(pages.length, 1, pages.join())
            return pages[0]
        }

        function init() {
            Launcher.homeError = ""
            Launcher.homeErrorTitle = ""
            Launcher.homePath = "/home/ana/Varnok"
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.calls = []
            Updater.name = ""
            Updater.state = Updater.Idle
            Launcher.setGames(root.twoGames)
            Launcher.currentIndex = 0
        }

        function test_start_views_data() {
            return [
                { tag: "none", view: "", page: "homeView", tab: 0 },
                { tag: "home", view: "home", page: "homeView", tab: 0 },
                { tag: "news", view: "news", page: "homeView", tab: 0 },
                { tag: "unknown", view: "garage", page: "homeView", tab: 0 },
                { tag: "PLAY", view: "PLAY", page: "homeView", tab: 0 },
                { tag: "Settings", view: "Settings", page: "homeView", tab: 0 },
                { tag: "play", view: "play", page: "gamePage", tab: 0, dim: 0 },
                { tag: "saves", view: "saves", page: "gamePage", tab: 1, dim: 0.7 },
                { tag: "dx", view: "dx", page: "dxView", tab: 0, dim: 0.55 },
                { tag: "settings", view: "settings", page: "homeView", tab: 0, settings: "Video" },
                { tag: "settings/", view: "settings/", page: "homeView", tab: 0, settings: "Video" },
                { tag: "linked", view: "settings/linked-cabinets", page: "homeView", tab: 0, settings: "Linked cabinets" },
                { tag: "Linked", view: "settings/Linked-Cabinets", page: "homeView", tab: 0, settings: "Linked cabinets" },
                { tag: "unknown page", view: "settings/pit-lane", page: "homeView", tab: 0, settings: "Video" },
                { tag: "deeper", view: "settings/controls/more", page: "homeView", tab: 0, settings: "Controls" },
            ]
        }

        function test_start_views(row) {
            open(row.view)
            compare(page(), row.page)
            compare(window.tab, row.tab)
            compare(shown("savesTab"), row.tab === 1)
            if (row.dim !== undefined)
                compare(part("backdrop").dim, row.dim)
            const settings = window.settings
            compare(settings !== null && settings.visible, row.settings !== undefined)
            if (row.settings)
                compare(settings.pages[settings.page], row.settings)
            // Only the rail's entry of the page that shows is marked.
            compare(part("rail").home, row.page === "homeView")
            compare(part("rail").dx, row.page === "dxView")
        }

        function test_titles_and_the_pages_the_rail_opens() {
            open("")
            compare(window.title, "Varnok")
            click("game1", part("rail"))
            compare(Launcher.currentIndex, 1)
            compare(page(), "gamePage")
            compare(window.title, "Varnok: Tarnello 2")
            compare(part("logo").source, Qt.resolvedUrl("logo_3000x300.png"))

            click("dxEntry", part("rail"))
            compare(page(), "dxView")
            compare(window.title, "Varnok: Tarnello DX")
            compare(part("backdrop").game, ({}))
            click("homeEntry", part("rail"))
            compare(page(), "homeView")
            compare(window.title, "Varnok")
            // Reached from Home, the DX page keeps `home` and still names the DX edition.
            click("dxEntry", part("rail"))
            verify(window.home)
            compare(window.title, "Varnok: Tarnello DX")
        }

        function test_a_game_page_opens_on_the_tab_chosen_last() {
            open("play")
            click("tab1")
            compare(window.tab, 1)
            verify(shown("savesTab"))
            compare(part("backdrop").dim, 0.7)
            click("homeEntry", part("rail"))
            compare(part("backdrop").dim, 0.55)
            click("game1", part("rail"))
            compare(page(), "gamePage")
            verify(shown("savesTab"))
            verify(!shown("playTab"))
            click("tab0")
            compare(part("backdrop").dim, 0)
            verify(shown("playTab"))
        }

        // 600 x 200 is drawn 120 px high; 3000 x 300 fills the box, or the box less the
        // notice's room while the notice shows.
        function test_logo_width_data() {
            return [
                { tag: "600x200", row: 0, notice: false, width: 360 },
                { tag: "600x200 beside the notice", row: 0, notice: true, width: 360 },
                { tag: "3000x300", row: 1, notice: false, width: 1000 },
                { tag: "3000x300 beside the notice", row: 1, notice: true },
                { tag: "3000x300 beside a 300 px notice", row: 1, notice: true, noticeWidth: 300, width: 676 },
            ]
        }

        function test_logo_width(row) {
            Launcher.currentIndex = row.row
            open("play")
            if (row.notice)
                Updater.name = "Varnok 1.1.0"
            const logo = part("logo"), notice = part("updateNotice")
            if (row.noticeWidth)
                notice.width = row.noticeWidth
            tryCompare(logo, "status", Image.Ready)
            compare(part("logoBox").width, 1000)
            compare(notice.visible, row.notice)
            compare(window.noticeSpace, row.notice ? notice.width + 24 : 0)
            const expected = row.width !== undefined ? row.width : 1000 - window.noticeSpace
            compare(logo.width, expected)
            fuzzyCompare(logo.paintedWidth, expected, 0.01)
            fuzzyCompare(logo.paintedHeight, expected * logo.implicitHeight / logo.implicitWidth, 0.01)
            verify(!shown("logoTitle"))
        }

        function test_the_title_stands_in_for_a_missing_logo() {
            Launcher.setGames([{ gameId: "GZXE01", title: "Tarnello", shortTitle: "TL1", gameState: Launcher.Ready, logo: "" }])
            open("play")
            const title = part("logoTitle"), box = part("logoBox")
            verify(title.visible)
            verify(!part("logo").visible)
            compare(title.text, "Tarnello")
            compare(title.mapToItem(box, 0, title.height).y, box.height)
        }

        // Each change of any row fetches the chosen game's entry anew.
        function test_the_entry_follows_every_row() {
            open("play")
            const before = window.game
            Launcher.setGame(1, Object.assign({}, root.twoGames[1], { title: "Tarnello 2 Plus" }))
            verify(window.game !== before)
            compare(window.game.title, "Tarnello")
            Launcher.setGame(0, Object.assign({}, root.twoGames[0], { title: "Tarnello Plus" }))
            compare(window.title, "Varnok: Tarnello Plus")
            Launcher.setGames([])
            compare(window.title, "Varnok")
            compare(part("logoTitle").text, "")
        }

        function drop(mime) {
            return WindowDrops.drop(window, 500, 300, mime)
        }

        function test_drops() {
            open("")
            compare(drop({ "text/plain": "tarnello.iso" }), Qt.IgnoreAction)
            verify(drop({ "text/uri-list": "file:///discs/tl2.iso\r\nfile:///discs/tl1.iso\r\n" }) !== Qt.IgnoreAction)
            compare(Launcher.calls, ["addImage(file:///discs/tl2.iso)"])
            Launcher.homeError = "The folder cannot be read."
            compare(drop({ "text/uri-list": "file:///discs/tl1.iso\r\n" }), Qt.IgnoreAction)
            compare(Launcher.calls, ["addImage(file:///discs/tl2.iso)"])
        }

        function test_the_home_error_notice_takes_every_page() {
            Launcher.homeError = "/home/ana/Varnok is neither a Varnok package nor its source tree."
            for (const view of ["", "saves", "dx"]) {
                open(view)
                compare(page(), "homeErrorNotice")
                verify(shown("rail"))
                compare(part("homeErrorNotice").width, 620)
                compare(part("homeErrorHeading").text, "Varnok isn't in this folder")
                compare(part("homeErrorBody").text,
                        "Keep Varnok (this program) in the folder it was unpacked to, next to its sdk folder. "
                        + "If you opened it from inside its zip file, unpack the whole archive first. "
                        + "The launcher looked in /home/ana/Varnok.\n\n" + Launcher.homeError)
            }
            Launcher.homeErrorTitle = "Varnok can't write here"
            compare(part("homeErrorHeading").text, "Varnok can't write here")
            compare(part("homeErrorBody").text, Launcher.homeError)
        }

        function test_messages_and_requests_of_the_controller() {
            open("")
            const toast = popup("toast")
            Launcher.message("Tarnello 2: disc image added.", false)
            tryVerify(() => toast.opened)
            compare(toast.message, "Tarnello 2: disc image added.")
            verify(!toast.error)
            Launcher.message("Could not build Tarnello: no compiler.", true)
            compare(toast.message, "Could not build Tarnello: no compiler.")
            verify(toast.error)

            Launcher.minimizeRequested()
            tryCompare(window, "visibility", Window.Minimized)
            Launcher.raiseRequested()
            tryVerify(() => window.visibility !== Window.Minimized && window.visibility !== Window.Hidden)
        }

        // The first close asks the build to stop and keeps the window; so does every close
        // until the build has ended, however it ends; then the window closes by itself.
        function test_a_close_waits_for_the_build() {
            open("play")
            Launcher.buildingId = "GZXE01"
            window.close()
            verify(window.visible)
            verify(window.closeAfterBuild)
            compare(Launcher.calls, ["cancelBuild()"])
            window.close()
            compare(Launcher.calls, ["cancelBuild()", "cancelBuild()"])
            Launcher.progressText = "Stopping"
            verify(window.visible)
            Launcher.buildingId = ""
            tryVerify(() => !window.visible)
        }

        function test_nothing_else_holds_a_close() {
            open("")
            Launcher.runningId = "GZXE01"
            window.close()
            verify(!window.visible)
            compare(Launcher.calls, [])
        }
    }
}
