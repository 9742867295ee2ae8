// What the maps panel and the data-base panel share: a two-level tree of named objects
// with their count and their drawn and selectable state in columns 2 and 3, a click on
// a state cell that switches the clicked object alone, and a copy of the tree as
// indented tab-separated lines.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>

class QAbstractItemModel;
class QModelIndex;
class QTreeView;
class XGeoBase;
class XGeoObject;
class XFrame;

namespace TStateTree {

enum Column { ColName = 0, ColCount = 1, ColVisible = 2, ColSelectable = 3, ColumnCount = 4 };

// Root decoration, alternating row colours, uniform row heights, icons of 32 x 15,
// expandable items, no sorting.
void SetUp(QTreeView* tree);
// Lets columns be as narrow as the 20-pixel state columns and keeps the last column at
// its width instead of stretching it (also the representation panel's table).
void KeepWidths(QTreeView* tree);
// Installs the model, lets the previous one go (it may be the sender of the signal
// being handled), sets the widths 200, 80, 20, 20 and expands the whole tree.
void Install(QTreeView* tree, QAbstractItemModel* model);
// The icon of a state cell for the decoration role: the drawn bit in column 2, the
// selectable bit in column 3; invalid for the other columns.
QVariant StateIcon(const XGeoObject* object, int column);
// A click on the object's cell: column 2 gives the object the opposite of its drawn
// bit, counts a change of the base and takes the base frame into frame; column 3 gives
// it the opposite of its selectable bit; the cell is repainted. True when what is drawn
// changed (the panel then emits frame).
bool Click(XGeoBase* base, XGeoObject* object, const QModelIndex& index, QTreeView* tree,
           XFrame& frame);
// "name\t\tcount\n" for a top row, "\tname\tcount\n" for a child row.
QString CopyLine(const std::string& name, size_t count, bool child);

}  // namespace TStateTree
