import QtQuick
import QtTest
import Varnok.Launcher
import "../rig"

// Information closes by itself 4.5 s after the last message; an error stays until the
// user closes it. The timer is checked and fired by hand, never waited for.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: toastComponent
        Toast {}
    }

    ScreenTestCase {
        name: "Toast"
        scene: root

        property Toast toast

        function init() {
            toast = createTemporaryObject(toastComponent, root)
        }

        function sideBar() {
            return colourAt(toast.background, 12, toast.height / 2)
        }

        function test_messages_data() {
            return [
                { tag: "information", messages: [false], closesByItself: true },
                { tag: "error", messages: [true], closesByItself: false },
                { tag: "error over information", messages: [false, true], closesByItself: false },
                { tag: "information over an error", messages: [true, false], closesByItself: true },
            ]
        }

        function test_messages(data) {
            for (const [i, isError] of data.messages.entries())
                toast.show("message " + i, isError)
            const last = data.messages.length - 1
            compare(toast.message, "message " + last)
            compare(toast.error, data.messages[last])
            tryCompare(toast, "opacity", 1)
            compare(sideBar(), (data.messages[last] ? Theme.red : Theme.blue).toString())
            compare(toast.hide.running, data.closesByItself)
            if (data.closesByItself) {
                compare(toast.hide.interval, 4500)
                toast.hide.triggered()
                tryCompare(toast, "visible", false)
            }
        }

        function test_closing_data() {
            return [
                { tag: "Escape does not close it", key: Qt.Key_Escape, closes: false },
                { tag: "a press outside closes it", outside: true, closes: true },
                { tag: "a click 6 px beside the cross closes it", cross: true, closes: true },
                { tag: "selecting its text does not close it", select: true, closes: false },
            ]
        }

        function test_closing(data) {
            toast.show("Tarnello 2 is ready to play.", true)
            tryCompare(toast, "opacity", 1)
            const cross = toast.contentItem.children[1]
            const text = toast.contentItem.children[0].contentItem.children[0]
            if (data.key)
                keyClick(data.key)
            else if (data.outside)
                mouseClick(root, 5, 5)
            else if (data.cross)
                mouseClick(cross, cross.width + 6, cross.height / 2)
            else if (data.select)
                mouseDrag(text, 2, 5, 60, 0)
            if (data.closes) {
                tryCompare(toast, "visible", false)
            } else {
                wait(250) // longer than the fade out
                verify(toast.visible)
            }
        }

        // A text taller than 0.6 of the window scrolls; the toast grows upwards and keeps
        // its right and bottom edges where they were.
        function test_long_text() {
            let lines = []
            for (let i = 0; i < 60; ++i)
                lines.push("ppc_recomp.12.cpp:" + i + ": error: a line of compiler output")
            toast.show(lines.join("\n"), true)
            tryCompare(toast, "opacity", 1)
            compare(toast.width, 440)
            compare(toast.x + toast.width, root.width - 24)
            compare(toast.y + toast.height, root.height - 128)
            compare(toast.height, root.height * 0.6 + 32)
            const view = toast.contentItem.children[0]
            verify(view.contentHeight > view.height)
        }
    }
}
