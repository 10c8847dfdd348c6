// The screens' test case with what the settings tests need besides: layouts and
// positioners place their items at the next polish, not when a property changes, so a
// test waits for them before it reads a position or clicks; and the pages are taller
// than the window, so an item is scrolled into view before it is clicked.
import QtQuick
import "../rig"

ScreenTestCase {
    function polishPending(item) {
        if (isPolishScheduled(item))
            return true
        for (let i = 0; i < item.children.length; ++i)
            if (polishPending(item.children[i]))
                return true
        return false
    }

    // Waits until nothing under `item` (the whole window, popups included, when it is
    // left out) waits for its polish.
    function settle(item) {
        const top = item || scene.Window.window.contentItem
        tryVerify(() => !polishPending(top), 5000, "the layout never settled")
    }

    // The Flickable of the ScrollView that holds `item`, if any.
    function flickableOf(item) {
        for (let node = item.parent; node; node = node.parent)
            if (node.contentY !== undefined && node.contentHeight !== undefined)
                return node
        return null
    }

    // Scrolls the view that holds `item` so that all of it shows.
    function reveal(item) {
        const view = flickableOf(item)
        if (!view)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        if (top < view.contentY)
            view.contentY = top
        else if (top + item.height > view.contentY + view.height)
            view.contentY = Math.min(top + item.height - view.height, view.contentHeight - view.height)
    }

    // A click as a user makes it: onto the item once it is in view, the mouse moving
    // there first (so what it left stops showing its hover), then the layouts settle.
    function press(item, x, y) {
        settle()
        reveal(item)
        const px = x === undefined ? item.width / 2 : x
        const py = y === undefined ? item.height / 2 : y
        mouseMove(item, px, py)
        mouseClick(item, px, py)
        settle()
    }
}
