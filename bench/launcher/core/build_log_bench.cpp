// What a long build's log costs per line as it grows. 100,000 lines of CMake output go
// through add_build_line, each followed by what a reader of the change does; the time
// per line is printed for each block of 10,000 lines, so a cost that grows from block
// to block grows with the log. Then a window (offscreen) shows the log in a list view,
// once bound to the buildLog property and once to buildLogModel, and the time per line
// is taken at three sizes of the log.
//
//   launcher_build_log_bench
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "launcher/core/launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;
constexpr int kBlock = 10000;
// A window bound to the property costs too much to feed it every line: it takes this
// many lines at each size of the log.
constexpr int kSample = 100;
constexpr int kSizes[] = {1000, 10000, 100000};

QString numbered_line(int i) {
  return QString("[%1/%2] Building CXX object games/demo/CMakeFiles/demo.dir/source_%1.cpp.o").arg(i).arg(kLines);
}

// A controller of a home without games: add_build_line needs nothing else.
std::unique_ptr<launcher::Launcher> controller() {
  return std::make_unique<launcher::Launcher>(launcher::Home(), QString(), QString());
}

double us_per_line(Clock::time_point start, int lines) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / lines;
}

// Feeds every line, calling `read` after each; prints microseconds per line per block.
void feed(const char* name, const std::function<void(launcher::Launcher&)>& read) {
  auto launcher = controller();
  std::printf("%-36s", name);
  auto start = Clock::now();
  for (int i = 1; i <= kLines; ++i) {
    launcher->add_build_line(numbered_line(i));
    read(*launcher);
    if (i % kBlock == 0) {
      std::printf(" %7.2f", us_per_line(start, kBlock));
      std::fflush(stdout);
      start = Clock::now();
    }
  }
  std::printf("\n");
}

// A window listing the log, bound the way `model` says; microseconds per line at each
// size of the log, every line drawn before the next comes.
void window(QQmlEngine& engine, const char* name, const QString& model, const QString& text) {
  auto launcher = controller();
  engine.rootContext()->setContextProperty("launcher", launcher.get());
  QQmlComponent component(&engine);
  component.setData(("import QtQuick\n"
                     "Window {\n"
                     "  width: 640; height: 480; visible: true\n"
                     "  ListView {\n"
                     "    anchors.fill: parent\n"
                     "    model: " + model + "\n"
                     "    delegate: Text { text: " + text + " }\n"
                     "  }\n"
                     "}\n").toUtf8(),
                    QUrl());
  std::unique_ptr<QObject> shown(component.create());
  if (!shown) {
    std::printf("%s: %s\n", name, qPrintable(component.errorString()));
    return;
  }
  std::printf("%-36s", name);
  int fed = 0;
  for (int size : kSizes) {
    engine.rootContext()->setContextProperty("launcher", nullptr);  // fill without the window
    while (fed < size) launcher->add_build_line(numbered_line(++fed));
    engine.rootContext()->setContextProperty("launcher", launcher.get());
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    for (int i = 0; i < kSample; ++i) {
      launcher->add_build_line(numbered_line(++fed));
      QCoreApplication::processEvents();
    }
    std::printf("  %6d lines: %9.2f", size, us_per_line(start, kSample));
    std::fflush(stdout);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::printf("microseconds per line, per block of %d lines (1 .. %d):\n", kBlock, kLines);
  feed("add_build_line alone", [](launcher::Launcher&) {});
  // A reader keeps what it read until the next change, as a binding does.
  QVariant held;
  feed("and buildLog read (C++)", [&](launcher::Launcher& launcher) { held = launcher.property("buildLog"); });
  feed("and the new row of buildLogModel", [&](launcher::Launcher& launcher) {
    launcher::BuildLogModel* model = launcher.buildLogModel();
    held = model->data(model->index(model->rowCount() - 1), Qt::DisplayRole);
  });

  std::printf("\nmicroseconds per line in a window, over %d lines, by the lines in the log already:\n", kSample);
  QQmlEngine engine;
  window(engine, "list view on buildLog", "launcher ? launcher.buildLog : []", "modelData");
  window(engine, "list view on buildLogModel", "launcher ? launcher.buildLogModel : null", "line");
  return 0;
}
