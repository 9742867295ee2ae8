/*
 * Lists the classes of a base with their state and style, and changes them through clicks, an
 * editor below the list and a context menu. The model stores no classes: a row number is the class
 * number in the base, looked up at each call. A click loads the class's style into the editor, and
 * the editor's signal writes its style back to the selected classes. Changes to style, visibility
 * or order end in Changed, whereas Delete and Merge leave the removal to the receiver of
 * sgRemoveClass and finish with sgUpdateBase.
 */
#include "TRepresDlg.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "TRepresWidget.h"
#include "TStateIcons.h"
#include "TStateTree.h"
#include "TStyleCells.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoVector.h"

namespace {

// The cast relies on the style columns standing in the order of TStyleCells::Field: ColWidth gives
// value 0, the next column value 1. A column before ColWidth would give a negative value, so
// callers test the column first.
TStyleCells::Field StyleField(int column) {
  return TStyleCells::Field(column - TRepresItemModel::ColWidth);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TRepresItemModel

TRepresItemModel::TRepresItemModel(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex TRepresItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return QModelIndex();
  // The index carries no class pointer. After classes are reordered or removed, the same index
  // therefore shows whichever class now has that number.
  return createIndex(row, column);
}

QModelIndex TRepresItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

int TRepresItemModel::rowCount(const QModelIndex& parent) const {
  if (m_Base == nullptr || parent.isValid()) return 0;
  return int(m_Base->NbClass());
}

int TRepresItemModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TRepresItemModel::data(const QModelIndex& index, int role) const {
  if (m_Base == nullptr || !index.isValid() || index.row() < 0) return QVariant();
  XGeoClass* cls = m_Base->Class(uint32_t(index.row()));
  if (cls == nullptr) return QVariant();
  const int column = index.column();
  switch (role) {
    case Qt::UserRole:
      return QVariant::fromValue(cls);
    case Qt::DecorationRole:
      if (column == ColVisible) return TStateIcons::Of(cls, TStateIcons::Drawn);
      if (column == ColSelectable) return TStateIcons::Of(cls, TStateIcons::Selectable);
      return QVariant();
    case Qt::TextAlignmentRole:
      if (column >= ColWidth) return int(Qt::AlignCenter);
      return QVariant();
    case Qt::DisplayRole:
      if (column == ColName) return TPanelTools::ShownName(cls->Name());
      if (column >= ColWidth) return TStyleCells::Cell(cls->Repres(), StyleField(column), role);
      return QString();
    case Qt::BackgroundRole:
      if (column == ColPen || column == ColFill)
        return TStyleCells::Cell(cls->Repres(), StyleField(column), role);
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant TRepresItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  static const char* const headers[ColumnCount] = {"", "", "Nom", "Ep.", "Stylo", "Fond", "Trans"};
  if (section < 0 || section >= ColumnCount) return QVariant();
  return QString::fromLatin1(headers[section]);
}

// ---------------------------------------------------------------------------------------
// TRepresDlg

TRepresDlg::TRepresDlg(QWidget* parent) : QWidget(parent) {
  TPanelTools::RegisterMetaTypes();
  m_Tree = new QTreeView(this);
  m_Tree->setObjectName(QStringLiteral("represList"));
  m_Tree->setRootIsDecorated(false);
  m_Tree->setAlternatingRowColors(true);
  m_Tree->setUniformRowHeights(true);
  m_Tree->setIconSize(QSize(32, 15));
  m_Tree->setItemsExpandable(false);
  m_Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows must stay in class order, because data takes the row as class number and ChangeDepth
  // computes depths from it.
  m_Tree->setSortingEnabled(false);
  TStateTree::KeepWidths(m_Tree);
  // Created without a parent; adding it to the layout below makes this panel its parent and owner.
  m_Editor = new TRepresWidget;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Tree);
  layout->addWidget(m_Editor);

  connect(m_Tree, &QTreeView::clicked, this, &TRepresDlg::ClickList);
  connect(m_Tree, &QTreeView::doubleClicked, this, &TRepresDlg::DoubleClickList);
  connect(m_Editor, &TRepresWidget::sgUpdateRepres, this, &TRepresDlg::UpdateRepres);

  const auto make = [this](const char* icon, const QString& text, void (TRepresDlg::*slot)()) {
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QAction* front = make(":/images/front.png", tr("Envoyer à l'avant"), &TRepresDlg::GoFront);
  QAction* forward =
      make(":/images/forward.png", tr("Envoyer vers l'avant"), &TRepresDlg::GoForward);
  QAction* backward =
      make(":/images/backward.png", tr("Envoyer vers l'arrière"), &TRepresDlg::GoBackward);
  QAction* back = make(":/images/back.png", tr("Envoyer à l'arrière"), &TRepresDlg::GoBack);
  QAction* merge = make(":/images/merge.png", tr("Fusionner"), &TRepresDlg::Merge);
  QAction* remove = make(":/images/delete.png", tr("Supprimer"), &TRepresDlg::Delete);
  const auto separator = [this] {
    auto* action = new QAction(this);
    action->setSeparator(true);
    return action;
  };
  // The menu shows the actions in this order, from back to front, whatever the order of their
  // creation.
  addActions({back, backward, forward, front, separator(), merge, separator(), remove});
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TRepresDlg::SetBase(XGeoBase* base) {
  m_Base = base;
  if (base == nullptr) return;
  auto* model = new TRepresItemModel(this);
  model->SetBase(base);
  QAbstractItemModel* previous = m_Tree->model();
  m_Tree->setModel(model);
  // The previous model may be the sender of the signal being handled.
  if (previous != nullptr) previous->deleteLater();
  const int widths[TRepresItemModel::ColumnCount] = {20, 20, 150, 40, 40, 40, 40};
  for (int column = 0; column < TRepresItemModel::ColumnCount; column++)
    m_Tree->setColumnWidth(column, widths[column]);
}

XGeoClass* TRepresDlg::ClassAt(const QModelIndex& index) const {
  return index.isValid() ? index.data(Qt::UserRole).value<XGeoClass*>() : nullptr;
}

std::vector<XGeoClass*> TRepresDlg::SelectedClasses() const {
  std::vector<XGeoClass*> classes;
  // A tree without a model has no selection model, which is the state before the first base is
  // set.
  if (m_Tree->selectionModel() == nullptr) return classes;
  for (const QModelIndex& row : m_Tree->selectionModel()->selectedRows(0))
    if (XGeoClass* cls = ClassAt(row)) classes.push_back(cls);
  return classes;
}

// Callers must have checked m_Base. The signal carries the address of a member and not of a local
// frame, and the frame is that of the whole base, so receivers are not told which class changed.
void TRepresDlg::Changed() {
  m_Base->UpdateCount++;
  m_Frame = m_Base->Frame();
  emit sgUpdateFrame(&m_Frame);
}

void TRepresDlg::EndCommand() {
  if (m_Tree->selectionModel() != nullptr) m_Tree->selectionModel()->clearSelection();
  m_Tree->setFocus();
}

void TRepresDlg::ClickList(QModelIndex index) {
  if (m_Base == nullptr) return;
  XGeoClass* clicked = ClassAt(index);
  if (clicked == nullptr) return;
  UpdateWidgets(clicked->Repres());
  const int column = index.column();
  if (column != TRepresItemModel::ColVisible && column != TRepresItemModel::ColSelectable) return;
  const bool drawn = column == TRepresItemModel::ColVisible;
  // The opposite of the clicked class's state is taken once, before the loop changes that class;
  // asked again inside the loop, it would flip back for the rows that follow.
  const bool on = drawn ? !clicked->IsVisible() : (clicked->State & XGeoStateSelectable) == 0;
  for (const QModelIndex& row : m_Tree->selectionModel()->selectedRows(0)) {
    XGeoClass* cls = ClassAt(row);
    if (cls == nullptr) continue;
    if (drawn)
      cls->SetVisible(on);
    else
      cls->SetSelectable(on);
    m_Tree->update(row.siblingAtColumn(column));
  }
  // Selectability does not alter the picture, so it neither raises UpdateCount nor emits a frame.
  if (drawn) Changed();
}

void TRepresDlg::DoubleClickList(QModelIndex index) {
  if (m_Base == nullptr || index.column() <= TRepresItemModel::ColName) return;
  XGeoClass* cls = ClassAt(index);
  if (cls == nullptr) return;
  XGeoRepres* repres = cls->Repres();
  if (repres == nullptr) return;
  // The style is edited in place and for the double-clicked class alone, whatever else is
  // selected. A false result ends the command without any signal.
  if (!TStyleCells::Edit(this, repres, StyleField(index.column()))) return;
  UpdateWidgets(repres);
  Changed();
  m_Tree->update(index);
}

void TRepresDlg::UpdateRepres(XGeoRepres* repres) {
  if (m_Base == nullptr || repres == nullptr) return;
  for (const QModelIndex& row : m_Tree->selectionModel()->selectedRows(0)) {
    XGeoClass* cls = ClassAt(row);
    if (cls == nullptr || cls->Repres() == nullptr) continue;
    XGeoRepres* target = cls->Repres();
    // The assignment below overwrites the whole representation, name included. The name is
    // therefore kept as a copy, not a reference, and put back so that the class does not take the
    // editor's.
    const std::string name = target->name;
    *target = *repres;
    target->name = name;
    for (int column = 0; column < TRepresItemModel::ColumnCount; column++)
      m_Tree->update(row.siblingAtColumn(column));
  }
  m_Tree->setFocus();
  Changed();
}

void TRepresDlg::UpdateWidgets(XGeoRepres* repres) {
  if (repres != nullptr) m_Editor->SetRepres(repres);
}

void TRepresDlg::SetPenColor() { m_Editor->SetPenColor(); }

void TRepresDlg::SetFillColor() { m_Editor->SetFillColor(); }

void TRepresDlg::ChangeDepth(int d) {
  if (m_Base == nullptr) return;
  const QModelIndexList rows = m_Tree->selectionModel()->selectedRows(0);
  std::vector<XGeoClass*> selected;
  for (const QModelIndex& row : rows)
    if (XGeoClass* cls = ClassAt(row)) selected.push_back(cls);
  const int n = int(selected.size());
  if (n == 0) return;
  const int first = rows.front().row(), last = rows.back().row();
  // The render pass walks the drawing order that SortClass rebuilds below.
  emit sgStopRender();

  // Consecutive rows 2n apart leave room for the n selected classes between any two.
  const int count = int(m_Base->NbClass());
  for (int i = 1; i <= count; i++) {
    XGeoClass* cls = m_Base->Class(uint32_t(i - 1));
    if (cls != nullptr && cls->Repres() != nullptr) cls->Repres()->zorder = uint32_t(2 * n * i);
  }
  // Any d other than -1, 1 and 10 keeps base 0: the n selected classes get 0 to n - 1, below the
  // smallest spaced depth 2n.
  int base = 0;
  if (d == -1) {
    // One step down. With n = 1 the rows 0, 1, 2 have depths 2, 4, 6; for first = 2 the base is 3,
    // between rows 0 and 1.
    base = (2 * first - 1) * n;
  } else if (d == 1) {
    // One step up. With n = 1 and last = 1 the base is 7, past row 2 at depth 6 and before row 3
    // at 8.
    base = (2 * last + 5) * n;
  } else if (d == 10) {
    // Beyond the last row, whose depth is 2 * n * count.
    base = (count + 1) * 2 * n;
  }
  // Moving row 0 down gives -n, which would wrap to a huge depth in the unsigned cast and send the
  // class to the opposite end.
  base = std::max(base, 0);
  for (int i = 0; i < n; i++)
    if (selected[size_t(i)]->Repres() != nullptr)
      selected[size_t(i)]->Repres()->zorder = uint32_t(base + i);

  // The selection goes before the sort, since a selected row may stand for another class
  // afterwards.
  EndCommand();
  m_Base->SortClass();
  m_Tree->viewport()->update();
  Changed();
}

void TRepresDlg::Delete() {
  if (m_Base == nullptr) return;
  // The pointers are gathered before the first emission, because removing a class shifts the
  // numbers of those after it and the rows would then name other classes.
  const std::vector<XGeoClass*> classes = SelectedClasses();
  if (classes.empty()) return;
  for (XGeoClass* cls : classes) emit sgRemoveClass(cls);
  EndCommand();
  emit sgUpdateBase(false);
}

void TRepresDlg::Merge() {
  if (m_Base == nullptr) return;
  std::vector<XGeoClass*> classes = SelectedClasses();
  if (classes.size() < 2) return;
  bool stopped = false;
  // The first class of a name in the list takes in the later ones. For A, B, A, A the third and
  // fourth are merged into the first and become null, and B stays as it is.
  for (size_t i = 0; i + 1 < classes.size(); i++) {
    XGeoClass* target = classes[i];
    if (target == nullptr) continue;
    for (size_t j = i + 1; j < classes.size(); j++) {
      XGeoClass* other = classes[j];
      if (other == nullptr || other->Name() != target->Name()) continue;
      // Stopping waits for the first real pair, so a selection without equal names does not
      // interrupt the drawing.
      if (!stopped) {
        // The render pass walks the class lists that the objects move between.
        emit sgStopRender();
        stopped = true;
      }
      for (XGeoVector* obj : other->Objects) {
        target->AddVector(obj);
        obj->OwnerClass = target;
      }
      // Until this call the objects stand in both classes. It must precede the removal signal, so
      // that the class handed over no longer lists objects that now belong to target.
      other->ClearVector();
      // The entry is cleared before the class disappears; otherwise a later turn of the outer loop
      // would read a dead pointer.
      classes[j] = nullptr;
      // The window removes the emptied class: it is gone when the emission returns.
      emit sgRemoveClass(other);
    }
  }
  EndCommand();
  emit sgUpdateBase(false);
}
