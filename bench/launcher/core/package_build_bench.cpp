// A build of the sample game started from the launcher, beside the same build by
// varnok-cli with the same number of compile jobs (the launcher's: one per hardware
// thread), on one copy of the sample package. The two alternate, each round in the
// other order; each build's time is printed with the processor time it took, then the
// medians, their ratio, and the median of each round's ratio (the two builds of a round
// ran on the same load). The processor times do not follow the machine's load: they
// show what the launcher adds to the builder's work wherever the wall time is noisy.
//
//   launcher_package_build_bench [ROUNDS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "launcher/core/launcher.h"

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Processor seconds used so far by this process in all its threads (the builder's and
// the controller's), or by the child processes it has waited for (with the processes
// they waited for: a varnok-cli run holds its compile jobs).
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor seconds of the last build of each kind: all of it, and the launcher's
// own threads alone.
double cli_cpu = 0, launcher_cpu = 0, launcher_own_cpu = 0;

// Runs the event loop until `done` holds; false after `limit_ms` without it. The loop
// sleeps until an event comes (a tick at the latest): a loop that polled would take a
// core from the compile jobs it measures.
template <typename Done>
bool wait_until(Done done, int limit_ms) {
  QElapsedTimer timer;
  timer.start();
  QTimer tick;
  tick.start(100);
  while (!done()) {
    if (timer.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Lets the launcher's own work after a build (rescan, pictures, image check) finish, so
// that it does not fall into the next build's time.
void settle(launcher::Launcher& launcher) {
  QElapsedTimer quiet;
  quiet.start();
  wait_until([&] {
    if (launcher.checking() || !launcher.verifyingId().isEmpty()) quiet.restart();
    return quiet.elapsed() > 1000;
  }, 600 * 1000);
}

double cli_build(const fs::path& root, unsigned jobs) {
  QProcess cli;
  cli.setProcessChannelMode(QProcess::MergedChannels);
  cli.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  const double children = cpu_seconds(RUSAGE_CHILDREN);
  cli.start(QString::fromStdString((root / "varnok-cli").string()), {"--force", "--jobs", QString::number(jobs)});
  if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
    std::fprintf(stderr, "varnok-cli failed\n");
    std::exit(1);
  }
  const double seconds = timer.elapsed() / 1000.0;
  cli_cpu = cpu_seconds(RUSAGE_CHILDREN) - children;
  return seconds;
}

double launcher_build(launcher::Launcher& launcher) {
  QString text;
  bool error = true;
  const auto connection = QObject::connect(&launcher, &launcher::Launcher::message, [&](const QString& t, bool e) {
    if (launcher.buildingId().isEmpty() && text.isEmpty()) {
      text = t;
      error = e;
    }
  });
  QElapsedTimer timer;
  timer.start();
  const double own = cpu_seconds(RUSAGE_SELF), children = cpu_seconds(RUSAGE_CHILDREN);
  launcher.build(0);
  wait_until([&] { return !text.isEmpty(); }, 3600 * 1000);
  const double seconds = timer.elapsed() / 1000.0;
  launcher_own_cpu = cpu_seconds(RUSAGE_SELF) - own;
  launcher_cpu = launcher_own_cpu + cpu_seconds(RUSAGE_CHILDREN) - children;
  QObject::disconnect(connection);
  if (error) {
    std::fprintf(stderr, "the launcher's build failed: %s\n", qPrintable(text));
    std::exit(1);
  }
  settle(launcher);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path package = VARNOK_PACKAGE_DIR;
  for (const char* part : {"sdk", "ISO"}) fs::copy(package / part, root / part, fs::copy_options::recursive);
  fs::copy(package / "varnok-cli", root / "varnok-cli");

  launcher::Home home;
  std::string error;
  if (!launcher::load_home(root, {}, &home, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  launcher::Launcher launcher(std::move(home), QString(), QString());
  if (!wait_until([&] { return !launcher.games()->rows().value(0).image.isEmpty(); }, 60000)) {
    std::fprintf(stderr, "the scan found no disc image\n");
    return 1;
  }
  settle(launcher);

  const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::printf("sample game, %u compile jobs, seconds per build:\n", jobs);
  std::vector<double> cli, from_launcher, ratios;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      cli.push_back(cli_build(root, jobs));
      from_launcher.push_back(launcher_build(launcher));
    } else {
      from_launcher.push_back(launcher_build(launcher));
      cli.push_back(cli_build(root, jobs));
    }
    ratios.push_back(from_launcher.back() / cli.back());
    std::printf("  round %d: varnok-cli %6.2f   launcher %6.2f   ratio %.3f   processor seconds: varnok-cli %6.2f, "
                "launcher %6.2f (its own threads %4.2f)\n",
                round + 1, cli.back(), from_launcher.back(), ratios.back(), cli_cpu, launcher_cpu, launcher_own_cpu);
    std::fflush(stdout);
  }
  const double a = median(cli), b = median(from_launcher);
  std::printf("median: varnok-cli %.2f s, launcher %.2f s, launcher / varnok-cli %.3f; median of the rounds' ratios %.3f\n",
              a, b, b / a, median(ratios));
  return 0;
}
