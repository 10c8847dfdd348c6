// A page with a confirmation dialog (id "confirm") and a toast (id "toast") over it, for
// screens_shot: its --eval opens them, its --size gives the window's width.
import QtQuick
import QtQuick.Layouts
import Varnok.Launcher

Rectangle {
    color: Theme.asphalt

    ColumnLayout {
        id: column
        x: 36
        y: 36
        width: parent.width - 72
        spacing: 16

        Section {
            Layout.fillWidth: true
            title: "IC cards"
            note: "Each game keeps its cards in its own folder."
            PillButton { text: "Delete the card" }
        }
        SettingRow {
            label: "Full screen"
            help: "Starts the game filling the whole screen."
            Toggle { checked: true }
        }
    }

    ConfirmDialog { id: confirm }
    Toast { id: toast }
}
