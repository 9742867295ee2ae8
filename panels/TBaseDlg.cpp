/*
 * Presents the base as a two-level tree, layers with their classes below, and copies the same list
 * to the clipboard. The model holds no copy of the data: each index carries the address of a layer
 * or class, and rows follow the order of the base's own lists. The panel passes clicks to
 * TStateTree and emits sgUpdateFrame when that call answers true. The clipboard text is built from
 * the base directly, without the model.
 */
#include "TBaseDlg.h"

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTreeView>

#include <algorithm>

#include "TStateTree.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"

using TStateTree::ColCount;
using TStateTree::ColName;
using TStateTree::ColumnCount;

namespace {

// The object type is checked before the cast; null or another kind of object gives null, which
// callers use to tell layers from classes.
XGeoLayer* AsLayer(XGeoObject* object) {
  return object != nullptr && object->ObjectType() == XGeoObjectLayer
             ? static_cast<XGeoLayer*>(object)
             : nullptr;
}

XGeoClass* AsClass(XGeoObject* object) {
  return object != nullptr && object->ObjectType() == XGeoObjectClass
             ? static_cast<XGeoClass*>(object)
             : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TBaseItemModel

TBaseItemModel::TBaseItemModel(QObject* parent) : QAbstractItemModel(parent) {}

XGeoObject* TBaseItemModel::Object(const QModelIndex& index) {
  return index.isValid() ? static_cast<XGeoObject*>(index.internalPointer()) : nullptr;
}

QModelIndex TBaseItemModel::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex compares with rowCount and columnCount. Without a base there are no rows, so m_Base
  // and the list positions below are valid once this test has passed.
  if (!hasIndex(row, column, parent)) return QModelIndex();
  if (!parent.isValid()) return createIndex(row, column, m_Base->Layers[size_t(row)]);
  XGeoLayer* layer = AsLayer(Object(parent));
  if (layer == nullptr) return QModelIndex();
  return createIndex(row, column, layer->Classes[size_t(row)]);
}

// Only classes have a parent. The layer's row is not stored but searched in the base's list, so
// each call costs time in proportion to the number of layers.
QModelIndex TBaseItemModel::parent(const QModelIndex& index) const {
  const XGeoClass* cls = AsClass(Object(index));
  if (m_Base == nullptr || cls == nullptr) return QModelIndex();
  const auto& layers = m_Base->Layers;
  const auto found = std::find(layers.begin(), layers.end(), cls->OwnerLayer);
  if (found == layers.end()) return QModelIndex();
  // The parent index is in column 0, the only column under which rowCount reports children.
  return createIndex(int(found - layers.begin()), 0, *found);
}

int TBaseItemModel::rowCount(const QModelIndex& parent) const {
  // An invalid parent has column -1 and passes this test, which lets the root report its layers.
  if (m_Base == nullptr || parent.column() > 0) return 0;
  if (!parent.isValid()) return int(m_Base->Layers.size());
  const XGeoLayer* layer = AsLayer(Object(parent));
  // A class is a leaf: AsLayer gives null for it, hence 0 rows.
  return layer != nullptr ? int(layer->Classes.size()) : 0;
}

int TBaseItemModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TBaseItemModel::data(const QModelIndex& index, int role) const {
  XGeoObject* object = Object(index);
  if (object == nullptr) return QVariant();
  const XGeoLayer* layer = AsLayer(object);
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == ColName) return TPanelTools::ShownName(object->Name());
      if (column == ColCount) {
        const XGeoClass* cls = AsClass(object);
        // A layer row shows the total given by NbObject, a class row the size of its own object
        // list.
        const size_t count = layer != nullptr ? layer->NbObject()
                             : cls != nullptr ? cls->Objects.size()
                                              : 0;
        return QStringLiteral("%1").arg(count);
      }
      return QVariant();
    case Qt::DecorationRole:
      return TStateTree::StateIcon(object, column);
    case Qt::BackgroundRole:
      // Layer rows stand out from the alternating colours of the class rows.
      if (layer != nullptr) return QBrush(QColor(255, 255, 200));
      return QVariant();
    case Qt::UserRole:
      return QVariant::fromValue(quintptr(object));
    default:
      return QVariant();
  }
}

QVariant TBaseItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (m_Base == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  if (section == ColName) return QCoreApplication::translate("QAbstractItemModel", "Nom");
  if (section == ColCount) return QCoreApplication::translate("QAbstractItemModel", "Nb. d'objets");
  return QString();
}

// ---------------------------------------------------------------------------------------
// TBaseDlg

TBaseDlg::TBaseDlg(QWidget* parent) : QWidget(parent) {
  TPanelTools::RegisterMetaTypes();
  m_Tree = new QTreeView(this);
  m_Tree->setObjectName(QStringLiteral("base"));
  TStateTree::SetUp(m_Tree);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_Tree, 0, 0);
  connect(m_Tree, &QTreeView::clicked, this, &TBaseDlg::ClickList);

  auto* copy = new QAction(tr("Copier dans le presse-papier"), this);
  connect(copy, &QAction::triggered, this, &TBaseDlg::CopyClipboard);
  addAction(copy);
  // With this policy Qt builds the context menu from the widget's actions, so adding the action
  // above is enough.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TBaseDlg::SetBase(XGeoBase* base) {
  m_Base = base;
  if (base == nullptr) return;
  auto* model = new TBaseItemModel(this);
  // The model gets its base before it is installed, so that its rows are there as soon as the view
  // asks for them.
  model->SetBase(base);
  TStateTree::Install(m_Tree, model);
}

void TBaseDlg::ClickList(QModelIndex index) {
  // The signal carries the address of a member, which remains valid after this slot returns; the
  // next click may change its content.
  if (TStateTree::Click(m_Base, TBaseItemModel::Object(index), index, m_Tree, m_Frame))
    emit sgUpdateFrame(&m_Frame);
}

void TBaseDlg::CopyClipboard() {
  if (m_Base == nullptr) return;
  QString text;
  // Each layer's line comes before those of its classes, and the last argument tells the two kinds
  // apart: a layer with two classes adds one call with false, then two with true.
  for (const XGeoLayer* layer : m_Base->Layers) {
    text += TStateTree::CopyLine(layer->Name(), layer->NbObject(), false);
    for (const XGeoClass* cls : layer->Classes)
      text += TStateTree::CopyLine(cls->Name(), cls->Objects.size(), true);
  }
  // The clipboard is replaced once, with the finished text; a base without layers leaves an empty
  // text there.
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
