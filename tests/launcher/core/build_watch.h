// Follows the builds of a controller: every progress value and progress text it
// showed, in order, and the message that ended each build (the one sent right as the
// build ends; the disc image check sends messages of its own meanwhile).
#pragma once

#include <QTest>

#include <vector>

#include "launcher/core/launcher.h"

struct BuildWatch {
  explicit BuildWatch(launcher::Launcher* controller) : controller(controller) {
    QObject::connect(controller, &launcher::Launcher::progressChanged, controller, [this] {
      if (progress.empty() || progress.back() != this->controller->progress()) progress.push_back(this->controller->progress());
      if (texts.isEmpty() || texts.back() != this->controller->progressText()) texts.append(this->controller->progressText());
    });
    QObject::connect(controller, &launcher::Launcher::buildingChanged, controller,
                     [this] { ending = this->controller->buildingId().isEmpty(); });
    QObject::connect(controller, &launcher::Launcher::message, controller, [this](const QString& text, bool error) {
      if (ending) ends.append({text, error});
      ending = false;
    });
  }

  // Waits until `count` builds have ended; false when they did not in time.
  bool wait_for_end(int count = 1, int seconds = 600) {
    return QTest::qWaitFor([&] { return ends.size() >= count; }, seconds * 1000);
  }
  QString text(int build = 0) const { return ends.value(build).first; }
  bool error(int build = 0) const { return ends.value(build).second; }

  launcher::Launcher* controller;
  bool ending = false;
  QList<QPair<QString, bool>> ends;
  std::vector<double> progress;
  QStringList texts;
};
