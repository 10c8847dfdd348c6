/*
 * Keeps the build's lines in a list and announces each change to attached views. append reports
 * one row inserted at the end, so a view adds only that row. clear reports a reset.
 */
#include "launcher/core/build_log_model.h"

namespace launcher {

BuildLogModel::BuildLogModel(QObject* parent) : QAbstractListModel(parent) {}

int BuildLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

QVariant BuildLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() < 0 || index.row() >= lines_.size()) return {};
  return lines_.at(index.row());
}

QHash<int, QByteArray> BuildLogModel::roleNames() const { return {{Qt::DisplayRole, "line"}}; }

void BuildLogModel::append(const QString& line) {
  const int row = int(lines_.size());
  beginInsertRows(QModelIndex(), row, row);
  lines_.append(line);
  endInsertRows();
}

void BuildLogModel::clear() {
  // An empty log skips the reset, so views are not rebuilt for nothing.
  if (lines_.isEmpty()) return;
  beginResetModel();
  lines_.clear();
  endResetModel();
}

}  // namespace launcher
