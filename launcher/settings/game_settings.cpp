/*
 * Backs the QML settings page with a Settings value that is read from one file and written back to
 * it. reload replaces settings_ from the file; a read failure goes into error_ and the defaults
 * are used. store writes each change to the file before taking it into settings_, and it refuses
 * changes while locked or while error_ is set. resetToDefaults is the way out of an error: it sets
 * the unreadable file aside and then writes the defaults.
 */
#include "launcher/settings/game_settings.h"

#include <QJSEngine>

#include <filesystem>
#include <system_error>

#include "launcher/settings/settings_file.h"
#include "launcher/settings/webcams.h"
#include "os/utf8.h"

namespace launcher {
namespace {

// kNothingThere lets a reset go on when the settings file does not exist.
enum class Kept { kYes, kNothingThere, kNo };

// Keeps a file that could not be used beside it as <path>.bad, replacing an older
// one: moved when it can be, else copied, so that it can still be repaired.
Kept keep_as_bad(const std::string& path, std::string* error) {
  const std::filesystem::path from = os::utf8_path(path);
  const std::filesystem::path to = os::utf8_path(path + ".bad");
  std::error_code code;
  std::filesystem::rename(from, to, code);
  if (!code) return Kept::kYes;
  // A missing file is no failure: there is nothing to keep, so the reset may proceed.
  if (code == std::errc::no_such_file_or_directory) return Kept::kNothingThere;
  // When the move fails, a copy still keeps the old contents; overwrite_existing replaces an older
  // .bad.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, code);
  if (!code) return Kept::kYes;
  *error = "cannot keep " + path + " as " + to.filename().string() + ": " + code.message() +
           "; the settings were not reset";
  return Kept::kNo;
}

}  // namespace

GameSettings::GameSettings(const QString& path, QObject* parent) : QObject(parent), path_(path) {
  instance = this;
  reload();
}

GameSettings::~GameSettings() {
  // Only the current instance clears the pointer, so destroying an older object does not unset a
  // newer one.
  if (instance == this) instance = nullptr;
}

GameSettings* GameSettings::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

void GameSettings::setLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  // Unlocking rereads the file, so the page shows whatever the file holds now.
  if (!locked) reload();
  emit lockedChanged();
}

QStringList GameSettings::aspectNames() const {
  QStringList names;
  for (const AspectRatio& row : kAspectRatios) names << QString::fromUtf8(row.name);
  return names;
}

void GameSettings::reload() {
  error_.clear();
  warning_.clear();
  Settings fresh;
  std::string message;
  if (!read_settings(path_.toStdString(), fresh, &message)) {
    error_ = QString::fromStdString(message);
    // The defaults are shown, but the error blocks store, so they are never written over the file
    // that failed to read.
    fresh = Settings{};
  } else if (!message.empty()) {
    warning_ = QString::fromStdString(message);
  }
  settings_ = std::move(fresh);
  emit changed();
}

void GameSettings::resetToDefaults() {
  if (locked_ || path_.isEmpty()) return;
  const std::string path = path_.toStdString();
  QString note;
  // Only a file that failed to read is set aside; a readable one is simply overwritten.
  if (!error_.isEmpty()) {
    std::string why;
    switch (keep_as_bad(path, &why)) {
      case Kept::kYes:
        note = QStringLiteral("The old file was kept as settings.toml.bad.");
        break;
      case Kept::kNothingThere:
        break;
      case Kept::kNo:
        error_ = QString::fromStdString(why);
        // Nothing is reset when the old file cannot be kept, so its contents are not lost.
        emit changed();
        return;
    }
  }
  settings_ = Settings{};
  std::string write_error;
  // settings_ holds the defaults even when the write fails; error_ then reports the failure and
  // keeps store blocked.
  error_ = write_settings(path, settings_, &write_error) ? QString() : QString::fromStdString(write_error);
  warning_ = error_.isEmpty() ? note : QString();
  emit changed();
}

QStringList GameSettings::webcams() const {
  QStringList names;
  for (const std::string& name : list_webcams()) names << QString::fromStdString(name);
  return names;
}

template <typename T>
void GameSettings::store(T Settings::*field, T value) {
  if (locked_ || !error_.isEmpty() || path_.isEmpty()) {
    // changed is emitted even when the change is refused, so views reading the properties show the
    // stored value again.
    emit changed();
    return;
  }
  Settings next = settings_;
  next.*field = std::move(value);
  // An unchanged value writes nothing and emits nothing.
  if (next == settings_) return;
  std::string write_error;
  // Here settings_ changes only after the file has been written, so the page never shows a stored
  // value the file lacks.
  if (write_settings(path_.toStdString(), next, &write_error)) {
    settings_ = std::move(next);
  } else {
    error_ = QString::fromStdString(write_error);
  }
  emit changed();
}

// store is defined only in this file, so each field type it is used with needs an instantiation
// here: bool, 32-bit integer, byte and string.
template void GameSettings::store(bool Settings::*, bool);
template void GameSettings::store(std::int32_t Settings::*, std::int32_t);
template void GameSettings::store(std::uint8_t Settings::*, std::uint8_t);
template void GameSettings::store(std::string Settings::*, std::string);

}  // namespace launcher
