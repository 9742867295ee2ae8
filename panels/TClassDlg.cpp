/*
 * Shows the objects of one class as a flat table and turns clicks and menu actions on its rows
 * into signals. Choosing a theme fills the class list, and the view button builds a fresh model
 * for the chosen class, which is put behind the sort proxy in place of the previous one. The model
 * keeps raw pointers to the class and its objects, so UpdateBase has to swap in an empty model
 * when the data base changes. Cells pull attribute lists through a small cache, while sorting uses
 * a separate table of keys built in one pass. Changes to objects go through TObjectList and end in
 * BaseChanged, which announces them.
 */
#include "TClassDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>

#include "TObjectList.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"

using TObjectList::SortRole;

namespace {

// The six columns after the attributes.
enum FixedColumn { NbPoints, NbParts, Xmin, Xmax, Ymin, Ymax, FixedCount };

// In the order of FixedColumn, since headerData and FixedCell both take the same offset from the
// last attribute column.
const char* const FixedHeaders[FixedCount] = {
    "Nombre de points", "Nombre de parties", "Xmin", "Xmax", "Ymin", "Ymax"};

}  // namespace

TClassItemModel::TClassItemModel(QObject* parent) : QAbstractItemModel(parent) {}

// Sends no reset signal, so it has to run before a view or proxy uses the model, as ViewClass
// does. Everything derived from the previous class goes first: the cache is keyed by object
// pointer and the sort keys by row, and a stale m_Current would make MakeCurrent return early with
// an empty list.
void TClassItemModel::SetClass(XGeoClass* cls) {
  m_Class = cls;
  m_Lru.clear();
  m_Cached.clear();
  m_Keys.clear();
  m_Attributes.clear();
  m_Current = nullptr;
  m_Names.clear();
  if (cls == nullptr || cls->Objects.empty()) return;
  // The first object's list numbers the columns; it also goes into the cache, so that its
  // row is not read again once other rows have been current.
  MakeCurrent(cls->Objects.front());
  // Names stand at the even positions and values at the odd ones: a list of six strings gives
  // three columns, named by entries 0, 2 and 4.
  for (size_t i = 0; i < m_Attributes.size(); i += 2) m_Names.push_back(m_Attributes[i]);
}

QModelIndex TClassItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0) return QModelIndex();
  return createIndex(row, column);
}

QModelIndex TClassItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

int TClassItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || m_Class == nullptr) return 0;
  return int(m_Class->Objects.size());
}

int TClassItemModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || m_Class == nullptr) return 0;
  // Two state columns, the attributes, then the six fixed ones: a class with three attributes has
  // 11 columns, and its first fixed column is number 5.
  return PairCount() + 2 + FixedCount;
}

// Leaves the object's list in m_Attributes. Neighbouring cells of a row hit the first test, so
// painting a row costs one read at most.
void TClassItemModel::MakeCurrent(XGeoVector* object) const {
  if (object == m_Current) return;
  m_Current = object;
  const auto found = m_Cached.find(object);
  if (found != m_Cached.end()) {
    // splice moves the node without invalidating iterators, so those stored in m_Cached still
    // point at the right entries.
    m_Lru.splice(m_Lru.begin(), m_Lru, found->second);
    m_Attributes = found->second->second;
    return;
  }
  m_Attributes.clear();
  object->ReadAttributes(m_Attributes);
  // Makes room before inserting, so the cache never exceeds its capacity. The map entry goes first
  // because its key is read from the list node that is dropped next.
  while (m_Lru.size() >= CacheCapacity) {
    m_Cached.erase(m_Lru.back().first);
    m_Lru.pop_back();
  }
  m_Lru.emplace_front(object, m_Attributes);
  m_Cached[object] = m_Lru.begin();
}

// Values are matched to columns by position, not by name: pair 1 is entry 3 of the list. An object
// with a shorter list shows an empty cell.
QVariant TClassItemModel::AttributeCell(XGeoVector* object, int pair) const {
  MakeCurrent(object);
  const size_t at = size_t(pair) * 2 + 1;
  if (at >= m_Attributes.size()) return QString();
  return TPanelTools::NumberCell(TPanelTools::ObjectText(m_Attributes[at], object));
}

const TObjectList::TSortKey& TClassItemModel::SortKey(int row, int pair) const {
  const size_t pairs = size_t(PairCount());
  if (m_Keys.empty()) {
    // One pass over the class in row order: a proxy sort asks for keys in no order, which
    // no cache of recent rows can serve.
    m_Keys.resize(m_Class->Objects.size() * pairs);
    // A local list, so that this pass over the whole class neither evicts the cached rows nor
    // changes the current object.
    std::vector<std::string> list;
    for (size_t i = 0; i < m_Class->Objects.size(); i++) {
      XGeoVector* object = m_Class->Objects[i];
      list.clear();
      object->ReadAttributes(list);
      for (size_t p = 0; p < pairs; p++) {
        const size_t at = p * 2 + 1;
        const QString text =
            at < list.size() ? TPanelTools::ObjectText(list[at], object) : QString();
        m_Keys[i * pairs + p] = TObjectList::KeyOf(TPanelTools::NumberCell(text));
      }
    }
  }
  // Keys lie row after row: with three attributes, row 2 and pair 1 are at 2 * 3 + 1 = 7.
  return m_Keys[size_t(row) * pairs + size_t(pair)];
}

// Null for the state and fixed columns, which have no stored key; data() answers SortRole for
// those from the cell itself.
const TObjectList::TSortKey* TClassItemModel::SortKeyOf(const QModelIndex& index) const {
  if (m_Class == nullptr || !index.isValid()) return nullptr;
  const int pair = index.column() - 2;
  if (pair < 0 || pair >= PairCount() || size_t(index.row()) >= m_Class->Objects.size())
    return nullptr;
  return &SortKey(index.row(), pair);
}

QVariant TClassItemModel::FixedCell(const XGeoVector* object, int column) const {
  switch (column) {
    case NbPoints:
      return object->NbPt();
    case NbParts:
      return object->NbPart();
    case Xmin:
      return object->Frame().Xmin;
    case Xmax:
      return object->Frame().Xmax;
    case Ymin:
      return object->Frame().Ymin;
    case Ymax:
      return object->Frame().Ymax;
    default:
      return QString();
  }
}

QVariant TClassItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || m_Class == nullptr) return QVariant();
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::UserRole &&
      role != SortRole)
    return QVariant();
  const int row = index.row(), column = index.column();
  if (row < 0 || size_t(row) >= m_Class->Objects.size()) return QVariant();
  XGeoVector* object = m_Class->Objects[size_t(row)];
  // Answered before the columns are told apart, so any cell of a row yields its object.
  if (role == Qt::UserRole) return QVariant::fromValue(object);
  if (column < 2) return TObjectList::StateCell(object, column, role);
  if (role == Qt::DecorationRole) return QVariant();
  const int pairs = PairCount();
  if (column < pairs + 2) {
    if (role != SortRole) return AttributeCell(object, column - 2);
    const TObjectList::TSortKey& key = SortKey(row, column - 2);
    // A numeric key goes out as a number and not as text, so that 9 sorts before 10.
    return key.number ? QVariant(key.value) : QVariant(key.text);
  }
  return FixedCell(object, column - pairs - 2);
}

QVariant TClassItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || m_Class == nullptr)
    return QVariant();
  const int pairs = PairCount();
  if (section < 2) return QString();
  // A class that was empty at SetClass has no names, so front() is not reached for it.
  if (section < pairs + 2)
    return TPanelTools::ObjectText(m_Names[size_t(section - 2)], m_Class->Objects.front());
  const int fixed = section - pairs - 2;
  if (fixed < FixedCount) return QString::fromLatin1(FixedHeaders[fixed]);
  return QString();
}

TClassDlg::TClassDlg(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  TPanelTools::RegisterMetaTypes();
  setLocale(QLocale::c());

  m_Proxy = new TObjectList::TSortProxy(this);
  m_Proxy->setSortLocaleAware(true);
  m_Tree = new QTreeView;
  TObjectList::SetupTree(m_Tree, m_Proxy);
  // A model without a class has no rows and no columns; it gives the proxy a source until a class
  // is viewed.
  TObjectList::InstallModel(m_Tree, m_Proxy, new TClassItemModel(this));

  m_Theme = new QComboBox;
  m_Class = new QComboBox;
  auto* themeLabel = new QLabel(tr("Thème :"));
  themeLabel->setBuddy(m_Theme);
  auto* classLabel = new QLabel(tr("Classe :"));
  classLabel->setBuddy(m_Class);

  auto* view = new QToolButton;
  view->setIcon(QIcon(QStringLiteral(":/images/view.png")));
  view->setToolTip(tr("Affichage des attributs de tous les objets de la classe"));
  auto* zoom = new QToolButton;
  zoom->setIcon(QIcon(QStringLiteral(":/images/zoom.png")));
  zoom->setToolTip(tr("Zoom sur l'ensemble de la classe"));

  auto* copy = new QAction(tr("Copier dans le presse-papier"), this);
  auto* change = new QAction(tr("Changer la représentation"), this);
  auto* erase = new QAction(tr("Effacer la représentation"), this);
  addAction(copy);
  addAction(change);
  addAction(erase);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* grid = new QGridLayout(this);
  grid->addWidget(m_Tree, 0, 0, 1, 6);
  grid->addWidget(themeLabel, 1, 0);
  grid->addWidget(m_Theme, 1, 1, 1, 4);
  grid->addWidget(zoom, 1, 5);
  grid->addWidget(classLabel, 2, 0);
  grid->addWidget(m_Class, 2, 1, 1, 4);
  grid->addWidget(view, 2, 5);

  connect(m_Theme, &QComboBox::currentIndexChanged, this, &TClassDlg::UpdateLayer);
  connect(view, &QToolButton::clicked, this, &TClassDlg::ViewClass);
  connect(zoom, &QToolButton::clicked, this, &TClassDlg::ZoomClass);
  connect(m_Tree, &QTreeView::doubleClicked, this, &TClassDlg::SelectObject);
  connect(m_Tree, &QTreeView::clicked, this, &TClassDlg::ClickList);
  connect(copy, &QAction::triggered, this, &TClassDlg::CopyClipboard);
  connect(change, &QAction::triggered, this, &TClassDlg::ChangeRepres);
  connect(erase, &QAction::triggered, this, &TClassDlg::DeleteRepres);
}

// Adding the first theme to the emptied combo makes it current, which runs UpdateLayer and fills
// the class list. The empty table is installed even without a base, so that no row keeps pointing
// at an old object.
void TClassDlg::UpdateBase() {
  m_Theme->clear();
  m_Class->clear();
  TObjectList::InstallModel(m_Tree, m_Proxy, new TClassItemModel(this));
  if (m_Base == nullptr) return;
  for (const XGeoLayer* layer : m_Base->Layers) {
    const std::string name = layer->Name();
    // The item shows one form of the name and carries its bytes as data; the lookups use the
    // bytes, never the shown text.
    m_Theme->addItem(TPanelTools::ShownName(name), TPanelTools::NameBytes(name));
  }
}

void TClassDlg::UpdateLayer() {
  m_Class->clear();
  if (m_Base == nullptr || m_Theme->currentIndex() < 0) return;
  const QByteArray theme = m_Theme->currentData().toByteArray();
  for (const XGeoLayer* layer : m_Base->Layers) {
    // The loop goes on after a match, so layers of the same name all add their classes.
    if (TPanelTools::NameBytes(layer->Name()) != theme) continue;
    for (const XGeoClass* cls : layer->Classes) {
      const std::string name = cls->Name();
      m_Class->addItem(TPanelTools::ShownName(name), TPanelTools::NameBytes(name));
    }
  }
}

// Null also for a class without objects, so the callers can rely on at least one, as SetClass
// requires.
XGeoClass* TClassDlg::CurrentClass() const {
  if (m_Base == nullptr || m_Theme->currentIndex() < 0 || m_Class->currentIndex() < 0)
    return nullptr;
  XGeoClass* cls = m_Base->FindClass(m_Theme->currentData().toByteArray().toStdString(),
                                     m_Class->currentData().toByteArray().toStdString());
  if (cls == nullptr || cls->Objects.empty()) return nullptr;
  return cls;
}

void TClassDlg::ViewClass() {
  XGeoClass* cls = CurrentClass();
  if (cls == nullptr) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  auto* model = new TClassItemModel(this);
  model->SetClass(cls);
  TObjectList::InstallModel(m_Tree, m_Proxy, model);
}

void TClassDlg::ZoomClass() {
  XGeoClass* cls = CurrentClass();
  if (cls == nullptr) return;
  // Receivers get a pointer to this local, valid during the emission only; a queued connection
  // would read it too late.
  XFrame frame = cls->Frame();
  emit sgZoomFrame(&frame);
}

void TClassDlg::SelectObject(const QModelIndex& index) {
  if (XGeoVector* object = TObjectList::RowObject(index)) emit sgUpdateSelection(object);
}

void TClassDlg::BaseChanged() {
  if (m_Base == nullptr) return;
  // Counted before the signal, so that receivers already see the new count.
  m_Base->UpdateCount++;
  XFrame frame = m_Base->Frame();
  emit sgUpdateFrame(&frame);
}

void TClassDlg::ClickList(const QModelIndex& index) {
  const TObjectList::Toggle toggle = TObjectList::ClickList(m_Tree, index);
  // A switch in the second state column announces nothing.
  if (toggle.column == 0) BaseChanged();
}

// Reads through the proxy, so the rows come out in the order shown, without the two state columns.
// Each line ends with a tab before its newline, and an empty table gives a single newline.
void TClassDlg::CopyClipboard() {
  QString text;
  const int columns = m_Proxy->columnCount();
  for (int c = 2; c < columns; c++)
    text += m_Proxy->headerData(c, Qt::Horizontal).toString() + QLatin1Char('\t');
  text += QLatin1Char('\n');
  const int rows = m_Proxy->rowCount();
  for (int r = 0; r < rows; r++) {
    for (int c = 2; c < columns; c++)
      text += TPanelTools::CopyText(m_Proxy->index(r, c).data()) + QLatin1Char('\t');
    text += QLatin1Char('\n');
  }
  QGuiApplication::clipboard()->setText(text);
}

void TClassDlg::ChangeRepres() {
  // The callback lets the helper stop the rendering at the moment it needs to; the base is
  // announced as changed only if the helper reports a change.
  if (TObjectList::ChangeRepres(this, m_Tree, [this] { emit sgStopRender(); })) BaseChanged();
}

void TClassDlg::DeleteRepres() {
  if (TObjectList::DeleteRepres(m_Tree, [this] { emit sgStopRender(); })) BaseChanged();
}
