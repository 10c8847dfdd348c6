/*
 * Wraps Qt Quick Test's main in a setup object that prepares the application and each engine, then
 * passes each call on to an optional extra object's slots. Warnings from every engine add to one
 * counter, and any warning fails the run even when every test passed.
 */
#include "quick_tests.h"

#include <QPointer>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdio>

#include "module.h"
#include "window_drops.h"

namespace screens_rig {
namespace {

int warning_count = 0;

// The slots Qt Quick Test calls, by name.
class Setup : public QObject {
  Q_OBJECT

 public:
  explicit Setup(QObject* extra) : extra_(extra) {}

 public slots:
  void applicationAvailable() {
    prepare_application();
    register_window_drops();
    if (extra_) QMetaObject::invokeMethod(extra_, "applicationAvailable", Qt::DirectConnection);
  }

  void qmlEngineAvailable(QQmlEngine* engine) {
    prepare_engine(*engine);
    QObject::connect(engine, &QQmlEngine::warnings, [](const QList<QQmlError>& errors) { warning_count += errors.size(); });
  }

  // After the last test, while the application still exists.
  void cleanupTestCase() {
    if (extra_ && extra_->metaObject()->indexOfMethod("cleanupTestCase()") >= 0)
      QMetaObject::invokeMethod(extra_, "cleanupTestCase", Qt::DirectConnection);
  }

 private:
  QPointer<QObject> extra_;
};

}  // namespace

int run_quick_tests(int argc, char** argv, QObject* setup) {
  Setup rig_setup(setup);
  const int failures = quick_test_main_with_setup(argc, argv, "screens", nullptr, &rig_setup);
  if (warning_count > 0) std::fprintf(stderr, "FAIL: %d QML warnings (see above)\n", warning_count);
  // Test failures give the exit code when there are any; warnings alone give 1, so 0 failures and
  // 3 warnings exit with 1.
  return failures != 0 ? failures : warning_count > 0 ? 1 : 0;
}

}  // namespace screens_rig

#include "quick_tests.moc"
