// Drops onto a window as the desktop delivers them: an enter, a move and the drop, each
// sent to the window, carrying the formats a test names. Qt Quick's own Drag attached
// property carries no data within a window, so a drop of files cannot be made with it.
#pragma once

#include <QObject>
#include <QVariantMap>

class QQuickWindow;

namespace screens_rig {

class WindowDrops : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Drops at (x, y) of the window a payload of mime type -> text, with the copy action
  // proposed. Gives the action the window accepted, or Qt.IgnoreAction when it refused
  // the drag or the drop.
  Q_INVOKABLE int drop(QQuickWindow* window, double x, double y, const QVariantMap& formats);
};

// Makes WindowDrops a singleton of the module Varnok.ScreensRig.
void register_window_drops();

}  // namespace screens_rig
