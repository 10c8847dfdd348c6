// A whole number within from..to in a text field. It never changes `number` itself: a
// finished edit (Enter, or leaving the field) brings the typed value within range, shows
// it, and reports it through edited() when it differs; the owner writes its setting and
// `number` follows through the owner's binding.
import QtQuick

TextBox {
    id: box

    property int from: 0
    property int to: 99999
    property int number: 0

    signal edited(int number)

    implicitWidth: 96
    horizontalAlignment: TextInput.AlignRight
    // The text style's own placeholder colour, not the text box's.
    placeholderTextColor: Qt.rgba(color.r, color.g, color.b, 0.5)
    // The bottom is 0, not `from`: a value below `from` can be typed and is raised on finishing.
    validator: IntValidator {
        bottom: 0
        top: box.to
    }

    // Not a binding: an edit assigns the text, and `number` must still show after it.
    Component.onCompleted: text = number.toString()
    onNumberChanged: text = number.toString()

    onEditingFinished: {
        const typed = parseInt(text)
        const n = Math.max(from, Math.min(to, typed))
        if (isNaN(n)) {
            text = number.toString()
            return
        }
        text = n.toString()
        if (n !== number)
            edited(n)
    }
}
