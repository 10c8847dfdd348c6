// The settings dialog in a window of its own, for pictures: screens_shot opens it on a
// page with --eval 'dialog.openPage("sound")'.
import QtQuick
import Varnok.Launcher

Item {
    width: 1280
    height: 760

    SettingsDialog {
        id: dialog
    }
}
