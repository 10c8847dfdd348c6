// A TestCase with the probes the screens' tests share. A TestCase is never drawn, so the
// items under test go into an item around it, named by `scene`.
import QtQuick
import QtTest

TestCase {
    // The drawn item that holds the items under test.
    required property Item scene

    when: windowShown

    // The colour drawn at (x, y) of the item, as "#rrggbb", from a picture of the whole
    // scene (a picture of the item alone misses popups).
    function colourAt(item, x, y) {
        const point = item.mapToItem(scene, x, y)
        return grabImage(scene).pixel(Math.floor(point.x), Math.floor(point.y)).toString()
    }

    // The first argument of each signal a SignalSpy caught, in order.
    function firstArguments(spy) {
        let values = []
        for (let i = 0; i < spy.count; ++i)
            values.push(spy.signalArguments[i][0])
        return values
    }
}
