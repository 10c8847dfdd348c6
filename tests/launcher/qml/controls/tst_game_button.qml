import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The game button against the controller's stand-in: what it says and offers in every
// state of the game and of the launcher, what a click does, and how it looks.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: buttonComponent
        GameButton { width: 232; height: 60 }
    }
    SignalSpy { id: addImageSpy; signalName: "addImage" }

    ScreenTestCase {
        scene: root
        name: "GameButton"

        function init() {
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.isPackage = true
            Launcher.calls = []
            addImageSpy.clear()
        }

        function makeButton(properties) {
            const button = createTemporaryObject(buttonComponent, root, properties)
            addImageSpy.target = button
            return button
        }


        function test_text_and_enabled_data() {
            return [
                // Nothing builds or runs: the state decides.
                { tag: "checking", state: Launcher.Checking, text: "Checking", enabled: false },
                { tag: "no image", state: Launcher.NoImage, text: "Add disc image", enabled: true },
                { tag: "not built in a package", state: Launcher.NotBuilt, text: "Install", enabled: true },
                { tag: "not built in a source tree", state: Launcher.NotBuilt, package: false, text: "Build", enabled: true },
                { tag: "out of date", state: Launcher.OutOfDate, text: "Update", enabled: true },
                { tag: "ready", state: Launcher.Ready, text: "Play", enabled: true },
                { tag: "outside the enum", state: 9, text: "Play", enabled: true },
                // This game is being built, whatever its state says.
                { tag: "building, ready", building: "tl1", state: Launcher.Ready, text: "Building", enabled: false },
                { tag: "building, no image", building: "tl1", state: Launcher.NoImage, text: "Building", enabled: false },
                // Another game is being built: only a missing image can still be added.
                { tag: "other builds, no image", building: "tl2", state: Launcher.NoImage, text: "Add disc image", enabled: true },
                { tag: "other builds, ready", building: "tl2", state: Launcher.Ready, text: "Play", enabled: false },
                { tag: "other builds, checking", building: "tl2", state: Launcher.Checking, text: "Checking", enabled: false },
                // A game runs.
                { tag: "running", running: "tl1", state: Launcher.Ready, text: "Playing", enabled: false },
                { tag: "other runs, not built", running: "tl2", state: Launcher.NotBuilt, text: "Install", enabled: false },
                { tag: "other runs, not built, source tree", running: "tl2", state: Launcher.NotBuilt, package: false,
                  text: "Build", enabled: false },
                { tag: "other runs, no image", running: "tl2", state: Launcher.NoImage, text: "Add disc image", enabled: true },
                { tag: "this builds while another runs", building: "tl1", running: "tl2", state: Launcher.Ready,
                  text: "Building", enabled: false },
                // Ids compare exactly, and an empty id never matches.
                { tag: "id in another case", building: "TL1", state: Launcher.Ready, text: "Play", enabled: false },
                { tag: "no game id, nothing builds", id: "", state: Launcher.Ready, text: "Play", enabled: true },
                { tag: "no game id while a game runs", id: "", running: "tl1", state: Launcher.Ready, text: "Play", enabled: false },
            ]
        }

        function test_text_and_enabled(data) {
            Launcher.isPackage = data.package !== false
            const button = makeButton({ gameId: data.id === undefined ? "tl1" : data.id, gameState: data.state })
            // The controller changes after the button exists: the button follows it.
            Launcher.buildingId = data.building || ""
            Launcher.runningId = data.running || ""
            compare(button.text, data.text)
            compare(button.contentItem.text, data.text)
            compare(button.enabled, data.enabled)
        }

        function test_nothing_set() {
            const button = makeButton({})
            compare(button.text, "Checking")
            verify(!button.enabled)
            compare(colourAt(button, 6, 30), Theme.panel.toString())
            compare(button.contentItem.color.toString(), Theme.dim.toString())
        }

        // The click acts on the state, not on the text, and always on the button's index.
        function test_click_data() {
            return [
                { tag: "no image", state: Launcher.NoImage, calls: [], addImage: 1 },
                { tag: "not built", state: Launcher.NotBuilt, calls: ["build(3)"], addImage: 0 },
                { tag: "out of date", state: Launcher.OutOfDate, calls: ["build(3)"], addImage: 0 },
                { tag: "ready", state: Launcher.Ready, calls: ["play(3, false, false)"], addImage: 0 },
                { tag: "reads Play outside the enum", state: 9, calls: [], addImage: 0 },
                { tag: "other builds, no image", building: "tl2", state: Launcher.NoImage, calls: [], addImage: 1 },
                { tag: "disabled while checking", state: Launcher.Checking, calls: [], addImage: 0 },
                { tag: "disabled while building", building: "tl1", state: Launcher.NotBuilt, calls: [], addImage: 0 },
                { tag: "disabled while another runs", running: "tl2", state: Launcher.Ready, calls: [], addImage: 0 },
                { tag: "by keyboard", state: Launcher.Ready, key: true, calls: ["play(3, false, false)"], addImage: 0 },
            ]
        }

        function test_click(data) {
            Launcher.buildingId = data.building || ""
            Launcher.runningId = data.running || ""
            const button = makeButton({ index: 3, gameId: "tl1", gameState: data.state })
            if (data.key) {
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(button)
            }
            compare(Launcher.calls, data.calls)
            compare(addImageSpy.count, data.addImage)
        }

        function test_face_data() {
            return [
                { tag: "at rest", face: Theme.marquee, label: Theme.inkOnMarquee },
                { tag: "under the mouse", hover: true, face: "#ffd24f", label: Theme.inkOnMarquee },
                { tag: "pressed", press: true, face: Theme.marqueeDark, label: Theme.inkOnMarquee },
                { tag: "disabled under the mouse", state: Launcher.Checking, hover: true, face: Theme.panel, label: Theme.dim },
                { tag: "disabled, pressed", state: Launcher.Checking, press: true, face: Theme.panel, label: Theme.dim },
            ]
        }

        function test_face(data) {
            const button = makeButton({ gameId: "tl1", gameState: data.state === undefined ? Launcher.Ready : data.state })
            if (data.hover)
                mouseMove(button, 100, 30)
            if (data.press)
                mousePress(button, 100, 30)
            compare(colourAt(button, 6, 30), Qt.color(data.face).toString())
            compare(button.contentItem.color.toString(), Qt.color(data.label).toString())
            if (data.press)
                mouseRelease(button, 100, 30)
        }

        // Joined, the right corners are 4 px and the left ones stay 12 px; the focus ring
        // (after Tab, not after a click) follows the same outline.
        function test_corners_and_focus_ring_data() {
            return [
                { tag: "alone", joined: false },
                { tag: "joined", joined: true },
            ]
        }

        function test_corners_and_focus_ring(data) {
            const button = makeButton({ gameId: "tl1", gameState: Launcher.Ready, joined: data.joined })
            const w = button.width, h = button.height
            const outside = colourAt(root, 0, 0)
            const face = Theme.marquee.toString()
            // 2 px in from a corner lies outside a 12 px curve but inside a 4 px one.
            compare(colourAt(button, 2, 2), outside)
            compare(colourAt(button, w - 3, 2), data.joined ? face : outside)
            compare(colourAt(button, w - 3, h - 3), data.joined ? face : outside)

            mouseClick(button)
            verify(button.activeFocus)
            compare(colourAt(button, 1, h / 2), face)
            root.forceActiveFocus()
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.visualFocus)
            const chalk = Theme.chalk.toString()
            // The ring is a canvas, painted a frame after it shows.
            tryVerify(() => colourAt(button, 1, h / 2) === chalk)
            compare(colourAt(button, w - 2, h / 2), chalk)
            // Where only the tighter corner reaches, the ring runs there too.
            compare(colourAt(button, w - 2, 4), data.joined ? chalk : outside)
        }
    }
}
