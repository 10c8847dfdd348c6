import QtQuick
import Varnok.Launcher

// The DX page with the update notice over it, as the window places both: the notice 40 px
// below the top and 48 px left of the right edge, its width + 24 kept clear by the heading.
Rectangle {
    width: 900
    height: 700
    color: Theme.asphalt

    DxView {
        anchors.fill: parent
        noticeSpace: notice.visible ? notice.width + 24 : 0
    }

    UpdateNotice {
        id: notice
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.right: parent.right
        anchors.rightMargin: 48
    }
}
