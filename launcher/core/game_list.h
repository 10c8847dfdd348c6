// The list model behind Launcher.games: one row per game of the home, in the home's
// order. Rows are filled once and then only replaced one at a time.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace launcher {

struct GameRow {
  QString gameId;
  QString title;
  QString shortTitle;
  QString exe;         // path of the built program
  QString image;       // disc image in use; empty when none
  int gameState = 0;   // a Launcher::State
  QString logo;        // picture paths; empty when none
  QString tile;
  QStringList heroes;
  int dumpCheck = -1;  // a Launcher::DumpState
  QString dumpName;
  QString dumpNote;
  QString imageError;  // why the last added image was refused
  QString imageNote;   // why no usable image was found
};

class GameList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Launcher.games")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    GameIdRole = Qt::UserRole + 1,
    TitleRole,
    ShortTitleRole,
    GameStateRole,
    ImageRole,
    ExeRole,
    LogoRole,
    TileRole,
    HeroesRole,
    DumpCheckRole,
    DumpNameRole,
    DumpNoteRole,
    ImageErrorRole,
    ImageNoteRole,
  };

  explicit GameList(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The row as a map from role name to value; empty when there is no such row.
  Q_INVOKABLE QVariantMap get(int row) const;
  int count() const { return rowCount(); }

  // Replaces the whole list (once, at start).
  void setRows(const QList<GameRow>& rows);
  // Replaces one row, every field at once; nothing for a row that does not exist.
  void setRow(int row, const GameRow& value);

  const QList<GameRow>& rows() const { return rows_; }

 signals:
  void countChanged();

 private:
  QList<GameRow> rows_;
};

}  // namespace launcher
