import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The Play tab against the controller's stand-in: which rows and pills show and which are
// greyed in each state of the game, its image check and the launcher; what each action
// calls, and on which game.
Item {
    id: root
    width: 600
    height: 900

    Component {
        id: tabComponent
        PlayTab { anchors.fill: parent }
    }
    SignalSpy { id: addImageSpy; signalName: "addImage" }

    ScreenTestCase {
        scene: root
        name: "PlayTab"

        readonly property string winPath: "D:\\Games\\Tarnello\\ISO\\tarnello.iso"
        readonly property var ready: ({ gameId: "tl1", title: "Tarnello", gameState: Launcher.Ready, image: winPath,
                                        dumpCheck: Launcher.DumpGood, dumpName: "Tarnello (Rev A)",
                                        dumpNote: "", imageError: "", imageNote: "" })
        readonly property var twoSkipped: ["notes.txt: not a disc image", "tl3.iso: a GameCube disc, not an arcade one"]

        function init() {
            Launcher.buildingId = ""
            Launcher.runningId = ""
            Launcher.verifyingId = ""
            Launcher.verifyProgress = 0
            Launcher.skippedImages = []
            Launcher.isPackage = true
            Launcher.currentIndex = 1
            Launcher.calls = []
            addImageSpy.clear()
        }

        function makeTab(game) {
            const tab = createTemporaryObject(tabComponent, root, game === undefined ? {} : { game: game })
            addImageSpy.target = tab
            return tab
        }

        function part(tab, name) {
            const item = findChild(tab, name)
            verify(item, name)
            return item
        }

        function readyWith(changes) {
            return Object.assign({}, ready, changes)
        }

        // The texts of a row's shown pills in order, a greyed one marked with "~".
        function pills(tab, row) {
            let texts = []
            const children = part(tab, row).children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].visible)
                    texts.push((children[i].enabled ? "" : "~") + children[i].text)
            }
            return texts
        }

        // Each row: the game map and the launcher's state, then what shows. `dump` is the
        // dot's colour and its sentence; `detail`, `error` and `notes` are a text, or false
        // when the row is hidden.
        function test_rows_data() {
            const noImage = { gameId: "tl1", title: "Tarnello", gameState: Launcher.NoImage, image: "",
                              dumpCheck: Launcher.NotChecked, imageError: "", imageNote: "" }
            const unchecked = readyWith({ dumpCheck: Launcher.NotChecked, dumpName: "", dumpNote: "Read error at 1 GiB" })
            const readyPills = ["Change", "Show file", "Verify"]
            const packagePills = ["Rebuild", "Uninstall", "Open Varnok folder"]
            const checking = "Checking it against the known good dump: "
            return [
                { tag: "empty map", game: {}, fileName: ["Not Found", Theme.dim], path: false, dump: false, detail: false,
                  error: false, notes: false, image: ["Add disc image", "Open ISO folder"], actions: ["Open Varnok folder"],
                  state: "Checking" },
                { tag: "empty map, images passed over", game: {}, skipped: twoSkipped, notes: twoSkipped.join("\n"),
                  image: ["Add disc image", "Open ISO folder"], state: "Checking" },
                { tag: "no image", game: noImage, fileName: ["Not Found", Theme.dim], path: false, dump: false, notes: false,
                  state: "No Disc Image.", actions: ["Open Varnok folder"] },
                { tag: "no image, its note and two images passed over", skipped: twoSkipped,
                  game: Object.assign({}, noImage, { imageNote: "Its disc image is no longer at /iso/tl1.iso." }),
                  notes: "Its disc image is no longer at /iso/tl1.iso.\n" + twoSkipped.join("\n") },
                { tag: "an image hides the notes", game: readyWith({ imageNote: "a note" }), skipped: twoSkipped,
                  notes: false },
                { tag: "good dump", game: ready, fileName: ["tarnello.iso", Theme.chalk], path: winPath,
                  dump: [Theme.green, "Known good dump"], detail: "Tarnello (Rev A)", error: false, notes: false,
                  image: readyPills, actions: packagePills, state: "Installed, built by the latest version of Varnok." },
                { tag: "good dump without a name", game: readyWith({ dumpName: "", dumpNote: "unused" }),
                  dump: [Theme.green, "Known good dump"], detail: false },
                { tag: "known bad dump", game: readyWith({ dumpCheck: Launcher.DumpKnownBad, dumpNote: "Sector 12 differs." }),
                  dump: [Theme.red, "Known bad dump"], detail: "Sector 12 differs.", image: readyPills },
                { tag: "unknown dump", game: readyWith({ dumpCheck: Launcher.DumpUnknown, dumpNote: "No dump has its digest." }),
                  dump: [Theme.marquee, "Unknown dump"], detail: "No dump has its digest.", image: readyPills },
                { tag: "not checked yet", game: unchecked, dump: [Theme.faint, "Not checked yet"],
                  detail: "Read error at 1 GiB", image: ["Change", "Show file"] },
                { tag: "checking this image, 0 %", game: unchecked, verifying: "tl1", progress: 0,
                  dump: [Theme.blue, checking + "0%"], detail: false, image: ["Change", "Show file"] },
                { tag: "checking this image, 12.5 %", game: unchecked, verifying: "tl1", progress: 0.125,
                  dump: [Theme.blue, checking + "13%"], detail: false },
                { tag: "checking this image, 100 %", game: unchecked, verifying: "tl1", progress: 1,
                  dump: [Theme.blue, checking + "100%"], detail: false },
                { tag: "checking another image", game: ready, verifying: "tl2", progress: 0.5,
                  dump: [Theme.green, "Known good dump"], detail: "Tarnello (Rev A)",
                  image: ["Change", "Show file", "~Verify"], actions: packagePills },
                { tag: "refused image beside a good one",
                  game: readyWith({ imageError: "tl3.iso is a disc of another game." }),
                  error: "tl3.iso is a disc of another game.", dump: [Theme.green, "Known good dump"] },
                { tag: "refused image, none in use",
                  game: Object.assign({}, noImage, { imageError: "tl3.iso is a disc of another game." }),
                  error: "tl3.iso is a disc of another game.", path: false },
                { tag: "source tree, ready", package: false, game: ready, state: "Built from source",
                  actions: ["Rebuild", "Open Varnok folder"] },
                { tag: "package, out of date", game: readyWith({ gameState: Launcher.OutOfDate }),
                  state: "Built by an old or outdated version of Varnok.", actions: ["Uninstall", "Open Varnok folder"] },
                { tag: "source tree, out of date", package: false, game: readyWith({ gameState: Launcher.OutOfDate }),
                  state: "Built by an old or outdated version of Varnok.", actions: ["Open Varnok folder"] },
                { tag: "package, not built", game: readyWith({ gameState: Launcher.NotBuilt }), state: "Not installed yet.",
                  actions: ["Open Varnok folder"] },
                { tag: "source tree, not built", package: false, game: readyWith({ gameState: Launcher.NotBuilt }),
                  state: "Not built yet." },
                { tag: "state outside the enum", game: readyWith({ gameState: 9 }), state: "Checking",
                  actions: ["Open Varnok folder"] },
                { tag: "a game runs", game: ready, running: "tl2", image: ["~Change", "Show file", "Verify"],
                  actions: ["~Rebuild", "~Uninstall", "Open Varnok folder"] },
                { tag: "a build runs", game: ready, building: "tl2", image: ["~Change", "Show file", "Verify"],
                  actions: ["~Rebuild", "~Uninstall", "Open Varnok folder"] },
                { tag: "a build runs, no image", game: noImage, building: "tl1",
                  image: ["~Add disc image", "Open ISO folder"], actions: ["Open Varnok folder"] },
            ]
        }

        function test_rows(data) {
            Launcher.isPackage = data.package !== false
            const tab = makeTab(data.game)
            // The launcher changes after the tab exists: the tab follows it.
            Launcher.skippedImages = data.skipped || []
            Launcher.runningId = data.running || ""
            Launcher.buildingId = data.building || ""
            Launcher.verifyingId = data.verifying || ""
            Launcher.verifyProgress = data.progress || 0
            const shownText = (name, expected) => {
                const item = part(tab, name)
                compare(item.visible, expected !== false, name + " shown")
                if (expected !== false)
                    compare(item.text, expected, name)
            }
            if (data.fileName) {
                shownText("fileName", data.fileName[0])
                compare(part(tab, "fileName").color.toString(), data.fileName[1].toString())
            }
            if (data.path !== undefined)
                shownText("path", data.path)
            if (data.dump !== undefined) {
                compare(part(tab, "dumpCheck").visible, data.dump !== false)
                if (data.dump) {
                    compare(part(tab, "dot").color.toString(), data.dump[0].toString())
                    compare(tab.dumpColor().toString(), data.dump[0].toString())
                    compare(part(tab, "dumpText").text, data.dump[1])
                    compare(tab.dumpText(), data.dump[1])
                }
            }
            if (data.detail !== undefined)
                shownText("dumpDetail", data.detail)
            if (data.error !== undefined) {
                compare(part(tab, "errorBox").visible, data.error !== false)
                if (data.error)
                    compare(part(tab, "imageError").text, data.error)
            }
            if (data.notes !== undefined)
                shownText("notes", data.notes)
            if (data.image)
                compare(pills(tab, "imageActions"), data.image)
            if (data.actions)
                compare(pills(tab, "gameActions"), data.actions)
            if (data.state)
                shownText("state", data.state)
            compare(tab.verifying, data.verifying === "tl1")
        }

        function test_file_name_data() {
            return [
                { tag: "backslashes", image: "C:\\Users\\Ana\\Games\\tarnello.iso", name: "tarnello.iso" },
                { tag: "slashes", image: "/home/ana/games/tarnello.gcm", name: "tarnello.gcm" },
                { tag: "both kinds", image: "C:/Users\\Ana/Games\\tl 2.iso", name: "tl 2.iso" },
                { tag: "no separator", image: "tarnello.iso", name: "tarnello.iso" },
                { tag: "ends in a separator", image: "/home/ana/games/", name: "" },
            ]
        }

        function test_file_name(data) {
            const tab = makeTab(readyWith({ image: data.image }))
            compare(part(tab, "fileName").text, data.name)
            compare(part(tab, "path").text, data.image)
            verify(part(tab, "path").visible)
        }

        function test_long_path_is_elided_in_the_middle() {
            const image = "/home/ana/" + "a folder with a long name/".repeat(12) + "tarnello.iso"
            const tab = makeTab(readyWith({ image: image }))
            const path = part(tab, "path")
            verify(path.truncated)
            compare(path.width, 340)
            compare(part(tab, "fileName").text, "tarnello.iso")
        }

        // Each pill and the cross call what they name, on the chosen row.
        function test_actions_data() {
            return [
                { tag: "Change", item: "addImage", calls: [], addImage: 1 },
                { tag: "Add disc image", game: { gameState: Launcher.NoImage, image: "" }, item: "addImage", calls: [], addImage: 1 },
                { tag: "Open ISO folder", game: { gameState: Launcher.NoImage, image: "" }, item: "openIso", calls: ["openFolder(iso)"] },
                { tag: "Show file", item: "showFile", calls: ["openFolder(image)"] },
                { tag: "Verify", item: "verify", calls: ["checkImage(1)"] },
                { tag: "Open Varnok folder", item: "openHome", calls: ["openFolder(home)"] },
                { tag: "greyed Change", running: "tl2", item: "addImage", calls: [] },
                { tag: "greyed Verify", verifying: "tl2", item: "verify", calls: [] },
                { tag: "the error's cross", game: { imageError: "Not a disc image." }, item: "dismiss",
                  calls: ["dismissImageError(1)"] },
                { tag: "6 px beside the cross", game: { imageError: "Not a disc image." }, item: "dismiss", dx: 6,
                  calls: ["dismissImageError(1)"] },
            ]
        }

        function test_actions(data) {
            Launcher.runningId = data.running || ""
            Launcher.verifyingId = data.verifying || ""
            const tab = makeTab(readyWith(data.game || {}))
            const item = part(tab, data.item)
            mouseClick(item, item.width / 2 + (data.dx || 0), item.height / 2)
            compare(Launcher.calls, data.calls)
            compare(addImageSpy.count, data.addImage || 0)
        }

        // "Rebuild" and "Uninstall" ask first, naming the game, and act on that game when the
        // user confirms, even when another game was chosen in between; "Cancel" does nothing.
        function test_confirmations_data() {
            const rebuildText = "Varnok builds the game from your disc image again. It takes a few minutes."
            const uninstallText = "This removes the built game. Your disc image, settings, cards and records stay."
            return [
                { tag: "rebuild", pill: "rebuild", heading: "Build Tarnello again?", text: rebuildText,
                  confirm: "Build again", dangerous: false, call: "build(1)" },
                { tag: "rebuild in a source tree", package: false, pill: "rebuild", heading: "Build Tarnello again?",
                  text: "CMake builds the game from this source tree again, with your disc image.",
                  confirm: "Build again", dangerous: false, call: "build(1)" },
                { tag: "uninstall", pill: "uninstall", heading: "Uninstall Tarnello?", text: uninstallText,
                  confirm: "Uninstall", dangerous: true, call: "removeBuild(1)" },
                { tag: "uninstall, another game chosen meanwhile", pill: "uninstall", chooseOther: true,
                  heading: "Uninstall Tarnello?", text: uninstallText, confirm: "Uninstall", dangerous: true,
                  call: "removeBuild(1)" },
                { tag: "rebuild, another game chosen meanwhile", pill: "rebuild", chooseOther: true,
                  heading: "Build Tarnello again?", text: rebuildText, confirm: "Build again", dangerous: false,
                  call: "build(1)" },
                { tag: "uninstall, cancelled", pill: "uninstall", cancel: true, heading: "Uninstall Tarnello?",
                  text: uninstallText, confirm: "Uninstall", dangerous: true },
            ]
        }

        function test_confirmations(data) {
            Launcher.isPackage = data.package !== false
            const tab = makeTab(ready)
            mouseClick(part(tab, data.pill))
            const dialog = part(tab, "confirm")
            tryCompare(dialog, "opened", true)
            compare(Launcher.calls, [])
            compare(dialog.heading, data.heading)
            compare(dialog.text, data.text)
            compare(dialog.confirmText, data.confirm)
            compare(dialog.dangerous, data.dangerous)
            if (data.chooseOther) {
                // An image dropped on the window chooses its game while the dialog is open.
                Launcher.currentIndex = 0
                tab.game = readyWith({ gameId: "tl2", title: "Tarnello 2" })
                compare(dialog.heading, data.heading)
            }
            const buttons = dialog.contentItem.children[2]
            mouseClick(buttons.children[data.cancel ? 0 : 1])
            tryCompare(dialog, "visible", false)
            compare(Launcher.calls, data.cancel ? [] : [data.call])
        }

        // The refused image's reason can be selected, so that it can be copied.
        function test_error_can_be_selected() {
            const tab = makeTab(readyWith({ imageError: "tl3.iso: the disc of another game, not of this one." }))
            const error = part(tab, "imageError")
            verify(error.readOnly)
            mousePress(error, 2, 9)
            mouseMove(error, 20, 9)
            mouseMove(error, 200, 9)
            mouseRelease(error, 200, 9)
            verify(error.selectedText.length > 10, error.selectedText)
            compare(error.text, "tl3.iso: the disc of another game, not of this one.")
        }

        // The card is 380 px wide, 20 px in from its edges, and scrolls when taller than the
        // room; it never scrolls sideways.
        function test_card_scrolls_when_taller_than_the_room() {
            const tab = makeTab(readyWith({ gameState: Launcher.NoImage, image: "" }))
            Launcher.skippedImages = Array.from({ length: 60 }, (_, i) => "file" + i + ".iso: not a disc image")
            const card = part(tab, "card")
            compare(card.width, 380)
            const scroll = part(tab, "scroll")
            tryVerify(() => scroll.contentHeight > scroll.height)
            compare(scroll.contentWidth, scroll.availableWidth)
            compare(card.height, card.children[0].implicitHeight + 40)
        }
    }
}
