// Every shared control in the states worth seeing, for screens_shot. Items named
// "...Focus" and "...Hover" are meant for its --focus and --hover options; the game
// buttons "build" and "run" change once the controller's stand-in builds and runs them.
import QtQuick
import QtQuick.Layouts
import Varnok.Launcher

Rectangle {
    id: gallery

    width: 1680
    height: 1440
    color: Theme.asphalt

    // A popup opens only in a window.
    readonly property var shownIn: Window.window
    onShownInChanged: if (shownIn) openChoice.popup.open()

    component Caption: Text {
        color: Theme.faint
        font.family: Theme.family
        font.pixelSize: Theme.small
    }
    component Card: Rectangle {
        default property alias content: column.data
        property string title
        color: Theme.asphaltDeep
        radius: 12
        implicitWidth: column.implicitWidth + 32
        implicitHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            spacing: 10
            Text {
                text: parent.parent.title
                color: Theme.chalk
                font.family: Theme.family
                font.pixelSize: Theme.lead
                font.weight: Font.ExtraBold
            }
        }
    }

    Row {
        x: 24
        y: 24
        spacing: 24

        Column {
            spacing: 24

            Card {
                title: "Game button"
                GridLayout {
                    columns: 4
                    columnSpacing: 16
                    rowSpacing: 10
                    Caption { text: "gameState / game" }
                    Caption { text: "232 × 60" }
                    Caption { text: "232 × 60, joined" }
                    Caption { text: "180 × 44, 18 px" }
                    Repeater {
                        model: [
                            { caption: "Checking", state: Launcher.Checking, id: "tl1" },
                            { caption: "NoImage", state: Launcher.NoImage, id: "tl1" },
                            { caption: "NotBuilt", state: Launcher.NotBuilt, id: "tl1" },
                            { caption: "OutOfDate", state: Launcher.OutOfDate, id: "tl1" },
                            { caption: "Ready", state: Launcher.Ready, id: "tl1" },
                            { caption: "9 (outside the enum)", state: 9, id: "tl1" },
                            { caption: "Ready, game \"build\"", state: Launcher.Ready, id: "build" },
                            { caption: "Ready, game \"run\"", state: Launcher.Ready, id: "run" },
                        ]
                        delegate: Repeater {
                            required property var modelData
                            model: 4
                            delegate: Loader {
                                id: cell
                                required property int index
                                sourceComponent: index === 0 ? caption : button
                                Component {
                                    id: caption
                                    Caption { text: modelData.caption }
                                }
                                Component {
                                    id: button
                                    GameButton {
                                        // The button's own `index` (its game row) hides the cell's.
                                        width: cell.index === 3 ? 180 : 232
                                        height: cell.index === 3 ? 44 : 60
                                        font.pixelSize: cell.index === 3 ? 18 : 24
                                        joined: cell.index === 2
                                        gameId: modelData.id
                                        gameState: modelData.state
                                    }
                                }
                            }
                        }
                    }
                    Caption { text: "Ready: focus, hover, pressed" }
                    GameButton {
                        objectName: "gameButtonFocus"
                        Layout.preferredWidth: 232
                        Layout.preferredHeight: 60
                        gameId: "tl1"
                        gameState: Launcher.Ready
                    }
                    GameButton {
                        objectName: "gameButtonJoinedFocus"
                        Layout.preferredWidth: 232
                        Layout.preferredHeight: 60
                        joined: true
                        gameId: "tl1"
                        gameState: Launcher.Ready
                    }
                    Row {
                        spacing: 8
                        GameButton { objectName: "gameButtonHover"; width: 86; height: 44; font.pixelSize: 18; gameId: "tl1"; gameState: Launcher.Ready }
                        GameButton { width: 86; height: 44; font.pixelSize: 18; down: true; gameId: "tl1"; gameState: Launcher.Ready }
                    }
                    Caption { text: "long text, 150 px" }
                    GameButton { Layout.preferredWidth: 150; Layout.preferredHeight: 60; gameId: "tl1"; gameState: Launcher.NoImage }
                }
            }

            Card {
                title: "PillButton"
                GridLayout {
                    columns: 6
                    columnSpacing: 12
                    rowSpacing: 10
                    Caption { text: "kind" }
                    Caption { text: "rest" }
                    Caption { text: "hover" }
                    Caption { text: "pressed" }
                    Caption { text: "disabled" }
                    Caption { text: "focus" }
                    Repeater {
                        model: ["quiet", "primary", "danger"]
                        delegate: Repeater {
                            id: kindRow
                            required property string modelData
                            model: 6
                            delegate: Loader {
                                required property int index
                                sourceComponent: index === 0 ? kindCaption : pill
                                Component { id: kindCaption; Caption { text: kindRow.modelData } }
                                Component {
                                    id: pill
                                    PillButton {
                                        objectName: index === 2 ? "pillHover" + kindRow.modelData
                                                  : index === 5 ? "pillFocus" + kindRow.modelData : ""
                                        kind: kindRow.modelData
                                        text: "Restore"
                                        down: index === 3 ? true : undefined
                                        enabled: index !== 4
                                    }
                                }
                            }
                        }
                    }
                    Caption { text: "30 px, elided" }
                    PillButton { Layout.preferredHeight: 30; text: "Add a binding" }
                    PillButton { Layout.preferredWidth: 90; kind: "primary"; text: "Install the update" }
                }
            }

            Row {
                spacing: 24
                Card {
                    title: "Icons"
                    GridLayout {
                        columns: 6
                        columnSpacing: 18
                        rowSpacing: 10
                        Caption { text: "px" }
                        Repeater {
                            model: ["plus", "cross", "chevron", "home", "gear"]
                            Caption { required property string modelData; text: modelData }
                        }
                        Repeater {
                            model: [12, 18, 28]
                            delegate: Repeater {
                                id: sizeRow
                                required property int modelData
                                model: ["", "plus", "cross", "chevron", "home", "gear"]
                                delegate: Loader {
                                    required property string modelData
                                    sourceComponent: modelData === "" ? sizeCaption : icon
                                    Component { id: sizeCaption; Caption { text: sizeRow.modelData } }
                                    Component { id: icon; Icon { name: modelData; width: sizeRow.modelData; height: sizeRow.modelData } }
                                }
                            }
                        }
                        Caption { text: "on marquee" }
                        Repeater {
                            model: ["plus", "cross", "chevron", "home", "gear"]
                            Rectangle {
                                required property string modelData
                                width: 40
                                height: 40
                                radius: 6
                                // Stripes behind, so the gear's hole shows what lies under it.
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0.0; color: Theme.marquee }
                                    GradientStop { position: 0.49; color: Theme.marquee }
                                    GradientStop { position: 0.5; color: Theme.red }
                                    GradientStop { position: 1.0; color: Theme.red }
                                }
                                Icon { anchors.centerIn: parent; width: 28; height: 28; name: parent.modelData; color: Theme.inkOnMarquee }
                            }
                        }
                    }
                }
                Card {
                    title: "Toggle"
                    Row {
                        spacing: 24
                        Column { spacing: 6; Caption { text: "off" } Toggle { checked: false } }
                        Column { spacing: 6; Caption { text: "on" } Toggle { checked: true } }
                        Column { spacing: 6; Caption { text: "disabled off" } Toggle { checked: false; enabled: false } }
                        Column { spacing: 6; Caption { text: "disabled on" } Toggle { checked: true; enabled: false } }
                        Column { spacing: 6; Caption { text: "focus" } Toggle { objectName: "toggleFocus"; checked: true } }
                        Column { spacing: 6; Caption { text: "60 × 40" } Toggle { width: 60; height: 40; text: "not shown" } }
                    }
                }
            }
        }

        Column {
            spacing: 24

            Card {
                title: "Choice"
                Row {
                    spacing: 16
                    Column {
                        spacing: 6
                        Caption { text: "closed" }
                        Choice { model: ["16:9", "4:3", "Stretch"]; currentIndex: 0 }
                        Caption { text: "disabled" }
                        Choice { model: ["16:9", "4:3"]; currentIndex: 1; enabled: false }
                        Caption { text: "focus" }
                        Choice { objectName: "choiceFocus"; model: ["Keep the launcher open", "Minimise the launcher", "Close the launcher"]; currentIndex: 2 }
                        Caption { text: "no current entry" }
                        Choice { model: ["1", "2"]; currentIndex: -1 }
                    }
                    Column {
                        spacing: 6
                        Caption { text: "open, 16 entries" }
                        Choice {
                            id: openChoice
                            width: 200
                            model: ["640 × 480", "800 × 600", "1024 × 768", "1152 × 864", "1280 × 720", "1280 × 800",
                                    "1280 × 1024", "1366 × 768", "1440 × 900", "1600 × 900", "1680 × 1050", "1920 × 1080",
                                    "1920 × 1200", "2560 × 1080", "2560 × 1440", "3840 × 2160"]
                            currentIndex: 4
                        }
                        Item { width: 1; height: 326 }
                    }
                }
            }

            Card {
                title: "NumberBox and TextBox"
                GridLayout {
                    columns: 3
                    columnSpacing: 16
                    rowSpacing: 10
                    Caption { text: "" }
                    Caption { text: "rest" }
                    Caption { text: "focus" }
                    Caption { text: "NumberBox" }
                    NumberBox { from: 320; to: 16384; number: 1280 }
                    NumberBox { objectName: "numberFocus"; from: 320; to: 16384; number: 720 }
                    Caption { text: "TextBox" }
                    TextBox { placeholderText: "Card name" }
                    TextBox { objectName: "textFocus"; text: "Player 1" }
                }
            }

            Card {
                title: "ValueSlider"
                Column {
                    spacing: 4
                    ValueSlider { from: 0; to: 100; stepSize: 1; value: 0; format: v => v + "%" }
                    ValueSlider { from: 0; to: 100; stepSize: 1; value: 50; format: v => v + "%" }
                    ValueSlider { from: 0; to: 100; stepSize: 1; value: 100; format: v => v + "%" }
                    ValueSlider { objectName: "sliderFocus"; from: 0; to: 0.9; stepSize: 0.01; value: 0.12; format: v => v.toFixed(2) }
                }
            }

            Card {
                title: "SettingRow and Section"
                ColumnLayout {
                    Layout.preferredWidth: 420
                    spacing: 0
                    SettingRow {
                        label: "Full screen"
                        help: "Starts the game filling the whole screen."
                        Toggle { checked: true }
                    }
                    SettingRow {
                        label: "Vertical sync"
                        Toggle { checked: false }
                    }
                    SettingRow {
                        label: "A long label that wraps before the control at the right edge"
                        help: "And a help line long enough to wrap as well, in the room the control leaves."
                        Choice { implicitWidth: 140; model: ["Off", "On"]; currentIndex: 1 }
                    }
                    SettingRow {
                        label: "Versions"
                        help: "Launcher 1.0.1, Varnok 1.0.4"
                    }
                    Section {
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        title: "IC cards"
                        note: "Each game keeps its cards in its own folder."
                        PillButton { text: "Add a card" }
                        PillButton { text: "Open the folder" }
                    }
                    Section {
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        Caption { text: "A section with no title and no note" }
                    }
                }
            }
        }
    }
}
