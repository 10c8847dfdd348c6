import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// Home over the controller's stand-in: the layout, each card's status line, buttons and
// logo in every state of its game and of the launcher, and what a click opens.
Rectangle {
    id: root
    width: 1280
    height: 760
    color: Theme.asphalt

    // Rows hold local paths; the model hands them out as file URLs.
    function picture(name) { return Qt.resolvedUrl("../pictures/" + name).toString().replace("file://", "") }
    readonly property string wideLogo: picture("logo_wide.png")
    readonly property string heroLogo: picture("hero_0.png")

    Component {
        id: homeComponent
        HomeView { anchors.fill: parent }
    }
    SignalSpy { id: openSpy; signalName: "openGame" }
    SignalSpy { id: addImageSpy; signalName: "addImage" }

    ScreenTestCase {
        scene: root
        name: "HomeView"

        property var home: null

        function init() {
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.stopping = false
            Launcher.progress = -1
            Launcher.isPackage = true
            Launcher.setGames([
                { gameId: "GZXE01", title: "Tarnello", gameState: Launcher.Ready },
                { gameId: "GZXE02", title: "Tarnello 2", gameState: Launcher.NotBuilt },
            ])
            Launcher.calls = []
            home = createTemporaryObject(homeComponent, root)
            openSpy.target = home
            openSpy.clear()
            addImageSpy.target = home
            addImageSpy.clear()
            waitForRendering(home)
        }

        function cards() {
            return itemsWhere(item => typeof item.statusText === "function")
        }
        function status(card) {
            return itemsWhere(item => item.text === card.statusText() && item.hasOwnProperty("elide")
                              && item.color.toString() === "#98a3b6").filter(item => isShown(item))[0]
        }
        function gameButton(card) {
            return itemsWhere(item => item.hasOwnProperty("joined") && item.gameId === card.gameId)[0]
        }
        function stopButton(card) {
            return gameButton(card).parent.children[1]
        }
        function titleText(card) {
            return itemsWhere(item => item.text === card.title && item.hasOwnProperty("elide"))[0]
        }

        function test_layout() {
            const heading = itemsWhere(item => item.text === "Varnok")[0]
            compare(heading.font.pixelSize, 40)
            compare(heading.font.weight, Font.ExtraBold)
            compare(heading.mapToItem(home, 0, 0).x, 48)
            compare(heading.mapToItem(home, 0, 0).y, 36)
            const list = cards()
            compare(list.length, 2)
            const column = list[0].parent
            const news = column.parent.children[0]
            // The cards stand 380 px wide at the right; the news takes the rest.
            compare(column.width, 380)
            compare(column.x + column.width, 1280 - 48 - 48)
            compare(news.x, 0)
            compare(news.width, column.x - 24)
            compare(news.height, column.parent.height)
            compare(list[0].height, 176)
            compare(list[1].y - list[0].y, 196)
            compare(list[0].width, 380)

            // A home without games (the rows are made once, with the controller): the column
            // is empty and takes no height, and the news keeps its room.
            home.visible = false
            Launcher.setGames([])
            const empty = createTemporaryObject(homeComponent, root)
            waitForRendering(empty)
            compare(cards().length, 0)
            const emptyColumn = itemsWhere(item => item.hasOwnProperty("spacing") && item.spacing === 20 && isShown(item))[0]
            compare(emptyColumn.height, 0)
            compare(emptyColumn.parent.children[0].width, column.x - 24)
        }

        function test_status_data() {
            return [
                { tag: "checking", state: Launcher.Checking, text: "Checking", button: "Checking" },
                { tag: "no image", state: Launcher.NoImage, text: "Needs its disc image", button: "Add disc image" },
                { tag: "refused image", state: Launcher.NoImage, error: "Not a Tarnello disc.",
                  text: "That disc image can't be used", button: "Add disc image" },
                { tag: "not installed", state: Launcher.NotBuilt, text: "Not installed yet", button: "Install" },
                { tag: "not built, source tree", state: Launcher.NotBuilt, package: false, text: "Not built yet",
                  button: "Build" },
                { tag: "out of date", state: Launcher.OutOfDate, text: "Built by another version of Varnok",
                  button: "Update" },
                { tag: "ready", state: Launcher.Ready, text: "Ready to play", button: "Play" },
                { tag: "building, no progress yet", state: Launcher.Ready, building: true, progress: -1,
                  text: "Building", button: "Building", stop: true },
                { tag: "building at 0", state: Launcher.Ready, building: true, progress: 0, text: "Building: 0%",
                  button: "Building", stop: true },
                { tag: "building at 0.426", state: Launcher.NotBuilt, building: true, progress: 0.426,
                  text: "Building: 43%", button: "Building", stop: true },
                { tag: "building at 0.125", state: Launcher.NotBuilt, building: true, progress: 0.125,
                  text: "Building: 13%", button: "Building", stop: true },
                { tag: "building at 0.995", state: Launcher.NotBuilt, building: true, progress: 0.995,
                  text: "Building: 100%", button: "Building", stop: true },
                { tag: "stopping", state: Launcher.NotBuilt, building: true, progress: 0.5, stopping: true,
                  text: "Stopping", button: "Building", stop: true, stopEnabled: false },
                { tag: "running out of date", state: Launcher.OutOfDate, running: true, text: "Playing",
                  button: "Playing" },
            ]
        }
        function test_status(data) {
            Launcher.isPackage = data.package !== false
            Launcher.setGame(1, { gameId: "GZXE02", title: "Tarnello 2", gameState: data.state,
                                  imageError: data.error || "" })
            Launcher.buildingId = data.building ? "GZXE02" : ""
            Launcher.progress = data.progress === undefined ? -1 : data.progress
            Launcher.stopping = data.stopping === true
            Launcher.runningId = data.running ? "GZXE02" : ""
            const [first, card] = cards()
            compare(card.statusText(), data.text)
            verify(status(card), "no status line " + data.text)
            compare(gameButton(card).text, data.button)
            compare(stopButton(card).visible, data.stop === true)
            if (data.stop)
                compare(stopButton(card).enabled, data.stopEnabled !== false)
            // The other card keeps its own state.
            compare(first.statusText(), "Ready to play")
            compare(stopButton(first).visible, false)
        }

        function test_clicks() {
            const [first, second] = cards()
            // The logo slot, the status line and the empty space open the game.
            mouseClick(titleText(second))
            mouseClick(status(first))
            mouseClick(second, 300, 130)
            compare(firstArguments(openSpy), [1, 0, 1])
            // The buttons act and open nothing.
            mouseClick(gameButton(first))
            mouseClick(gameButton(second))
            compare(Launcher.calls, ["play(0, false, false)", "build(1)"])
            Launcher.buildingId = "GZXE02"
            Launcher.calls = []
            mouseClick(stopButton(second))
            compare(Launcher.calls, ["cancelBuild()"])
            Launcher.buildingId = ""
            Launcher.setGame(0, { gameId: "GZXE01", title: "Tarnello", gameState: Launcher.NoImage })
            mouseClick(gameButton(first))
            compare(addImageSpy.count, 1)
            compare(openSpy.count, 3)
        }

        function test_hover_fill() {
            const [first] = cards()
            mouseMove(first, 300, 130)
            tryCompare(first, "color", Qt.rgba(0.153, 0.184, 0.255, 0.86))
            mouseMove(root, 10, 700)
            tryCompare(first, "color", Qt.rgba(0.082, 0.102, 0.145, 0.78))
        }

        function test_logo_data() {
            return [
                { tag: "wider than the card", logo: root.wideLogo, width: 340 },
                { tag: "narrow", logo: root.heroLogo, width: 56 * 320 / 180 },
                { tag: "none", logo: "", width: -1 },
            ]
        }
        function test_logo(data) {
            Launcher.setGame(0, { gameId: "GZXE01", title: "Tarnello", gameState: Launcher.Ready, logo: data.logo })
            const card = cards()[0]
            const logo = itemsWhere(item => item.hasOwnProperty("mipmap") && data.logo !== ""
                                    && item.source.toString() === "file://" + data.logo)[0]
            if (data.width < 0) {
                verify(isShown(titleText(card)))
                return
            }
            tryCompare(logo, "status", Image.Ready)
            verify(logo.visible)
            verify(!titleText(card).visible)
            fuzzyCompare(logo.width, data.width, 0.01)
            compare(logo.height, 56)
            compare(logo.x, 0)
        }

        function test_long_texts_end_in_an_ellipsis() {
            Launcher.setGame(0, { gameId: "GZXE01", title: "Tarnello: the long and winding road to the coast and back",
                                  gameState: Launcher.NoImage, imageError: "x" })
            Launcher.setGame(1, { gameId: "GZXE02", title: "Tarnello 2", gameState: Launcher.OutOfDate })
            const card = cards()[0]
            verify(titleText(card).truncated)
            compare(titleText(card).width, 340)
        }
    }
}
