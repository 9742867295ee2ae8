/*
 * Drives an object table and a frame editor that keep their data apart: the table reads the
 * caller's vector live, while the frame exists only in the four spin boxes. Each button acting on
 * the frame follows one path: GetFrame reads the fields, the slot adjusts the result, SendFrame
 * emits it and SetFrame writes it back. A field edit joins that path through UpdateFrame, and
 * m_bFillGuard keeps SetFrame's own writes from joining it again. Changes to what is drawn go
 * through BaseChanged instead, which counts them on the base and emits the frame concerned.
 */
#include "TSelectionDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

#include "TObjectList.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoPref.h"

using TObjectList::SortRole;

TSelectionItemModel::TSelectionItemModel(QObject* parent) : QAbstractItemModel(parent) {}

// Sets no upper bound on row or column; data() checks them again, so an index kept from before the
// list shrank yields an invalid value instead of a read past the end.
QModelIndex TSelectionItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0) return QModelIndex();
  return createIndex(row, column);
}

QModelIndex TSelectionItemModel::parent(const QModelIndex&) const { return QModelIndex(); }

int TSelectionItemModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || m_Selection == nullptr) return 0;
  return int(m_Selection->size());
}

int TSelectionItemModel::columnCount(const QModelIndex&) const { return 4; }

QVariant TSelectionItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || m_Selection == nullptr) return QVariant();
  const int row = index.row(), column = index.column();
  if (row < 0 || size_t(row) >= m_Selection->size() || column > 3) return QVariant();
  XGeoVector* object = (*m_Selection)[size_t(row)];
  if (object == nullptr) return QVariant();
  // The object itself travels under UserRole in every column, so a row can be traced back to its
  // object whatever cell was clicked.
  if (role == Qt::UserRole) return QVariant::fromValue(object);
  if (column < 2) return TObjectList::StateCell(object, column, role);
  // Sorting gets the same text as the display, so the order matches what the user reads in columns
  // 2 and 3.
  if (role != Qt::DisplayRole && role != SortRole) return QVariant();
  if (column == 2) {
    const XGeoClass* cls = object->OwnerClass;
    return cls != nullptr ? TPanelTools::ShownName(cls->Name()) : QString();
  }
  return TPanelTools::ObjectText(object->Name(), object);
}

QVariant TSelectionItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case 2:
      return tr("Classe");
    case 3:
      return tr("Nom");
    default:
      // The two state columns get an empty title; the base class would number them instead.
      return QString();
  }
}

namespace {

// The button starts without a parent; it gets one when its layout is installed in the panel or the
// group box.
QToolButton* Button(const char* icon) {
  auto* button = new QToolButton;
  button->setIcon(QIcon(QString::fromLatin1(icon)));
  return button;
}

}  // namespace

TSelectionDlg::TSelectionDlg() {
  TPanelTools::RegisterMetaTypes();

  m_Proxy = new TObjectList::TSortProxy(this);
  m_Tree = new QTreeView;
  TObjectList::SetupTree(m_Tree, m_Proxy);
  TObjectList::InstallModel(m_Tree, m_Proxy, new TSelectionItemModel(this));

  // Field order, relied on throughout: 0 is Xmin, 1 is Xmax or the width, 2 is Ymin or the height,
  // 3 is Ymax.
  for (QDoubleSpinBox*& field : m_Fields) {
    field = new QDoubleSpinBox;
    field->setLocale(QLocale::c());
    field->setRange(-10000000., 10000000.);
    field->setSingleStep(1000.);
    field->setDecimals(2);
    // Without keyboard tracking valueChanged waits for the end of the typing, so entering 12000
    // does not send frames for 1, 12 and 120 on the way.
    field->setKeyboardTracking(false);
    field->setAlignment(Qt::AlignCenter);
  }
  m_SecondLabel = new QLabel(tr("Xmax : "));
  m_ThirdLabel = new QLabel(tr("Ymin : "));
  m_WidthHeight = new QCheckBox(tr("Largeur/Hauteur"));
  QToolButton* km = Button(":/images/km.png");
  QToolButton* show = Button(":/images/view.png");
  QToolButton* left = Button(":/images/arrow-left.png");
  QToolButton* right = Button(":/images/arrow-right.png");
  QToolButton* up = Button(":/images/arrow-up.png");
  QToolButton* down = Button(":/images/arrow-down.png");

  auto* change = new QAction(tr("Changer la représentation"), this);
  auto* erase = new QAction(tr("Effacer la représentation"), this);
  addAction(change);
  addAction(erase);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* treeGrid = new QGridLayout;
  treeGrid->addWidget(m_Tree, 0, 0);

  auto* frameBox = new QGroupBox(tr("Emprise"));
  auto* frameGrid = new QGridLayout(frameBox);
  auto* ymaxLabel = new QLabel(tr("Ymax : "));
  auto* xminLabel = new QLabel(tr(" : Xmin "));
  frameGrid->addWidget(ymaxLabel, 0, 2, 1, 1, Qt::AlignCenter);
  frameGrid->addWidget(m_Fields[3], 0, 3, 1, 3, Qt::AlignCenter);
  frameGrid->addWidget(m_WidthHeight, 0, 7, 1, 2, Qt::AlignRight);
  frameGrid->addWidget(m_Fields[0], 1, 0, 1, 3, Qt::AlignCenter);
  frameGrid->addWidget(xminLabel, 1, 3, 1, 1, Qt::AlignCenter);
  frameGrid->addWidget(m_SecondLabel, 1, 5, 1, 1, Qt::AlignCenter);
  frameGrid->addWidget(m_Fields[1], 1, 6, 1, 3, Qt::AlignCenter);
  frameGrid->addWidget(m_ThirdLabel, 2, 2, 1, 1, Qt::AlignCenter);
  frameGrid->addWidget(m_Fields[2], 2, 3, 1, 3, Qt::AlignCenter);
  frameGrid->addWidget(km, 2, 7, 1, 1, Qt::AlignRight);
  frameGrid->addWidget(show, 2, 8, 1, 1, Qt::AlignRight);

  auto* arrowGrid = new QGridLayout;
  arrowGrid->addWidget(up, 0, 3);
  arrowGrid->addWidget(left, 1, 0);
  arrowGrid->addWidget(right, 1, 7);
  arrowGrid->addWidget(down, 2, 3);

  auto* box = new QVBoxLayout(this);
  box->addLayout(treeGrid, 1);
  box->addWidget(frameBox);
  box->addLayout(arrowGrid);

  connect(m_Tree, &QTreeView::doubleClicked, this, &TSelectionDlg::SelectObject);
  connect(m_Tree, &QTreeView::clicked, this, &TSelectionDlg::ClickList);
  connect(show, &QToolButton::clicked, this, &TSelectionDlg::ShowFrame);
  connect(km, &QToolButton::clicked, this, &TSelectionDlg::RoundKm);
  // clicked, unlike toggled, comes only from the user, and after the box has changed state;
  // UpdateWH depends on that order.
  connect(m_WidthHeight, &QCheckBox::clicked, this, &TSelectionDlg::UpdateWH);
  connect(left, &QToolButton::clicked, this, &TSelectionDlg::GoLeft);
  connect(right, &QToolButton::clicked, this, &TSelectionDlg::GoRight);
  connect(up, &QToolButton::clicked, this, &TSelectionDlg::GoUp);
  connect(down, &QToolButton::clicked, this, &TSelectionDlg::GoDown);
  for (QDoubleSpinBox* field : m_Fields)
    connect(field, &QDoubleSpinBox::valueChanged, this, &TSelectionDlg::UpdateFrame);
  connect(change, &QAction::triggered, this, &TSelectionDlg::ChangeRepres);
  connect(erase, &QAction::triggered, this, &TSelectionDlg::DeleteRepres);
}

void TSelectionDlg::SetSelection(std::vector<XGeoVector*>* selection) {
  m_Selection = selection;
  // The model emits no row or reset signal, so installing a fresh one is what makes the tree read
  // the list again.
  auto* model = new TSelectionItemModel(this);
  model->SetSelection(selection);
  TObjectList::InstallModel(m_Tree, m_Proxy, model);
}

void TSelectionDlg::SetFrame(const XFrame& frame) {
  // Each setValue below, and setDecimals when it rounds, can emit valueChanged; with the guard
  // down UpdateFrame ignores these, otherwise a half-filled frame would be sent out. The precision
  // must be set before the values, because a spin box rounds a value to its current decimals.
  m_bFillGuard = false;
  // In degrees two decimals snap a frame to about a kilometre and round small moves away:
  // geographic frames keep seven decimals and step by a hundredth of a degree.
  const bool degrees = XGeoPref::ProjDefault == 0;
  for (QDoubleSpinBox* field : m_Fields) {
    field->setDecimals(degrees ? 7 : 2);
    field->setSingleStep(degrees ? 0.01 : 1000.);
  }
  m_Fields[0]->setValue(frame.Xmin);
  m_Fields[3]->setValue(frame.Ymax);
  if (m_WidthHeight->isChecked()) {
    m_Fields[1]->setValue(frame.Xmax - frame.Xmin);
    m_Fields[2]->setValue(frame.Ymax - frame.Ymin);
  } else {
    m_Fields[1]->setValue(frame.Xmax);
    m_Fields[2]->setValue(frame.Ymin);
  }
  m_bFillGuard = true;
}

XFrame TSelectionDlg::GetFrame() const {
  XFrame frame(m_Fields[0]->value(), m_Fields[2]->value(), m_Fields[1]->value(),
               m_Fields[3]->value());
  if (m_WidthHeight->isChecked()) {
    // In width and height mode the fixed corner is (Xmin, Ymax): Xmin 1000 with width 3000 gives
    // Xmax 4000, and Ymax 9000 with height 2000 gives Ymin 7000.
    frame.Xmax = frame.Xmin + m_Fields[1]->value();
    frame.Ymin = frame.Ymax - m_Fields[2]->value();
  }
  return frame;
}

void TSelectionDlg::SelectObject(const QModelIndex& index) {
  if (XGeoVector* object = TObjectList::RowObject(index)) emit sgUpdateSelection(object);
}

void TSelectionDlg::BaseChanged(const XFrame& changed) {
  if (m_Base != nullptr) m_Base->UpdateCount++;
  // The signal takes a non-const pointer, hence the local copy, which lives only as long as the
  // emission.
  XFrame frame = changed;
  emit sgUpdateFrame(&frame);
}

void TSelectionDlg::ClickList(const QModelIndex& index) {
  const TObjectList::Toggle toggle = TObjectList::ClickList(m_Tree, index);
  // Only a switch of the drawn state alters the map; one of the selectable state emits no frame.
  if (toggle.column == 0) BaseChanged(toggle.frame);
}

void TSelectionDlg::ChangeRepres() {
  // The callback lets the render pass be stopped from inside the helper, before a style is
  // replaced. A true result redraws the whole base frame, as the objects changed may lie anywhere
  // in it.
  if (TObjectList::ChangeRepres(this, m_Tree, [this] { emit sgStopRender(); }) && m_Base != nullptr)
    BaseChanged(m_Base->Frame());
}

void TSelectionDlg::DeleteRepres() {
  if (TObjectList::DeleteRepres(m_Tree, [this] { emit sgStopRender(); }) && m_Base != nullptr)
    BaseChanged(m_Base->Frame());
}

// The frame is taken by value, so receivers of the pointer work on this copy, and the centre and
// the fields are computed from it afterwards.
void TSelectionDlg::SendFrame(XFrame frame, bool show) {
  emit sgUpdateSelectionFrame(&frame);
  if (show)
    emit sgShowFrame();
  else
    emit sgCenterView(XPt2D((frame.Xmin + frame.Xmax) * 0.5, (frame.Ymin + frame.Ymax) * 0.5));
  SetFrame(frame);
}

void TSelectionDlg::ShowFrame() {
  XFrame frame = GetFrame();
  // Crossed corners are opened to 100 units from the minimum: Xmin 5000 with Xmax 3000 gives Xmax
  // 5100. Equal corners pass unchanged.
  if (frame.Xmin > frame.Xmax) frame.Xmax = frame.Xmin + 100.;
  if (frame.Ymin > frame.Ymax) frame.Ymax = frame.Ymin + 100.;
  SendFrame(frame, true);
}

void TSelectionDlg::RoundKm() {
  XFrame frame = GetFrame();
  // Rounds outwards, so the result contains the former frame: 1234 to 2100 becomes 1000 to 3000,
  // and -1500 as a minimum becomes -2000. An extent left empty or crossed, such as 2000 to 2000,
  // is widened to one kilometre.
  frame.Xmin = std::floor(frame.Xmin * 0.001) * 1000.;
  frame.Xmax = std::ceil(frame.Xmax * 0.001) * 1000.;
  if (frame.Xmax <= frame.Xmin) frame.Xmax = frame.Xmin + 1000.;
  frame.Ymin = std::floor(frame.Ymin * 0.001) * 1000.;
  frame.Ymax = std::ceil(frame.Ymax * 0.001) * 1000.;
  if (frame.Ymax <= frame.Ymin) frame.Ymax = frame.Ymin + 1000.;
  SendFrame(frame, true);
}

void TSelectionDlg::Translate(double left, double right, double up, double down) {
  XFrame frame = GetFrame();
  const double w = frame.Xmax - frame.Xmin, h = frame.Ymax - frame.Ymin;
  // The arguments are fractions of the frame's size, and opposite directions cancel out. With
  // right at 0.1 an extent of 1000 to 3000 moves by 200 to 1200 to 3200, its width kept.
  const double dx = (right - left) * w, dy = (up - down) * h;
  frame.Xmin += dx;
  frame.Xmax += dx;
  frame.Ymin += dy;
  frame.Ymax += dy;
  SendFrame(frame, false);
}

void TSelectionDlg::UpdateWH(bool checked) {
  // The fields as they show: their texts read as numbers.
  const auto shown = [this](int i) { return QLocale::c().toDouble(m_Fields[i]->cleanText()); };
  // GetFrame would not do here: the box already shows the new mode while the fields still hold
  // values of the old one. On checking, they are corners and can be used as they are; on
  // unchecking, places 1 and 2 hold a width and a height, which the else branch turns back into
  // corners.
  XFrame frame(shown(0), shown(2), shown(1), shown(3));
  if (checked) {
    m_SecondLabel->setText(tr("Largeur :"));
    m_ThirdLabel->setText(tr("Hauteur :"));
  } else {
    frame.Xmax = frame.Xmin + shown(1);
    frame.Ymin = frame.Ymax - shown(2);
    m_SecondLabel->setText(tr("Xmax : "));
    m_ThirdLabel->setText(tr("Ymin : "));
  }
  SetFrame(frame);
}

void TSelectionDlg::UpdateFrame() {
  // A hidden panel sends nothing, so field changes there do not move the map.
  if (isVisible() && m_bFillGuard) ShowFrame();
}
