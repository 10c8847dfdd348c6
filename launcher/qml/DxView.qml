// The help page of the DX edition, which Varnok neither builds nor runs: why, how players
// run it instead, what to do when that goes wrong, and what is left on a Mac, on Linux or
// with a cabinet. Static text; it loads nothing and changes nothing.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Launcher

Item {
    id: dx

    // The room the update notice takes at the top right of the page, with its gap; 0
    // while no notice shows. The heading keeps clear of it.
    property real noticeSpace: 0

    // One help card: a title with an optional tag at its right end, a Markdown body and a
    // row of link pills.
    component Card: Rectangle {
        id: card

        property string title: ""
        property string tag: ""
        property string body: ""
        // Each element: { label, url }.
        property var links: []

        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 44
        radius: 14
        color: Qt.rgba(0.082, 0.102, 0.145, 0.78)
        border.color: Theme.line

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 22
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Text {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: card.title
                    color: Theme.chalk
                    font.pixelSize: Theme.title
                    font.weight: Font.ExtraBold
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "cardTag"
                    visible: card.tag !== ""
                    text: card.tag
                    color: Theme.marquee
                    font.pixelSize: Theme.small
                    font.weight: Font.ExtraBold
                }
            }
            Text {
                objectName: "cardBody"
                Layout.fillWidth: true
                text: card.body
                textFormat: Text.MarkdownText
                wrapMode: Text.WordWrap
                color: "#C9D0DC"
                linkColor: Theme.blue
                font.pixelSize: Theme.body
                lineHeight: 1.25
                onLinkActivated: link => Launcher.openLink(link)
            }
            Flow {
                objectName: "pills"
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 10
                visible: card.links.length > 0

                Repeater {
                    model: card.links

                    PillButton {
                        required property var modelData
                        text: modelData.label
                        onClicked: Launcher.openLink(modelData.url)
                    }
                }
            }
        }
    }

    ScrollView {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        anchors.topMargin: 36
        anchors.bottomMargin: 24
        clip: true
        contentWidth: availableWidth
        contentHeight: column.implicitHeight

        ColumnLayout {
            id: column
            objectName: "column"
            x: 48
            width: Math.min(scroll.availableWidth - 96, 860)
            spacing: 20

            Text {
                objectName: "heading"
                Layout.fillWidth: true
                // Clear of the update notice, which stands at the page's top right.
                Layout.rightMargin: Math.max(0, column.width + 96 + dx.noticeSpace - scroll.availableWidth)
                text: "Tarnello DX"
                color: Theme.chalk
                font.pixelSize: Theme.display + 6
                font.weight: Font.ExtraBold
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "paragraph"
                Layout.fillWidth: true
                text: "Varnok doesn't play TL DX. TL 1 and TL 2 are Triforce games; TL DX runs on a "
                      + "Windows PC (the arcade maker's own PC board), so it needs a loader, not a port."
                color: Theme.chalk
                font.pixelSize: Theme.lead + 1
                lineHeight: 1.25
                wrapMode: Text.WordWrap
            }

            Card {
                objectName: "loaderCard"
                title: "Play it with an arcade-game loader"
                tag: "Windows only"
                body: "1. Install an arcade-game loader for Windows, with the DirectX (June 2010) and Visual C++ runtimes.\n"
                      + "2. Add the TL DX profile for your version and choose the game's `.exe` file.\n"
                      + "3. Set up your controls.\n"
                      + "4. For Pelko Cards, make a card ID in your loader's online profile. "
                      + "Press **F2** in the game to use it."
            }
            Card {
                objectName: "troubleCard"
                title: "If it goes wrong"
                body: "- **Graphics error or a tiny window**: install the DirectX runtimes.\n"
                      + "- **Camera picture turned**: turn the camera itself."
            }
            Card {
                objectName: "otherCard"
                title: "Mac, Linux or a cabinet"
                body: "The loader has no Mac version, and its Linux build is untested with TL DX. "
                      + "Otherwise, TL DX cabinets do come up second-hand."
            }

            Text {
                objectName: "note"
                Layout.fillWidth: true
                text: "Use a copy of a cabinet drive you own: neither Varnok nor the loader includes the game."
                color: Theme.dim
                font.pixelSize: Theme.small
                wrapMode: Text.WordWrap
            }
            Item {
                implicitHeight: 4
            }
        }
    }
}
