// The QML singleton GameSettings: settings.toml made editable from the launcher's
// screens. Every change rewrites the whole file at once; while a game runs the game
// owns the file, and the setters refuse.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "launcher/settings/settings.h"

class QJSEngine;
class QQmlEngine;

namespace launcher {

class GameSettings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString warning READ warning NOTIFY changed)
  Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY changed)
  Q_PROPERTY(int windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
  Q_PROPERTY(int windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
  Q_PROPERTY(int aspect READ aspect WRITE setAspect NOTIFY changed)
  Q_PROPERTY(QStringList aspectNames READ aspectNames CONSTANT)
  Q_PROPERTY(int internalResolution READ internalResolution WRITE setInternalResolution NOTIFY changed)
  Q_PROPERTY(bool vsync READ vsync WRITE setVsync NOTIFY changed)
  Q_PROPERTY(bool evenPacing READ evenPacing WRITE setEvenPacing NOTIFY changed)
  Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY changed)
  Q_PROPERTY(bool freePlay READ freePlay WRITE setFreePlay NOTIFY changed)
  Q_PROPERTY(bool pauseInMenu READ pauseInMenu WRITE setPauseInMenu NOTIFY changed)
  Q_PROPERTY(bool pauseInBackground READ pauseInBackground WRITE setPauseInBackground NOTIFY changed)
  Q_PROPERTY(QString card READ card WRITE setCard NOTIFY changed)
  Q_PROPERTY(int camera READ camera WRITE setCamera NOTIFY changed)
  Q_PROPERTY(QString webcam READ webcam WRITE setWebcam NOTIFY changed)
  Q_PROPERTY(bool richPresence READ richPresence WRITE setRichPresence NOTIFY changed)
  Q_PROPERTY(int cabinet READ cabinet WRITE setCabinet NOTIFY changed)
  Q_PROPERTY(bool lan READ lan WRITE setLan NOTIFY changed)
  Q_PROPERTY(int linkPort READ linkPort WRITE setLinkPort NOTIFY changed)

 public:
  // The one object, made by the launcher's start-up; null before and after it.
  static inline GameSettings* instance = nullptr;

  // `path` is settings.toml in the user folder, or empty when the home has no games
  // (then nothing is read or written). Reads the file at once.
  explicit GameSettings(const QString& path, QObject* parent = nullptr);
  ~GameSettings() override;

  // The QML engine's factory: the start-up's object, never owned by the engine.
  static GameSettings* create(QQmlEngine*, QJSEngine*);

  // For the start-up: locked while a game runs; unlocking reads the file again,
  // since the game may have changed it from its menu.
  void setLocked(bool locked);

  const Settings& settings() const { return settings_; }

  bool locked() const { return locked_; }
  QString error() const { return error_; }
  QString warning() const { return warning_; }
  bool fullscreen() const { return settings_.fullscreen; }
  int windowWidth() const { return settings_.window_width; }
  int windowHeight() const { return settings_.window_height; }
  int aspect() const { return settings_.aspect; }
  QStringList aspectNames() const;
  int internalResolution() const { return settings_.internal_resolution; }
  bool vsync() const { return settings_.vsync; }
  bool evenPacing() const { return settings_.even_pacing; }
  int volume() const { return settings_.volume; }
  bool freePlay() const { return settings_.free_play; }
  bool pauseInMenu() const { return settings_.pause_in_menu; }
  bool pauseInBackground() const { return settings_.pause_in_background; }
  QString card() const { return QString::fromStdString(settings_.card); }
  int camera() const { return settings_.camera; }
  QString webcam() const { return QString::fromStdString(settings_.webcam); }
  bool richPresence() const { return settings_.rich_presence; }
  int cabinet() const { return settings_.cabinet; }
  bool lan() const { return settings_.lan; }
  int linkPort() const { return settings_.port; }

  void setFullscreen(bool value) { store(&Settings::fullscreen, value); }
  void setWindowWidth(int value) { store(&Settings::window_width, kWindowWidthRange.clamp(value)); }
  void setWindowHeight(int value) { store(&Settings::window_height, kWindowHeightRange.clamp(value)); }
  void setAspect(int value) { store(&Settings::aspect, static_cast<std::uint8_t>(kAspectRange.clamp(value))); }
  void setInternalResolution(int value) {
    store(&Settings::internal_resolution, kInternalResolutionRange.clamp(value));
  }
  void setVsync(bool value) { store(&Settings::vsync, value); }
  void setEvenPacing(bool value) { store(&Settings::even_pacing, value); }
  void setVolume(int value) { store(&Settings::volume, kVolumeRange.clamp(value)); }
  void setFreePlay(bool value) { store(&Settings::free_play, value); }
  void setPauseInMenu(bool value) { store(&Settings::pause_in_menu, value); }
  void setPauseInBackground(bool value) { store(&Settings::pause_in_background, value); }
  void setCard(const QString& value) { store(&Settings::card, value.toStdString()); }
  void setCamera(int value) { store(&Settings::camera, static_cast<std::uint8_t>(kCameraRange.clamp(value))); }
  void setWebcam(const QString& value) { store(&Settings::webcam, value.toStdString()); }
  void setRichPresence(bool value) { store(&Settings::rich_presence, value); }
  void setCabinet(int value) { store(&Settings::cabinet, kCabinetRange.clamp(value)); }
  void setLan(bool value) { store(&Settings::lan, value); }
  void setLinkPort(int value) { store(&Settings::port, kPortRange.clamp(value)); }

 signals:
  void changed();
  void lockedChanged();

 public:
  // Reads the file again into a record of defaults (values it lacks go back to
  // theirs). Never writes.
  Q_INVOKABLE void reload();
  // Writes the defaults over the file. A file that could not be used is kept first
  // as settings.toml.bad; when it cannot be kept, nothing is reset.
  Q_INVOKABLE void resetToDefaults();
  // The cameras connected now.
  Q_INVOKABLE QStringList webcams() const;

 private:
  // Every setter: refused while locked, in error or without a file (the signal makes
  // the screen show the value in force again); nothing for an equal value; otherwise
  // the whole file is written and, when that worked, the value is in force.
  template <typename T>
  void store(T Settings::*field, T value);

  QString path_;
  Settings settings_;
  QString error_;
  QString warning_;
  bool locked_ = false;
};

}  // namespace launcher
