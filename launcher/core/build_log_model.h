// The lines of the current or last build as a list model that grows one row at a time,
// so that a window showing a long build's log takes each new line alone instead of
// reading the whole log again on every line.
#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace launcher {

class BuildLogModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Launcher.buildLogModel")

 public:
  explicit BuildLogModel(QObject* parent = nullptr);

  // One role, "line".
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void append(const QString& line);
  void clear();
  const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
};

}  // namespace launcher
