/*
 * Keeps no state of its own: every function works on the tree, base or object passed in. SetUp
 * prepares a view and Install then gives it each new model. Click alters the object and the base
 * directly but leaves emitting the frame to its caller.
 */
#include "TStateTree.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QModelIndex>
#include <QTreeView>

#include "TPanelTools.h"
#include "TStateIcons.h"
#include "XFrame.h"
#include "XGeoBase.h"
#include "XGeoObject.h"

namespace TStateTree {

void SetUp(QTreeView* tree) {
  tree->setRootIsDecorated(true);
  tree->setAlternatingRowColors(true);
  tree->setUniformRowHeights(true);
  tree->setIconSize(QSize(32, 15));
  tree->setItemsExpandable(true);
  tree->setSortingEnabled(false);
  TStateTree::KeepWidths(tree);
}

void KeepWidths(QTreeView* tree) {
  // The state columns are narrower than the style's least section, and the last one
  // keeps its width rather than taking the rest of the row.
  tree->header()->setMinimumSectionSize(16);
  tree->header()->setStretchLastSection(false);
}

void Install(QTreeView* tree, QAbstractItemModel* model) {
  QAbstractItemModel* previous = tree->model();
  // The view must leave the old model before that is deleted, and the widths and the expansion
  // need the new model's columns and rows, so they follow.
  tree->setModel(model);
  if (previous != nullptr) previous->deleteLater();
  const int widths[ColumnCount] = {200, 80, 20, 20};
  for (int column = 0; column < ColumnCount; column++) tree->setColumnWidth(column, widths[column]);
  tree->expandAll();
}

QVariant StateIcon(const XGeoObject* object, int column) {
  // Checked here because TStateIcons::Of reads the object directly.
  if (object == nullptr) return QVariant();
  if (column == ColVisible) return TStateIcons::Of(object, TStateIcons::Drawn);
  if (column == ColSelectable) return TStateIcons::Of(object, TStateIcons::Selectable);
  return QVariant();
}

bool Click(XGeoBase* base, XGeoObject* object, const QModelIndex& index, QTreeView* tree,
           XFrame& frame) {
  if (base == nullptr || object == nullptr) return false;
  bool drawn = false;
  if (index.column() == ColVisible) {
    object->SetVisible(!object->IsVisible());
    // Only the drawn bit counts as a change of the base; frame stays untouched in the other cases.
    base->UpdateCount++;
    frame = base->Frame();
    drawn = true;
  } else if (index.column() == ColSelectable) {
    object->SetSelectable((object->State & XGeoStateSelectable) == 0);
  } else {
    return false;
  }
  tree->update(index);
  return drawn;
}

QString CopyLine(const std::string& name, size_t count, bool child) {
  const QString text = TPanelTools::ShownName(name);
  // The child's leading tab shifts its name one column right, and the top row's double tab keeps
  // both counts in the third column.
  return child ? QStringLiteral("\t%1\t%2\n").arg(text).arg(count)
               : QStringLiteral("%1\t\t%2\n").arg(text).arg(count);
}

}  // namespace TStateTree
