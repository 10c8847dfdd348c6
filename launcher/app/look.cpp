#include "launcher/app/look.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QQuickStyle>
#include <QResource>

#include "launcher/core/versions.h"

namespace launcher {
namespace {

constexpr const char* kFontFile = ":/qt/qml/Varnok/Launcher/fonts/MPLUSRounded1c-%1.ttf";
constexpr const char* kFontWeights[] = {"Regular", "ExtraBold"};
constexpr const char* kFontFamily = "Rounded Mplus 1c";
const QColor kLinkColour(59, 155, 239);

// Adds a font stored in the resources. An uncompressed one is handed over where it lies
// in the program instead of being copied: the fonts are megabytes, and only the pages
// the font engine reads are ever touched.
void add_font(const QString& path) {
  const QResource resource(path);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
    QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
  else
    QFontDatabase::addApplicationFont(path);
}

}  // namespace

void apply_look(QGuiApplication& app) {
  QGuiApplication::setApplicationName("Varnok");
  QGuiApplication::setApplicationVersion(kLauncherVersion);
  QQuickStyle::setStyle("Basic");
  for (const char* weight : kFontWeights) add_font(QString(kFontFile).arg(weight));
  QGuiApplication::setFont(QFont(kFontFamily, -1, QFont::Normal, false));
  QPalette palette = app.palette();
  palette.setBrush(QPalette::All, QPalette::Link, QBrush(kLinkColour, Qt::SolidPattern));
  QGuiApplication::setPalette(palette);
}

}  // namespace launcher
