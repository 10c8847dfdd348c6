// The launcher's drop-down list: a field with the current entry and a chevron, and a list
// that opens below it, at most 320 px high, with the current entry in marquee.
import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    id: control

    font.family: Theme.family
    font.pixelSize: Theme.body
    hoverEnabled: true
    implicitWidth: 220
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        leftPadding: 12
        rightPadding: control.indicator.width + 8
        text: control.displayText
        font: control.font
        color: Theme.chalk
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Icon {
        name: "chevron"
        color: Theme.dim
        width: 14
        height: 14
        x: control.width - width - 12
        y: (control.height - height) / 2
    }

    background: Rectangle {
        implicitHeight: 34
        radius: 8
        color: control.hovered ? Theme.panelHover : Theme.panel
        border.width: 1
        border.color: control.visualFocus || control.popup.visible ? Theme.blue : Theme.line
    }

    delegate: ItemDelegate {
        id: row

        required property int index
        required property var modelData

        width: control.width
        hoverEnabled: true
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            text: control.textRole ? row.modelData[control.textRole] : row.modelData
            font: control.font
            color: row.index === control.currentIndex ? Theme.marquee : Theme.chalk
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: row.highlighted || row.hovered ? Theme.panelHover : "transparent"
        }
    }

    popup: Popup {
        y: control.height + 4
        width: control.width
        padding: 4
        implicitHeight: Math.min(list.implicitHeight + 8, 320)

        // Rows exist only while the list is open: every opening builds them again. They
        // are as wide as the field, so the list clips their last 8 px and a highlight
        // reaches its right edge.
        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }

        background: Rectangle {
            color: Theme.panel
            radius: 8
            border.color: Theme.line
        }
    }
}
