import QtQuick
import QtQuick.Window
import QtTest
import Varnok.Launcher
import "../rig"

// The backdrop: which picture is in front after each tick of its rotation (ticks fired by
// hand), the cross-fade, when the rotation runs, the darkening, and the blur only where
// shaders draw.
Item {
    id: root
    width: 640
    height: 360

    readonly property var pictures: [0, 1, 2].map(n => Qt.resolvedUrl("../pictures/hero_" + n + ".png").toString())

    Component {
        id: otherWindow
        Window { width: 50; height: 50 }
    }

    Component {
        id: heroComponent
        HeroPane { anchors.fill: parent }
    }

    ScreenTestCase {
        scene: root
        name: "HeroPane"

        function make(game) {
            return createTemporaryObject(heroComponent, root, game === undefined ? {} : { game: game })
        }
        // The backdrop's own items in their order, without the items the blur adds beside
        // its source (the layer's effect and the effect's texture source).
        function parts(hero) {
            let own = []
            for (let i = 0; i < hero.children.length; ++i)
                if (!hero.children[i].hasOwnProperty("source") && !hero.children[i].hasOwnProperty("sourceItem"))
                    own.push(hero.children[i])
            return own
        }
        function art(hero) { return parts(hero)[1] }
        // The two pictures, without the items their blur layers add beside them.
        function pictures(hero) {
            let found = []
            for (let i = 0; i < art(hero).children.length; ++i)
                if (art(hero).children[i].hasOwnProperty("fillMode"))
                    found.push(art(hero).children[i])
            return found
        }
        function back(hero) { return pictures(hero)[0] }
        function front(hero) { return pictures(hero)[1] }
        function timer(hero, interval) {
            for (let i = 0; i < hero.resources.length; ++i)
                if (hero.resources[i].interval === interval)
                    return hero.resources[i]
            return null
        }
        function rotation(hero) { return timer(hero, 9000) }
        function fadeIn(hero) { return timer(hero, 60) }
        function overlay(hero) { return parts(hero)[4] }
        // Drawn colours differ by a step or two between the renderers' gradients.
        function near(colour, expected) {
            for (const at of [1, 3, 5])
                if (Math.abs(parseInt(colour.substr(at, 2), 16) - parseInt(expected.substr(at, 2), 16)) > 2)
                    return false
            return true
        }
        function red(hero, x, y) { return parseInt(colourAt(hero, x, y).substr(1, 2), 16) }
        function software() { return GraphicsInfo.api === GraphicsInfo.Software }

        function test_no_pictures_data() {
            return [
                { tag: "no game (the DX page)", game: undefined },
                { tag: "an empty list", game: { heroes: [] } },
                { tag: "an entry without heroes", game: { title: "Tarnello" } },
                { tag: "one picture", game: { heroes: [root.pictures[0]] }, front: root.pictures[0] },
            ]
        }
        function test_no_pictures(data) {
            const hero = make(data.game)
            compare(front(hero).source.toString(), data.front || "")
            compare(back(hero).source.toString(), "")
            compare(hero.shown, 0)
            verify(!rotation(hero).running)
            // Bare asphalt under the shades: the base's own colour at the top right.
            if (!data.front)
                verify(near(colourAt(hero, 630, 10), "#1d2331"), colourAt(hero, 630, 10))
        }

        function test_rotation_order_data() {
            return [
                { tag: "two pictures", count: 2, shown: [1, 0, 1, 0] },
                { tag: "three pictures", count: 3, shown: [1, 2, 0, 1] },
            ]
        }
        function test_rotation_order(data) {
            const list = root.pictures.slice(0, data.count)
            const hero = make({ heroes: list })
            compare(front(hero).source.toString(), list[0])
            compare(rotation(hero).running, Qt.application.state === Qt.ApplicationActive)
            let seen = []
            for (let tick = 0; tick < data.shown.length; ++tick) {
                const before = front(hero).source.toString()
                rotation(hero).triggered()
                seen.push(hero.shown)
                // The old front picture waits behind the new one.
                compare(back(hero).source.toString(), before)
                compare(front(hero).source.toString(), list[hero.shown])
                verify(fadeIn(hero).running)
                tryCompare(front(hero), "opacity", 1, 3000)
            }
            compare(seen, data.shown)
        }

        // The rotation stops while another program has the focus. Where the platform
        // cannot say so (offscreen: the application never goes inactive), this is skipped.
        function test_no_rotation_while_inactive() {
            const hero = make({ heroes: root.pictures.slice(0, 2) })
            verify(rotation(hero).running)
            // Another window takes the focus and goes: none of ours has it then.
            const other = createTemporaryObject(otherWindow, null)
            other.show()
            other.requestActivate()
            tryCompare(other, "active", true)
            other.hide()
            for (let i = 0; i < 20 && Qt.application.state === Qt.ApplicationActive; ++i)
                wait(50)
            const inactive = Qt.application.state !== Qt.ApplicationActive
            if (inactive)
                verify(!rotation(hero).running)
            root.Window.window.requestActivate()
            tryCompare(Qt.application, "state", Qt.ApplicationActive)
            verify(rotation(hero).running)
            if (!inactive)
                skip("the platform keeps the application active")
        }

        function test_cross_fade_keeps_the_new_picture_nearly_opaque() {
            const hero = make({ heroes: root.pictures.slice(0, 2) })
            rotation(hero).triggered()
            // fadeIn turns the fade round before it has got anywhere.
            fadeIn(hero).triggered()
            fadeIn(hero).stop()
            verify(front(hero).opacity > 0.99, front(hero).opacity)
            tryCompare(front(hero), "opacity", 1, 3000)
        }

        function test_new_pictures_bring_the_first_back() {
            const hero = make({ heroes: root.pictures.slice(0, 2) })
            rotation(hero).triggered()
            compare(hero.shown, 1)
            // Within the 60 ms after a tick: the first picture, nothing behind, and the
            // pending fade-in still ends at full opacity.
            hero.game = { heroes: [root.pictures[2], root.pictures[0], root.pictures[1]] }
            compare(hero.shown, 0)
            compare(front(hero).source.toString(), root.pictures[2])
            compare(back(hero).source.toString(), "")
            tryCompare(front(hero), "opacity", 1, 3000)
            hero.game = {}
            compare(front(hero).source.toString(), "")
            verify(!rotation(hero).running)
        }

        // Each darkening pulls the picture toward asphalt by its share, in both renderers.
        function test_dim_data() {
            return [
                { tag: "0.55", dim: 0.55 },
                { tag: "0.7", dim: 0.7 },
            ]
        }
        function test_dim(data) {
            const hero = make({ heroes: [root.pictures[0]] })
            tryCompare(front(hero), "status", Image.Ready)
            waitForRendering(hero)
            const asphalt = 0x1d
            const lit = parseInt(colourAt(hero, 630, 40).substr(1, 2), 16) - asphalt
            verify(lit > 60, lit)
            hero.dim = data.dim
            tryCompare(overlay(hero), "opacity", data.dim, 2000)
            waitForRendering(hero)
            const dimmed = parseInt(colourAt(hero, 630, 40).substr(1, 2), 16) - asphalt
            fuzzyCompare(dimmed / lit, 1 - data.dim, 0.03)
            hero.dim = 0
            tryCompare(overlay(hero), "opacity", 0, 2000)
        }

        // Sharp in software; blurred where the scene graph has shaders.
        function test_blur_only_with_shaders() {
            const hero = make({ heroes: [root.pictures[0]] })
            tryCompare(front(hero), "status", Image.Ready)
            compare(front(hero).layer.enabled, !software())
            // The picture behind has no source yet, and no layer to blur it.
            compare(back(hero).layer.enabled, false)
            waitForRendering(hero)
            wait(100)
            waitForRendering(hero)
            // The sky meets the road at y 198. Sharp, the step is whole 3 px either side of
            // it; blurred, only a part of the step seen 40 px either side is there.
            const near = red(hero, 600, 195) - red(hero, 600, 201)
            const far = red(hero, 600, 158) - red(hero, 600, 238)
            verify(far > 60, far)
            if (software())
                verify(near / far > 0.9, near + " of " + far)
            else
                verify(near / far < 0.6, near + " of " + far)
        }

        function test_shades() {
            const hero = make({ heroes: [root.pictures[0]] })
            const bottom = parts(hero)[3]
            compare(bottom.height, 360 * 0.45)
            compare(bottom.y, 360 - 360 * 0.45)
            hero.anchors.fill = undefined
            hero.height = 700
            compare(bottom.height, 700 * 0.45)
        }
    }
}
