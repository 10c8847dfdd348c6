// The play bar's checkered band at 100 px and at 96 px, each drawn at its own size and
// shown eight times larger, pixel for pixel, on a blue ground that shows where it ends.
import QtQuick
import Varnok.Launcher

Rectangle {
    width: 8 * 110 + 40
    height: 2 * 8 * 16 + 60
    color: Theme.blue

    Column {
        x: 20
        y: 20
        spacing: 20

        Repeater {
            model: [100, 96]

            // The bar cut to its band and 4 px below it.
            Item {
                required property int modelData
                width: 8 * 110
                height: 8 * 16

                Item {
                    width: modelData
                    height: 16
                    scale: 8
                    transformOrigin: Item.TopLeft
                    clip: true

                    PlayBar {
                        id: bar
                        width: modelData
                        // The band's picture magnified without blending its squares. (A layer
                        // would do the same, but the software scene graph draws it before the
                        // canvas has painted and never again.)
                        Component.onCompleted: bar.children[0].smooth = false
                    }
                }
            }
        }
    }
}
