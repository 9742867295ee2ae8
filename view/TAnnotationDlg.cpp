/*
 * Shows a list of annotations owned elsewhere in a sortable tree and writes the user's edits
 * straight back into them. TAnnotationItemModel turns list positions into rows, a sort proxy
 * reorders them for display, and TAnnotationDlg resolves displayed rows to annotation pointers
 * through the user role. Proxy rows and list rows therefore differ once a sort is active, and code
 * that touches the list has to map between them. Edits from clicks, the style editor or the
 * attribute form change the selected annotations, then go out as signals. SetAnnotations must
 * supply a list before the slots have something to act on.
 */
#include "TAnnotationDlg.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "TAttribWidget.h"
#include "TRepresWidget.h"
#include "TStyleCells.h"

namespace {

// The explicit length keeps text with embedded null characters whole. setData converts the other
// way with toLatin1, so both directions must keep the same encoding.
QString FromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The icons of the first two columns, loaded on first use.
const QIcon& Icon(int which) {
  // The order matters to data(), which picks 0 or 1 for visibility and 2 or 3 for selectability.
  // Being local to the function, the icons are built only once a view asks for them, when the
  // application object already exists.
  static const QIcon icons[4] = {QIcon(QStringLiteral(":/images/vector_view.png")),
                                 QIcon(QStringLiteral(":/images/vector_noview.png")),
                                 QIcon(QStringLiteral(":/images/vector_sel.png")),
                                 QIcon(QStringLiteral(":/images/vector_nosel.png"))};
  return icons[which];
}

XPt2D FrameCentre(const XAnnotation* annotation) {
  // The midpoint of the frame on each axis: Xmin 2 and Xmax 10 give 6. It is the point sent along
  // when an annotation is selected or the view is centred.
  const XFrame f = annotation->Frame();
  return XPt2D((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5);
}

// The style field of a column from the width to the transparency.
TStyleCells::Field StyleField(int column) {
  // Relies on the fields being numbered in column order from zero: ColSize (3) gives field 0 and
  // ColTransparency (6) gives field 3. Nothing is checked here, so callers pass only these four
  // columns.
  return TStyleCells::Field(column - TAnnotationItemModel::ColSize);
}

// Every style field of the source, keeping the owned-by-object flag of the target:
// who deletes a representation is decided by whoever handed it out.
void CopyStyle(const XGeoRepres& source, XGeoRepres& target) {
  // The plain assignment below overwrites the flag too, so the target's value is saved first and
  // put back afterwards.
  const bool owned = target.owned;
  target = source;
  target.owned = owned;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TAnnotationItemModel

TAnnotationItemModel::TAnnotationItemModel(std::vector<XAnnotation*>* list, QObject* parent)
    : QAbstractItemModel(parent), m_Annotations(list) {}

QModelIndex TAnnotationItemModel::index(int row, int column, const QModelIndex&) const {
  // The row is not checked against the list here; data() and setData() go through Annotation(),
  // which returns null for a row out of range.
  return createIndex(row, column);
}

// The table is flat, so no row has a parent. rowCount() matches this by giving zero rows under a
// valid parent, which keeps the tree view from finding children.
QModelIndex TAnnotationItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

int TAnnotationItemModel::rowCount(const QModelIndex& parent) const {
  if (m_Annotations == nullptr || parent.isValid()) return 0;
  return int(m_Annotations->size());
}

int TAnnotationItemModel::columnCount(const QModelIndex&) const { return ColumnCount; }

XAnnotation* TAnnotationItemModel::Annotation(int row) const {
  // The negative test comes before the cast, since size_t(-1) would be a huge number.
  if (m_Annotations == nullptr || row < 0 || size_t(row) >= m_Annotations->size()) return nullptr;
  return (*m_Annotations)[size_t(row)];
}

QVariant TAnnotationItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  XAnnotation* annotation = Annotation(index.row());
  if (annotation == nullptr) return QVariant();
  const int column = index.column();
  const XGeoRepres* repres = annotation->Repres();

  switch (role) {
    case Qt::UserRole:
      // The proxy forwards this role to the source row, which is how the dialog gets the
      // annotation of a displayed row without mapping it by hand.
      return QVariant::fromValue(annotation);
    case Qt::BackgroundRole:
      if (column == ColPen || column == ColFill)
        return TStyleCells::Cell(repres, StyleField(column), role);
      return QVariant();
    case Qt::TextAlignmentRole:
      if (column > ColName) return int(Qt::AlignHCenter | Qt::AlignVCenter);
      return QVariant();
    case Qt::DecorationRole:
      if (column == ColVisible) return Icon(annotation->IsVisible() ? 0 : 1);
      if (column == ColSelectable)
        return Icon((annotation->State & XGeoStateSelectable) != 0 ? 2 : 3);
      return QVariant();
    case Qt::DisplayRole:
      switch (column) {
        case ColName:
          return FromLatin1(annotation->Name());
        case ColOrder:
          // Returned as a number, not text, so that the proxy sorts it numerically: 10 comes after
          // 9, not after 1. It is the position in the list, counted from 0, whatever the displayed
          // order.
          return index.row();
        default:
          break;
      }
      // Keeps StyleField() within its four columns. The two icon columns end here as well and get
      // an empty text beside their icon.
      if (repres == nullptr || column < ColSize || column > ColTransparency) return QString();
      return TStyleCells::Cell(repres, StyleField(column), role);
    case Qt::EditRole:
      return column == ColName ? FromLatin1(annotation->Name()) : QString();
    default:
      return QVariant();
  }
}

bool TAnnotationItemModel::setData(const QModelIndex& index, const QVariant& value, int) {
  if (index.column() != ColName) return false;
  XAnnotation* annotation = Annotation(index.row());
  if (annotation == nullptr) return false;
  const std::string text = value.toString().toLatin1().toStdString();
  // An edit left unchanged (the editor closed with Enter) is no change of the list.
  if (text == annotation->Text()) return true;
  annotation->SetText(text);
  // The refresh comes before the signal, so listeners of sgTextEdited find the table already up to
  // date. The dialog forwards that signal as sgAnnotationsModified.
  RowsChanged(index.row(), index.row());
  emit sgTextEdited();
  return true;
}

QVariant TAnnotationItemModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  static const char* const headers[ColumnCount] = {"",      "",     "Nom",   "Ep.",
                                                   "Stylo", "Fond", "Trans", "Ordre"};
  if (section < 0 || section >= ColumnCount) return QString();
  return QString::fromLatin1(headers[section]);
}

Qt::ItemFlags TAnnotationItemModel::flags(const QModelIndex& index) const {
  if (index.column() == ColName) return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
  // Cells outside the name column stay enabled but offer no in-place editor; visibility,
  // selectability and style change through the dialog's click and double-click handlers.
  return Qt::ItemIsEnabled;
}

void TAnnotationItemModel::RowsChanged(int first, int last) {
  // ChangeDepth passes the range 0 to size - 1, which is 0 to -1 for an empty list; no signal must
  // go out with invalid indexes.
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

// ---------------------------------------------------------------------------------------
// TAnnotationDlg

TAnnotationDlg::TAnnotationDlg(QWidget* parent) : QWidget(parent) {
  qRegisterMetaType<XAnnotation*>("XAnnotation*");
  m_Proxy = new QSortFilterProxyModel(this);
  // With dynamic sorting, the proxy sorts again whenever the model reports changed rows, so a
  // displayed row number can shift after RowsChanged().
  m_Proxy->setDynamicSortFilter(true);

  m_List = new QTreeView(this);
  m_List->setObjectName(QStringLiteral("annotations"));
  m_List->setRootIsDecorated(false);
  m_List->setAlternatingRowColors(true);
  m_List->setUniformRowHeights(true);
  m_List->setIconSize(QSize(32, 15));
  m_List->setItemsExpandable(false);
  m_List->setModel(m_Proxy);
  // No sort until the user clicks a header: the rows first show the drawing order.
  m_List->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
  // before this call.
  m_List->setSortingEnabled(true);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Double-click is left out on purpose of the triggers: on a name it centres the view, on a style
  // cell it opens that value's editor.
  m_List->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

  // Both editors start without a parent; addTab() below places them in the tab widget, which then
  // deletes them with the panel.
  m_Repres = new TRepresWidget;
  m_Repres->SetRepres(&XGeoRepres::Default);
  m_Attributes = new TAttribWidget(nullptr);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(m_Repres, tr("Représentation"));
  tabs->addTab(m_Attributes, tr("Attributs"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_List);
  layout->addWidget(tabs);

  connect(m_List, &QTreeView::clicked, this, &TAnnotationDlg::ClickList);
  connect(m_List, &QTreeView::doubleClicked, this, &TAnnotationDlg::DoubleClickList);
  connect(m_Repres, &TRepresWidget::sgUpdateRepres, this, &TAnnotationDlg::UpdateRepres);
  connect(m_Attributes, &TAttribWidget::sgUpdateAttribut, this, &TAnnotationDlg::UpdateAttribut);

  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto add = [this](const char* icon, const QString& text, void (TAnnotationDlg::*slot)()) {
    // The panel's own actions form its context menu, in the order they are added.
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
    connect(action, &QAction::triggered, this, slot);
    QWidget::addAction(action);
  };
  add(":/images/back.png", tr("Envoyer à l'arrière"), &TAnnotationDlg::GoBack);
  add(":/images/backward.png", tr("Envoyer vers l'arrière"), &TAnnotationDlg::GoBackward);
  add(":/images/forward.png", tr("Envoyer vers l'avant"), &TAnnotationDlg::GoForward);
  add(":/images/front.png", tr("Envoyer à l'avant"), &TAnnotationDlg::GoFront);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  QWidget::addAction(separator);
  add(":/images/delete.png", tr("Supprimer"), &TAnnotationDlg::Delete);
}

TAnnotationDlg::~TAnnotationDlg() {
  // The children are deleted by the QWidget base destructor, after this body, so the pointers are
  // still valid here. The model is null if no list was ever set.
  if (m_Model != nullptr) m_Model->disconnect(this);
  m_List->disconnect(this);
  m_Repres->disconnect(this);
  m_Attributes->disconnect(this);
}

void TAnnotationDlg::SetAnnotations(std::vector<XAnnotation*>* list) {
  m_Annotations = list;
  if (list == nullptr) return;
  m_List->reset();
  m_List->setSortingEnabled(false);
  TAnnotationItemModel* previous = m_Model;
  // The proxy is switched to the new model before the old one is deleted, so it never refers to a
  // deleted source.
  m_Model = new TAnnotationItemModel(list, this);
  connect(m_Model, &TAnnotationItemModel::sgTextEdited, this,
          &TAnnotationDlg::sgAnnotationsModified);
  m_Proxy->setSourceModel(m_Model);
  delete previous;
  // Switching sorting back on sorts the new rows by the header's current indicator.
  m_List->setSortingEnabled(true);
  const int widths[] = {20, 20, 150, 40, 40, 40, 40};
  // Widths can be set only now, because the proxy has no columns until it has a source model. Each
  // rebuild resets them; the order column is not in the list.
  for (int column = 0; column < 7; column++) m_List->setColumnWidth(column, widths[column]);
}

QModelIndexList TAnnotationDlg::SelectedRows() const {
  return m_List->selectionModel()->selectedRows(0);
}

XAnnotation* TAnnotationDlg::AnnotationAt(const QModelIndex& proxyIndex) const {
  // An invalid index yields an empty variant and so a null pointer, which callers test for.
  return m_Proxy->data(proxyIndex, Qt::UserRole).value<XAnnotation*>();
}

void TAnnotationDlg::RowChanged(XAnnotation* annotation) {
  if (m_Annotations == nullptr || m_Model == nullptr) return;
  auto it = std::find(m_Annotations->begin(), m_Annotations->end(), annotation);
  if (it == m_Annotations->end()) return;
  // This is the position in the list, hence a model row; the proxy translates it to the displayed
  // one.
  const int row = int(it - m_Annotations->begin());
  m_Model->RowsChanged(row, row);
}

void TAnnotationDlg::EmitFrame(XAnnotation* annotation) {
  // The signal carries a pointer, so the frame is copied into a member that outlives this call.
  m_Frame = annotation->Frame();
  emit sgUpdateFrame(&m_Frame);
}

void TAnnotationDlg::UpdateAnnotation() {
  SetAnnotations(m_Annotations);
  if (m_Annotations == nullptr || m_Annotations->empty()) return;
  std::vector<std::string> attributes;
  m_Annotations->back()->ReadAttributes(attributes);
  // An annotation that already has attributes keeps them; the form must not overwrite it.
  if (!attributes.empty()) return;
  // The row that shows the list's last annotation, wherever the sort displays it.
  const QModelIndex last = m_Proxy->mapFromSource(
      m_Model->index(int(m_Annotations->size()) - 1, TAnnotationItemModel::ColName));
  m_List->selectionModel()->setCurrentIndex(
      last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The new row must be selected before this call, because the form's values come back through
  // UpdateAttribut(), which writes to the selected rows.
  m_Attributes->UpdateAttribut();
}

void TAnnotationDlg::Update(XGeoVector* object) {
  if (object == nullptr || m_Annotations == nullptr) return;
  for (int row = 0; row < m_Proxy->rowCount(); row++) {
    const QModelIndex index = m_Proxy->index(row, 0);
    XAnnotation* annotation = AnnotationAt(index);
    if (annotation == nullptr || static_cast<XGeoVector*>(annotation) != object) continue;
    m_List->setCurrentIndex(index);
    UpdateWidgets(annotation->Repres());
    std::vector<std::string> attributes;
    annotation->ReadAttributes(attributes);
    UpdateAttWidgets(&attributes);
    return;
  }
}

void TAnnotationDlg::ClickList(QModelIndex index) {
  if (m_Annotations == nullptr) return;
  XAnnotation* clicked = AnnotationAt(index);
  if (clicked == nullptr) return;
  if (m_Proxy->mapToSource(index).row() < int(m_Annotations->size())) {
    UpdateWidgets(clicked->Repres());
    std::vector<std::string> attributes;
    clicked->ReadAttributes(attributes);
    UpdateAttWidgets(&attributes);
  }
  const int column = index.column();
  if (column != TAnnotationItemModel::ColVisible && column != TAnnotationItemModel::ColSelectable)
    return;
  const bool visibility = column == TAnnotationItemModel::ColVisible;
  // The clicked row alone decides the new value, and the selected rows all receive it instead of
  // each being toggled. With one visible and one hidden row selected, a click on the visible one's
  // icon hides both.
  const bool on = visibility ? !clicked->IsVisible() : (clicked->State & XGeoStateSelectable) == 0;
  bool changed = false;
  for (const QModelIndex& row : SelectedRows()) {
    XAnnotation* annotation = AnnotationAt(row);
    if (annotation == nullptr) continue;
    if (visibility)
      annotation->SetVisible(on);
    else
      annotation->SetSelectable(on);
    RowChanged(annotation);
    changed = true;
  }
  if (changed) emit sgAnnotationsModified();
  if (visibility) EmitFrame(clicked);
}

void TAnnotationDlg::DoubleClickList(QModelIndex index) {
  if (m_Annotations == nullptr) return;
  XAnnotation* annotation = AnnotationAt(index);
  const int column = index.column();
  if (annotation == nullptr || column == TAnnotationItemModel::ColVisible ||
      column == TAnnotationItemModel::ColSelectable)
    return;
  if (m_Proxy->mapToSource(index).row() >= int(m_Annotations->size())) return;
  XGeoRepres* repres = annotation->Repres();
  if (repres == nullptr) return;

  bool changed = false;
  switch (column) {
    case TAnnotationItemModel::ColName: {
      const XPt2D centre = FrameCentre(annotation);
      // Centring works for every annotation with a style, but only a selectable one is also
      // selected, and that happens first.
      if (annotation->Selectable()) emit sgSelectAnnotation(annotation, centre);
      emit sgCenterView(centre);
      return;
    }
    case TAnnotationItemModel::ColSize:
    case TAnnotationItemModel::ColPen:
    case TAnnotationItemModel::ColFill:
    case TAnnotationItemModel::ColTransparency:
      // When the editor reports no change, nothing is refreshed or announced.
      if (!TStyleCells::Edit(this, repres, StyleField(column))) return;
      changed = true;
      break;
    default:
      break;
  }
  // Loads the edited style into the style tab, which would otherwise still show the previous
  // values.
  UpdateWidgets(repres);
  RowChanged(annotation);
  if (changed) emit sgAnnotationsModified();
}

void TAnnotationDlg::UpdateRepres(XGeoRepres* repres) {
  if (m_Annotations == nullptr || repres == nullptr) return;
  const QModelIndexList rows = SelectedRows();
  if (rows.isEmpty()) {
    // No annotation changes: the style waits for the next one drawn.
    CopyStyle(*repres, XGeoRepres::Default);
    return;
  }
  XAnnotation* last = nullptr;
  for (const QModelIndex& row : rows) {
    XAnnotation* annotation = AnnotationAt(row);
    if (annotation == nullptr || annotation->Repres() == nullptr) continue;
    CopyStyle(*repres, *annotation->Repres());
    RowChanged(annotation);
    last = annotation;
  }
  m_List->setFocus();
  if (last == nullptr) return;
  emit sgAnnotationsModified();
  EmitFrame(last);
}

void TAnnotationDlg::UpdateAttribut(std::vector<std::string>* values) {
  if (m_Annotations == nullptr || values == nullptr) return;
  bool changed = false;
  for (const QModelIndex& row : SelectedRows()) {
    XAnnotation* annotation = AnnotationAt(row);
    if (annotation == nullptr) continue;
    std::vector<std::string> before;
    // Read before writing so that applying identical values is not announced as a change; one
    // annotation that differs is enough. The table has no attribute column, so no row needs
    // refreshing.
    annotation->ReadAttributes(before);
    annotation->WriteAttributes(*values);
    changed = changed || before != *values;
  }
  m_List->setFocus();
  if (changed) emit sgAnnotationsModified();
}

void TAnnotationDlg::SetPenColor() { m_Repres->SetPenColor(); }

void TAnnotationDlg::SetFillColor() { m_Repres->SetFillColor(); }

void TAnnotationDlg::UpdateWidgets(XGeoRepres* repres) {
  if (repres != nullptr) m_Repres->SetRepres(repres);
}

void TAnnotationDlg::UpdateAttWidgets(std::vector<std::string>* values) {
  m_Attributes->SetAttribut(values);
}

void TAnnotationDlg::ChangeDepth(int direction) {
  if (m_Annotations == nullptr) return;
  const QModelIndexList rows = SelectedRows();
  if (rows.isEmpty()) return;
  // The count is 64-bit so that the key arithmetic below is done in that width.
  const long long n = rows.size();
  const int shown = m_Proxy->rowCount();

  // Unmoved rows keep keys 2n(b + 1) in displayed order; the n moved ones go under
  // base + i, strictly between two of those (or beyond the ends), so none collide.
  std::map<long long, XAnnotation*> order;
  XAnnotation* lastShown = nullptr;
  for (int b = 0; b < shown; b++) {
    XAnnotation* annotation = AnnotationAt(m_Proxy->index(b, 0));
    // The keys follow the displayed rows, not the list. After a move, the list as a whole takes
    // the order shown, including one that comes from sorting by a header.
    order[2 * n * (b + 1)] = annotation;
    lastShown = annotation;
  }
  // Zero stays in place for a move behind all: the keys 0 to n - 1 lie below the first row's key
  // 2n.
  long long base = 0;
  if (direction == 10)
    base = 2 * n * (shown + 1);
  else if (direction == 1)
    base = n * (2LL * rows.last().row() + 5);
  else if (direction == -1)
    base = n * (2LL * rows.first().row() - 1);
  // One step backward from row 0 gives -n, raised here to 0, so the row stays first. For one step
  // forward, take four rows with row 1 selected: the keys are 2, 4, 6, 8 and the base is 1 * (2 *
  // 1 + 5) = 7, which lands between rows 2 and 3. From the last row the base lies beyond all keys
  // and the row stays last.
  base = std::max(base, 0LL);
  for (long long i = 0; i < n; i++) {
    const QModelIndex& row = rows[qsizetype(i)];
    // The old key goes first, or the annotation would appear twice in the list. The moved ones
    // receive consecutive keys, so a scattered selection ends up side by side.
    order.erase(2 * n * (row.row() + 1));
    order[base + i] = AnnotationAt(row);
  }

  // The list is emptied only now, since the proxy reads annotations through it while the map is
  // filled.
  m_Annotations->clear();
  for (const auto& entry : order)
    if (entry.second != nullptr) m_Annotations->push_back(entry.second);
  // The selection is held by row, and those rows are about to show other annotations.
  m_List->clearSelection();
  // Every row of the model now shows another annotation (and its order number).
  m_Model->RowsChanged(0, int(m_Annotations->size()) - 1);
  m_List->setFocus();
  emit sgAnnotationsModified();
  if (lastShown != nullptr) EmitFrame(lastShown);
}

void TAnnotationDlg::Delete() {
  // Pointers are gathered before the first signal, because a receiver that rebuilds the table
  // would invalidate the selection's indexes.
  std::vector<XAnnotation*> doomed;
  for (const QModelIndex& row : SelectedRows()) {
    XAnnotation* annotation = AnnotationAt(row);
    if (annotation != nullptr) doomed.push_back(annotation);
  }
  for (XAnnotation* annotation : doomed) {
    // sgDeleteAnnotation names no annotation, so each one has to be selected in the view just
    // before it.
    emit sgSelectAnnotation(annotation, FrameCentre(annotation));
    emit sgDeleteAnnotation();
  }
  m_List->clearSelection();
  m_List->setFocus();
}
