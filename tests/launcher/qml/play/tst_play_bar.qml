import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The play bar against the controller's stand-in: what it says and offers for each game
// state while nothing, this game or another game builds or runs; the progress of a build
// and its Stop button; the run menu; the checkered band; the versions.
Item {
    id: root
    width: 1000
    height: 400

    // A colour the bar never draws, so that what the bar paints beyond itself shows.
    Rectangle {
        anchors.fill: parent
        color: "#ff00ff"
    }

    Component {
        id: barComponent
        PlayBar { y: 280; width: 900 }
    }
    SignalSpy { id: addImageSpy; signalName: "addImage" }

    ScreenTestCase {
        id: test
        scene: root
        name: "PlayBar"

        readonly property var tl2: ({ gameId: "tl2", title: "Tarnello 2", gameState: Launcher.Ready,
                                      imageNote: "" })

        function init() {
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.progress = -1
            Launcher.progressText = ""
            Launcher.stopping = false
            Launcher.isPackage = true
            Launcher.currentIndex = 2
            Launcher.calls = []
            addImageSpy.clear()
        }

        function makeBar(game) {
            const bar = createTemporaryObject(barComponent, root, game === undefined ? {} : { game: game })
            addImageSpy.target = bar
            return bar
        }

        function part(bar, name) {
            const item = findChild(bar, name)
            verify(item, name)
            return item
        }

        function tl2With(changes) {
            return Object.assign({}, tl2, changes)
        }

        readonly property string noImageText: "Varnok plays your own disc image of the game (.iso or .gcm). Add it here, or put it in the ISO folder next to Varnok."
        readonly property string installText: "Installing builds the game from your disc image. It takes a few minutes, once."
        readonly property string cmakeText: "Building runs CMake on this source tree with your disc image. The first build takes a while."
        readonly property string playingText: "Close the game to change its settings here. Until then, use its own menu (Esc)."
        readonly property string otherRunsText: "Another game is running. Close it to play this one."

        // statusTitle() and statusText() with what shows around them: the status line or the
        // build's progress with Stop, and the run-options button joined to the game button.
        function test_status_data() {
            return [
                { tag: "empty map", game: {}, title: "", text: "Looking for the disc image and the game",
                  button: "Checking" },
                { tag: "checking", game: tl2With({ gameState: Launcher.Checking }), title: "Tarnello 2",
                  text: "Looking for the disc image and the game", button: "Checking" },
                { tag: "no image, with its note", game: tl2With({ gameState: Launcher.NoImage,
                  imageNote: "Its disc image is no longer at /iso/tl2.iso. Add it again from where it is now." }),
                  title: "Tarnello 2", text: "Its disc image is no longer at /iso/tl2.iso. Add it again from where it is now.",
                  button: "Add disc image" },
                { tag: "no image, empty note", game: tl2With({ gameState: Launcher.NoImage }), title: "Tarnello 2",
                  text: noImageText, button: "Add disc image" },
                { tag: "no image, no note key", game: { gameId: "tl2", title: "Tarnello 2", gameState: Launcher.NoImage },
                  title: "Tarnello 2", text: noImageText, button: "Add disc image" },
                { tag: "not built in a package", game: tl2With({ gameState: Launcher.NotBuilt }), title: "Tarnello 2",
                  text: installText, button: "Install" },
                { tag: "not built in a source tree", package: false, game: tl2With({ gameState: Launcher.NotBuilt }),
                  title: "Tarnello 2", text: cmakeText, button: "Build" },
                { tag: "out of date", game: tl2With({ gameState: Launcher.OutOfDate }), title: "Tarnello 2",
                  text: "This game was built by another version of Varnok. Updating builds it again.", button: "Update" },
                { tag: "ready", game: tl2, title: "Tarnello 2", text: "Ready to play", button: "Play", options: true },
                { tag: "outside the enum", game: tl2With({ gameState: 9 }), title: "Tarnello 2", text: "Ready to play",
                  button: "Play" },
                { tag: "no title", game: { gameId: "tl2", gameState: Launcher.Ready }, title: "", text: "Ready to play",
                  button: "Play", options: true },
                { tag: "this game builds", building: "tl2", game: tl2, title: "Building Tarnello 2", progress: true,
                  button: "Building" },
                { tag: "this game builds while another runs", building: "tl2", running: "tl1", game: tl2,
                  title: "Building Tarnello 2", progress: true, button: "Building" },
                { tag: "this game runs", running: "tl2", game: tl2, title: "Playing Tarnello 2", text: playingText,
                  button: "Playing" },
                { tag: "another game runs", running: "tl1", game: tl2, title: "Tarnello 2", text: otherRunsText,
                  button: "Play" },
                { tag: "another game runs, no image", running: "tl1", game: tl2With({ gameState: Launcher.NoImage }),
                  title: "Tarnello 2", text: otherRunsText, button: "Add disc image" },
                { tag: "another game builds", building: "tl1", game: tl2, title: "Tarnello 2", text: "Ready to play",
                  button: "Play" },
                { tag: "another game builds, not built", building: "tl1", game: tl2With({ gameState: Launcher.NotBuilt }),
                  title: "Tarnello 2", text: installText, button: "Install" },
                // A map without an id is never the game that builds or runs.
                { tag: "no id while a game builds", building: "tl1", game: { title: "Tarnello 2", gameState: Launcher.Ready },
                  title: "Tarnello 2", text: "Ready to play", button: "Play" },
                { tag: "id in another case", running: "TL2", game: tl2, title: "Tarnello 2", text: otherRunsText,
                  button: "Play" },
            ]
        }

        function test_status(data) {
            Launcher.isPackage = data.package !== false
            const bar = makeBar(data.game)
            // The launcher changes after the bar exists: the bar follows it.
            Launcher.buildingId = data.building || ""
            Launcher.runningId = data.running || ""
            compare(bar.statusTitle(), data.title)
            compare(part(bar, "title").text, data.title)
            const progress = data.progress === true
            compare(part(bar, "status").visible, !progress)
            if (!progress) {
                compare(bar.statusText(), data.text)
                compare(part(bar, "status").text, data.text)
            }
            compare(part(bar, "progress").visible, progress)
            compare(part(bar, "progressText").visible, progress)
            compare(part(bar, "stop").visible, progress)
            const options = data.options === true
            compare(part(bar, "options").visible, options)
            const button = part(bar, "gameButton")
            compare(button.joined, options)
            compare(button.text, data.button)
            compare(button.index, 2)
        }

        function test_empty_map_reaches_the_game_button() {
            const bar = makeBar()
            const button = part(bar, "gameButton")
            compare(button.gameId, "")
            compare(button.gameState, Launcher.Checking)
            verify(!button.enabled)
        }

        function test_add_image_passes_on() {
            const bar = makeBar(tl2With({ gameState: Launcher.NoImage }))
            mouseClick(part(bar, "gameButton"))
            compare(addImageSpy.count, 1)
            compare(Launcher.calls, [])
        }

        // The menu opens above the button, its left edge on the button's and its bottom
        // 8 px over the button's top; each entry plays the chosen row with its option.
        function test_run_menu_data() {
            return [
                { tag: "test menu", entry: 0, text: "Play And Open Test Menu", call: "play(2, true, false)" },
                { tag: "debug logging", entry: 1, text: "Play With Debug Logging", call: "play(2, false, true)" },
            ]
        }

        function test_run_menu(data) {
            const bar = makeBar(tl2)
            const options = part(bar, "options")
            const menu = part(bar, "runMenu")
            verify(!menu.visible)
            mouseClick(options)
            tryCompare(menu, "opened", true)
            compare(menu.width, 300)
            const buttonTop = options.mapToItem(root, 0, 0)
            const menuTop = menu.contentItem.parent.mapToItem(root, 0, 0)
            compare(menuTop.x, buttonTop.x)
            compare(menuTop.y + menu.height, buttonTop.y - 8)
            const entry = menu.itemAt(data.entry)
            compare(entry.text, data.text)
            compare(entry.contentItem.color.toString(), Theme.chalk.toString())
            mouseClick(entry)
            compare(Launcher.calls, [data.call])
            tryCompare(menu, "visible", false)
        }

        function test_options_face_data() {
            return [
                { tag: "at rest", face: Theme.marquee },
                { tag: "under the mouse", hover: true, face: "#ffd24f" },
                { tag: "pressed under the mouse", hover: true, press: true, face: Theme.marqueeDark },
            ]
        }

        function test_options_face(data) {
            const bar = makeBar(tl2)
            const options = part(bar, "options")
            if (data.hover)
                mouseMove(options, 20, 50)
            if (data.press)
                mousePress(options, 20, 50)
            compare(colourAt(options, 20, 50), Qt.color(data.face).toString())
            // 2 px in from a corner: outside the 12 px curves on the right, inside the 4 px
            // ones on the left, where it meets the game button.
            compare(colourAt(options, 2, 2), Qt.color(data.face).toString())
            compare(colourAt(options, 37, 2), Theme.asphaltDeep.toString())
            if (data.press)
                mouseRelease(options, 20, 50)
        }

        function test_progress_data() {
            return [
                { tag: "no fraction yet", progress: -1, runner: true, fill: 0 },
                { tag: "a quarter", progress: 0.25, runner: false, fill: 0.25 },
                { tag: "done", progress: 1, runner: false, fill: 1 },
            ]
        }

        function test_progress(data) {
            const bar = makeBar(tl2)
            Launcher.buildingId = "tl2"
            Launcher.progress = data.progress
            Launcher.progressText = "Compiling ppc_recomp.3.cpp"
            const progress = part(bar, "progress")
            compare(progress.indeterminate, data.runner)
            compare(part(bar, "runner").visible, data.runner)
            const fill = part(bar, "fill")
            compare(fill.visible, !data.runner)
            if (!data.runner)
                fuzzyCompare(fill.width, data.fill * progress.contentItem.width, 0.5)
            compare(part(bar, "progressText").text, "Compiling ppc_recomp.3.cpp")
            compare(part(bar, "status").visible, false)
        }

        // The runner moves only while the bar is indeterminate and shown: it stops when a
        // fraction arrives, when the build ends, and when the whole bar is hidden.
        function test_runner_runs_only_while_shown() {
            const bar = makeBar(tl2)
            const runner = part(bar, "runner")
            const animator = part(bar, "sweep")
            Launcher.buildingId = "tl2"
            verify(runner.visible)
            tryCompare(animator, "running", true)
            Launcher.progress = 0.4
            compare(animator.running, false)
            Launcher.progress = -1
            tryCompare(animator, "running", true)
            bar.visible = false
            compare(animator.running, false)
            bar.visible = true
            tryCompare(animator, "running", true)
            Launcher.buildingId = ""
            compare(animator.running, false)
        }

        // On its way in and out the runner reaches a quarter of the bar beyond each end;
        // nothing of it shows outside the bar, over the game button or towards Stop.
        function test_runner_stays_inside_the_bar() {
            const bar = makeBar(tl2)
            // The bar has been drawn without its progress bar when the build starts, as
            // in the window.
            waitForRendering(bar)
            Launcher.buildingId = "tl2"
            const progress = part(bar, "progress")
            const y = progress.height / 2
            const marquee = Theme.marquee.toString()
            let seenInside = false
            // Pictures through a whole sweep of 1400 ms: the runner lies over the 22 px gaps
            // on each side for about a fifth of it.
            for (let frame = 0; frame < 40; ++frame) {
                const picture = grabImage(root)
                const at = x => {
                    const point = progress.mapToItem(root, x, y)
                    return picture.pixel(Math.floor(point.x), Math.floor(point.y)).toString()
                }
                for (const x of [-20, -12, -4, progress.width + 3, progress.width + 11, progress.width + 19])
                    verify(at(x) !== marquee, "the runner drew at x " + x)
                seenInside = seenInside || at(progress.width / 2) === marquee
                wait(40)
            }
            verify(seenInside)
        }

        function test_stop() {
            const bar = makeBar(tl2)
            Launcher.buildingId = "tl2"
            const stop = part(bar, "stop")
            verify(stop.enabled)
            mouseClick(stop)
            compare(Launcher.calls, ["cancelBuild()"])
            Launcher.stopping = true
            verify(stop.visible)
            verify(!stop.enabled)
            mouseClick(stop)
            compare(Launcher.calls, ["cancelBuild()"])
            // The build ends: back to the status line.
            Launcher.stopping = false
            Launcher.buildingId = ""
            verify(!stop.visible)
            verify(part(bar, "status").visible)
        }

        // Two rows of 6 px squares, light at the top left; the last column is cut by the
        // band's right edge, and the band follows a change of width.
        function test_band_data() {
            return [
                { tag: "100 px: 17 columns, the last 4 px wide", width: 100 },
                { tag: "96 px: 16 whole columns", width: 96 },
                { tag: "widened from 96 to 103", width: 96, widen: 103 },
            ]
        }

        function test_band(data) {
            const bar = makeBar(tl2)
            bar.width = data.width
            if (data.widen) {
                waitForRendering(bar)
                bar.width = data.widen
            }
            const width = bar.width
            const light = "#d9dee7", dark = "#151a25"
            const origin = bar.mapToItem(root, 0, 0)
            // Every pixel of the top and bottom lines of both rows of squares.
            const wrongPixels = picture => {
                let wrong = []
                for (let row = 0; row < 2; ++row) {
                    for (let x = 0; x < width; ++x) {
                        const expected = (Math.floor(x / 6) + row) % 2 === 0 ? light : dark
                        for (const y of [row * 6, row * 6 + 5]) {
                            if (picture.pixel(origin.x + x, origin.y + y).toString() !== expected)
                                wrong.push(x + "," + y)
                        }
                    }
                }
                return wrong
            }
            // The canvas paints a frame or two after its change.
            let picture = grabImage(root)
            for (let i = 0; i < 40 && wrongPixels(picture).length > 0; ++i) {
                wait(25)
                picture = grabImage(root)
            }
            compare(wrongPixels(picture), [])
            // Nothing beyond the band's right edge.
            compare(picture.pixel(origin.x + width, origin.y + 2).toString(), "#ff00ff")
            // Below the band, the bar.
            compare(picture.pixel(origin.x + 3, origin.y + 12).toString(), Theme.asphaltDeep.toString())
        }

        function test_versions_at_the_bottom_right() {
            const bar = makeBar(tl2)
            const versions = part(bar, "versions")
            compare(versions.text, "Launcher 1.0.1\nVarnok 1.0.4")
            compare(versions.lineCount, 2)
            waitForRendering(bar)
            const corner = versions.mapToItem(bar, versions.width, versions.height)
            compare(corner.x, bar.width - 32)
            compare(corner.y, bar.height - 16)
            compare(versions.color.toString(), Theme.faint.toString())
        }

        // Long texts are cut where they are cut: the title at its end, the status line at
        // the end of its second line, the progress text in its middle.
        function test_long_texts() {
            const longText = "A title long enough to need more room than the column has to give it, by far "
            const bar = makeBar(tl2With({ title: longText.repeat(3), gameState: Launcher.NoImage, imageNote: longText.repeat(8) }))
            verify(part(bar, "title").truncated)
            compare(part(bar, "title").lineCount, 1)
            const status = part(bar, "status")
            verify(status.truncated)
            compare(status.lineCount, 2)
            Launcher.buildingId = "tl2"
            Launcher.progressText = "/home/user/varnok/build/GZXE01/" + "sources/".repeat(40) + "ppc_recomp.12.cpp"
            const text = part(bar, "progressText")
            // The column lays out the newly shown text before the next frame.
            tryVerify(() => text.truncated)
            compare(text.lineCount, 1)
            verify(text.width <= part(bar, "title").width)
        }
    }
}
