// The game list model: its roles, get, count and one-row updates, checked also by Qt's
// own model tester.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "launcher/core/game_list.h"

using launcher::GameList;
using launcher::GameRow;

namespace {

// Sets every field. The empty tile and the empty middle hero check that empty paths stay empty
// when turned into file URLs.
GameRow full_row() {
  GameRow row;
  row.gameId = "GZXE01";
  row.title = "Tarnello";
  row.shortTitle = "TL1";
  row.exe = "/home/varnok/varnok-tl1";
  row.image = "/discs/tl1.iso";
  row.gameState = 3;
  row.logo = "/user/art/GZXE01/logo.png";
  row.tile = "";
  row.heroes = {"/user/art/GZXE01/hero_1.png", "", "/user/art/GZXE01/hero 3.png"};
  row.dumpCheck = 0;
  row.dumpName = "Tarnello (Rev A)";
  row.dumpNote = "matches";
  row.imageError = "refused";
  row.imageNote = "moved";
  return row;
}

}  // namespace

class GameListTest : public QObject {
  Q_OBJECT

 private slots:
  void rolesAndValues() {
    GameList list;
    // The tester checks the model's own rules on every change for the rest of the test, including
    // the reset by setRows.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setRows({full_row(), GameRow()});

    const QHash<int, QByteArray> names = list.roleNames();
    // Roles run from 257, one past Qt::UserRole, to 270, with nothing on either side, as the
    // checks of 256 and 271 below confirm.
    const QList<QPair<int, QByteArray>> expected = {
        {257, "gameId"},    {258, "title"},     {259, "shortTitle"}, {260, "gameState"}, {261, "image"},
        {262, "exe"},       {263, "logo"},      {264, "tile"},       {265, "heroes"},    {266, "dumpCheck"},
        {267, "dumpName"},  {268, "dumpNote"},  {269, "imageError"}, {270, "imageNote"},
    };
    QCOMPARE(names.size(), expected.size());
    for (const auto& [role, name] : expected) QCOMPARE(names.value(role), name);

    const QModelIndex first = list.index(0, 0);
    QCOMPARE(list.data(first, 257).toString(), QString("GZXE01"));
    QCOMPARE(list.data(first, 260).toInt(), 3);
    QCOMPARE(list.data(first, 261).toString(), QString("/discs/tl1.iso"));
    QCOMPARE(list.data(first, 262).toString(), QString("/home/varnok/varnok-tl1"));
    // Picture paths come back as file URLs; plain paths such as image and exe come back unchanged.
    QCOMPARE(list.data(first, 263).toString(), QString("file:///user/art/GZXE01/logo.png"));
    QCOMPARE(list.data(first, 264).toString(), QString());  // no picture: no bare file address
    QCOMPARE(list.data(first, 265).toStringList(),
             QStringList({"file:///user/art/GZXE01/hero_1.png", "", "file:///user/art/GZXE01/hero 3.png"}));
    QCOMPARE(list.data(first, 266).toInt(), 0);
    QVERIFY(!list.data(first, 256).isValid());
    QVERIFY(!list.data(first, 271).isValid());
    QVERIFY(!list.data(QModelIndex(), 257).isValid());
    QCOMPARE(list.rowCount(first), 0);
    QCOMPARE(list.count(), 2);
    // A default row carries -1 in dumpCheck, meaning not checked, while full_row's 0 is a real
    // value.
    QCOMPARE(list.data(list.index(1, 0), 266).toInt(), -1);  // a new row is not checked
  }

  void getGivesEveryRoleByName() {
    GameList list;
    list.setRows({full_row()});
    // Rows out of range give an empty map rather than failing.
    QVERIFY(list.get(-1).isEmpty());
    QVERIFY(list.get(1).isEmpty());
    const QVariantMap map = list.get(0);
    // Gives one entry per role, keyed by its role name, with the same value that data() gives.
    QCOMPARE(map.size(), 14);
    for (int role = 257; role <= 270; ++role)
      QCOMPARE(map.value(list.roleNames().value(role)), list.data(list.index(0, 0), role));
  }

  void setRowReplacesOneRowAndSaysSo() {
    GameList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counted(&list, &GameList::countChanged);
    QSignalSpy reset(&list, &GameList::modelReset);
    // Replacing all rows is one reset with one countChanged, not a run of row inserts.
    list.setRows({GameRow(), GameRow()});
    QCOMPARE(counted.count(), 1);
    QCOMPARE(reset.count(), 1);

    QSignalSpy changed(&list, &GameList::dataChanged);
    list.setRow(2, full_row());
    // Rows out of range are ignored without any signal.
    list.setRow(-1, full_row());
    QCOMPARE(changed.count(), 0);
    list.setRow(1, full_row());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), list.index(1, 0));
    QCOMPARE(changed[0][1].toModelIndex(), list.index(1, 0));
    // There is one dataChanged for just that index, with an empty role list, which Qt reads as all
    // roles changed; the count stays the same.
    QVERIFY(changed[0][2].value<QList<int>>().isEmpty());
    QCOMPARE(list.get(1).value("imageNote").toString(), QString("moved"));
    QCOMPARE(list.get(1).value("dumpName").toString(), QString("Tarnello (Rev A)"));
    QCOMPARE(counted.count(), 1);
  }
};

QTEST_GUILESS_MAIN(GameListTest)
#include "game_list_test.moc"
