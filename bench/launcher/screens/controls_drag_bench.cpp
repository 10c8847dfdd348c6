// A slider dragged on the controls page: every step the slider reports is written to
// Controls, which saves the whole controls.toml at once, on the GUI thread. Measured
// from the frames the window shows while the mouse drags the dead zone slider back and
// forth (a move of 2 px every 4 ms), beside the same drag over a Controls that keeps no
// file; with the time each mouse move keeps the GUI thread busy, and a reader on a
// thread of its own polling the file during the drag, which must never find it torn.
//
//   xvfb-run -a -s "-screen 0 1920x1600x24" build/bench/launcher/screens/controls_drag_bench [SECONDS]
//
// Under xvfb-run it measures OpenGL through Mesa; with QT_QPA_PLATFORM=offscreen the
// software scene graph.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "file_reader.h"
#include "frame_clock.h"
#include "launcher/controls/controls.h"
#include "module.h"

namespace {

using screens_bench::at;
using screens_bench::cpu_seconds;
using screens_bench::FrameClock;
using screens_bench::report;
using screens_bench::wait_ms;

QQuickItem* find_named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_named(child, name)) return found;
  return nullptr;
}

void print_spread(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("    %-38s none\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("    %-38s %5zu, median %6.3f ms, 95%% %6.3f, 99%% %6.3f, max %6.3f\n", what, ms.size(), at(ms, 0.5),
              at(ms, 0.95), at(ms, 0.99), ms.back());
}

// One drag over a Controls on `path` ("" keeps no file).
void drag(const char* what, const QString& path, double seconds) {
  launcher::Controls controls(path);
  screens_rig::use_real_objects({nullptr, nullptr, &controls});
  QQmlEngine engine;
  screens_rig::prepare_engine(engine);
  QQuickWindow window;
  // The launcher's first window size; the page fills it.
  window.resize(1280, 760);
  FrameClock frames(&window);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Varnok.Launcher\nControlsPage {}", QUrl());
  std::unique_ptr<QObject> page(component.create());
  if (!page) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  auto* page_item = qobject_cast<QQuickItem*>(page.get());
  page_item->setParentItem(window.contentItem());
  page_item->setSize(window.size());
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::exit(1);
  controls.setDevice(1);
  wait_ms(500);
  // The input settings lie below the control rows: scrolled to the end of the page, as
  // a user does to reach them.
  if (auto* view = page_item->property("contentItem").value<QQuickItem*>()) {
    view->setProperty("contentY", std::max(0.0, view->property("contentHeight").toReal() - view->height()));
    wait_ms(300);
  }

  QQuickItem* slider = find_named(page_item, "deadzone")->childItems().first();
  const auto* handle = slider->property("handle").value<QQuickItem*>();
  const qreal left = slider->property("leftPadding").toReal() + handle->width() / 2;
  const qreal span = slider->property("availableWidth").toReal() - handle->width();
  const QPointF origin = slider->mapToScene(QPointF(left, slider->height() / 2));
  if (!QRectF(QPointF(), window.size()).contains(origin + QPointF(span, 0))) {
    std::fprintf(stderr, "the slider lies outside the window\n");
    std::exit(1);
  }

  int saves = 0;
  QObject::connect(&controls, &launcher::Controls::changed, [&] { ++saves; });
  std::vector<double> with_save, without_save;
  screens_rig::ControlsFileReader reader(path);
  if (!path.isEmpty()) reader.start();

  qreal offset = 0, step = 2;
  QTest::mousePress(&window, Qt::LeftButton, {}, origin.toPoint());
  QTimer mover;
  QElapsedTimer clock;
  QObject::connect(&mover, &QTimer::timeout, [&] {
    if (offset + step < 0 || offset + step > span) step = -step;
    offset += step;
    const int before = saves;
    clock.start();
    QTest::mouseMove(&window, (origin + QPointF(offset, 0)).toPoint());
    const double ms = clock.nsecsElapsed() / 1e6;
    (saves > before ? with_save : without_save).push_back(ms);
  });
  mover.setTimerType(Qt::PreciseTimer);
  mover.start(4);
  frames.start();
  const double cpu_before = cpu_seconds();
  wait_ms(int(seconds * 1000));
  const double cpu = cpu_seconds() - cpu_before;
  const FrameClock::Frames drawn = frames.stop();
  mover.stop();
  QTest::mouseRelease(&window, Qt::LeftButton, {}, (origin + QPointF(offset, 0)).toPoint());
  reader.stop();

  report(what, drawn, seconds, cpu);
  const auto over = std::count_if(drawn.costs.begin(), drawn.costs.end(), [](double ms) { return ms > 16; });
  std::printf("    frames drawn in more than 16 ms: %ld of %zu\n", long(over), drawn.costs.size());
  std::printf("    slider steps written to Controls: %d\n", saves);
  print_spread("mouse moves with a save, GUI thread", with_save);
  print_spread("mouse moves without one, GUI thread", without_save);
  if (!path.isEmpty()) std::printf("    reader: %d readings of controls.toml, %d torn\n", reader.reads(), reader.torn());
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  screens_rig::prepare_application();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2;
  QTemporaryDir user;

  QFile loadavg("/proc/loadavg");
  const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : "?";
  std::printf("platform %s, %.1f s each; load average %s on %d cores\n", qPrintable(QGuiApplication::platformName()),
              seconds, load.constData(), QThread::idealThreadCount());
  drag("the drag, no file kept (reference)", QString(), seconds);
  drag("the drag, controls.toml saved", user.filePath("controls.toml"), seconds);
  return 0;
}
