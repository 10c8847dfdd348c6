/*
 * Implements the pieces the screens' frame benchmarks share. A FrameClock hooks two render-thread
 * signals of one window: beforeSynchronizing marks when a frame's work begins, and frameSwapped
 * stores when it was shown and what it cost into slots filled in advance. The GUI thread brackets
 * a measured wait with start and stop, and stop turns the stamps into sorted millisecond lists
 * that report reads through at. show_with_reference runs that cycle once on a plain moving
 * rectangle.
 */
#include "frame_clock.h"

#include <sys/resource.h>

#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace screens_bench {

// Both vectors have 1<<20 slots, so the render thread never allocates while recording; a frame
// past the last slot is dropped.
FrameClock::FrameClock(QQuickWindow* window) : stamps_(1 << 20), render_(1 << 20) {
    clock_.start();
    // A direct connection runs the lambda on the render thread that emits the signal;
    // render_start_ is read only by the swap handler on that same thread, so it needs no atomic.
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] { render_start_ = clock_.nsecsElapsed(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
      // This handler is the only place count_ is advanced, so a relaxed load suffices; the release
      // store below makes the slot's stamps visible to stop's acquire load on the GUI thread.
      const int at = count_.load(std::memory_order_relaxed);
      if (recording_.load() && at < static_cast<int>(stamps_.size())) {
        stamps_[at] = clock_.nsecsElapsed();
        render_[at] = stamps_[at] - render_start_;
        count_.store(at + 1, std::memory_order_release);
      }
    }, Qt::DirectConnection);
  }

FrameClock::Frames FrameClock::stop() {
    recording_.store(false);
    const int count = count_.load(std::memory_order_acquire);
    Frames frames;
    // n stamps give n−1 intervals, and the first frame's cost is left out too, so both lists have
    // the same length: stamps at 0, 16.6 and 33.3 ms give intervals of 16.6 and 16.7 ms.
    for (int i = 1; i < count; ++i) {
      frames.intervals.push_back((stamps_[i] - stamps_[i - 1]) / 1e6);
      frames.costs.push_back(render_[i] / 1e6);
    }
    // Sorting lets at pick a share by index and lets report take the last interval as the maximum.
    std::sort(frames.intervals.begin(), frames.intervals.end());
    std::sort(frames.costs.begin(), frames.costs.end());
    return frames;
  }

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // User plus system time; RUSAGE_SELF covers every thread of the process.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double at(const std::vector<double>& sorted, double share) {
  // The index is share × size, truncated and held to the last element: for 10 values, 0.5 picks
  // index 5, 0.95 picks 9, and 1.0 gives 10, which is held to 9.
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
  // n intervals lie between n+1 frames, hence the +1 in frames per second and processor time per
  // frame.
  std::printf("  %-34s %5.1f frames/s; between frames: median %5.2f ms, 95%% %5.2f, 99%% %5.2f, max %6.2f, %ld of %zu "
              "over 16.7 ms; drawing a frame: median %5.2f ms, 95%% %5.2f; processor time per frame %5.2f ms\n",
              what, (intervals.size() + 1) / seconds, at(intervals, 0.5), at(intervals, 0.95), at(intervals, 0.99),
              intervals.back(), long(slow), intervals.size(), at(frames.costs, 0.5), at(frames.costs, 0.95),
              1000 * cpu / (intervals.size() + 1));
}

void wait_ms(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // exec keeps handling events until the single-shot timer quits the loop, so rendering and
  // animations go on during the wait.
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
  // Only an item is given a parent item; any other object is returned unplaced, and the caller
  // owns it either way.
  if (auto* item = qobject_cast<QQuickItem*>(object)) item->setParentItem(parent);
  return object;
}

QStringList running_below(QObject* object) {
  QStringList running;
  const char* name = object->metaObject()->className();
  const bool timer_or_animation = object->inherits("QQmlTimer") || object->inherits("QQuickAbstractAnimation");
  if (timer_or_animation && object->property("running").toBool()) running << name;
  for (QObject* child : object->children()) running << running_below(child);
  // Visual children whose QObject parent is this object were already visited through children(),
  // so only the others are walked here.
  if (auto* item = qobject_cast<QQuickItem*>(object))
    for (QQuickItem* child : item->childItems())
      if (child->parent() != object) running << running_below(child);
  return running;
}

namespace {

void print_setup(QQuickWindow& window, double seconds) {
  QFile loadavg("/proc/loadavg");
  const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : "?";
  std::printf("renderer: %s, window %dx%d, %.0f s each; load average %s on %d cores\n",
              window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "OpenGL",
              window.width(), window.height(), seconds, load.constData(), QThread::idealThreadCount());
}

void report_reference(QQmlEngine& engine, QQuickWindow& window, FrameClock& frames, double seconds) {
  // The square's x runs from 0 to the window's width minus its 200 px, so it stays whole inside
  // the window, crossing once a second forever.
  const QByteArray document = QString("import QtQuick\nRectangle { anchors.fill: parent; color: 'black'\n"
                                       "  Rectangle { width: 200; height: 200; color: 'white'\n"
                                       "    NumberAnimation on x { from: 0; to: %1; duration: 1000; loops: Animation.Infinite } } }")
                                   .arg(window.width() - 200)
                                   .toUtf8();
  std::unique_ptr<QObject> moving(make(engine, document, window.contentItem()));
  wait_ms(500);
  frames.start();
  const double before = cpu_seconds();
  wait_ms(int(seconds * 1000));
  std::printf("animating:\n");
  report("one moving rectangle (reference)", frames.stop(), seconds, cpu_seconds() - before);
}

}  // namespace

bool show_with_reference(QQmlEngine& engine, QQuickWindow& window, FrameClock& frames, double seconds) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  print_setup(window, seconds);
  report_reference(engine, window, frames, seconds);
  return true;
}

}  // namespace screens_bench
