// Home's news pane: the feed's items (pinned first, then newest first) with their unread
// dots and one button that marks them all as read. Without news it shows this version's
// release notes, and without those a one-line notice. Everything follows the News object.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Varnok.Launcher

Rectangle {
    id: panel

    readonly property bool hasNews: News.enabled && News.items.length > 0

    radius: 14
    color: Qt.rgba(0.082, 0.102, 0.145, 0.78)
    border.color: Theme.line

    ColumnLayout {
        objectName: "frame"
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: panel.hasNews || News.whatsNew === "" ? "News" : News.whatsNewTitle
                color: Theme.chalk
                font.pixelSize: Theme.title
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "offline"
                visible: News.offline && panel.hasNews
                text: "Offline"
                color: Theme.faint
                font.pixelSize: Theme.small
            }
            PillButton {
                objectName: "markRead"
                visible: panel.hasNews && News.unread > 0
                text: "Mark " + News.unread + " as read"
                onClicked: News.markAllSeen()
            }
        }

        ScrollView {
            id: list
            objectName: "list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.hasNews
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                objectName: "blocks"
                width: list.availableWidth
                spacing: 0

                Repeater {
                    model: News.items

                    ColumnLayout {
                        id: item

                        required property var modelData
                        required property int index

                        objectName: "item" + index
                        Layout.fillWidth: true
                        spacing: 6

                        Rectangle {
                            objectName: "separator"
                            Layout.fillWidth: true
                            Layout.topMargin: 14
                            Layout.bottomMargin: 8
                            implicitHeight: 1
                            color: Theme.line
                            visible: item.index > 0
                        }

                        RowLayout {
                            spacing: 10

                            Text {
                                objectName: "date"
                                text: item.modelData.date
                                color: Theme.dim
                                font.pixelSize: Theme.small
                            }
                            Text {
                                objectName: "tag"
                                readonly property string tag: item.modelData.tag
                                text: tag === "update" ? "Update" : tag === "event" ? "Event" : "Announcement"
                                color: tag === "update" ? Theme.blue : tag === "event" ? Theme.marquee : Theme.dim
                                font.pixelSize: Theme.small
                                font.weight: Font.ExtraBold
                            }
                            Text {
                                objectName: "pinned"
                                visible: item.modelData.pinned
                                text: "Pinned"
                                color: Theme.faint
                                font.pixelSize: Theme.small
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            Rectangle {
                                objectName: "unreadDot"
                                visible: item.modelData.unread
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: Theme.marquee
                            }
                            Text {
                                objectName: "itemTitle"
                                Layout.fillWidth: true
                                text: item.modelData.title
                                color: Theme.chalk
                                font.pixelSize: Theme.lead + 1
                                font.weight: Font.ExtraBold
                                wrapMode: Text.WordWrap
                            }
                        }

                        MarkdownText {
                            id: body
                            objectName: "body"
                            Layout.fillWidth: true
                            visible: item.modelData.body !== ""
                            text: item.modelData.body

                            HoverHandler {
                                cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                            }
                        }

                        Text {
                            objectName: "readMore"
                            visible: item.modelData.link !== ""
                            text: "Read more"
                            color: Theme.blue
                            font.pixelSize: Theme.body
                            font.underline: linkArea.containsMouse

                            MouseArea {
                                id: linkArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Launcher.openLink(item.modelData.link)
                            }
                        }
                    }
                }
            }
        }

        ScrollView {
            id: notes
            objectName: "releaseNotes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.hasNews && News.whatsNew !== ""
            clip: true
            contentWidth: availableWidth

            MarkdownText {
                objectName: "releaseNotesText"
                width: notes.availableWidth
                text: News.whatsNew
            }
        }

        Text {
            objectName: "placeholder"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.hasNews && News.whatsNew === ""
            text: News.enabled ? "News Unavailable" : "News is off. Turn it on in Settings, under Launcher."
            color: Theme.dim
            font.pixelSize: Theme.body
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignTop
        }
    }

    // Markdown as the news and the release notes show it; its links open in the browser.
    component MarkdownText: Text {
        textFormat: Text.MarkdownText
        wrapMode: Text.WordWrap
        color: "#C9D0DC"
        linkColor: Theme.blue
        font.pixelSize: Theme.body
        lineHeight: 1.25
        onLinkActivated: link => Launcher.openLink(link)
    }
}
