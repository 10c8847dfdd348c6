import QtQuick
import QtTest
import Varnok.Launcher

// The singletons are the real objects the program made, over its files.
TestCase {
    name: "RealObjects"

    function test_singletons_read_the_files() {
        compare(GameSettings.windowWidth, 1600)
        verify(!GameSettings.locked)
        compare(Controls.steerSpeed, 4)
        compare(UserData.cards, [])
        compare(Launcher.games.count, 1)
        compare(Updater.state, Updater.Idle)
        compare(News.unread, 0)
    }
}
