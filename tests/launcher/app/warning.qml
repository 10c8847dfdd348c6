import QtQuick
import QtQuick.Window

Window {
    property string startView
    visible: true
    title: missingValue
}
