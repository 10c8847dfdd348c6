// The launcher's one window. It owns which page shows (Home, the chosen game's page on
// one of its two tabs, or the DX help page) and the chosen game's entry; it places every
// screen, turns their requests into page changes and calls on the controller, shows the
// controller's messages as toasts, takes disc images by drop and by a file dialog, and
// holds a close back until a running build has stopped.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Varnok.Launcher

ApplicationWindow {
    id: window

    // What to show first (the --view option), read once when the window is complete.
    property string startView: ""
    // The chosen game's entry, replaced whole by updateGame(), never edited in place.
    property var game: ({})
    property bool home: true
    // The DX help page shows in place of Home or the game page, whatever `home` says.
    property bool dx: false
    // The game page's tab: 0 "Play", 1 "Saves & data".
    property int tab: 0
    // Set by the first close refused for a running build; the window closes itself once
    // no build runs. Never cleared.
    property bool closeAfterBuild: false
    // The room the update notice takes at the top right of the page area, which the game
    // logo and the DX page's heading keep clear of.
    readonly property real noticeSpace: updateNotice.visible ? updateNotice.width + 24 : 0
    // The settings dialog, once it was first opened.
    property SettingsDialog settings: null

    // A fresh map on every call, so that every binding on `game` is evaluated again.
    function updateGame() {
        game = Launcher.games.get(Launcher.currentIndex)
    }

    function addImage() {
        imageDialog.open()
    }

    // The controller announces the new row during the write, so `game` already holds the
    // new entry when the page changes.
    function openGame(index) {
        Launcher.currentIndex = index
        home = false
        dx = false
    }

    // Opens the settings dialog on the named page ("" for the page it showed last).
    function openSettings(page) {
        if (!settings)
            settings = settingsDialog.createObject(window)
        settings.openPage(page)
    }

    // The settings page a "settings/<page>[/...]" start view names, or "" for the last one.
    function settingsPage(view) {
        const slash = view.indexOf("/")
        if (slash < 0)
            return ""
        const next = view.indexOf("/", slash + 1)
        return view.substring(slash + 1, next < 0 ? view.length : next)
    }

    visible: true
    minimumWidth: 1000
    minimumHeight: 640
    title: dx ? "Varnok: Tarnello DX"
              : !home && game && game.title ? "Varnok: " + game.title
              : "Varnok"
    color: Theme.asphalt
    font.family: Theme.family

    Component.onCompleted: {
        updateGame()
        if (startView === "play" || startView === "saves")
            home = false
        if (startView === "dx")
            dx = true
        if (startView === "saves")
            tab = 1
        else if (startView.startsWith("settings"))
            openSettings(settingsPage(startView))
    }

    // Only a build holds the window: stopping it is asked for, and the window closes
    // itself once the build has ended, however it ends.
    onClosing: close => {
        if (Launcher.buildingId === "")
            return
        close.accepted = false
        closeAfterBuild = true
        Launcher.cancelBuild()
    }

    Connections {
        target: Launcher.games
        function onDataChanged() { window.updateGame() }
        function onModelReset() { window.updateGame() }
    }

    Connections {
        target: Launcher
        function onCurrentChanged() { window.updateGame() }
        function onMessage(text, error) { toast.show(text, error) }
        function onMinimizeRequested() { window.showMinimized() }
        function onRaiseRequested() {
            if (window.visibility === Window.Minimized)
                window.showNormal()
            window.raise()
            window.requestActivate()
        }
        function onBuildingChanged() {
            if (window.closeAfterBuild && Launcher.buildingId === "")
                window.close()
        }
    }

    // Lies under the rail and the pages, none of which take drops, so every drag over the
    // window reaches it. Only the first file of a drop is added.
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        enabled: Launcher.homeError === ""
        onDropped: drop => {
            if (!drop.hasUrls || drop.urls.length === 0)
                return
            Launcher.addImage(drop.urls[0])
            drop.accept()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        GameRail {
            objectName: "rail"
            Layout.fillHeight: true
            Layout.preferredWidth: 96
            home: window.home && !window.dx
            dx: window.dx
            onOpenHome: {
                window.home = true
                window.dx = false
            }
            onOpenDx: window.dx = true
            onOpenGame: index => window.openGame(index)
            onAddImage: window.addImage()
            onOpenSettings: window.openSettings("")
        }

        Item {
            id: pageArea
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property bool usable: Launcher.homeError === ""

            HeroPane {
                objectName: "backdrop"
                anchors.fill: parent
                game: window.dx ? ({}) : window.game
                dim: window.home ? 0.55 : window.tab === 1 ? 0.7 : 0
            }

            HomeView {
                objectName: "homeView"
                anchors.fill: parent
                visible: pageArea.usable && window.home && !window.dx
                onAddImage: window.addImage()
                onOpenGame: index => window.openGame(index)
            }

            // The game page and the DX page are made when first shown, and kept: a start
            // shows Home, and making pages that may never show would only delay the window.
            Loader {
                objectName: "gamePage"
                anchors.fill: parent
                visible: pageArea.usable && !window.home && !window.dx
                active: false
                onVisibleChanged: if (visible) active = true

                sourceComponent: ColumnLayout {
                    spacing: 0

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 48
                        Layout.rightMargin: 48
                        Layout.topMargin: 36
                        spacing: 14

                        Item {
                            id: logoBox
                            objectName: "logoBox"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 120

                            Image {
                                id: logo
                                objectName: "logo"
                                source: window.game && window.game.logo ? window.game.logo : ""
                                visible: status === Image.Ready
                                height: 120
                                // As high as the box when that fits; narrower where it would
                                // reach into the update notice's room.
                                width: Math.min(implicitWidth * 120 / Math.max(1, implicitHeight),
                                                logoBox.width - window.noticeSpace)
                                fillMode: Image.PreserveAspectFit
                                horizontalAlignment: Image.AlignLeft
                                smooth: true
                                mipmap: true
                            }

                            Text {
                                objectName: "logoTitle"
                                visible: !logo.visible
                                anchors.left: parent.left
                                anchors.bottom: parent.bottom
                                text: window.game && window.game.title ? window.game.title : ""
                                color: Theme.chalk
                                font.pixelSize: Theme.display + 6
                                font.weight: Font.ExtraBold
                            }
                        }

                        RowLayout {
                            spacing: 28

                            Repeater {
                                model: ["Play", "Saves & data"]

                                Item {
                                    id: tabItem

                                    required property int index
                                    required property string modelData
                                    readonly property bool selected: window.tab === index

                                    objectName: "tab" + index
                                    implicitWidth: label.implicitWidth
                                    implicitHeight: label.implicitHeight + 10

                                    Text {
                                        id: label
                                        text: tabItem.modelData
                                        color: tabItem.selected ? Theme.chalk : Theme.dim
                                        font.pixelSize: Theme.lead + 1
                                        font.weight: tabItem.selected ? Font.ExtraBold : Font.Normal
                                    }

                                    Rectangle {
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: 3
                                        radius: 2
                                        color: Theme.marquee
                                        visible: tabItem.selected
                                    }

                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: window.tab = tabItem.index
                                    }
                                }
                            }
                        }
                    }

                    StackLayout {
                        objectName: "tabs"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.topMargin: 20
                        currentIndex: window.tab

                        PlayTab {
                            objectName: "playTab"
                            game: window.game
                            onAddImage: window.addImage()
                        }

                        SavesTab {
                            objectName: "savesTab"
                        }
                    }

                    PlayBar {
                        objectName: "playBar"
                        Layout.fillWidth: true
                        game: window.game
                        onAddImage: window.addImage()
                    }
                }
            }

            Loader {
                objectName: "dxView"
                anchors.fill: parent
                visible: pageArea.usable && window.dx
                active: false
                onVisibleChanged: if (visible) active = true

                sourceComponent: DxView {
                    noticeSpace: window.noticeSpace
                }
            }

            UpdateNotice {
                id: updateNotice
                objectName: "updateNotice"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: 40
                anchors.rightMargin: 48
            }

            ColumnLayout {
                objectName: "homeErrorNotice"
                anchors.centerIn: parent
                width: Math.min(parent.width - 96, 620)
                visible: !pageArea.usable
                spacing: 12

                Text {
                    objectName: "homeErrorHeading"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: Launcher.homeErrorTitle !== "" ? Launcher.homeErrorTitle : "Varnok isn't in this folder"
                    textFormat: Text.PlainText
                    color: Theme.chalk
                    font.pixelSize: Theme.heading
                    font.weight: Font.ExtraBold
                }

                Text {
                    objectName: "homeErrorBody"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: Launcher.homeErrorTitle !== ""
                          ? Launcher.homeError
                          : "Keep Varnok (this program) in the folder it was unpacked to, next to its sdk folder. "
                            + "If you opened it from inside its zip file, unpack the whole archive first"
                            + (Qt.platform.os === "windows" ? " (right-click the zip and choose Extract All)" : "")
                            + ". The launcher looked in " + Launcher.homePath + ".\n\n" + Launcher.homeError
                    // The folder's path and the reason are shown as they are, never as markup.
                    textFormat: Text.PlainText
                    color: Theme.dim
                    font.pixelSize: Theme.lead
                    lineHeight: 1.25
                }
            }
        }
    }

    // Made when first opened, and kept: its seven pages are much of the window, and many
    // runs never open it.
    Component {
        id: settingsDialog
        SettingsDialog {
            objectName: "settings"
        }
    }

    Toast {
        id: toast
        objectName: "toast"
    }

    FileDialog {
        id: imageDialog
        objectName: "imageDialog"
        title: "Add a disc image"
        nameFilters: ["Disc images (*.iso *.gcm *.rvz *.gcz *.wia *.ciso)", "All files (*)"]
        onAccepted: Launcher.addImage(selectedFile)
    }
}
