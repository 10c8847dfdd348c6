/*
 * Builds a drag enter, a drag move and a drop from the test's format map and sends each one
 * straight to the window. register_window_drops exposes this to QML as a singleton, with a new
 * instance for each engine.
 */
#include "window_drops.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickWindow>

namespace screens_rig {

int WindowDrops::drop(QQuickWindow* window, double x, double y, const QVariantMap& formats) {
  if (!window) return Qt::IgnoreAction;
  QMimeData data;
  for (auto it = formats.begin(); it != formats.end(); ++it) data.setData(it.key(), it.value().toString().toUtf8());
  const QPoint at = QPointF(x, y).toPoint();
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  // A refused enter ends the drag here, so neither the move nor the drop is sent.
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent dropped(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &dropped);
  return dropped.isAccepted() ? int(dropped.dropAction()) : int(Qt::IgnoreAction);
}

void register_window_drops() {
  qmlRegisterSingletonType<WindowDrops>("Varnok.ScreensRig", 1, 0, "WindowDrops",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return new WindowDrops; });
}

}  // namespace screens_rig
