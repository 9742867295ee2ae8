/*
 * Gives the object lists their state cells, a typed sort and the commands on selected rows. A row
 * reaches its object through Qt::UserRole of its index, so these functions work on proxy rows
 * without mapping them to the source model. SetupTree joins tree and proxy, InstallModel swaps the
 * model behind them, and the proxy compares stored keys or SortRole values. The representation
 * commands collect their objects first, then call stopRender, then change the objects; counting
 * and signalling are left to the caller.
 */
#include "TObjectList.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "TRepresQuickDlg.h"
#include "TStateIcons.h"
#include "XGeoObject.h"
#include "XGeoRepres.h"
#include "XGeoVector.h"

namespace TObjectList {

namespace {

bool Drawn(const XGeoVector* object) { return (object->State & XGeoStateVisible) != 0; }
bool OwnSelectable(const XGeoVector* object) { return (object->State & XGeoStateSelectable) != 0; }

bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    // Booleans count as numbers so that the state columns sort by value, off (0) before on (1).
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

}  // namespace

QVariant StateCell(const XGeoVector* object, int column, int role) {
  if (object == nullptr || (column != 0 && column != 1)) return QVariant();
  const bool on = column == 0 ? Drawn(object) : OwnSelectable(object);
  if (role == Qt::DisplayRole || role == SortRole) return on;
  if (role == Qt::DecorationRole)
    return TStateIcons::Of(object, column == 0 ? TStateIcons::Drawn : TStateIcons::Selectable);
  return QVariant();
}

XGeoVector* RowObject(const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  return index.data(Qt::UserRole).value<XGeoVector*>();
}

TSortProxy::TSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(SortRole);
  setDynamicSortFilter(true);
}

TSortKey KeyOf(const QVariant& value) {
  TSortKey key;
  // An invalid value fails the number test and becomes an empty text, so in ascending order it
  // follows the numbers and precedes the other texts.
  key.number = IsNumber(value);
  if (key.number)
    key.value = value.toDouble();
  else
    key.text = value.toString();
  return key;
}

void TSortProxy::setSourceModel(QAbstractItemModel* model) {
  // The cast gives null for a model that keeps no keys, and lessThan then falls back to SortRole.
  // It comes before the base call because that call may sort the new model at once, which must not
  // use the previous model's keys.
  m_Keys = dynamic_cast<const TSortKeys*>(model);
  QSortFilterProxyModel::setSourceModel(model);
}

bool TSortProxy::Less(const TSortKey& a, const TSortKey& b) const {
  if (a.number != b.number) return a.number;  // numbers first
  // By value 2 comes before 10, where a text comparison would put "10" first. Equal keys give
  // false both ways, as a strict order requires.
  if (a.number) return a.value < b.value;
  if (isSortLocaleAware()) return a.text.localeAwareCompare(b.text) < 0;
  return a.text.compare(b.text, sortCaseSensitivity()) < 0;
}

bool TSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (m_Keys != nullptr) {
    const TSortKey* a = m_Keys->SortKeyOf(left);
    const TSortKey* b = a != nullptr ? m_Keys->SortKeyOf(right) : nullptr;
    // Stored keys are used only when both cells have one; otherwise both keys are made from
    // SortRole values.
    if (a != nullptr && b != nullptr) return Less(*a, *b);
  }
  return Less(KeyOf(sourceModel()->data(left, sortRole())),
              KeyOf(sourceModel()->data(right, sortRole())));
}

void SetupTree(QTreeView* tree, QSortFilterProxyModel* proxy) {
  tree->setModel(proxy);
  tree->setRootIsDecorated(false);
  tree->setAlternatingRowColors(true);
  tree->setUniformRowHeights(true);
  tree->setIconSize(QSize(32, 15));
  tree->setItemsExpandable(false);
  tree->setSortingEnabled(true);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->header()->setMinimumSectionSize(20);
}

void InstallModel(QTreeView* tree, QSortFilterProxyModel* proxy, QAbstractItemModel* model) {
  QAbstractItemModel* previous = proxy->sourceModel();
  tree->setSortingEnabled(false);
  proxy->setSourceModel(model);
  // A model installed again over itself is still in use and must not be deleted.
  if (previous != nullptr && previous != model) previous->deleteLater();
  // Switching sorting on sorts at once by the header's current column and order, so the new rows
  // take over the sort the user had chosen.
  tree->setSortingEnabled(true);
  // The widths come after the swap, since the header has no sections to size before there is a
  // model with columns.
  tree->setColumnWidth(0, 20);
  tree->setColumnWidth(1, 20);
}

std::vector<XGeoVector*> SelectedObjects(const QTreeView* tree) {
  QModelIndexList rows = tree->selectionModel()->selectedRows(0);
  // The selection model does not promise view order. Sorting by proxy row makes the first object
  // the topmost one shown, which ChangeRepres takes as its starting point.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<XGeoVector*> objects;
  for (const QModelIndex& row : rows)
    if (XGeoVector* object = RowObject(row)) objects.push_back(object);
  return objects;
}

Toggle ClickList(QTreeView* tree, const QModelIndex& index) {
  Toggle toggle;
  const int column = index.column();
  if (column != 0 && column != 1) return toggle;
  XGeoVector* clicked = RowObject(index);
  if (clicked == nullptr) return toggle;
  toggle.column = column;
  toggle.frame = clicked->Frame();
  // The new value is fixed before the loop, so a mixed selection ends up uniform: if the clicked
  // object is drawn and the others are drawn and hidden, all three become hidden.
  const bool on = column == 0 ? !Drawn(clicked) : !OwnSelectable(clicked);
  for (const QModelIndex& row : tree->selectionModel()->selectedRows(column)) {
    XGeoVector* object = RowObject(row);
    if (object == nullptr) continue;
    if (column == 0)
      object->SetVisible(on);
    else
      object->SetSelectable(on);
    toggle.frame.Union(object->Frame());
  }
  tree->viewport()->update();
  return toggle;
}

bool ChangeRepres(QWidget* parent, const QTreeView* tree, const std::function<void()>& stopRender) {
  const std::vector<XGeoVector*> objects = SelectedObjects(tree);
  if (objects.empty()) return false;
  XGeoRepres working;
  // The dialog edits a local copy, so a cancelled dialog leaves the objects untouched. An object
  // without a representation starts from the default one.
  if (XGeoRepres* current = objects.front()->Repres()) working = *current;
  TRepresQuickDlg dialog(parent);
  dialog.SetRepres(&working);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (stopRender) stopRender();
  for (XGeoVector* object : objects) {
    // The objects get separate copies, since working ends with this function; release keeps a copy
    // alive beyond its turn of the loop.
    auto repres = std::make_unique<XGeoRepres>(working);
    repres->owned = true;
    object->SetRepres(repres.release());
  }
  return true;
}

bool DeleteRepres(const QTreeView* tree, const std::function<void()>& stopRender) {
  const std::vector<XGeoVector*> objects = SelectedObjects(tree);
  if (objects.empty()) return false;
  if (stopRender) stopRender();
  for (XGeoVector* object : objects) object->SetRepres(nullptr);
  return true;
}

}  // namespace TObjectList
