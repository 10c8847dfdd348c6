/*
 * Exposes a list of GameRow values to QML as a list model. The single kRoleNames table feeds both
 * roleNames and get, so a role added there reaches both. Picture paths are stored as plain paths
 * and turned into file URLs only when read. setRows replaces every row with a model reset, while
 * setRow changes one row in place.
 */
#include "launcher/core/game_list.h"

#include <QUrl>

namespace launcher {
namespace {

struct RoleName {
  int role;
  const char* name;
};
constexpr RoleName kRoleNames[] = {
    {GameList::GameIdRole, "gameId"},         {GameList::TitleRole, "title"},
    {GameList::ShortTitleRole, "shortTitle"}, {GameList::GameStateRole, "gameState"},
    {GameList::ImageRole, "image"},           {GameList::ExeRole, "exe"},
    {GameList::LogoRole, "logo"},             {GameList::TileRole, "tile"},
    {GameList::HeroesRole, "heroes"},         {GameList::DumpCheckRole, "dumpCheck"},
    {GameList::DumpNameRole, "dumpName"},     {GameList::DumpNoteRole, "dumpNote"},
    {GameList::ImageErrorRole, "imageError"}, {GameList::ImageNoteRole, "imageNote"},
};

// Pictures go to QML as file URLs; a missing picture stays an empty text rather than
// becoming a bare "file:" address.
QString picture_url(const QString& path) {
  return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

}  // namespace

GameList::GameList(QObject* parent) : QAbstractListModel(parent) {}

int GameList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant GameList::data(const QModelIndex& index, int role) const {
  // Rows out of range and unknown roles give an invalid QVariant.
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
  const GameRow& row = rows_.at(index.row());
  switch (role) {
    case GameIdRole: return row.gameId;
    case TitleRole: return row.title;
    case ShortTitleRole: return row.shortTitle;
    case GameStateRole: return row.gameState;
    case ImageRole: return row.image;
    case ExeRole: return row.exe;
    case LogoRole: return picture_url(row.logo);
    case TileRole: return picture_url(row.tile);
    case HeroesRole: {
      QStringList urls;
      // Each hero path maps to one entry, so an empty path stays an empty entry and the positions
      // keep lining up.
      for (const QString& hero : row.heroes) urls.append(picture_url(hero));
      return urls;
    }
    case DumpCheckRole: return row.dumpCheck;
    case DumpNameRole: return row.dumpName;
    case DumpNoteRole: return row.dumpNote;
    case ImageErrorRole: return row.imageError;
    case ImageNoteRole: return row.imageNote;
    default: return {};
  }
}

QHash<int, QByteArray> GameList::roleNames() const {
  QHash<int, QByteArray> names;
  for (const RoleName& entry : kRoleNames) names.insert(entry.role, entry.name);
  return names;
}

QVariantMap GameList::get(int row) const {
  QVariantMap map;
  // A row out of range gives an empty map, so QML sees an object with no fields.
  if (row < 0 || row >= rows_.size()) return map;
  const QModelIndex at = index(row, 0);
  for (const RoleName& entry : kRoleNames) map.insert(entry.name, data(at, entry.role));
  return map;
}

void GameList::setRows(const QList<GameRow>& rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
  // countChanged follows the reset, so bindings on the count see the new size.
  emit countChanged();
}

void GameList::setRow(int row, const GameRow& value) {
  if (row < 0 || row >= rows_.size()) return;
  rows_[row] = value;
  const QModelIndex at = index(row, 0);
  // An empty role list tells views that any role of this row may have changed. The number of rows
  // stays the same, so countChanged is not emitted.
  emit dataChanged(at, at, {});
}

}  // namespace launcher
