import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// Each kind's fill under the mouse and pressed, and its outline; a fill of the user's own
// replaces the kind's colour except on a quiet button.
Rectangle {
    id: root
    width: 300
    height: 100
    color: Theme.asphalt

    Component {
        id: pillComponent
        PillButton { x: 10; y: 10; width: 120; text: "Restore" }
    }

    ScreenTestCase {
        name: "PillButton"
        scene: root

        function test_fill_data() {
            const hex = c => Qt.color(c).toString()
            const page = hex(Theme.asphalt)
            return [
                { tag: "quiet at rest", kind: undefined, face: page, edge: Theme.line },
                { tag: "quiet under the mouse", kind: undefined, hover: true, face: Theme.panel, edge: Theme.line },
                { tag: "quiet pressed", kind: undefined, press: true, face: Theme.panelHover, edge: Theme.line },
                { tag: "quiet with a fill", kind: "quiet", fill: "#00ff00", face: page, edge: Theme.line },
                { tag: "primary", kind: "primary", face: Theme.marquee, edge: Theme.marquee },
                { tag: "primary under the mouse", kind: "primary", hover: true, face: Qt.lighter(Theme.marquee, 1.08) },
                { tag: "primary pressed", kind: "primary", press: true, face: Qt.darker(Theme.marquee, 1.15) },
                { tag: "danger", kind: "danger", face: Theme.red, edge: Theme.red },
                { tag: "danger pressed", kind: "danger", press: true, face: Qt.darker(Theme.red, 1.15) },
                { tag: "primary with a fill", kind: "primary", fill: "#00ff00", face: "#00ff00" },
                { tag: "a misspelt kind", kind: "primray", face: page, edge: page },
                { tag: "a misspelt kind under the mouse", kind: "primray", hover: true, face: page },
            ].map(row => Object.assign(row, { face: hex(row.face), edge: row.edge === undefined ? undefined : hex(row.edge) }))
        }

        function test_fill(data) {
            let properties = {}
            if (data.kind !== undefined)
                properties.kind = data.kind
            if (data.fill !== undefined)
                properties.fill = data.fill
            const pill = createTemporaryObject(pillComponent, root, properties)
            if (data.hover)
                mouseMove(pill, 60, pill.height / 2)
            if (data.press)
                mousePress(pill, 60, pill.height / 2)
            compare(colourAt(pill, 20, 6), data.face)
            if (data.edge !== undefined)
                compare(colourAt(pill, 60, 0), data.edge)
            if (data.press)
                mouseRelease(pill, 60, pill.height / 2)
        }

        // Keyboard focus rings any kind in blue; a click gives no ring.
        function test_focus_ring_data() {
            return [{ tag: "quiet", kind: "quiet" }, { tag: "primary", kind: "primary" }, { tag: "danger", kind: "danger" }]
        }

        function test_focus_ring(data) {
            const pill = createTemporaryObject(pillComponent, root, { kind: data.kind })
            const rest = colourAt(pill, 60, 0)
            mouseClick(pill)
            compare(colourAt(pill, 60, 0), rest)
            root.forceActiveFocus()
            pill.forceActiveFocus(Qt.TabFocusReason)
            compare(colourAt(pill, 60, 0), Theme.blue.toString())
        }
    }
}
