// What the two object lists (the class inspector and the selection panel) share: one row
// per object, column 0 its drawn bit, column 1 its selectable bit, the object under
// Qt::UserRole of every cell; the tree set-up, the model swap, the click toggle of the
// two state columns and the two representation commands.
#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>

#include <functional>
#include <vector>

#include "TPanelTools.h"
#include "XFrame.h"

class QAbstractItemModel;
class QTreeView;
class QWidget;
class XGeoBase;
class XGeoVector;

namespace TObjectList {

// The role the object lists' proxies sort on: a number (double, unsigned or boolean) or a
// text per cell, cheap to ask many times.
constexpr int SortRole = Qt::UserRole + 1;

// Columns 0 and 1 of a row for the display, decoration and sort roles; an invalid value
// for any other column or role.
QVariant StateCell(const XGeoVector* object, int column, int role);

// The object of a row (Qt::UserRole), or null.
XGeoVector* RowObject(const QModelIndex& index);

// The sort key of a cell: a number or a text.
struct TSortKey {
  bool number = false;
  double value = 0.;
  QString text;
};
TSortKey KeyOf(const QVariant& value);

// A model that keeps the sort keys of some of its cells, which its proxy then compares in
// place: a sort asks for two keys per comparison, some million times for a large class.
class TSortKeys {
 public:
  virtual ~TSortKeys() = default;
  // The key of the cell, or null when the cell sorts on its SortRole value.
  virtual const TSortKey* SortKeyOf(const QModelIndex& index) const = 0;
};

// Sorts in a strict order: every number before every text, numbers by value, texts by the
// proxy's case sensitivity and locale awareness, invalid values as empty texts. The keys
// are the source model's own (TSortKeys) where it keeps them, else its SortRole values.
class TSortProxy : public QSortFilterProxyModel {
 public:
  explicit TSortProxy(QObject* parent);
  void setSourceModel(QAbstractItemModel* model) override;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  bool Less(const TSortKey& a, const TSortKey& b) const;
  const TSortKeys* m_Keys = nullptr;
};

// The tree of an object list: no root decoration, alternating rows, uniform row heights,
// icons 32 x 15, items not expandable, sorting, whole-row extended selection.
void SetupTree(QTreeView* tree, QSortFilterProxyModel* proxy);

// Installs the model as the proxy's source with sorting off, lets the previous model go
// (deleteLater: the swap may run inside one of the tree's own signals), switches sorting
// on again and gives columns 0 and 1 a width of 20 pixels.
void InstallModel(QTreeView* tree, QSortFilterProxyModel* proxy, QAbstractItemModel* model);

// The objects of the rows selected in column 0, top to bottom.
std::vector<XGeoVector*> SelectedObjects(const QTreeView* tree);

// What a click on a cell did.
struct Toggle {
  int column = -1;  // 0 or 1 when a state bit changed hands, else -1
  XFrame frame;     // the clicked object's frame widened by those of the changed objects
};

// A click on column 0 or 1 of a row with an object: the opposite of that bit of the clicked
// object goes to every row selected in that column, and the column is repainted.
Toggle ClickList(QTreeView* tree, const QModelIndex& index);

// The representation commands on the rows selected in column 0. stopRender runs once,
// before the first object's representation is replaced; true when objects changed (the
// caller then counts the change and emits its frame).
bool ChangeRepres(QWidget* parent, const QTreeView* tree, const std::function<void()>& stopRender);
bool DeleteRepres(const QTreeView* tree, const std::function<void()>& stopRender);

}  // namespace TObjectList
