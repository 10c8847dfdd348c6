import QtQuick
import QtQuick.Window

Window {
    visible: true
    This is not QML
}
