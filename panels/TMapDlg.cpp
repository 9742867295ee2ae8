/*
 * Shows a base's sources as a two-level tree and copies that tree as text. TMapItemModel::SetBase
 * reads the structure once into three tables tied together by row number; index and parent answer
 * Qt from these tables, while data reads names, counts and icons through the source pointer in the
 * index. Those pointers are not owned, so the sources must stay alive as long as the model is
 * asked about them. TMapDlg builds a new model for a new base, and a click passes through
 * TStateTree::Click, whose result decides whether a frame is emitted.
 */
#include "TMapDlg.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTreeView>

#include "TStateTree.h"
#include "XGeoBase.h"
#include "XGeoMap.h"

using TStateTree::ColCount;
using TStateTree::ColName;
using TStateTree::ColumnCount;

namespace {

// The sub-maps of the source in list order, in one walk of its list (what NbMap and
// SubMap give, without walking the list again for each).
std::vector<XGeoMap*> SubMaps(const XGeoMap* map) {
  std::vector<XGeoMap*> subs;
  for (XGeoObject* child : map->Objects)
    if (child != nullptr && child->ObjectType() == XGeoObjectMap)
      subs.push_back(static_cast<XGeoMap*>(child));
  return subs;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TMapItemModel

TMapItemModel::TMapItemModel(QObject* parent) : QAbstractItemModel(parent) {}

void TMapItemModel::SetBase(XGeoBase* base) {
  // The tables change only between the two reset calls, so that attached views drop their old
  // indexes, which carry source pointers and rows of the previous tree.
  beginResetModel();
  m_Base = base;
  m_Top.clear();
  m_Children.clear();
  m_ParentRow.clear();
  if (base != nullptr) {
    for (XGeoMap* map : base->Maps) {
      if (map == nullptr) continue;
      // m_Top and m_Children grow together, one entry per non-null source, so one row number
      // indexes both. With maps {A, null, G} and S inside G, A gets row 0 and G row 1, and
      // m_ParentRow holds A = -1, G = -1, S = 1.
      const int row = int(m_Top.size());
      m_Top.push_back(map);
      // A sub-map's parent is the first source, in base order, that lists it; the
      // search for a top-level source ends at that source itself.
      m_ParentRow.emplace(map, -1);
      std::vector<XGeoMap*> children = SubMaps(map);
      for (XGeoMap* sub : children) m_ParentRow.emplace(sub, row);
      m_Children.push_back(std::move(children));
    }
  }
  endResetModel();
}

XGeoMap* TMapItemModel::Source(const QModelIndex& index) {
  return index.isValid() ? static_cast<XGeoMap*>(index.internalPointer()) : nullptr;
}

QModelIndex TMapItemModel::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex asks rowCount and columnCount, which keeps the unchecked table accesses below within
  // bounds.
  if (!hasIndex(row, column, parent)) return QModelIndex();
  if (!parent.isValid()) return createIndex(row, column, m_Top[size_t(row)]);
  // hasIndex passed, so the parent is a top-level source with that many sub-maps.
  return createIndex(row, column, m_Children[size_t(parent.row())][size_t(row)]);
}

QModelIndex TMapItemModel::parent(const QModelIndex& index) const {
  const XGeoMap* map = Source(index);
  if (map == nullptr) return QModelIndex();
  const auto found = m_ParentRow.find(map);
  // A source without an entry is treated like one marked -1: it has no parent.
  if (found == m_ParentRow.end() || found->second < 0) return QModelIndex();
  // Parents are reported in column 0, in agreement with rowCount, which gives children to that
  // column alone.
  return createIndex(found->second, 0, m_Top[size_t(found->second)]);
}

int TMapItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return int(m_Top.size());
  // Sources nest one level deep: only the top-level rows have children.
  if (this->parent(parent).isValid()) return 0;
  return int(m_Children[size_t(parent.row())].size());
}

int TMapItemModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TMapItemModel::data(const QModelIndex& index, int role) const {
  XGeoMap* map = Source(index);
  if (map == nullptr) return QVariant();
  const int column = index.column();
  if (role == Qt::DisplayRole) {
    if (column == ColName) return TPanelTools::ShownName(map->Name());
    if (column == ColCount) return QString::number(map->Objects.size());
    // The state columns have no text; their icon comes from the decoration role.
    return QString();
  }
  if (role == Qt::DecorationRole) return TStateTree::StateIcon(map, column);
  return QVariant();
}

QVariant TMapItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (m_Base == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  if (section == ColName) return QStringLiteral("Nom");
  if (section == ColCount) return QStringLiteral("Nb. d'objets");
  return QString();
}

// ---------------------------------------------------------------------------------------
// TMapDlg

TMapDlg::TMapDlg(QWidget* parent) : QWidget(parent) {
  TPanelTools::RegisterMetaTypes();
  m_Tree = new QTreeView(this);
  m_Tree->setObjectName(QStringLiteral("maps"));
  TStateTree::SetUp(m_Tree);
  auto* layout = new QGridLayout(this);
  layout->addWidget(m_Tree, 0, 0);
  connect(m_Tree, &QTreeView::clicked, this, &TMapDlg::ClickList);
}

void TMapDlg::SetBase(XGeoBase* base) {
  m_Base = base;
  if (base == nullptr) return;
  auto* model = new TMapItemModel(this);
  model->SetBase(base);
  TStateTree::Install(m_Tree, model);
}

void TMapDlg::CopyClipboard() {
  if (m_Base == nullptr) return;
  QString text;
  // The walk goes over the base and not over the model, so the copy also holds sources added since
  // the tree was built.
  for (const XGeoMap* map : m_Base->Maps) {
    if (map == nullptr) continue;
    text += TStateTree::CopyLine(map->Name(), map->Objects.size(), false);
    for (const XGeoMap* sub : SubMaps(map))
      text += TStateTree::CopyLine(sub->Name(), sub->Objects.size(), true);
  }
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TMapDlg::ClickList(QModelIndex index) {
  if (TStateTree::Click(m_Base, TMapItemModel::Source(index), index, m_Tree, m_Frame))
    emit sgUpdateFrame(&m_Frame);
}
