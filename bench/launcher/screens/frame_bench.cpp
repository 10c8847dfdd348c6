// The gallery of shared controls with everything moving at once (every switch flipping,
// a slider dragged by the mouse, a toast fading in and out), measured from the times of
// the frames the window shows; beside one rectangle moving in the same window, the most
// the renderer can do. Then the still gallery: frames drawn, processor time, and every
// timer or animation still running (none should be).
//
//   xvfb-run -a -s "-screen 0 1920x1600x24" build/bench/launcher/screens/screens_frame_bench [SECONDS [WxH]]
//
// Under xvfb-run it measures OpenGL through Mesa; with QT_QPA_PLATFORM=offscreen the
// software scene graph.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frame_clock.h"
#include "module.h"

namespace {

using namespace screens_bench;

template <class Visit>
void each_item(QQuickItem* item, Visit visit) {
  visit(item);
  for (QQuickItem* child : item->childItems()) each_item(child, visit);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  screens_rig::prepare_application();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;

  QQmlEngine engine;
  screens_rig::prepare_engine(engine);
  QQuickWindow window;
  // The gallery's own size, or another: at the launcher's first size, 1280x760, the
  // gallery's top left shows.
  int width = 1680, height = 1440;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
  window.resize(width, height);
  FrameClock frames(&window);
  if (!show_with_reference(engine, window, frames, seconds)) return 1;

  QQmlComponent gallery_component(&engine, QUrl::fromLocalFile(GALLERY));
  std::unique_ptr<QObject> gallery(gallery_component.create());
  if (!gallery) {
    std::fprintf(stderr, "%s\n", qPrintable(gallery_component.errorString()));
    return 1;
  }
  auto* gallery_item = qobject_cast<QQuickItem*>(gallery.get());
  gallery_item->setParentItem(window.contentItem());
  // A popup finds its window through an item.
  std::unique_ptr<QObject> holder(
      make(engine, "import QtQuick\nimport Varnok.Launcher\nItem { property Toast toast: Toast {} }", gallery_item));
  QObject* toast = holder->property("toast").value<QObject*>();

  std::vector<QQuickItem*> switches;
  QQuickItem* slider = nullptr;
  each_item(gallery_item, [&](QQuickItem* item) {
    if (item->inherits("QQuickSwitch") && item->isEnabled()) switches.push_back(item);
    if (!slider && item->inherits("QQuickSlider")) slider = item;
  });
  wait_ms(500);

  // Everything moves: the switches flip every 150 ms (their knobs slide for 120), the
  // toast shows for 350 ms and fades in and out, the slider's handle is dragged back and
  // forth by the mouse, 2 px every 8 ms.
  QTimer flip, toaster, drag;
  QObject::connect(&flip, &QTimer::timeout, [&] {
    for (QQuickItem* item : switches) item->setProperty("checked", !item->property("checked").toBool());
  });
  QObject::connect(&toaster, &QTimer::timeout, [&] {
    QMetaObject::invokeMethod(toast, "show", Q_ARG(QVariant, "Tarnello is ready to play."), Q_ARG(QVariant, false));
    QTimer::singleShot(350, toast, [toast] { QMetaObject::invokeMethod(toast, "close"); });
  });
  const QPointF track_start = slider->mapToScene(QPointF(slider->property("leftPadding").toReal(), slider->height() / 2));
  const qreal track_width = slider->property("availableWidth").toReal();
  qreal offset = 0, step = 2;
  QTest::mousePress(&window, Qt::LeftButton, {}, track_start.toPoint());
  QObject::connect(&drag, &QTimer::timeout, [&] {
    if (offset + step < 0 || offset + step > track_width) step = -step;
    offset += step;
    QTest::mouseMove(&window, (track_start + QPointF(offset, 0)).toPoint());
  });
  flip.start(150);
  toaster.start(700);
  drag.start(8);
  frames.start();
  const double moving_before = cpu_seconds();
  wait_ms(int(seconds * 1000));
  report("the gallery, everything moving", frames.stop(), seconds, cpu_seconds() - moving_before);
  flip.stop();
  toaster.stop();
  drag.stop();
  QTest::mouseRelease(&window, Qt::LeftButton, {}, (track_start + QPointF(offset, 0)).toPoint());
  QMetaObject::invokeMethod(toast, "close");

  // Still: once the last fade has ended and the last toast's own timer has run out,
  // nothing should draw or tick.
  wait_ms(5000);
  frames.start();
  const double before = cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  wait_ms(int(seconds * 1000));
  const double used = cpu_seconds() - before;
  const std::vector<double> still = frames.stop().intervals;
  const QStringList running = running_below(gallery.get());
  std::printf("still:\n  frames drawn %zu, processor time %.3f s (%.3f %% of one core), running timers and animations: %s\n",
              still.empty() ? 0 : still.size() + 1, used, 100.0 * used / (wall.elapsed() / 1000.0),
              running.isEmpty() ? "none" : qPrintable(running.join(", ")));
  return 0;
}
