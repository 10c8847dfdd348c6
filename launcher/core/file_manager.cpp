/*
 * Asks the desktop file manager, over the session bus, to show the file selected. With no bus, or
 * when the call comes back as an error, it opens the folder through QDesktopServices instead.
 */
#include "launcher/core/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace launcher {

void show_in_file_manager(const QString& file, QObject* context) {
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QDesktopServices::openUrl(folder);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()} << QString();
  // Never waited for on the GUI thread: a file manager may take its time to start.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
  // The watcher is parented to context, so if context is destroyed first, the watcher and this
  // handler go with it and no fallback runs. Otherwise the watcher deletes itself once answered.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* done) {
    if (done->isError()) QDesktopServices::openUrl(folder);
    done->deleteLater();
  });
}

}  // namespace launcher
