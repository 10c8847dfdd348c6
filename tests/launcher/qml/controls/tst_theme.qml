import QtQuick
import QtTest
import Varnok.Launcher

// The typeface comes from the two font files the launcher carries: the family name in
// Theme names them at both weights, and a text that names no family gets the same.
TestCase {
    name: "Theme"

    Text { id: regular; text: "Tarnello"; font.family: Theme.family; font.weight: Font.Normal }
    Text { id: extraBold; text: "Tarnello"; font.family: Theme.family; font.weight: Font.ExtraBold }
    Text { id: plain; text: "Tarnello" }

    function test_family_resolves_to_the_interface_fonts_data() {
        return [
            { tag: "weight 400", text: regular, style: "Regular", weight: 400 },
            { tag: "weight 800", text: extraBold, style: "ExtraBold", weight: 800 },
            { tag: "no family named", text: plain, style: "Regular", weight: 400 },
        ]
    }

    function test_family_resolves_to_the_interface_fonts(data) {
        compare(data.text.fontInfo.family, "Rounded Mplus 1c")
        compare(data.text.fontInfo.styleName, data.style)
        compare(data.text.fontInfo.weight, data.weight)
    }
}
