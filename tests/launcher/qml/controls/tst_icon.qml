import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// The icons are drawn from the item's own size; the gear's hole shows what lies behind,
// and a name that is no icon draws nothing.
Item {
    id: root
    width: 200
    height: 200

    Rectangle {
        id: backdrop
        width: 56
        height: 56
        color: Theme.red
        Icon { id: icon; width: 56; height: 56; color: Theme.chalk }
    }

    ScreenTestCase {
        name: "Icon"
        scene: root

        function init() {
            icon.name = "plus"
            icon.color = Theme.chalk
            icon.width = icon.height = 56
        }

        // Waits for the canvas to paint the colour wanted at (x, y), as fractions of its
        // size. The points lie well inside a stroke or well clear of one.
        function expect(x, y, colour) {
            tryVerify(() => colourAt(icon, x * icon.width, y * icon.height) === colour.toString(),
                      1000, icon.name + " at " + x + ", " + y)
        }

        function test_shapes_data() {
            return [
                // The gear: a tooth, the ring, a gap between teeth, and the hole.
                { tag: "gear", name: "gear", drawn: [[0.93, 0.58], [0.75, 0.5]], clear: [[0.85, 0.73], [0.5, 0.5], [0.6, 0.5]] },
                { tag: "plus", name: "plus", drawn: [[0.5, 0.3], [0.3, 0.5]], clear: [[0.3, 0.3]] },
                { tag: "cross", name: "cross", drawn: [[0.35, 0.35], [0.65, 0.35]], clear: [[0.5, 0.25]] },
                // A V pointing down: its middle lies below its ends.
                { tag: "chevron", name: "chevron", drawn: [[0.5, 0.62], [0.25, 0.41]], clear: [[0.5, 0.4], [0.5, 0.8]] },
                { tag: "home", name: "home", drawn: [[0.5, 0.17], [0.24, 0.7], [0.35, 0.86], [0.5, 0.62]],
                  clear: [[0.5, 0.45], [0.5, 0.75]] },
                { tag: "no such icon", name: "star", drawn: [], clear: [[0.5, 0.3], [0.3, 0.5], [0.75, 0.5]] },
                { tag: "no name", name: "", drawn: [], clear: [[0.5, 0.3], [0.3, 0.5]] },
                { tag: "a name of every object", name: "toString", drawn: [], clear: [[0.5, 0.3]] },
            ]
        }

        function test_shapes(data) {
            // From the plus, or to it from the cross, so that a name that draws nothing
            // is seen to clear what was shown.
            if (data.name === "plus")
                icon.name = "cross"
            expect(0.5, 0.3, data.name === "plus" ? Theme.red : Theme.chalk)
            icon.name = data.name
            for (const [x, y] of data.drawn)
                expect(x, y, Theme.chalk)
            for (const [x, y] of data.clear)
                expect(x, y, Theme.red)
        }

        function test_colour_repaints() {
            icon.name = "gear"
            icon.color = Theme.blue
            expect(0.75, 0.5, Theme.blue)
            expect(0.5, 0.5, Theme.red)
            icon.color = Theme.chalk
            expect(0.75, 0.5, Theme.chalk)
        }

        // Lines are never thinner than 2 px: 2 px at 18 px, width / 9 above.
        function test_line_width_data() {
            return [
                { tag: "12 px", size: 12, line: 2 },
                { tag: "18 px", size: 18, line: 2 },
                { tag: "54 px", size: 54, line: 6 },
            ]
        }

        function test_line_width(data) {
            icon.width = icon.height = data.size
            // Across the vertical stroke of the plus, at a quarter of the height.
            const y = Math.floor(data.size / 4)
            tryVerify(() => colourAt(icon, data.size / 2, y) === Theme.chalk.toString())
            let covered = 0
            for (let x = 0; x < data.size; ++x)
                if (colourAt(icon, x, y) === Theme.chalk.toString())
                    ++covered
            compare(covered, data.line)
        }
    }
}
