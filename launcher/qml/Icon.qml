// The launcher's few icons, drawn as vector lines on a canvas from the item's own size,
// so one icon serves at any size and in any colour: "plus", "cross", "chevron" (pointing
// down), "home" and "gear". Any other name draws nothing.
import QtQuick

Canvas {
    id: icon

    property string name: "plus"
    property color color: Theme.chalk

    implicitWidth: 18
    implicitHeight: 18

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()

    // Eight teeth around a ring: sixteen chords, the even ones at the outer radius and the
    // odd ones at the inner, both from the width so the gear stays round in any box; then
    // a hole punched through, so whatever lies behind shows.
    function drawGear(ctx, w, h) {
        const cx = w / 2, cy = h / 2
        const outer = 0.48 * w, inner = 0.34 * w
        const step = 2 * Math.PI / 16
        ctx.moveTo(cx + outer, cy)
        for (let i = 0; i < 16; ++i) {
            const r = i % 2 === 0 ? outer : inner
            ctx.lineTo(cx + r * Math.cos(i * step), cy + r * Math.sin(i * step))
            ctx.lineTo(cx + r * Math.cos((i + 1) * step), cy + r * Math.sin((i + 1) * step))
        }
        ctx.closePath()
        ctx.fill()
        ctx.globalCompositeOperation = "destination-out"
        ctx.beginPath()
        ctx.arc(cx, cy, 0.15 * w, 0, 2 * Math.PI)
        ctx.fill()
        ctx.globalCompositeOperation = "source-over"
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.lineWidth = Math.max(2, w / 9)
        ctx.beginPath()
        if (name === "gear") {
            drawGear(ctx, w, h)
            return
        }
        // Stroked icons as sub-paths of points, each point a fraction of the width and height.
        const strokes = {
            "plus": [[[0.5, 0.15], [0.5, 0.85]], [[0.15, 0.5], [0.85, 0.5]]],
            "cross": [[[0.22, 0.22], [0.78, 0.78]], [[0.78, 0.22], [0.22, 0.78]]],
            "chevron": [[[0.22, 0.38], [0.5, 0.64], [0.78, 0.38]]],
            "home": [[[0.12, 0.48], [0.5, 0.14], [0.88, 0.48]],
                     [[0.24, 0.40], [0.24, 0.86], [0.76, 0.86], [0.76, 0.40]],
                     [[0.42, 0.86], [0.42, 0.62], [0.58, 0.62], [0.58, 0.86]]]
        }
        if (!Object.prototype.hasOwnProperty.call(strokes, name))
            return
        const paths = strokes[name]
        for (const path of paths) {
            ctx.moveTo(path[0][0] * w, path[0][1] * h)
            for (let i = 1; i < path.length; ++i)
                ctx.lineTo(path[i][0] * w, path[i][1] * h)
        }
        ctx.stroke()
    }
}
