// The table of the import dialogs that list what a server offers: a flat tree view
// over a sort-and-filter proxy with dynamic sorting, no root decoration, alternating
// row colours, uniform row heights, sorting by header click and extended selection of
// whole rows. View and proxy are children of the parent given.
#pragma once

class QSortFilterProxyModel;
class QTreeView;
class QWidget;

class TListTable {
 public:
  // Makes the proxy and the view over it.
  static QTreeView* Make(QWidget* parent, QSortFilterProxyModel*& proxy);
};
