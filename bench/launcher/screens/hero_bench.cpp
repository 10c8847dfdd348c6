// The hero backdrop at the launcher's first window size: frames while its pictures
// cross-fade one after another (a rotation tick every 1.5 s, so a fade always runs),
// beside one rectangle moving in the same window; then Home with two games over the
// backdrop, still between two ticks: frames drawn, processor time and running timers
// and animations (only the rotation timer should run).
//
//   xvfb-run -a -s "-screen 0 1920x1600x24" build/bench/launcher/screens/screens_hero_bench [SECONDS [WxH]]
//
// Under xvfb-run it measures OpenGL through Mesa, with the blur; with
// QT_QPA_PLATFORM=offscreen the software scene graph, without it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frame_clock.h"
#include "launcher/core/launcher.h"
#include "launcher/news/news.h"
#include "launcher/update/updater.h"
#include "module.h"

using namespace screens_bench;

namespace {

QObject* rotation_timer(QObject* hero) {
  for (QObject* child : hero->children())
    if (child->inherits("QQmlTimer") && child->property("interval").toInt() == 9000) return child;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  screens_rig::prepare_application();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  int width = 1280, height = 760;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;

  // The news panel on Home reads the real controller's home; the screens see the
  // controller's stand-in, which holds the two games.
  QTemporaryDir home;
  const std::filesystem::path root = home.path().toStdString();
  std::filesystem::create_directories(root / "sdk" / "games" / "tl1");
  std::ofstream(root / "sdk" / "package.toml") << "version = '1.0.4'\ngames = ['tl1']\n";
  std::ofstream(root / "sdk" / "games" / "tl1" / "game.toml") << "id = 'GZXE01'\ntitle = 'Tarnello'\nexecutable = 'x'\n";
  std::unique_ptr<launcher::Launcher> controller = screens_rig::real_launcher(root, nullptr);
  controller->prefs().news_enabled = false;
  launcher::Updater updater;
  launcher::News news;
  screens_rig::use_real_objects({nullptr, nullptr, nullptr, &news, &updater, false});

  QQmlEngine engine;
  screens_rig::prepare_engine(engine);
  QQuickWindow window;
  window.resize(width, height);
  FrameClock frames(&window);
  if (!show_with_reference(engine, window, frames, seconds)) return 1;

  const QString pictures = QDir(PICTURES).absolutePath();
  const QByteArray heroes = QString("['file://%1/hero_0.png', 'file://%1/hero_1.png', 'file://%1/hero_2.png']")
                                .arg(pictures).toUtf8();
  std::unique_ptr<QObject> page(make(engine,
      "import QtQuick\nimport Varnok.Launcher\nItem { anchors.fill: parent\n"
      "  property alias hero: hero\n  property alias home: home\n"
      "  HeroPane { id: hero; anchors.fill: parent; game: ({ heroes: " + heroes + " }) }\n"
      "  HomeView { id: home; anchors.fill: parent; visible: false }\n"
      "  Component.onCompleted: Launcher.setGames([\n"
      "    { gameId: 'GZXE01', title: 'Tarnello', gameState: Launcher.Ready },\n"
      "    { gameId: 'GZXE02', title: 'Tarnello 2', gameState: Launcher.NotBuilt }]) }",
      window.contentItem()));
  QObject* hero = page->property("hero").value<QObject*>();
  QObject* rotation = rotation_timer(hero);
  wait_ms(1000);

  // A tick every 1.5 s: each fade (60 ms, then 1400 ms) has ended just before the next.
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [rotation] { QMetaObject::invokeMethod(rotation, "triggered"); });
  QMetaObject::invokeMethod(rotation, "triggered");
  ticks.start(1500);
  frames.start();
  const double fading_before = cpu_seconds();
  wait_ms(int(seconds * 1000));
  report("the backdrop cross-fading", frames.stop(), seconds, cpu_seconds() - fading_before);
  ticks.stop();

  // Home over the backdrop, between two ticks of its own rotation timer.
  page->property("home").value<QObject*>()->setProperty("visible", true);
  QMetaObject::invokeMethod(rotation, "stop");
  QMetaObject::invokeMethod(rotation, "start");
  wait_ms(2000);
  frames.start();
  const double before = cpu_seconds();
  QElapsedTimer wall;
  wall.start();
  wait_ms(int(std::min(seconds, 6.0) * 1000));
  const double used = cpu_seconds() - before;
  const FrameClock::Frames still = frames.stop();
  const QStringList running = running_below(page.get());
  std::printf("still, Home over the backdrop between two ticks:\n  frames drawn %zu, processor time %.3f s (%.3f %% of "
              "one core), running timers and animations: %s\n",
              still.intervals.empty() ? 0 : still.intervals.size() + 1, used, 100.0 * used / (wall.elapsed() / 1000.0),
              running.isEmpty() ? "none" : qPrintable(running.join(", ")));
  return 0;
}
