// The QML singleton Controls behind the controls page: the bindings of one kind of
// device at a time, captures, removals, the tuning values, the connected controllers,
// and controls.toml saved after every change. While a game runs it has no back end:
// the devices are closed and the file, which the game reads, is left alone.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace launcher {

class Input;

class Controls : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int capturing READ capturing NOTIFY changed)
  Q_PROPERTY(double forceFeedback READ forceFeedback WRITE setForceFeedback NOTIFY changed)
  Q_PROPERTY(double steerSpeed READ steerSpeed WRITE setSteerSpeed NOTIFY changed)
  Q_PROPERTY(double deadzone READ deadzone WRITE setDeadzone NOTIFY changed)
  Q_PROPERTY(bool backgroundInput READ backgroundInput WRITE setBackgroundInput NOTIFY changed)
  Q_PROPERTY(QStringList connected READ connected NOTIFY devicesChanged)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  // How often SDL's events are drained: controllers plugged in or out show at once,
  // and a capture reacts within a frame.
  static constexpr int kPollMs = 16;

  // The one object, made by the launcher's start-up; null before and after it.
  static inline Controls* instance = nullptr;

  // `path` is controls.toml in the user folder, or empty when the home has no games
  // (then nothing is read or written). Starts the input at once.
  explicit Controls(const QString& path, QObject* parent = nullptr);
  ~Controls() override;

  // The QML engine's factory: the start-up's object, never owned by the engine.
  static Controls* create(QQmlEngine*, QJSEngine*);

  // The end of a game: starts the input when it is stopped.
  void start();
  // The start of a game: closes the devices, quits SDL's controller subsystems and
  // leaves the file alone until start().
  void stop();
  // After a restored backup: reads the file anew and reopens the devices, when the
  // input runs (otherwise the end of the game will).
  void reload();

  int device() const { return device_; }
  QVariantList rows() const;
  int capturing() const;
  double forceFeedback() const;
  double steerSpeed() const;
  double deadzone() const;
  bool backgroundInput() const;
  QStringList connected() const { return connected_; }
  bool locked() const { return !input_; }
  bool loadFailed() const { return load_failed_; }
  QString error() const { return error_; }

  void setDevice(int device);
  void setForceFeedback(double value);
  void setSteerSpeed(double value);
  void setDeadzone(double value);
  void setBackgroundInput(bool value);

  Q_INVOKABLE void startCapture(int control);
  Q_INVOKABLE void cancelCapture();
  Q_INVOKABLE void removeBinding(int control, int index);
  Q_INVOKABLE void restoreDefaults();

 signals:
  void changed();
  void devicesChanged();

 protected:
  // While a capture runs, takes every key event of the application: a key press
  // becomes the captured key, and nothing reaches the page.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startInput();
  void poll();
  void refreshDevices();
  // Saves after a change (not while the file that failed to load is in place); the
  // error becomes the save's, after `earlier` when that is not empty.
  void saveControls(const QString& earlier = {});
  // Whether edits go to the back end: not while a game runs or the file is protected.
  bool editable() const { return input_ && !load_failed_; }
  void endCapture();

  QString path_;
  QString error_;
  std::unique_ptr<Input> input_;
  QTimer timer_;
  int device_ = 0;
  int capturing_ = -1;
  bool load_failed_ = false;
  QStringList connected_;
};

}  // namespace launcher
