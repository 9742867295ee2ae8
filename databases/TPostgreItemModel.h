// The table of the PostGIS connection dialog: one row per geometry column of each
// spatial table with a primary key, in four columns: the qualified name, the row
// estimate, the key column and the geometry column. The model is flat: every index
// has an invalid parent.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <string>
#include <vector>

class TPostgreItemModel : public QAbstractItemModel {
 public:
  explicit TPostgreItemModel(QObject* parent = nullptr);

  // Replaces the rows by those of the source's listing ("schema.table|estimate|key|geom|
  // geom2|...", Latin-1): one row per geometry column, none for a text of fewer than four
  // pieces (empty pieces are dropped). Signals no reset: it is called on a new model,
  // before any view shows it.
  void SetTables(const std::vector<std::string>& tables);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  // For the display, decoration and user roles: the cell's text, but for the count.
  // The count's user role is the estimate as a signed 64-bit number, the proxy's sort
  // key, so that 9 sorts before 10; its display is that number, or "?" for a table the
  // server has never analysed (a negative estimate), which thus sorts before 0. An
  // invalid value for any other role and for an index outside the rows.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // "Nom", "Nombre d'objets", "Clé primaire", "Géométrie" for the horizontal display
  // headers, "" for another section; an invalid value otherwise.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  static constexpr int kColumns = 4;

 private:
  QStringList m_Cells;          // four texts per row
  std::vector<qint64> m_Count;  // the estimate of each row
};
