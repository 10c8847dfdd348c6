// The launcher's look in one place: colours, the typeface, the type scale and two shape
// constants. Everything is a constant; screens derive nearby sizes (+1, -1, +6) and
// translucent tints where they use them.
pragma Singleton
import QtQuick

QtObject {
    // Night-asphalt surfaces, from the deepest to the one under the mouse, and their hairline.
    readonly property color asphaltDeep: "#151A25"
    readonly property color asphalt: "#1D2331"
    readonly property color panel: "#272F41"
    readonly property color panelHover: "#313A4F"
    readonly property color line: "#3A4459"
    // The cabinets' marquee yellow: the one thing to press, and whatever is chosen.
    readonly property color marquee: "#FFC629"
    readonly property color marqueeDark: "#E0A800"
    readonly property color inkOnMarquee: "#1B1405"
    // Links, focus and switches; trouble and a running game; a check that passed.
    readonly property color blue: "#3B9BEF"
    readonly property color red: "#E5243B"
    readonly property color green: "#3FBF74"
    // Text in three strengths.
    readonly property color chalk: "#F2F4F8"
    readonly property color dim: "#98A3B6"
    readonly property color faint: "#6B768A"

    // The family name stored in both interface font files (Regular and ExtraBold).
    readonly property string family: "Rounded Mplus 1c"

    // Pixel sizes.
    readonly property int small: 12
    readonly property int body: 14
    readonly property int lead: 16
    readonly property int title: 20
    readonly property int heading: 26
    readonly property int display: 34

    readonly property int radius: 10
    readonly property int gap: 16
}
