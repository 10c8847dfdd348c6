// What the screens' frame benchmarks share: the times of the frames a window shows,
// processor time, a report line, an idle wait, and the timers and animations still running.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QStringList>

#include <atomic>
#include <vector>

class QObject;
class QQmlEngine;
class QQuickItem;

namespace screens_bench {

// Frame times, written by the render thread while the window draws.
class FrameClock {
 public:
  explicit FrameClock(QQuickWindow* window);

  void start() {
    count_.store(0);
    recording_.store(true);
  }
  struct Frames {
    std::vector<double> intervals;  // between frames shown, ms, sorted
    std::vector<double> costs;      // from synchronising to the frame shown, ms, sorted
  };
  Frames stop();

 private:
  QElapsedTimer clock_;
  std::vector<qint64> stamps_;
  std::vector<qint64> render_;
  qint64 render_start_ = 0;  // render thread only
  std::atomic<int> count_{0};
  std::atomic<bool> recording_{false};
};

// The value at `share` (0 to 1) of a sorted, non-empty list.
double at(const std::vector<double>& sorted, double share);

// Processor time of every thread of the process so far, in seconds.
double cpu_seconds();

// One line: frames per second, the times between frames and to draw one, and `cpu`, the
// processor time of every thread over the same `seconds`, per frame.
void report(const char* what, const FrameClock::Frames& frames, double seconds, double cpu);

// Runs the event loop for a while without polling it, so the wait costs no processor time.
void wait_ms(int ms);

// A QML document made from text, its item placed under `parent`; exits on an error.
QObject* make(QQmlEngine& engine, const QByteArray& document, QQuickItem* parent);

// Shows the window and, once it is on screen, prints one line naming the renderer, the
// window's size, the time of each measurement and the machine's load (so figures from a
// busy machine are read as such), then measures and reports the reference every frame
// figure is read against: one rectangle moving across the window, nothing else, for
// `seconds`. False when the window never came on screen.
bool show_with_reference(QQmlEngine& engine, QQuickWindow& window, FrameClock& frames, double seconds);

// Everything under the object that is a running QML timer or animation.
QStringList running_below(QObject* object);

}  // namespace screens_bench
