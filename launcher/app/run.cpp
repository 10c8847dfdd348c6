#include "launcher/app/run.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

#include "launcher/app/look.h"
#include "launcher/app/options.h"
#include "launcher/app/session.h"

namespace launcher {
namespace {

constexpr int kSmokeTestDelayMs = 1000;
constexpr int kScreenshotDelayMs = 2500;

// Ends a --smoke-test or --screenshot-ui run once the window has had its time.
void schedule_test_exit(QGuiApplication& app, const StartOptions& options, const Session& session) {
  if (options.smoke_test) {
    QTimer::singleShot(kSmokeTestDelayMs, &app, [&session] {
      QCoreApplication::exit(session.qml_warnings().isEmpty() ? 0 : 1);
    });
  } else if (!options.screenshot.isEmpty()) {
    QTimer::singleShot(kScreenshotDelayMs, &app, [&session, file = options.screenshot] {
      const bool saved = session.window() && session.window()->grabWindow().save(file);
      std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
      std::fflush(stdout);
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
}

}  // namespace

int run(int argc, char** argv, const QUrl& document) {
  if (asks_for_version(argc, argv)) {
    std::fputs(qPrintable(version_line()), stdout);
    return 0;
  }
  // Before the application object starts threads that may read the environment; the
  // games, CMake and the compiler inherit it.
  qputenv("VARNOK_LAUNCHER", "1");
  QGuiApplication app(argc, argv);
  apply_look(app);
  const StartOptions options = parse_command_line();

  Session session(options, QCoreApplication::applicationDirPath(), QDir::tempPath());
  if (!session.load_window(document)) {
    // No dialog: a test run or a machine without a display would wait on it for ever.
    std::fprintf(stderr, "%s\n", qPrintable(session.load_failure()));
    return 1;
  }
  session.start();
  schedule_test_exit(app, options, session);
  const int result = QGuiApplication::exec();
  if (options.screenshot.isEmpty() && !options.smoke_test) session.remember_window_size();
  // Before any object is destroyed: an installed update starts its launcher.
  session.updater()->startNewLauncher();
  return result;
}

}  // namespace launcher
