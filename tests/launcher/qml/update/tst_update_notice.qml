import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The update notice over the updater's stand-in, in every state the real updater can take:
// its sentence, which buttons show, the cross, and the confirmation before installing.
Rectangle {
    id: root
    width: 900
    height: 500
    color: Theme.asphalt

    UpdateNotice {
        id: notice
        x: 20
        y: 40
    }

    ScreenTestCase {
        name: "UpdateNotice"
        scene: root

        function init() {
            Updater.name = "Varnok 1.0.5"
            Updater.page = "https://varnok.example/releases/1.0.5"
            Updater.canInstall = true
            Updater.rebuilds = false
            Updater.sizeMB = 312
            Updater.state = Updater.Idle
            Updater.progress = 0
            Updater.calls = []
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.calls = []
            notice.dismissed = ""
            waitForItemPolished(noticeRow())
        }

        function part(name) { return findChild(notice, name) }
        function noticeRow() { return part("sentence").parent }
        function shown() {
            return ["updateButton", "pageButton", "stopButton", "cross"].filter(name => part(name).visible)
        }

        function test_states_data() {
            return [
                { tag: "offer", state: Updater.Idle, text: "Varnok 1.0.5 is out.",
                  shown: ["updateButton", "pageButton", "cross"] },
                { tag: "offer that cannot be installed here", state: Updater.Idle, canInstall: false,
                  text: "Varnok 1.0.5 is out.", shown: ["pageButton", "cross"] },
                { tag: "downloading", state: Updater.Downloading, progress: 0.999,
                  text: "Downloading Varnok 1.0.5: 99%", shown: ["stopButton"] },
                { tag: "downloaded", state: Updater.Downloading, progress: 1,
                  text: "Downloading Varnok 1.0.5: 100%", shown: ["stopButton"] },
                { tag: "unpacking", state: Updater.Unpacking, text: "Unpacking Varnok 1.0.5", shown: ["stopButton"] },
                { tag: "waiting for a build", state: Updater.Waiting, building: "GZXE02", running: "GZXE01",
                  text: "Varnok 1.0.5 installs when the build ends.", shown: ["stopButton"] },
                { tag: "waiting for a game", state: Updater.Waiting, running: "GZXE01",
                  text: "Varnok 1.0.5 installs when the game closes.", shown: ["stopButton"] },
                { tag: "installing", state: Updater.Installing, text: "Installing Varnok 1.0.5", shown: [] },
            ]
        }

        function test_states(row) {
            if (row.canInstall !== undefined) Updater.canInstall = row.canInstall
            Launcher.buildingId = row.building || ""
            Launcher.runningId = row.running || ""
            Updater.progress = row.progress || 0
            Updater.state = row.state
            // The cross has no effect while an update is under way.
            notice.dismissed = "Varnok 1.0.5"
            if (row.state === Updater.Idle) notice.dismissed = ""
            waitForItemPolished(noticeRow())
            verify(notice.visible)
            compare(part("sentence").text, row.text)
            compare(shown(), row.shown)
            verify(part("dot").visible)
            if (row.shown.indexOf("pageButton") >= 0)
                compare(part("pageButton").text, Updater.canInstall ? "What's new" : "Download")
            // The pill wraps its row: 20 px at each side, 7 above and below, half-round ends.
            compare(notice.implicitWidth, noticeRow().implicitWidth + 40)
            compare(notice.implicitHeight, noticeRow().implicitHeight + 14)
            compare(notice.radius, notice.height / 2)
        }

        function test_installing_is_narrower() {
            const offer = notice.width
            Updater.state = Updater.Installing
            waitForItemPolished(noticeRow())
            verify(notice.width < offer)
            fuzzyCompare(notice.width, part("dot").width + 12 + part("sentence").implicitWidth + 40, 1)
        }

        // The wait follows the build: when it ends while the game still runs, the game.
        function test_waiting_follows_the_build() {
            Updater.state = Updater.Waiting
            Launcher.buildingId = "GZXE02"
            Launcher.runningId = "GZXE01"
            compare(part("sentence").text, "Varnok 1.0.5 installs when the build ends.")
            Launcher.buildingId = ""
            compare(part("sentence").text, "Varnok 1.0.5 installs when the game closes.")
        }

        function test_hidden_without_a_release() {
            for (const state of [Updater.Idle, Updater.Downloading, Updater.Installing]) {
                Updater.state = state
                Updater.name = ""
                verify(!notice.visible, "state " + state)
            }
        }

        // The cross hides that release only, and only while nothing is under way.
        function test_cross() {
            const area = findChild(notice, "closeArea")
            compare([area.width, area.height], [24, 24])
            mouseMove(area, 1, 1)
            compare(String(part("cross").color), String(Theme.chalk))
            mouseClick(area, 1, 1)
            compare(notice.dismissed, "Varnok 1.0.5")
            verify(!notice.visible)
            Updater.state = Updater.Downloading
            verify(notice.visible)
            Updater.state = Updater.Idle
            verify(!notice.visible)
            Updater.name = "Varnok 1.0.6"
            verify(notice.visible)
        }

        function test_page_and_stop() {
            Updater.canInstall = false
            mouseClick(part("pageButton"))
            compare(Launcher.calls, ["openLink(https://varnok.example/releases/1.0.5)"])
            Updater.state = Updater.Unpacking
            waitForItemPolished(noticeRow())
            mouseClick(part("stopButton"))
            compare(Updater.calls, ["cancel()"])
        }

        function test_confirmation_data() {
            const sentence = "Varnok downloads it (312 MB), puts it in place of this version and opens again. "
                             + "Your saves, settings and disc images stay as they are."
            return [
                { tag: "launcher only", rebuilds: false, text: sentence },
                { tag: "games to build again", rebuilds: true, text: sentence
                  + " Then choose Update on each game you installed, to build it for the new version." },
            ]
        }

        function test_confirmation(row) {
            Updater.rebuilds = row.rebuilds
            mouseClick(part("updateButton"))
            const confirm = findChild(notice, "confirm")
            tryCompare(confirm, "opened", true)
            compare(confirm.heading, "Update to Varnok 1.0.5?")
            compare(confirm.text, row.text)
            compare(confirm.confirmText, "Update")
            verify(!confirm.dangerous)
            // Taken when asked: a later change of the offer does not reach the dialog.
            Updater.sizeMB = 1
            compare(confirm.text, row.text)
            compare(Updater.calls, [])
            keyClick(Qt.Key_Escape)
            tryCompare(confirm, "opened", false)
            compare(Updater.calls, [])
            mouseClick(part("updateButton"))
            tryCompare(confirm, "opened", true)
            // Its buttons: Cancel, then the confirming one.
            mouseClick(confirm.contentItem.children[2].children[1])
            tryCompare(Updater.calls, "length", 1)
            compare(Updater.calls, ["install()"])
        }
    }
}
