// The backdrop behind every page: the chosen game's hero pictures, softened and darkened
// so the text on top stays readable, one after another every nine seconds, under two
// shades (dark toward the left and the bottom) and a darkening the window sets per page.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: hero

    property var game: ({})
    readonly property var pictures: (game && game.heroes) || []
    property int shown: 0
    property real dim: 0

    // The blur needs shaders; the software scene graph draws the pictures sharp.
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    clip: true

    function showFirst() {
        shown = 0
        front.source = pictures.length > 0 ? pictures[0] : ""
        back.source = ""
        front.opacity = 1
    }

    onPicturesChanged: showFirst()
    Component.onCompleted: showFirst()

    Rectangle {
        anchors.fill: parent
        color: Theme.asphalt
    }

    // Each picture is blurred on its own layer, once per picture: the cross-fade then only
    // blends two finished textures, where blurring the two together would blur every frame
    // of the fade again. A blur is linear, so the fade looks the same either way.
    component Softened: Item {
        id: softened

        property var source

        // Not cached: the colour pass below keeps the finished picture, and a cached blur
        // would hold a second texture as large as the page for nothing.
        FastBlur {
            id: blur

            anchors.fill: parent
            source: softened.source
            radius: 18
            transparentBorder: false
            visible: false
        }
        HueSaturation {
            anchors.fill: parent
            source: blur
            saturation: -0.05
            lightness: -0.08
            cached: true
        }
    }

    component Picture: Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
        // Blurred at half the size: the blur hides the lost detail. A picture without a
        // source gets no layer: a game without pictures would otherwise blur nothing, twice,
        // in every frame it draws.
        layer.enabled: !hero.software && String(source) !== ""
        layer.textureSize: Qt.size(Math.max(1, Math.round(width / 2)), Math.max(1, Math.round(height / 2)))
        layer.smooth: true
        layer.effect: Softened {}
    }

    Item {
        id: art

        anchors.fill: parent

        Picture {
            id: back
        }

        Picture {
            id: front

            Behavior on opacity {
                NumberAnimation { duration: 1400; easing.type: Easing.InOutQuad }
            }
        }
    }

    // Only while there is something to rotate and the user is looking.
    Timer {
        interval: 9000
        repeat: true
        running: hero.pictures.length > 1 && Qt.application.state === Qt.ApplicationActive
        onTriggered: {
            hero.shown = (hero.shown + 1) % hero.pictures.length
            back.source = front.source
            front.opacity = 0
            front.source = hero.pictures[hero.shown]
            fadeIn.restart()
        }
    }

    // The new front picture starts nearly opaque over the old one, which stays behind it.
    Timer {
        id: fadeIn

        interval: 60
        onTriggered: front.opacity = 1
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0.114, 0.137, 0.192, 0.94) }
            GradientStop { position: 0.55; color: Qt.rgba(0.114, 0.137, 0.192, 0.72) }
            GradientStop { position: 1.0; color: Qt.rgba(0.114, 0.137, 0.192, 0.38) }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.45
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0.082, 0.102, 0.145, 0.92) }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.asphalt
        opacity: hero.dim

        Behavior on opacity {
            NumberAnimation { duration: 250 }
        }
    }
}
