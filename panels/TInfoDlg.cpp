/*
 * Shows a list of results in a sortable table and acts on the objects and positions behind its
 * rows. SetInfo wraps the list in a flat model, and a sort proxy stands between that model and the
 * tree. Slots receive proxy indexes and get back to the result through the UserRole value, so they
 * need no row mapping. Double clicks emit signals for the target, the selection or the position,
 * while single clicks in the fixed columns switch states on the selected rows. The two menu
 * actions work on the whole list, whatever is selected.
 */
#include "TInfoDlg.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <cmath>
#include <typeinfo>

#include "TStateIcons.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLabel.h"
#include "XGeoMap.h"

namespace {

// Only the pair of no-data values means "no position"; a point with one real coordinate still
// counts as placed.
bool HasPosition(const XGeoInfo* item) {
  const XPt2D p = item->Position();
  return !(p.X == XGEO_NO_DATA && p.Y == XGEO_NO_DATA);
}

// Column 1 of the text and number rows is the name of the object's class, layer or
// source, which follows the name rule of the panels.
bool IsNameColumn(const XGeoInfo* item, int dataColumn) {
  return dataColumn == 1 && (dynamic_cast<const XGeoInfoString*>(item) != nullptr ||
                             dynamic_cast<const XGeoInfoDouble*>(item) != nullptr);
}

// The static cast relies on the ObjectType test before it. Results without an object, or with one
// of another type, give null.
const XGeoVector* VectorOf(const XGeoInfo* item) {
  XGeoObject* object = item->Object();
  return object != nullptr && object->ObjectType() == XGeoObjectVector
             ? static_cast<const XGeoVector*>(object)
             : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TInfoItemModel

TInfoItemModel::TInfoItemModel(QObject* parent) : QAbstractItemModel(parent) {}

// Null stands for no list, a row out of range or a null entry, so callers test the result before
// using it.
XGeoInfo* TInfoItemModel::Item(int row) const {
  if (m_Info == nullptr || row < 0 || size_t(row) >= m_Info->size()) return nullptr;
  return (*m_Info)[size_t(row)];
}

// The index carries no internal pointer: the row alone finds the result again in Item.
QModelIndex TInfoItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return QModelIndex();
  return createIndex(row, column);
}

QModelIndex TInfoItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

// A valid parent has no rows, which keeps the model a flat list; otherwise the tree would look for
// children under each row.
int TInfoItemModel::rowCount(const QModelIndex& parent) const {
  if (m_Info == nullptr || parent.isValid()) return 0;
  return int(m_Info->size());
}

// The first result sets the columns for all rows, and an empty list has none. View columns are
// item columns shifted by 2: a result with 4 columns gives 6 view columns, where 3 to 5 show item
// columns 1 to 3 and item column 0 gives way to the last state column.
int TInfoItemModel::columnCount(const QModelIndex&) const {
  const XGeoInfo* first = Item(0);
  return first != nullptr ? first->NbColumn() + 2 : 0;
}

// Numbers are returned as numeric variants rather than text so that the proxy sorts them by value,
// 9 before 10. The column must be at least 2, since the subtraction is cast to unsigned; data
// handles the state columns before calling here.
QVariant TInfoItemModel::DataCell(const XGeoInfo* item, int column) {
  const auto k = uint16_t(column - 2);
  const std::string data = item->Data(k);
  const QString text = QString::fromLatin1(data.data(), qsizetype(data.size()));
  bool ok = false;
  switch (item->DataType(k)) {
    case 0:
      if (IsNameColumn(item, k)) return TPanelTools::ShownName(data);
      return TPanelTools::ObjectText(data, VectorOf(item));
    case 1: {
      // An integer column takes whole numbers only: "12.5" does not convert and leaves the cell
      // empty.
      const qlonglong value = text.toLongLong(&ok, 10);
      return ok ? QVariant(value) : QVariant();
    }
    case 2: {
      const qulonglong value = text.toULongLong(&ok, 10);
      return ok ? QVariant(value) : QVariant();
    }
    default: {
      // A text that reads as no finite number leaves the cell empty: it sorts after
      // every number instead of showing a made-up 0.
      const double value = text.toDouble(&ok);
      return ok && std::isfinite(value) ? QVariant(value) : QVariant();
    }
  }
}

QVariant TInfoItemModel::data(const QModelIndex& index, int role) const {
  const XGeoInfo* item = index.isValid() ? Item(index.row()) : nullptr;
  if (item == nullptr) return QVariant();
  const int column = index.column();
  // Answered before any column is looked at, so an index of any column leads to its result; ItemAt
  // depends on this.
  if (role == Qt::UserRole) return QVariant::fromValue(const_cast<XGeoInfo*>(item));
  const XGeoObject* object = item->Object();
  if (column == ColMark) {
    if (role != Qt::DecorationRole) return QVariant();
    // Function statics load the icons once, at the first paint, when the application object that
    // icons need already exists.
    static const QIcon valid(QStringLiteral(":/images/valid.png"));
    static const QIcon invalid(QStringLiteral(":/images/invalid.png"));
    return item->Mark ? valid : invalid;
  }
  if (column == ColVisible || column == ColSelectable) {
    if (object == nullptr) return QVariant();
    const bool drawn = column == ColVisible;
    if (role == Qt::DecorationRole)
      return TStateIcons::Of(object, drawn ? TStateIcons::Drawn : TStateIcons::Selectable);
    // The state is also given as a display value because the proxy sorts on that role by default,
    // which lets a click on the header group the rows by state.
    if (role == Qt::DisplayRole)
      return drawn ? object->IsVisible() : (object->State & XGeoStateSelectable) != 0;
    return QVariant();
  }
  if (role == Qt::DisplayRole) return DataCell(item, column);
  return QVariant();
}

QVariant TInfoItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const XGeoInfo* first = Item(0);
  if (first == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount())
    return QVariant();
  if (section < ColSelectable) return QString();
  const std::string title = first->Title(uint16_t(section - 2));
  return QString::fromLatin1(title.data(), qsizetype(title.size()));
}

// ---------------------------------------------------------------------------------------
// TInfoDlg

TInfoDlg::TInfoDlg(QWidget* parent) : QWidget(parent) {
  TPanelTools::RegisterMetaTypes();
  m_Proxy = new QSortFilterProxyModel(this);
  m_Proxy->setDynamicSortFilter(true);
  m_Tree = new QTreeView(this);
  m_Tree->setObjectName(QStringLiteral("results"));
  m_Tree->setRootIsDecorated(false);
  m_Tree->setAlternatingRowColors(true);
  m_Tree->setUniformRowHeights(true);
  m_Tree->setIconSize(QSize(32, 15));
  m_Tree->setItemsExpandable(false);
  // The three fixed columns are 20 pixels wide, below the style's least section.
  m_Tree->header()->setMinimumSectionSize(16);
  m_Tree->setModel(m_Proxy);
  // Until the user clicks a header the rows keep the order of the list.
  m_Tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
  // before this call.
  m_Tree->setSortingEnabled(true);
  m_Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_Tree, 0, 0, 1, 6);

  connect(m_Tree, &QTreeView::doubleClicked, this, &TInfoDlg::SelectObject);
  connect(m_Tree, &QTreeView::clicked, this, &TInfoDlg::ClickList);

  auto* copy = new QAction(tr("Copier dans le presse-papier"), this);
  connect(copy, &QAction::triggered, this, &TInfoDlg::CopyClipboard);
  auto* points = new QAction(tr("Créer des objets ponctuels"), this);
  connect(points, &QAction::triggered, this, &TInfoDlg::CreatePoints);
  addActions({copy, points});
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The panel keeps the caller's pointer, not a copy, so the list must stay alive while it is shown.
void TInfoDlg::SetInfo(std::vector<XGeoInfo*>* results) {
  m_Info = results;
  if (results == nullptr) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  TInfoItemModel* previous = m_Model;
  m_Model = new TInfoItemModel(this);
  m_Model->SetInfo(results);
  // Sorting is off during the switch of models; turning it on again sorts the new rows once by the
  // header's current indicator.
  m_Tree->setSortingEnabled(false);
  m_Proxy->setSourceModel(m_Model);
  // The previous model may be the sender of the signal being handled.
  if (previous != nullptr) previous->deleteLater();
  m_Tree->setSortingEnabled(true);
  // The widths are set after each switch because the columns come from the list and do not exist
  // when the panel is built.
  for (int column = 0; column < TInfoItemModel::ColFirstData; column++)
    m_Tree->setColumnWidth(column, 20);
  QGuiApplication::restoreOverrideCursor();
}

XGeoInfo* TInfoDlg::ItemAt(const QModelIndex& index) const {
  return index.isValid() ? index.data(Qt::UserRole).value<XGeoInfo*>() : nullptr;
}

// The target signal goes out for every result. After it, a vector object is selected, another kind
// of object ends the slot, and a result without object is located by its position.
void TInfoDlg::SelectObject(QModelIndex index) {
  XGeoInfo* item = ItemAt(index);
  if (item == nullptr) return;
  const XPt2D position = item->Position();
  emit sgUpdateTarget(position);
  if (XGeoObject* object = item->Object()) {
    if (object->ObjectType() == XGeoObjectVector)
      emit sgUpdateSelection(static_cast<XGeoVector*>(object));
    return;
  }
  // A result with neither object nor position has nowhere to go.
  if (HasPosition(item)) emit sgUpdatePosition(position.X, position.Y);
}

// The clicked row decides the new state and all selected rows take it, so a mixed selection ends
// uniform: with rows visible, hidden and visible, a click on the first hides all three.
void TInfoDlg::ClickList(QModelIndex index) {
  const int column = index.column();
  XGeoInfo* clicked = ItemAt(index);
  if (column > TInfoItemModel::ColSelectable || clicked == nullptr || clicked->Object() == nullptr)
    return;
  const XGeoObject* object = clicked->Object();
  bool on = false;
  if (column == TInfoItemModel::ColMark) {
    on = !clicked->Mark;
  } else if (column == TInfoItemModel::ColVisible) {
    on = !object->IsVisible();
  } else {
    on = (object->State & XGeoStateSelectable) == 0;
  }
  XFrame frame = object->Frame();
  // Asking for the clicked column yields the index of the very cell whose icon changes. States are
  // written directly, without a dataChanged signal, so the proxy does not reorder rows during the
  // loop; update only repaints.
  for (const QModelIndex& row : m_Tree->selectionModel()->selectedRows(column)) {
    XGeoInfo* item = ItemAt(row);
    if (item == nullptr) continue;
    XGeoObject* target = item->Object();
    if (column == TInfoItemModel::ColMark) {
      item->Mark = on;
    } else if (target == nullptr) {
      continue;
    } else if (column == TInfoItemModel::ColVisible) {
      target->SetVisible(on);
    } else {
      target->SetSelectable(on);
    }
    m_Tree->update(row);
    if (target != nullptr) frame.Union(target->Frame());
  }
  // Marks and selectability need no more than the repainted cells. Visibility goes on to emit the
  // union of the frames of the changed objects.
  if (column != TInfoItemModel::ColVisible) return;
  if (m_Base != nullptr) m_Base->UpdateCount++;
  // The signal passes a pointer, so the frame is kept in a member that outlives this call.
  m_Frame = frame;
  emit sgUpdateFrame(&m_Frame);
}

// Copies every row in the order shown, as it reads through the proxy. Each cell, the last
// included, is followed by a tab, and the state columns are left out.
void TInfoDlg::CopyClipboard() {
  QString text;
  const int columns = m_Proxy->columnCount();
  for (int column = TInfoItemModel::ColFirstData; column < columns; column++)
    text += m_Proxy->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() + '\t';
  text += '\n';
  for (int row = 0; row < m_Proxy->rowCount(); row++) {
    for (int column = TInfoItemModel::ColFirstData; column < columns; column++)
      text += TPanelTools::CopyText(m_Proxy->index(row, column).data(Qt::DisplayRole)) + '\t';
    text += '\n';
  }
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// The exact type is compared, so a source of a derived class with the same name is never reused
// for labels. The caller must have checked m_Base.
XGeoMap* TInfoDlg::LabelSource(const std::string& name) {
  for (XGeoMap* map : m_Base->Maps)
    if (map != nullptr && typeid(*map) == typeid(XGeoMap) && map->Name() == name) return map;
  return nullptr;
}

void TInfoDlg::CreatePoints() {
  if (m_Base == nullptr || m_Info == nullptr) return;
  // Checked before anything is created, so a list without positions leaves no empty class behind.
  bool positioned = false;
  for (const XGeoInfo* item : *m_Info)
    positioned = positioned || (item != nullptr && HasPosition(item));
  if (!positioned) return;
  const std::string name =
      Title.isEmpty() ? std::string("Resultat") : Title.toLatin1().toStdString();

  // The render pass walks the class lists that the new class and the labels join.
  emit sgStopRender();
  XGeoClass* cls = m_Base->AddClass("Label", name);
  XGeoRepres* repres = cls->Repres();
  repres->name = name;
  repres->zorder = 100000;
  repres->color = 0;
  repres->fill_color = 0xFFFFD7;
  repres->size = 2;
  m_Base->SortClass();

  // The labels belong to a plain source named after their class, so that removing the
  // class, or clearing the base, frees them with it.
  XGeoMap* source = LabelSource(name);
  const bool fresh = source == nullptr;
  if (fresh) source = new XGeoMap(name);
  for (const XGeoInfo* item : *m_Info) {
    if (item == nullptr || !HasPosition(item)) continue;
    const XPt2D at = item->Position();
    auto* label = new XGeoLabel();
    // A label is a point: its box has no extent, with both corners at the result's position.
    label->Bounds = XFrame(at.X, at.Y, at.X, at.Y);
    // The text is the result's last column, for example Data(3) when there are 4.
    label->LabelText = item->Data(uint16_t(item->NbColumn() - 1));
    label->LabelImportance = 0;
    label->LabelRotation = 0;
    label->OwnerClass = cls;
    cls->AddVector(label);
    source->AddObject(label);
  }
  // A new source joins the base only once it holds its labels. One already in the base must not be
  // added twice, so only the base's bounds are widened to take in the new points.
  if (fresh) {
    m_Base->AddMap(source);
  } else {
    m_Base->Bounds.Union(source->Frame());
  }
  emit sgUpdateBase(false);
}
