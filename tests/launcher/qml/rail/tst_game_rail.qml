import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The rail with the controller's stand-in: its layout with and without games, which entry
// is marked, the game tiles' looks, and the signals that are its only output.
Rectangle {
    id: root
    width: 300
    height: 820
    color: Theme.asphalt

    GameRail {
        id: rail
        width: 96
        height: root.height
    }

    SignalSpy { id: homeSpy; target: rail; signalName: "openHome" }
    SignalSpy { id: gameSpy; target: rail; signalName: "openGame" }
    SignalSpy { id: dxSpy; target: rail; signalName: "openDx" }
    SignalSpy { id: addSpy; target: rail; signalName: "addImage" }
    SignalSpy { id: settingsSpy; target: rail; signalName: "openSettings" }

    readonly property var twoGames: [
        { gameId: "GZXE01", title: "Tarnello", shortTitle: "TL1", gameState: Launcher.Ready,
          tile: Qt.resolvedUrl("tile.png") },
        { gameId: "GZXE02", title: "Tarnello 2", shortTitle: "TL2", gameState: Launcher.NoImage, tile: "" },
    ]

    ScreenTestCase {
        name: "GameRail"
        scene: root

        // The list makes its entries and takes its height when it is next polished.
        function load(rows) {
            Launcher.setGames(rows)
            waitForItemPolished(part("list"))
            tryVerify(() => part("list").count === rows.length && part("list").height === part("list").contentHeight)
        }

        function init() {
            load(root.twoGames)
            Launcher.currentIndex = 0
            Launcher.runningId = ""
            rail.home = false
            rail.dx = false
            for (const spy of [homeSpy, gameSpy, dxSpy, addSpy, settingsSpy]) spy.clear()
            mouseMove(root, 250, 10)
        }

        function part(name, from) { return findChild(from || rail, name) }
        function game(i) { return part("game" + i) }
        function topOf(item) { return item.mapToItem(rail, 0, 0).y }
        function bottomOf(item) { return topOf(item) + item.height }

        function test_without_games() {
            load([])
            const list = part("list")
            compare(list.height, 0)
            for (const name of ["dxEntry", "addButton", "settingsButton"]) verify(!part(name).visible, name)
            compare(part("title").text, "Varnok")
            compare(topOf(part("title")), 22)
            compare(topOf(part("homeEntry")), bottomOf(part("title")) + 18)
            compare(part("homeEntry").height, 92)
            compare(topOf(list), bottomOf(part("homeEntry")) + 18)
        }

        function test_with_games() {
            const list = part("list")
            compare(list.height, 2 * 92 + 14)
            compare(topOf(game(1)) - bottomOf(game(0)), 14)
            compare(game(0).width, 96)
            const dx = part("dxEntry")
            verify(dx.visible)
            compare(topOf(dx), bottomOf(list) + 18)
            const add = part("addButton"), settings = part("settingsButton")
            compare(settings.height, 58)
            compare(bottomOf(settings), rail.height - 18)
            compare(topOf(settings) - bottomOf(add), 18)
            // A third game makes the list one entry taller.
            load(root.twoGames.concat([{ gameId: "X", title: "Extra", gameState: Launcher.Ready }]))
            compare(list.height, 3 * 92 + 2 * 14)
        }

        function test_marks_data() {
            return [
                { tag: "a game's page", home: false, dx: false, marked: "game0" },
                { tag: "home", home: true, dx: false, marked: "homeEntry" },
                { tag: "dx", home: false, dx: true, marked: "dxEntry" },
            ]
        }

        function test_marks(row) {
            rail.home = row.home
            rail.dx = row.dx
            for (const name of ["homeEntry", "game0", "game1", "dxEntry"]) {
                const entry = part(name), selected = name === row.marked
                compare(part("mark", entry).visible, selected, name)
                const border = part("tileBorder", entry)
                compare(border.border.width, selected ? 2 : 0, name)
                const label = part("label", entry)
                compare(String(label.color), String(selected ? Theme.chalk : Theme.dim), name)
                compare(label.font.weight, selected ? Font.ExtraBold : Font.Normal, name)
            }
            const mark = part("mark", part(row.marked))
            compare([mark.x, mark.y, mark.width, mark.height, mark.radius], [0, 6, 4, 52, 2])
            compare(colourAt(mark, 2, 26), String(Theme.marquee))
        }

        // Not ready and not chosen: faded (the badge with it). Chosen: never faded.
        function test_fading_and_the_running_badge() {
            const box = i => part("tileBox", game(i))
            compare(box(0).opacity, 1)
            compare(box(1).opacity, 0.55)
            Launcher.currentIndex = 1
            compare(box(1).opacity, 1)
            compare(box(0).opacity, 1)
            rail.home = true
            compare(box(1).opacity, 0.55)
            verify(!part("runningBadge", game(1)).visible)
            Launcher.runningId = "GZXE02"
            const badge = part("runningBadge", game(1))
            verify(badge.visible)
            verify(!part("runningBadge", game(0)).visible)
            const at = badge.mapToItem(box(1), 0, 0)
            compare([at.x, at.y, badge.width, badge.radius, badge.border.width], [64 - 14 + 3, -3, 14, 7, 2])
            compare(String(badge.border.color), String(Theme.asphaltDeep))
            Launcher.runningId = ""
            verify(!badge.visible)
        }

        function test_tile_picture_or_short_title() {
            const software = rail.GraphicsInfo.api === GraphicsInfo.Software
            const withPicture = game(0), without = game(1)
            tryCompare(part("picture", withPicture), "status", Image.Ready)
            verify(!part("fallbackTitle", withPicture).visible)
            compare(part("picture", withPicture).visible, software)
            compare(part("pictureEffect", withPicture).visible, !software)
            const name = part("fallbackTitle", without)
            verify(name.visible)
            compare(name.text, "TL2")
            compare(String(name.color), String(Theme.chalk))
            verify(!part("picture", without).visible)
            verify(!part("pictureEffect", without).visible)
            compare(part("label", without).text, "TL2")
            // A later scan brings a picture: the title gives way to it.
            Launcher.setGame(1, Object.assign({}, root.twoGames[1], { tile: Qt.resolvedUrl("tile.png") }))
            tryCompare(part("fallbackTitle", game(1)), "visible", false)
        }

        // A game's panel keeps its fill under the mouse; only the dim border comes up. The
        // Home tile takes the hover fill and, when selected, keeps its marquee border.
        function test_hover() {
            mouseMove(game(1), 10, 80)
            compare(part("tileBorder", game(1)).border.width, 1)
            compare(String(part("tileBorder", game(1)).border.color), String(Theme.dim))
            compare(String(part("tilePanel", game(1)).color), String(Theme.panel))
            rail.home = true
            const home = part("homeEntry")
            mouseMove(home, 5, 85)
            compare(part("tileBorder", home).border.width, 2)
            compare(String(part("tileBorder", home).border.color), String(Theme.marquee))
            compare(String(part("tilePanel", home).color), String(Theme.panelHover))
            const settings = part("settingsButton")
            mouseMove(settings, 48, 20)
            compare(String(part("circle", settings).color), String(Theme.panelHover))
            compare(String(part("label", settings).color), String(Theme.dim))
            compare(part("label", settings).font.pixelSize, 11)
        }

        // Anywhere on an entry counts (the label, the empty sides), also when already chosen.
        function test_signals() {
            mouseClick(game(1), 4, 84)
            mouseClick(game(0), 90, 40)
            compare(firstArguments(gameSpy), [1, 0])
            rail.home = true
            mouseClick(part("homeEntry"), 48, 80)
            mouseClick(part("homeEntry"), 48, 30)
            compare(homeSpy.count, 2)
            mouseClick(part("dxEntry"), 2, 2)
            compare(dxSpy.count, 1)
            mouseClick(part("addButton"), 48, 50)
            compare(addSpy.count, 1)
            mouseClick(part("settingsButton"), 90, 5)
            compare(settingsSpy.count, 1)
            compare([homeSpy.count, gameSpy.count, dxSpy.count], [2, 2, 1])
        }

        function test_press_shrinks_and_release_outside_emits_nothing() {
            const box = part("tileBox", game(0))
            mousePress(game(0), 48, 30)
            tryCompare(box, "scale", 0.95, 1000)
            mouseMove(root, 250, 400)
            mouseRelease(root, 250, 400)
            tryCompare(box, "scale", 1, 1000)
            compare(gameSpy.count, 0)
        }
    }
}
