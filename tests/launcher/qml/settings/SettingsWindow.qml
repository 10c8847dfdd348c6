// The settings dialog in a window of its own, for pictures: screens_shot opens it on a
// page with --eval 'dialog.openPage("sound")', and shows the end of the controls page
// (the input settings) with --eval 'scrollToEnd("controlsPage")'.
import QtQuick
import Varnok.Launcher

Item {
    width: 1280
    height: 760

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Scrolls the named page of the dialog to its end, again for a few frames: the
    // page's height is known only once its layouts have run.
    function scrollToEnd(name) {
        scroller.view = find(dialog.contentItem, name).contentItem
        scroller.runs = 0
        scroller.start()
    }

    Timer {
        id: scroller

        property Item view
        property int runs: 0

        interval: 40
        repeat: true
        onTriggered: {
            view.contentY = Math.max(0, view.contentHeight - view.height)
            if (++runs >= 5)
                stop()
        }
    }

    SettingsDialog {
        id: dialog
    }
}
