// The settings dialog: the games' settings (one set for both games), the controls and the
// launcher's own options on seven pages, picked from the list at its left. Every control
// shows its setting through a binding and writes the user's change straight back; the
// singleton stores, corrects or refuses it and announces what holds, and the control
// follows. There is no apply step.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Varnok.Launcher

Popup {
    id: dialog

    readonly property var pages: ["Video", "Sound", "Game", "Camera", "Linked cabinets", "Controls", "Launcher"]
    property int page: 0
    readonly property bool locked: GameSettings.locked

    // Shows the page whose name, lower-cased with blanks as hyphens, equals `name`
    // lower-cased ("linked-cabinets"); any other name keeps the page shown last. Then
    // opens the dialog.
    function openPage(name) {
        const wanted = String(name ?? "").toLowerCase()
        const index = pages.findIndex(entry => entry.toLowerCase().replace(/ /g, "-") === wanted)
        if (index >= 0)
            page = index
        open()
    }

    // Why the games' settings cannot be changed or were not read; a running game comes first.
    readonly property string notice: locked
        ? "A game is running. Change its settings in its own menu (Esc) until you close it."
        : GameSettings.error !== ""
          ? "The settings file can't be read, so the games are using their defaults: " + GameSettings.error
          : GameSettings.warning

    // Writes a number box's finished edit. The box shows its `number` again only when that
    // changes, so a write that was refused (or stored as it was) would leave the typed
    // value on show: the box is given what holds afterwards.
    function writeNumber(box, n, write) {
        write(n)
        box.text = box.number.toString()
    }

    // A whole number from a slider's value, halves upwards (never -0).
    function wholeNumber(v) {
        return Math.floor(v + 0.5)
    }

    // Above every page of the window, whichever item declares the dialog.
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(980, (parent ? parent.width : 1044) - 64)
    height: Math.min(700, (parent ? parent.height : 764) - 64)
    modal: true
    focus: true
    padding: 0

    // A capture started on the controls page never outlives the dialog.
    onClosed: Controls.cancelCapture()

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    background: Rectangle {
        color: Theme.asphalt
        radius: 16
        border.color: Theme.line
    }

    // The scrolling page every page but the controls is written in: the items declared
    // inside it form one column, 36 px in from each side, after the page's note.
    component Page: ScrollView {
        id: scroll

        property string note: ""
        default property alias rows: column.data

        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column

            x: 36
            width: scroll.availableWidth - 72
            spacing: 10

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                visible: text !== ""
                text: scroll.note
                color: Theme.dim
                font.family: Theme.family
                font.pixelSize: Theme.body
                wrapMode: Text.WordWrap
                lineHeight: 1.2
            }
        }
    }

    contentItem: RowLayout {
        spacing: 0

        // The page list. Its right corners are covered by a strip of its own colour, so
        // only the left ones are round, along the dialog's.
        Rectangle {
            objectName: "pageList"
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            color: Theme.asphaltDeep
            radius: 16

            Rectangle {
                anchors.right: parent.right
                width: 16
                height: parent.height
                color: Theme.asphaltDeep
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 18
                spacing: 4

                Text {
                    Layout.leftMargin: 10
                    Layout.bottomMargin: 14
                    text: "Settings"
                    color: Theme.chalk
                    font.family: Theme.family
                    font.pixelSize: Theme.heading
                    font.weight: Font.ExtraBold
                }

                Repeater {
                    model: dialog.pages

                    delegate: Rectangle {
                        id: entry

                        required property int index
                        required property string modelData
                        readonly property bool shown: index === dialog.page

                        objectName: "pageEntry" + index
                        Layout.fillWidth: true
                        Layout.preferredHeight: 40
                        radius: 10
                        color: shown ? Theme.panel : entryArea.containsMouse ? Qt.rgba(0.153, 0.184, 0.255, 0.5) : "transparent"

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 3
                            height: 18
                            radius: 2
                            color: Theme.marquee
                            visible: entry.shown
                        }

                        Text {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData
                            color: entry.shown ? Theme.chalk : Theme.dim
                            font.family: Theme.family
                            font.pixelSize: Theme.lead
                            font.weight: entry.shown ? Font.ExtraBold : Font.Normal
                        }

                        MouseArea {
                            id: entryArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                Controls.cancelCapture()
                                dialog.page = entry.index
                            }
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }

                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    text: "Settings are shared by both games."
                    color: Theme.faint
                    font.family: Theme.family
                    font.pixelSize: Theme.small
                    wrapMode: Text.WordWrap
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                objectName: "header"
                Layout.fillWidth: true
                Layout.leftMargin: 36
                Layout.rightMargin: 16
                Layout.topMargin: 16

                Text {
                    objectName: "pageHeading"
                    Layout.fillWidth: true
                    text: dialog.pages[dialog.page] ?? ""
                    color: Theme.chalk
                    font.family: Theme.family
                    font.pixelSize: Theme.heading
                    font.weight: Font.ExtraBold
                }
                PillButton {
                    objectName: "done"
                    text: "Done"
                    kind: "primary"
                    onClicked: dialog.close()
                }
            }

            // Hidden, it takes no room: the pages then begin 8 px below the header.
            Rectangle {
                objectName: "banner"
                Layout.fillWidth: true
                Layout.leftMargin: 36
                Layout.rightMargin: 36
                Layout.topMargin: 14
                Layout.preferredHeight: bannerRow.implicitHeight + 24
                visible: dialog.locked || GameSettings.error !== "" || GameSettings.warning !== ""
                radius: 10
                color: Qt.rgba(0.898, 0.141, 0.231, 0.14)
                border.color: Qt.rgba(0.898, 0.141, 0.231, 0.5)

                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12

                    Text {
                        objectName: "bannerText"
                        Layout.fillWidth: true
                        text: dialog.notice
                        color: Theme.chalk
                        font.family: Theme.family
                        font.pixelSize: Theme.body
                        wrapMode: Text.WordWrap
                    }
                    PillButton {
                        objectName: "resetSettings"
                        text: "Reset to defaults"
                        visible: !dialog.locked && GameSettings.error !== ""
                        onClicked: GameSettings.resetToDefaults()
                    }
                }
            }

            StackLayout {
                id: stack
                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                currentIndex: dialog.page

                Page {
                    objectName: "videoPage"
                    enabled: !dialog.locked

                    SettingRow {
                        label: "Full screen"
                        help: "F11 or Alt+Enter switches in the game too."
                        Toggle {
                            objectName: "fullscreen"
                            checked: GameSettings.fullscreen
                            onToggled: GameSettings.fullscreen = checked
                        }
                    }
                    SettingRow {
                        label: "Window size"
                        help: "Set the default size of the game window. This has no effect when running fullscreen"
                        Row {
                            spacing: 8
                            NumberBox {
                                id: widthBox
                            objectName: "windowWidth"
                                from: 320
                                to: 16384
                                number: GameSettings.windowWidth
                                onEdited: n => dialog.writeNumber(widthBox, n, v => GameSettings.windowWidth = v)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "×"
                                color: Theme.dim
                                font.pixelSize: Theme.lead
                            }
                            NumberBox {
                                id: heightBox
                            objectName: "windowHeight"
                                from: 240
                                to: 16384
                                number: GameSettings.windowHeight
                                onEdited: n => dialog.writeNumber(heightBox, n, v => GameSettings.windowHeight = v)
                            }
                        }
                    }
                    SettingRow {
                        label: "Aspect Ratio"
                        help: "Set the aspect ratio of the game"
                        Choice {
                            objectName: "aspect"
                            model: ["Auto", "4:3 (Original)", "16:9 (Widescreen)", "16:10", "21:9 (Ultrawide)"]
                            currentIndex: GameSettings.aspect
                            onActivated: i => GameSettings.aspect = i
                        }
                    }
                    SettingRow {
                        label: "Resolution"
                        help: "How sharply the game draws, as a multiple of the cabinet's 640×528."
                        Choice {
                            objectName: "resolution"
                            model: ["Auto", "1× (Original)", "2× (720p)", "3× (1080p)", "4× (1440p)", "5×", "6× (4K)",
                                    "7×", "8× (5K)"]
                            currentIndex: GameSettings.internalResolution
                            onActivated: i => GameSettings.internalResolution = i
                        }
                    }
                    SettingRow {
                        label: "VSync"
                        help: "Lock framerate to your monitor. May cause input delay and screen tearing"
                        Toggle {
                            objectName: "vsync"
                            checked: GameSettings.vsync
                            onToggled: GameSettings.vsync = checked
                        }
                    }
                    SettingRow {
                        label: "Frame Pacing (Experimental)"
                        help: "Syncs frametimes to that of the original cabinet: smoother with FreeSync or G-Sync but introduces slight delay."
                        Toggle {
                            objectName: "evenPacing"
                            checked: GameSettings.evenPacing
                            onToggled: GameSettings.evenPacing = checked
                        }
                    }
                }

                Page {
                    objectName: "soundPage"
                    enabled: !dialog.locked

                    SettingRow {
                        label: "Volume"
                        ValueSlider {
                            objectName: "volume"
                            from: 0
                            to: 100
                            stepSize: 1
                            value: GameSettings.volume
                            format: v => dialog.wholeNumber(v) + "%"
                            onMoved: v => GameSettings.volume = dialog.wholeNumber(v)
                        }
                    }
                }

                Page {
                    objectName: "gamePage"
                    enabled: !dialog.locked

                    SettingRow {
                        label: "Free play"
                        help: "Enables Free Play mode"
                        Toggle {
                            objectName: "freePlay"
                            checked: GameSettings.freePlay
                            onToggled: GameSettings.freePlay = checked
                        }
                    }
                    SettingRow {
                        label: "Pause while the menu is open"
                        help: "Pause the game while the ingame menu is open (No effect in VS Races)"
                        Toggle {
                            objectName: "pauseInMenu"
                            checked: GameSettings.pauseInMenu
                            onToggled: GameSettings.pauseInMenu = checked
                        }
                    }
                    SettingRow {
                        label: "Pause when unfocused"
                        help: "Pause the game when in the background (No effect in VS Races)"
                        Toggle {
                            objectName: "pauseInBackground"
                            checked: GameSettings.pauseInBackground
                            onToggled: GameSettings.pauseInBackground = checked
                        }
                    }
                    SettingRow {
                        label: "Discord Rich Presence"
                        help: "Show what you are playing in Discord"
                        Toggle {
                            objectName: "richPresence"
                            checked: GameSettings.richPresence
                            onToggled: GameSettings.richPresence = checked
                        }
                    }
                }

                Page {
                    objectName: "cameraPage"
                    enabled: !dialog.locked

                    SettingRow {
                        label: "Camera"
                        help: "Enable or Disable the camera"
                        Choice {
                            objectName: "camera"
                            model: ["Disabled", "Enabled", "Colour bars (test)"]
                            currentIndex: GameSettings.camera
                            onActivated: i => GameSettings.camera = i
                        }
                    }
                    SettingRow {
                        objectName: "webcamRow"
                        label: "Webcam"
                        visible: GameSettings.camera === 1
                        Choice {
                            id: webcamChoice

                            // The camera names fetched last; asking the system is slow, so
                            // it is done only when the dialog is made and when the camera
                            // page is turned to, never from a binding.
                            property var cams: []

                            objectName: "webcam"
                            model: ["Default"].concat(cams)
                            currentIndex: Math.max(0, cams.indexOf(GameSettings.webcam) + 1)
                            onActivated: i => GameSettings.webcam = i === 0 ? "" : cams[i - 1]

                            Component.onCompleted: {
                                if (GameSettings.camera === 1)
                                    cams = GameSettings.webcams()
                            }
                        }
                    }

                    Connections {
                        target: dialog
                        function onPageChanged() {
                            if (dialog.page === 3 && GameSettings.camera === 1)
                                webcamChoice.cams = GameSettings.webcams()
                        }
                    }
                }

                Page {
                    objectName: "linkPage"
                    enabled: !dialog.locked
                    note: "Link up to four cabinets for Versus races on computers on your local network. "
                          + "Give each its own number. These apply when the game starts."

                    SettingRow {
                        label: "Cabinet number"
                        Choice {
                            objectName: "cabinet"
                            model: ["Use Machine Value (test menu)", "1", "2", "3", "4"]
                            currentIndex: GameSettings.cabinet
                            onActivated: i => GameSettings.cabinet = i
                        }
                    }
                    SettingRow {
                        label: "Link using LAN"
                        help: "Automatically links cabinets using copies of Varnok on your local network."
                        Toggle {
                            objectName: "lan"
                            checked: GameSettings.lan
                            onToggled: GameSettings.lan = checked
                        }
                    }
                    SettingRow {
                        label: "Default Port"
                        help: "Only change if you are having problems. NOT RECOMMENDED TO CHANGE FROM DEFAULT"
                        NumberBox {
                            id: portBox
                            objectName: "linkPort"
                            from: 1024
                            to: 65495
                            number: GameSettings.linkPort
                            onEdited: n => dialog.writeNumber(portBox, n, v => GameSettings.linkPort = v)
                        }
                    }
                }

                // It has a notice of its own while a game runs.
                ControlsPage {
                    objectName: "controlsPage"
                }

                Page {
                    objectName: "launcherPage"

                    SettingRow {
                        label: "When a game starts"
                        Choice {
                            objectName: "onLaunch"
                            model: ["Keep the launcher open", "Minimize the launcher", "Close the launcher"]
                            currentIndex: Launcher.onLaunch
                            onActivated: i => Launcher.onLaunch = i
                        }
                    }
                    SettingRow {
                        label: "News"
                        help: "Show News and Announcements from the Varnok team, and offer updates to Varnok on Home."
                        Toggle {
                            objectName: "news"
                            checked: News.enabled
                            onToggled: News.enabled = checked
                        }
                    }
                    SettingRow {
                        label: "Varnok's folder"
                        help: Launcher.homePath
                        PillButton {
                            objectName: "openHome"
                            text: "Open"
                            onClicked: Launcher.openFolder("home")
                        }
                    }
                    SettingRow {
                        label: "Settings and saves"
                        help: Launcher.userPath
                        PillButton {
                            objectName: "openUser"
                            text: "Open"
                            onClicked: Launcher.openFolder("user")
                        }
                    }
                    SettingRow {
                        objectName: "versions"
                        label: "Versions"
                        help: "Launcher " + Launcher.launcherVersion + ", Varnok " + Launcher.varnokVersion
                    }
                }
            }
        }
    }
}
