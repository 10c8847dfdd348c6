// Runs the tst_*.qml documents named on the command line (-input) as Qt Quick tests over
// the launcher's module.
#pragma once

#include <QObject>

namespace screens_rig {

// `setup`, when given, may have the slot applicationAvailable(), called once the
// application exists and before any engine, where it makes the real objects it wants
// and calls use_real_objects, and the slot cleanupTestCase(), called after the last
// test while the application still exists. A QML warning anywhere fails the run, also one outside a
// test function (a binding that breaks while a document loads).
int run_quick_tests(int argc, char** argv, QObject* setup = nullptr);

}  // namespace screens_rig
