#include "launcher_stand_in.h"

namespace screens_rig {
namespace {

// file: URLs become local paths and anything else passes through, so a test may give a picture
// either way. A missing value gives an empty string.
QString local_path(const QVariant& value) {
  const QString text = value.toString();
  return text.startsWith("file:") ? QUrl(text).toLocalFile() : text;
}

launcher::GameRow row_of(const QVariantMap& values) {
  launcher::GameRow row;
  row.gameId = values.value("gameId").toString();
  row.title = values.value("title").toString();
  // A missing shortTitle falls back to the title. A missing gameState or dumpCheck keeps the
  // default of a fresh GameRow.
  row.shortTitle = values.value("shortTitle", row.title).toString();
  row.exe = values.value("exe").toString();
  row.image = values.value("image").toString();
  row.gameState = values.value("gameState", launcher::GameRow().gameState).toInt();
  row.logo = local_path(values.value("logo"));
  row.tile = local_path(values.value("tile"));
  for (const QVariant& hero : values.value("heroes").toList()) row.heroes.append(local_path(hero));
  row.dumpCheck = values.value("dumpCheck", row.dumpCheck).toInt();
  row.dumpName = values.value("dumpName").toString();
  row.dumpNote = values.value("dumpNote").toString();
  row.imageError = values.value("imageError").toString();
  row.imageNote = values.value("imageNote").toString();
  return row;
}

}  // namespace

void LauncherStandIn::setGames(const QVariantList& rows) {
  QList<launcher::GameRow> list;
  for (const QVariant& values : rows) list.append(row_of(values.toMap()));
  games_.setRows(list);
}

void LauncherStandIn::setGame(int row, const QVariantMap& values) { games_.setRow(row, row_of(values)); }

void LauncherStandIn::play(int index, bool testMenu, bool gameLog) {
  // The booleans are spelled out, so play(1) with the defaults records "play(1, false, false)".
  record(QString("play(%1, %2, %3)").arg(index).arg(testMenu ? "true" : "false", gameLog ? "true" : "false"));
}

// callsChanged lets bindings on `calls` read the list again after every append.
void LauncherStandIn::record(const QString& call) {
  calls_.append(call);
  emit callsChanged();
}

}  // namespace screens_rig
