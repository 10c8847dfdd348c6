// A stand-in for the self-updater as the screens see it, for the states a test machine
// cannot put the real one in: an update downloading, unpacking, waiting or installing,
// and an offer this very program could install. Same properties, enum, signal and
// methods as the real one; every property can be written, and install() and cancel()
// are only recorded in `calls`.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace screens_rig {

class UpdaterStandIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name MEMBER name_ NOTIFY changed)
  Q_PROPERTY(QString page MEMBER page_ NOTIFY changed)
  Q_PROPERTY(bool canInstall MEMBER can_install_ NOTIFY changed)
  Q_PROPERTY(bool rebuilds MEMBER rebuilds_ NOTIFY changed)
  Q_PROPERTY(int sizeMB MEMBER size_mb_ NOTIFY changed)
  Q_PROPERTY(int state MEMBER state_ NOTIFY changed)
  Q_PROPERTY(double progress MEMBER progress_ NOTIFY changed)
  // The stand-in's own: the method calls so far, as "install()".
  Q_PROPERTY(QStringList calls MEMBER calls_ NOTIFY changed)

 public:
  enum State { Idle = 0, Downloading = 1, Unpacking = 2, Waiting = 3, Installing = 4 };
  Q_ENUM(State)

  explicit UpdaterStandIn(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE void install() { record("install()"); }
  Q_INVOKABLE void cancel() { record("cancel()"); }

 signals:
  void changed();

 private:
  void record(const QString& call);

  QString name_;
  QString page_;
  bool can_install_ = false;
  bool rebuilds_ = false;
  int size_mb_ = 0;
  int state_ = Idle;
  double progress_ = 0;
  QStringList calls_;
};

}  // namespace screens_rig
