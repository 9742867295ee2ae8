/*
 * Builds a table view over a proxy that has no source yet; rows appear once the caller sets a
 * source model on the returned proxy.
 */
#include "TListTable.h"

#include <QSortFilterProxyModel>
#include <QTreeView>

QTreeView* TListTable::Make(QWidget* parent, QSortFilterProxyModel*& proxy) {
  proxy = new QSortFilterProxyModel(parent);
  proxy->setDynamicSortFilter(true);
  auto* table = new QTreeView(parent);
  table->setModel(proxy);
  table->setRootIsDecorated(false);
  table->setAlternatingRowColors(true);
  // Lets the view measure one row for all, which keeps long lists fast.
  table->setUniformRowHeights(true);
  table->setItemsExpandable(false);
  table->setSortingEnabled(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return table;
}
