// The controls page: for each control of the cabinet, what drives it on the device chosen
// by the tabs (keys, gamepad buttons and sticks, wheels and other controllers), with a
// chip per binding that its cross removes and "Add", which takes the next input; below
// them the settings that shape how input is read. Everything shown comes from Controls,
// and each action is one write or call on it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Launcher

ScrollView {
    id: page

    readonly property var devices: ["Keyboard", "Gamepad", "Wheel and other controllers"]
    // Not while a game owns the devices, nor while the controls file that could not be
    // read is still in its place.
    readonly property bool editable: !Controls.locked && !Controls.loadFailed

    // Read once per announcement for all rows. The rows and chips are made per position
    // and only read their entry, so that a change (every step of a dragged slider
    // announces one) redraws nothing that stays the same, and a prompt keeps blinking.
    readonly property var rows: Controls.rows

    // A fraction as a whole percentage, halves upwards: 0.12 gives "12%".
    function percent(v) {
        return Math.floor(v * 100 + 0.5) + "%"
    }

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        x: 36
        width: page.availableWidth - 72
        spacing: 14

        Text {
            objectName: "notice"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: !page.editable
            text: Controls.locked
                  ? "Controls can't be changed while the game is running. Use the in game menu for this"
                  : "The controls file can't be read, so the games are using the default controls. "
                    + "To change them, restore the defaults: the old file is kept as controls.toml.bad."
            color: Theme.dim
            font.family: Theme.family
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
        }

        Row {
            objectName: "deviceTabs"
            spacing: 6

            Repeater {
                model: page.devices

                delegate: Rectangle {
                    id: deviceTab

                    required property int index
                    required property string modelData
                    readonly property bool chosen: Controls.device === index

                    objectName: "deviceTab" + index
                    width: deviceLabel.implicitWidth + 32
                    height: 36
                    radius: 18
                    color: chosen ? Theme.chalk : deviceArea.containsMouse ? Theme.panelHover : Theme.panel

                    Text {
                        id: deviceLabel
                        anchors.centerIn: parent
                        text: deviceTab.modelData
                        color: deviceTab.chosen ? Theme.asphalt : Theme.chalk
                        font.family: Theme.family
                        font.pixelSize: Theme.body
                        font.weight: deviceTab.chosen ? Font.ExtraBold : Font.Normal
                    }

                    MouseArea {
                        id: deviceArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Controls.device = deviceTab.index
                    }
                }
            }
        }

        Text {
            objectName: "connected"
            Layout.fillWidth: true
            visible: Controls.device > 0
            text: Controls.connected.length > 0 ? "Connected: " + Controls.connected.join(", ")
                                                : "No controllers connected."
            color: Theme.dim
            font.family: Theme.family
            font.pixelSize: Theme.small + 1
            wrapMode: Text.WordWrap
        }

        Repeater {
            objectName: "controlRows"
            model: page.rows.length

            delegate: RowLayout {
                id: row

                required property int index
                readonly property var entry: page.rows[index] ?? ({ control: -1, label: "", bindings: [], axis: false })
                readonly property bool capturing: Controls.capturing === entry.control

                objectName: "row" + entry.control
                Layout.fillWidth: true
                Layout.minimumHeight: 44
                spacing: 16

                Text {
                    Layout.preferredWidth: 150
                    Layout.alignment: Qt.AlignVCenter
                    text: row.entry.label
                    color: Theme.chalk
                    font.family: Theme.family
                    font.pixelSize: Theme.lead
                }

                Flow {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 6

                    Repeater {
                        model: row.entry.bindings.length

                        delegate: Rectangle {
                            id: chip

                            required property int index

                            objectName: "chip"
                            width: chipText.implicitWidth + 12 + 26
                            height: 30
                            radius: 15
                            color: Theme.panel
                            border.color: Theme.line

                            Text {
                                id: chipText
                                objectName: "chipText"
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.entry.bindings[chip.index] ?? ""
                                color: Theme.chalk
                                font.family: Theme.family
                                font.pixelSize: Theme.body
                            }

                            Icon {
                                id: remove
                                objectName: "remove"
                                name: "cross"
                                width: 12
                                height: 12
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                color: removeArea.containsMouse ? Theme.red : Theme.faint
                            }

                            MouseArea {
                                id: removeArea
                                objectName: "removeArea"
                                anchors.fill: remove
                                anchors.margins: -6
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                enabled: page.editable
                                onClicked: Controls.removeBinding(row.entry.control, chip.index)
                            }
                        }
                    }

                    Rectangle {
                        objectName: "prompt"
                        visible: row.capturing
                        width: waiting.implicitWidth + 24
                        height: 30
                        radius: 15
                        color: "transparent"
                        border.color: Theme.marquee

                        Text {
                            id: waiting
                            objectName: "waiting"
                            anchors.centerIn: parent
                            text: Controls.device === 0 ? "Press a key (Esc to Cancel)"
                                  : row.entry.axis ? "Move a stick or wheel (Esc to Cancel)"
                                  : "Press a button or move a stick (Esc to Cancel)"
                            color: Theme.marquee
                            font.family: Theme.family
                            font.pixelSize: Theme.body
                        }

                        SequentialAnimation on opacity {
                            running: row.capturing
                            loops: Animation.Infinite
                            NumberAnimation { to: 0.45; duration: 600 }
                            NumberAnimation { to: 1; duration: 600 }
                        }
                    }

                    PillButton {
                        objectName: "add"
                        height: 30
                        text: "Add"
                        visible: !row.capturing
                        enabled: page.editable && Controls.capturing < 0
                        onClicked: Controls.startCapture(row.entry.control)
                    }
                }
            }
        }

        // How input is read.

        Rectangle {
            objectName: "divider"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.preferredHeight: 1
            color: Theme.line
        }

        SettingRow {
            objectName: "steerSpeedRow"
            label: "Steering speed"
            help: "How fast keys turn the wheel. Simulates Analogue Steering"
            visible: Controls.device === 0
            enabled: page.editable
            ValueSlider {
                objectName: "steerSpeed"
                from: 0.5
                to: 10
                stepSize: 0.5
                value: Controls.steerSpeed
                format: v => v.toFixed(1)
                onMoved: v => Controls.steerSpeed = v
            }
        }
        SettingRow {
            objectName: "deadzoneRow"
            label: "Dead zone"
            help: "How far a stick or wheel moves before the game reads the input."
            visible: Controls.device > 0
            enabled: page.editable
            ValueSlider {
                objectName: "deadzone"
                from: 0
                to: 0.5
                stepSize: 0.01
                value: Controls.deadzone
                format: v => page.percent(v)
                onMoved: v => Controls.deadzone = v
            }
        }
        SettingRow {
            objectName: "forceFeedbackRow"
            label: "Force feedback"
            help: "Adjusts Rumble Intensity"
            visible: Controls.device > 0
            enabled: page.editable
            ValueSlider {
                objectName: "forceFeedback"
                from: 0
                to: 2
                stepSize: 0.05
                value: Controls.forceFeedback
                format: v => page.percent(v)
                onMoved: v => Controls.forceFeedback = v
            }
        }
        SettingRow {
            objectName: "backgroundInputRow"
            label: "Background input"
            help: "Allows the game to be controlled while the window is not in focus"
            enabled: page.editable
            Toggle {
                objectName: "backgroundInput"
                checked: Controls.backgroundInput
                onToggled: Controls.backgroundInput = checked
            }
        }

        Text {
            objectName: "controlsError"
            Layout.fillWidth: true
            visible: Controls.error !== ""
            text: Controls.error
            color: Theme.red
            font.family: Theme.family
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
        }

        PillButton {
            objectName: "restoreDefaults"
            Layout.topMargin: 6
            Layout.bottomMargin: 24
            text: "Restore the defaults"
            enabled: !Controls.locked
            onClicked: Controls.restoreDefaults()
        }
    }
}
