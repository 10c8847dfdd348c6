#include "launcher/app/look.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QQuickStyle>

#include "launcher/core/versions.h"

namespace launcher {
namespace {

constexpr const char* kFontFile = ":/qt/qml/Varnok/Launcher/fonts/MPLUSRounded1c-%1.ttf";
constexpr const char* kFontWeights[] = {"Regular", "ExtraBold"};
constexpr const char* kFontFamily = "Rounded Mplus 1c";
const QColor kLinkColour(59, 155, 239);

}  // namespace

void set_look(QGuiApplication& app) {
  QGuiApplication::setApplicationName("Varnok");
  QGuiApplication::setApplicationVersion(kLauncherVersion);
  QQuickStyle::setStyle("Basic");
  for (const char* weight : kFontWeights) QFontDatabase::addApplicationFont(QString(kFontFile).arg(weight));
  QGuiApplication::setFont(QFont(kFontFamily, -1, QFont::Normal, false));
  QPalette palette = app.palette();
  palette.setBrush(QPalette::All, QPalette::Link, QBrush(kLinkColour, Qt::SolidPattern));
  QGuiApplication::setPalette(palette);
}

}  // namespace launcher
