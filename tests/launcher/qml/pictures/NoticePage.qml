import QtQuick
import Varnok.Launcher

// A page with the update notice where the window places it: 40 px below the top and
// 48 px left of the right edge, at its own size.
Rectangle {
    property alias notice: notice

    width: 900
    height: 120
    color: Theme.asphalt

    UpdateNotice {
        id: notice
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.right: parent.right
        anchors.rightMargin: 48
    }
}
