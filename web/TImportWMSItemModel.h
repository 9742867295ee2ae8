// The table of the WMS import dialog over a capabilities model: one row per style of
// each named layer (one for a named layer without styles) and five columns: the row
// number, the name, the title, the system of the first box and the style. The model
// is flat: every index has an invalid parent.
#pragma once

#include <QAbstractItemModel>

class XWmsServer;

class TImportWMSItemModel : public QAbstractItemModel {
 public:
  explicit TImportWMSItemModel(QObject* parent = nullptr);

  // The server whose layers are shown (not owned) and whether the titles are UTF-8
  // (else Latin-1, like every other text of the table).
  void SetServer(XWmsServer* server, bool utf8);
  XWmsServer* Server() const { return m_Server; }
  bool Utf8() const { return m_bUtf8; }

  // Around a change of the server's content (a new reading), so that a view never
  // asks for rows the server no longer holds.
  void BeginServerChange() { beginResetModel(); }
  void EndServerChange() { endResetModel(); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  // The cell text for the display role: the row number as an unsigned integer (so
  // that it sorts as a number), the name, the title, the system, the style. An
  // invalid value for another role, without a server, or for a row the server does
  // not hold.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  static constexpr int kColumns = 5;

 private:
  XWmsServer* m_Server = nullptr;
  bool m_bUtf8 = false;
};
