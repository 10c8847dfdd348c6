// What the controls page's input polling costs while the launcher sits idle, and how
// fast a capture reacts.
//
// Cost, as a share of one core over a stretch of idle event loop: first a reference
// loop woken by a timer of the same period that does nothing, then the Controls object
// with a virtual gamepad and a virtual wheel attached and no capture running. For each,
// the process's CPU time (every thread, SDL's included, and the event loop's wake-ups)
// and the CPU time spent inside the timer's handler (for Controls: the poll itself, at
// its real pace). Then one drain of SDL's empty queue in a tight loop.
//
// Reaction: a capture on the wheel's gas; an axis moves at a random moment of the poll
// period; measured is the time until the poll sees the input (it binds in the same
// step) and until the binding is saved to controls.toml.
//
// controls_poll_bench [SECONDS] (default 60 for each of the two loops)
#include <SDL3/SDL.h>

#include "support/virtual_controller.h"
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "launcher/controls/controls.h"

namespace {

double cpu_seconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void run_loop_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

SDL_JoystickID attach(SDL_JoystickType type, const char* name) { return attach_virtual_controller(type, name); }

// Adds up the thread CPU time spent handling the timer events of `period` ms timers.
class TimedApplication : public QCoreApplication {
 public:
  TimedApplication(int& argc, char** argv, int period) : QCoreApplication(argc, argv), period_(period) {}

  bool notify(QObject* receiver, QEvent* event) override {
    auto* timer = event->type() == QEvent::Timer ? qobject_cast<QTimer*>(receiver) : nullptr;
    if (!timer || timer->interval() != period_) return QCoreApplication::notify(receiver, event);
    const double before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const bool result = QCoreApplication::notify(receiver, event);
    handler_seconds += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - before;
    ++handled;
    return result;
  }

  double handler_seconds = 0;
  long handled = 0;

 private:
  int period_;
};

struct Cost {
  double process_percent;
  double handler_percent;
  long ticks;
};

// Runs the event loop for `seconds`: the CPU it took, and the CPU inside the timer's
// handler, in percent of one core.
Cost idle_cost(TimedApplication& app, int seconds) {
  QElapsedTimer wall;
  app.handler_seconds = 0;
  app.handled = 0;
  const double cpu_before = cpu_seconds();
  wall.start();
  run_loop_for(seconds * 1000);
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return {100.0 * (cpu_seconds() - cpu_before) / elapsed, 100.0 * app.handler_seconds / elapsed, app.handled};
}

qint64 g_seen_ns = -1;
QElapsedTimer g_clock;

bool SDLCALL note_axis(void*, SDL_Event* event) {
  if (event->type == SDL_EVENT_JOYSTICK_AXIS_MOTION && g_seen_ns < 0 && event->jaxis.axis == 1 &&
      event->jaxis.value != 0) {
    g_seen_ns = g_clock.nsecsElapsed();
  }
  return true;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  TimedApplication app(argc, argv, launcher::Controls::kPollMs);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  QTemporaryDir dir;

  // The reference: an event loop woken at the same period, doing nothing.
  Cost reference{};
  {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(launcher::Controls::kPollMs);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start();
    reference = idle_cost(app, seconds);
  }

  launcher::Controls controls(QDir(dir.path()).filePath("controls.toml"));
  attach(SDL_JOYSTICK_TYPE_GAMEPAD, "Virtual Pad");
  const SDL_JoystickID wheel = attach(SDL_JOYSTICK_TYPE_WHEEL, "Virtual Wheel");
  while (controls.connected().size() < 2) run_loop_for(16);
  const Cost polling = idle_cost(app, seconds);

  std::printf("over %d s, in %% of one core:           process   inside the timer's handler   wake-ups\n", seconds);
  std::printf("idle event loop, %d ms timer (reference)  %6.3f   %6.3f                       %ld\n",
              launcher::Controls::kPollMs, reference.process_percent, reference.handler_percent, reference.ticks);
  std::printf("Controls polling, 2 virtual controllers   %6.3f   %6.3f                       %ld\n",
              polling.process_percent, polling.handler_percent, polling.ticks);
  std::printf("the polling's own work: %.3f %% of one core; the whole process above the reference: %.3f %%\n",
              polling.handler_percent - reference.handler_percent, polling.process_percent - reference.process_percent);

  // The poll's own work with nothing to report: draining SDL's empty queue, which pumps
  // the joystick drivers. Measured on this thread alone, the event loop left out.
  constexpr int kDrains = 20000;
  const double thread_before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
  SDL_Event event;
  for (int i = 0; i < kDrains; ++i) {
    while (SDL_PollEvent(&event)) {
    }
  }
  const double per_drain_us = (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread_before) / kDrains * 1e6;
  std::printf("one drain of SDL's queue: %.2f us of CPU, %.4f %% of one core at one drain per %d ms\n", per_drain_us,
              per_drain_us / (launcher::Controls::kPollMs * 1000.0) * 100.0, launcher::Controls::kPollMs);

  // Reaction of a capture: the wheel's axis 1 rests at 0 and moves at a random moment.
  SDL_AddEventWatch(note_axis, nullptr);
  g_clock.start();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> phase_ms(0, launcher::Controls::kPollMs);
  std::vector<double> seen_ms, saved_ms;
  controls.setDevice(2);
  SDL_Joystick* joystick = SDL_GetJoystickFromID(wheel);
  SDL_SetJoystickVirtualAxis(joystick, 1, 100);  // SDL reports the wheel's axes from now on
  run_loop_for(40);
  constexpr int kTrials = 100;
  for (int trial = 0; trial < kTrials; ++trial) {
    SDL_SetJoystickVirtualAxis(joystick, 1, 0);
    run_loop_for(40);  // the rest position reaches the poll before the capture starts
    controls.startCapture(3);  // gas
    run_loop_for(phase_ms(random));
    g_seen_ns = -1;
    const qint64 moved = g_clock.nsecsElapsed();
    SDL_SetJoystickVirtualAxis(joystick, 1, trial % 2 ? 30000 : -30000);
    while (controls.capturing() != -1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 saved = g_clock.nsecsElapsed();
    seen_ms.push_back(static_cast<double>(g_seen_ns - moved) / 1e6);
    saved_ms.push_back(static_cast<double>(saved - moved) / 1e6);
    controls.removeBinding(3, 0);  // the next trial binds anew
  }
  std::printf("capture reaction over %d inputs (poll period %d ms):\n", kTrials, launcher::Controls::kPollMs);
  std::printf("  seen and bound by the poll: median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
              percentile(seen_ms, 0.5), percentile(seen_ms, 0.95), percentile(seen_ms, 1.0));
  std::printf("  binding saved to the file:  median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
              percentile(saved_ms, 0.5), percentile(saved_ms, 0.95), percentile(saved_ms, 1.0));
  SDL_RemoveEventWatch(note_axis, nullptr);
  return 0;
}
