// Follows one build of the controller: every progress value and progress text it
// showed, in order, and the message that ended it.
#pragma once

#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "launcher/core/launcher.h"

struct BuildWatch {
  explicit BuildWatch(launcher::Launcher* controller) : controller(controller), messages(controller, &launcher::Launcher::message) {
    QObject::connect(controller, &launcher::Launcher::progressChanged, controller, [this] {
      if (progress.empty() || progress.back() != this->controller->progress()) progress.push_back(this->controller->progress());
      if (texts.isEmpty() || texts.back() != this->controller->progressText()) texts.append(this->controller->progressText());
    });
  }

  // Waits for the message that ends the build; false when none came in time.
  bool wait_for_end(int seconds = 600) { return !messages.isEmpty() || messages.wait(seconds * 1000); }
  QString text() const { return messages.value(0).value(0).toString(); }
  bool error() const { return messages.value(0).value(1).toBool(); }

  launcher::Launcher* controller;
  QSignalSpy messages;
  std::vector<double> progress;
  QStringList texts;
};
