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
#include <sys/resource.h>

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

#include "module.h"

namespace {

// Frame times, written by the render thread while the window draws.
class FrameClock {
 public:
  explicit FrameClock(QQuickWindow* window) : stamps_(1 << 20), render_(1 << 20) {
    clock_.start();
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] { render_start_ = clock_.nsecsElapsed(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
      const int at = count_.load(std::memory_order_relaxed);
      if (recording_.load() && at < static_cast<int>(stamps_.size())) {
        stamps_[at] = clock_.nsecsElapsed();
        render_[at] = stamps_[at] - render_start_;
        count_.store(at + 1, std::memory_order_release);
      }
    }, Qt::DirectConnection);
  }

  void start() {
    count_.store(0);
    recording_.store(true);
  }
  struct Frames {
    std::vector<double> intervals;  // between frames shown, ms, sorted
    std::vector<double> costs;      // from synchronising to the frame shown, ms, sorted
  };
  Frames stop() {
    recording_.store(false);
    const int count = count_.load(std::memory_order_acquire);
    Frames frames;
    for (int i = 1; i < count; ++i) {
      frames.intervals.push_back((stamps_[i] - stamps_[i - 1]) / 1e6);
      frames.costs.push_back(render_[i] / 1e6);
    }
    std::sort(frames.intervals.begin(), frames.intervals.end());
    std::sort(frames.costs.begin(), frames.costs.end());
    return frames;
  }

 private:
  QElapsedTimer clock_;
  std::vector<qint64> stamps_;
  std::vector<qint64> render_;
  qint64 render_start_ = 0;  // render thread only
  std::atomic<int> count_{0};
  std::atomic<bool> recording_{false};
};

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double at(const std::vector<double>& sorted, double share) {
  return sorted[std::min(sorted.size() - 1, size_t(share * sorted.size()))];
}

// `cpu` is the processor time of every thread of the process over the same time: with
// Mesa's rasteriser threads it is what a frame costs, however busy the machine is.
void report(const char* what, const FrameClock::Frames& frames, double seconds, double cpu) {
  const std::vector<double>& intervals = frames.intervals;
  if (intervals.empty()) {
    std::printf("  %-34s no frames\n", what);
    return;
  }
  const auto slow = std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 1000.0 / 60; });
  std::printf("  %-34s %5.1f frames/s; between frames: median %5.2f ms, 95%% %5.2f, 99%% %5.2f, max %6.2f, %ld of %zu "
              "over 16.7 ms; drawing a frame: median %5.2f ms, 95%% %5.2f; processor time per frame %5.2f ms\n",
              what, (intervals.size() + 1) / seconds, at(intervals, 0.5), at(intervals, 0.95), at(intervals, 0.99),
              intervals.back(), long(slow), intervals.size(), at(frames.costs, 0.5), at(frames.costs, 0.95),
              1000 * cpu / (intervals.size() + 1));
}

// Runs the event loop for a while without polling it, so the wait costs no processor time.
void wait_ms(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QObject* make(QQmlEngine& engine, const QByteArray& document, QQuickItem* parent) {
  QQmlComponent component(&engine);
  component.setData(document, QUrl());
  QObject* object = component.create();
  if (!object) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    std::exit(1);
  }
  if (auto* item = qobject_cast<QQuickItem*>(object)) item->setParentItem(parent);
  return object;
}

template <class Visit>
void each_item(QQuickItem* item, Visit visit) {
  visit(item);
  for (QQuickItem* child : item->childItems()) each_item(child, visit);
}

// Everything under the item that is a running QML timer or animation.
QStringList running_below(QObject* object) {
  QStringList running;
  const char* name = object->metaObject()->className();
  const bool timer_or_animation = object->inherits("QQmlTimer") || object->inherits("QQuickAbstractAnimation");
  if (timer_or_animation && object->property("running").toBool()) running << name;
  for (QObject* child : object->children()) running << running_below(child);
  if (auto* item = qobject_cast<QQuickItem*>(object))
    for (QQuickItem* child : item->childItems())
      if (child->parent() != object) running << running_below(child);
  return running;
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
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QFile loadavg("/proc/loadavg");
  const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : "?";
  std::printf("renderer: %s, window %dx%d, %.0f s each; load average %s on %d cores\n",
              window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "OpenGL",
              window.width(), window.height(), seconds, load.constData(), QThread::idealThreadCount());

  // The reference: one rectangle moving across the window, nothing else.
  {
    std::unique_ptr<QObject> moving(make(engine,
        "import QtQuick\nRectangle { width: 1680; height: 1440; color: 'black'\n"
        "  Rectangle { width: 200; height: 200; color: 'white'\n"
        "    NumberAnimation on x { from: 0; to: 1480; duration: 1000; loops: Animation.Infinite } } }",
        window.contentItem()));
    wait_ms(500);
    frames.start();
    const double before = cpu_seconds();
    wait_ms(int(seconds * 1000));
    std::printf("animating:\n");
    report("one moving rectangle (reference)", frames.stop(), seconds, cpu_seconds() - before);
  }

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
