#include "launcher_stand_in.h"

namespace screens_rig {

void LauncherStandIn::play(int index, bool testMenu, bool gameLog) {
  record(QString("play(%1, %2, %3)").arg(index).arg(testMenu ? "true" : "false", gameLog ? "true" : "false"));
}

namespace {

launcher::GameRow game_row(const QVariantMap& values) {
  launcher::GameRow row;
  row.gameId = values.value("gameId").toString();
  row.title = values.value("title").toString();
  row.shortTitle = values.value("shortTitle", row.title).toString();
  row.exe = values.value("exe").toString();
  row.image = values.value("image").toString();
  row.gameState = values.value("gameState", LauncherStandIn::Checking).toInt();
  row.logo = values.value("logo").toString();
  row.tile = values.value("tile").toString();
  row.heroes = values.value("heroes").toStringList();
  row.dumpCheck = values.value("dumpCheck", LauncherStandIn::NotChecked).toInt();
  row.dumpName = values.value("dumpName").toString();
  row.dumpNote = values.value("dumpNote").toString();
  row.imageError = values.value("imageError").toString();
  row.imageNote = values.value("imageNote").toString();
  return row;
}

}  // namespace

void LauncherStandIn::setGames(const QVariantList& rows) {
  QList<launcher::GameRow> list;
  for (const QVariant& values : rows) list.append(game_row(values.toMap()));
  games_.setRows(list);
}

void LauncherStandIn::setGame(int row, const QVariantMap& values) { games_.setRow(row, game_row(values)); }

void LauncherStandIn::record(const QString& call) {
  calls_.append(call);
  emit callsChanged();
}

}  // namespace screens_rig
