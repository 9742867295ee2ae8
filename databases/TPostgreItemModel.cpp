/*
 * Turns the source's table listing into the rows of a flat table. SetTables fills two stores in
 * step, four texts per row in m_Cells and one number per row in m_Count, and data finds a cell in
 * them by its row. The row count comes from m_Count alone, so the two must grow together.
 */
#include "TPostgreItemModel.h"

#include <charconv>

namespace {

// The estimate as the listing gives it; a fraction is dropped, a text that is not a
// number counts as 0.
qint64 ReadEstimate(const std::string& text) {
  long long n = 0;
  // On failure or overflow n keeps its 0; "12.7" gives 12 and "-1" gives -1.
  std::from_chars(text.data(), text.data() + text.size(), n);
  return qint64(n);
}

}  // namespace

TPostgreItemModel::TPostgreItemModel(QObject* parent) : QAbstractItemModel(parent) {}

void TPostgreItemModel::SetTables(const std::vector<std::string>& tables) {
  m_Cells.clear();
  m_Count.clear();
  for (const std::string& text : tables) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
      size_t bar = text.find('|', start);
      if (bar == std::string::npos) bar = text.size();
      // A dropped piece moves the later ones left: "s.t||id|geom" leaves three and gives no row.
      if (bar > start) pieces.push_back(text.substr(start, bar - start));
      start = bar + 1;
    }
    if (pieces.size() < 4) continue;
    // "s.t|12|id|g1|g2" gives two rows, alike but for their last cell, g1 and g2.
    for (size_t k = 3; k < pieces.size(); k++) {
      for (size_t column : {size_t(0), size_t(1), size_t(2), k})
        m_Cells << QString::fromLatin1(pieces[column].data(), qsizetype(pieces[column].size()));
      m_Count.push_back(ReadEstimate(pieces[1]));
    }
  }
}

int TPostgreItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_Count.size());
}

int TPostgreItemModel::columnCount(const QModelIndex&) const { return kColumns; }

QModelIndex TPostgreItemModel::index(int row, int column, const QModelIndex&) const {
  return createIndex(row, column);
}

QModelIndex TPostgreItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

QVariant TPostgreItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
      index.column() >= kColumns)
    return QVariant();
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::UserRole)
    return QVariant();
  if (index.column() == 1) {
    // The number is returned, not its text in m_Cells, so that sorting compares values.
    const qint64 count = m_Count[size_t(index.row())];
    if (role == Qt::UserRole) return QVariant(count);
    return count < 0 ? QVariant(QStringLiteral("?")) : QVariant(count);
  }
  // Cells lie row after row: row 2, column 3 is text 11.
  return m_Cells[index.row() * kColumns + index.column()];
}

QVariant TPostgreItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case 0:
      return tr("Nom");
    case 1:
      return tr("Nombre d'objets");
    case 2:
      return tr("Cl\u00e9 primaire");
    case 3:
      return tr("G\u00e9om\u00e9trie");
    default:
      return QString();
  }
}
