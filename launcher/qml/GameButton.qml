// The one thing to press for a game: adds its disc image, installs (in a source tree:
// builds), updates or starts it, and says so while a build or a game runs. Everything it
// shows follows its four properties and the Launcher's build and running game.
import QtQuick
import QtQuick.Controls.Basic
import Varnok.Launcher

Button {
    id: button

    property int index: -1
    property string gameId: ""
    property int gameState: Launcher.Checking
    // The run-options button stands against the right side.
    property bool joined: false

    signal addImage()

    readonly property bool building: Launcher.buildingId !== "" && Launcher.buildingId === gameId
    readonly property bool buildingOther: Launcher.buildingId !== "" && !building
    readonly property bool running: Launcher.runningId !== ""
    readonly property bool runningThis: running && Launcher.runningId === gameId

    hoverEnabled: true
    font.family: Theme.family
    font.pixelSize: 24
    font.weight: Font.ExtraBold

    // While any build or game runs, adding a missing disc image is all a button still
    // offers, and the button of the game being built offers nothing.
    enabled: building || running || buildingOther
             ? gameState === Launcher.NoImage && !building
             : gameState !== Launcher.Checking

    text: building ? "Building"
          : runningThis ? "Playing"
          : gameState === Launcher.Checking ? "Checking"
          : gameState === Launcher.NoImage ? "Add disc image"
          : gameState === Launcher.NotBuilt ? (Launcher.isPackage ? "Install" : "Build")
          : gameState === Launcher.OutOfDate ? "Update"
          : "Play"

    // The state decides, not the text: a button that reads "Play" for a state outside the
    // enum does nothing.
    onClicked: {
        switch (gameState) {
        case Launcher.NoImage:
            addImage()
            break
        case Launcher.NotBuilt:
        case Launcher.OutOfDate:
            Launcher.build(index)
            break
        case Launcher.Ready:
            Launcher.play(index)
            break
        }
    }

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? Theme.inkOnMarquee : Theme.dim
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    // Rounded 12 px all round, or 4 px on the right when joined: two rectangles of one
    // fill, the whole face and, over its right half, the tighter corners. The focus ring
    // follows the same outline as a path.
    background: Item {
        id: face

        readonly property color fill: !button.enabled ? Theme.panel
                                      : button.down ? Theme.marqueeDark
                                      : button.hovered ? "#FFD24F" : Theme.marquee

        implicitWidth: 100
        implicitHeight: 40

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: face.fill
        }
        Rectangle {
            visible: button.joined
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width / 2
            radius: 4
            color: face.fill
        }
        Canvas {
            anchors.fill: parent
            readonly property bool joined: button.joined
            visible: button.visualFocus
            onVisibleChanged: requestPaint()
            onJoinedChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (!visible)
                    return
                // The 2 px line lies inside the face, so its middle runs 1 px in.
                const left = 11, right = joined ? 3 : 11
                const x0 = 1, y0 = 1, x1 = width - 1, y1 = height - 1
                ctx.strokeStyle = Theme.chalk
                ctx.lineWidth = 2
                ctx.beginPath()
                ctx.moveTo(x0 + left, y0)
                ctx.lineTo(x1 - right, y0)
                ctx.arcTo(x1, y0, x1, y0 + right, right)
                ctx.lineTo(x1, y1 - right)
                ctx.arcTo(x1, y1, x1 - right, y1, right)
                ctx.lineTo(x0 + left, y1)
                ctx.arcTo(x0, y1, x0, y1 - left, left)
                ctx.lineTo(x0, y0 + left)
                ctx.arcTo(x0, y0, x0 + left, y0, left)
                ctx.closePath()
                ctx.stroke()
            }
        }
    }
}
