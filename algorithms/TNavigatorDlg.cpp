/*
 * Builds the routing dialog in code and turns its choices into navigator runs or road-end labels.
 * The pickers carry names only: SetBase fills them, a change of road class refills the five
 * attribute pickers, and Compute and LabelId look the classes up again by name when a button is
 * clicked. Both slots need a base from SetBase and do nothing without one. Results reach the base
 * as sources that are also tied to a class, and sgUpdateBase is emitted once at the end of a run
 * that did not return early.
 */
#include "TNavigatorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <unordered_set>

#include "TWinWait.h"
#include "XBase.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLabel.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoVector.h"
#include "XNavigator.h"

namespace {

// Names of the classes the pickers choose when the base has them, and of the label
// class and source of "ID Tronçons".
const char* const kRoadClass = "ROUTE_TOLVARE";
const char* const kNodeClass = "COMMUNE_TOLVARE";
const char* const kRestrictionClass = "RESTRIC_TOLVARE";
const char* const kLabels = "ID_ROUTE_TOLVARE";

// The base's names and attribute texts are handled as Latin-1 bytes, so every text crossing
// between Qt and the base goes through this pair; a comparison made with another encoding would
// miss accented names.
std::string Latin1(const QString& text) { return std::string(text.toLatin1().constData()); }
QString FromLatin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// A number field read in the C locale; 0 when the text is not a number.
double Number(const QLineEdit* field) {
  // An empty field also fails the conversion and so counts as 0.
  bool ok = false;
  const double value = QLocale::c().toDouble(field->text(), &ok);
  return ok ? value : 0.0;
}

// Selects the entry of that text when the picker has it.
void Prefer(QComboBox* picker, const char* text) {
  // findText gives -1 for a missing entry; the picker then keeps its current entry, which is the
  // first one just after a refill.
  const int i =
      picker->findText(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0) picker->setCurrentIndex(i);
}

QLabel* RightLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QComboBox* Picker(const char* name) {
  auto* picker = new QComboBox();
  picker->setObjectName(QString::fromLatin1(name));
  return picker;
}

// A null validator leaves the field open to free text, as the result class name needs.
QLineEdit* Field(const char* name, const char* text, QDoubleValidator* validator) {
  auto* field = new QLineEdit(QString::fromLatin1(text));
  field->setObjectName(QString::fromLatin1(name));
  if (validator != nullptr) field->setValidator(validator);
  return field;
}

}  // namespace

// The validator comes first because the number fields take it on creation. The widgets are made
// without a parent; the layouts give them one once they are installed on the dialog or a group
// box, and the dialog then deletes them.
TNavigatorDlg::TNavigatorDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setWindowTitle(tr("Navigation"));
  m_Validator = new QDoubleValidator(0.0, 10000000.0, 2, this);
  m_Validator->setNotation(QDoubleValidator::StandardNotation);
  // The same locale as in Number, so that the decimal point accepted while typing is the one
  // understood when the field is read.
  m_Validator->setLocale(QLocale::c());

  m_RoadClass = Picker("RoadClass");
  m_NodeClass = Picker("NodeClass");
  m_RestrictionClass = Picker("RestrictionClass");
  m_Cost = Picker("Cost");
  m_RoadNumber = Picker("RoadNumber");
  m_InitialNode = Picker("InitialNode");
  m_FinalNode = Picker("FinalNode");
  m_Direction = Picker("Direction");
  m_ResultClass = Field("ResultClass", "Navigation", nullptr);
  m_MaxCost = Field("MaxCost", "2400", m_Validator);
  m_SnapDistance = Field("SnapDistance", "1", m_Validator);
  m_MaxSpeed = Field("MaxSpeed", "130", m_Validator);
  m_Straight = new QCheckBox(tr("Effacer les chemins intermédiaires"));
  m_Straight->setObjectName("Straight");

  auto* classes = new QGridLayout();
  classes->addWidget(new QLabel(tr("Classe des Routes : ")), 0, 0);
  classes->addWidget(m_RoadClass, 0, 1, 1, 5);
  classes->addWidget(new QLabel(tr("Classe des Communes : ")), 1, 0);
  classes->addWidget(m_NodeClass, 1, 1, 1, 5);
  classes->addWidget(new QLabel(tr("Classe des Restrictions : ")), 2, 0);
  classes->addWidget(m_RestrictionClass, 2, 1, 1, 5);

  auto* attributes = new QGroupBox(tr("Attributs"));
  auto* a = new QGridLayout(attributes);
  a->addWidget(new QLabel(tr("Coût : ")), 0, 0);
  a->addWidget(m_Cost, 0, 1, 1, 2);
  a->addWidget(RightLabel(tr("Sens : ")), 0, 3);
  a->addWidget(m_Direction, 0, 4, 1, 2);
  a->addWidget(new QLabel(tr("ID : ")), 1, 0);
  a->addWidget(m_RoadNumber, 1, 1, 1, 2);
  a->addWidget(new QLabel(tr("ID initial : ")), 2, 0);
  a->addWidget(m_InitialNode, 2, 1, 1, 2);
  a->addWidget(RightLabel(tr("ID final : ")), 2, 3);
  a->addWidget(m_FinalNode, 2, 4, 1, 2);

  auto* parameters = new QGroupBox(tr("Paramètres de calcul"));
  auto* p = new QGridLayout(parameters);
  p->addWidget(new QLabel(tr("Classe des chemins : ")), 0, 0);
  p->addWidget(m_ResultClass, 0, 1, 1, 2);
  p->addWidget(RightLabel(tr("Vitesse max. (km/h) : ")), 0, 4);
  p->addWidget(m_MaxSpeed, 0, 5, 1, 2);
  p->addWidget(new QLabel(tr("Coût maximum : ")), 1, 0);
  p->addWidget(m_MaxCost, 1, 1, 1, 2);
  p->addWidget(RightLabel(tr("Distance d'accrochage : ")), 1, 4);
  p->addWidget(m_SnapDistance, 1, 5, 1, 2);
  p->addWidget(m_Straight, 2, 0, 1, 7, Qt::AlignHCenter);

  auto* labelButton = new QPushButton(tr("ID Tronçons"));
  labelButton->setObjectName("LabelId");
  auto* computeButton = new QPushButton(tr("Calculer"));
  computeButton->setObjectName("Compute");
  auto* buttons = new QGridLayout();
  buttons->addWidget(labelButton, 0, 0);
  buttons->addWidget(computeButton, 0, 3);

  auto* box = new QVBoxLayout(this);
  box->addLayout(classes);
  box->addWidget(attributes);
  box->addWidget(parameters);
  box->addLayout(buttons);

  // The slot ignores the index it receives and reads the picker's text, so SetBase can call it
  // directly as well.
  connect(m_RoadClass, &QComboBox::currentIndexChanged, this, &TNavigatorDlg::UpdateClasseRoute);
  connect(computeButton, &QPushButton::clicked, this, &TNavigatorDlg::Compute);
  connect(labelButton, &QPushButton::clicked, this, &TNavigatorDlg::LabelId);
}

TNavigatorDlg::~TNavigatorDlg() = default;

// A null base is stored too: the pickers keep their old entries, but the slots then return at
// once.
void TNavigatorDlg::SetBase(XGeoBase* base, XError* log) {
  m_Base = base;
  m_Log = log;
  if (m_Base == nullptr) return;
  // Filling the road picker would refill the attribute pickers at every entry.
  m_RoadClass->blockSignals(true);
  m_RoadClass->clear();
  m_NodeClass->clear();
  // This entry stands for "none": FindClass finds no class of that name, and Compute hands the
  // resulting null to the navigator.
  m_NodeClass->addItem(tr("<Pas de communes>"));
  m_RestrictionClass->clear();
  m_RestrictionClass->addItem(tr("<Pas de restrictions>"));
  for (XGeoLayer* layer : m_Base->Layers)
    for (XGeoClass* cls : layer->Classes) {
      const QString name = FromLatin1(cls->Name());
      m_RoadClass->addItem(name);
      m_NodeClass->addItem(name);
      m_RestrictionClass->addItem(name);
    }
  Prefer(m_RoadClass, kRoadClass);
  Prefer(m_NodeClass, kNodeClass);
  Prefer(m_RestrictionClass, kRestrictionClass);
  m_RoadClass->blockSignals(false);
  // Called by hand because the signal was blocked while the picker was filled and preset; without
  // it the attribute pickers would still show the previous base.
  UpdateClasseRoute(m_RoadClass->currentIndex());
}

void TNavigatorDlg::UpdateClasseRoute(int) {
  if (m_Base == nullptr) return;
  QComboBox* pickers[] = {m_RoadNumber, m_InitialNode, m_FinalNode, m_Direction, m_Cost};
  for (QComboBox* picker : pickers) picker->clear();
  const QString road = m_RoadClass->currentText();
  for (XGeoClass* cls : m_Base->SortedClasses) {
    // A class without objects offers no attributes, since the names are read from its first
    // object; the pickers then stay empty.
    if (FromLatin1(cls->Name()) != road || cls->Objects.empty()) continue;
    std::vector<std::string> pairs;
    cls->Objects.front()->ReadAttributes(pairs);
    // The list alternates names and values, so only the even places are taken: {"ID", "12",
    // "SENS", "1"} adds "ID" and "SENS". The bound i + 1 skips a name left without a value.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      for (QComboBox* picker : pickers) picker->addItem(FromLatin1(pairs[i]));
  }
  // When both COUT and ID are missing, the cost and number pickers both stay on the same first
  // attribute, which Compute takes as plain mode.
  Prefer(m_Cost, "COUT");
  Prefer(m_Direction, "SENS");
  Prefer(m_RoadNumber, "ID");
  Prefer(m_InitialNode, "ID_INI");
  Prefer(m_FinalNode, "ID_FIN");
}

void TNavigatorDlg::showEvent(QShowEvent* event) {
  // The road picker has exactly one entry per class and no "none" entry, so its count can be
  // compared with the base's; the other two class pickers hold one more.
  if (m_Base != nullptr && m_RoadClass->count() != int(m_Base->NbClass())) SetBase(m_Base, nullptr);
  QDialog::showEvent(event);
}

XGeoClass* TNavigatorDlg::FindClass(const QString& name) const {
  if (m_Base == nullptr) return nullptr;
  for (XGeoClass* cls : m_Base->SortedClasses)
    if (FromLatin1(cls->Name()) == name) return cls;
  return nullptr;
}

void TNavigatorDlg::NoRoads() {
  QMessageBox::warning(this, tr("Navigation"), tr("Pas de routes trouvées !"));
}

// Runs one navigator per selected vector object, all with the same classes and parameters, which
// are read from the dialog once before the loop. Only the road class is required; null node and
// restriction classes are passed on as they are.
void TNavigatorDlg::Compute() {
  if (m_Base == nullptr) return;
  TWinWait wait(this);
  XGeoClass* roads = FindClass(m_RoadClass->currentText());
  XGeoClass* nodes = FindClass(m_NodeClass->currentText());
  XGeoClass* restrictions = FindClass(m_RestrictionClass->currentText());
  if (roads == nullptr) {
    NoRoads();
    return;
  }
  const double maxCost = Number(m_MaxCost);
  const double maxSpeed = Number(m_MaxSpeed);
  const bool straight = m_Straight->isChecked();
  // Set through a free function rather than on a navigator, so it must come before the first
  // search of the loop.
  XNavSetSnapDistance(Number(m_SnapDistance));

  // The result class is made before the selection is looked at, so it exists even when there is no
  // selection list.
  XGeoClass* result = m_Base->AddClass("Navigation", Latin1(m_ResultClass->text()));
  result->Repres()->size = 3;
  m_Base->SortClass();
  if (Selection == nullptr) return;

  // The same attribute for cost and road number selects plain mode: costs by length,
  // ends matched by position alone.
  const bool attributes = m_Cost->currentText() != m_RoadNumber->currentText();
  for (size_t i = 0; i < Selection->size(); i++) {
    XGeoVector* start = (*Selection)[i];
    // The selection may hold null entries and objects of other types; these are passed over
    // without a message.
    if (start == nullptr || start->ObjectType() != XGeoObjectVector) continue;
    auto* nav = new XNavigator();
    nav->Log = m_Log;
    nav->RoadClass = roads;
    nav->NodeClass = nodes;
    nav->RestrictionClass = restrictions;
    if (attributes) {
      nav->CostName = Latin1(m_Cost->currentText());
      nav->NumberName = Latin1(m_RoadNumber->currentText());
      nav->InitialName = Latin1(m_InitialNode->currentText());
      nav->FinalName = Latin1(m_FinalNode->currentText());
      nav->DirectionName = Latin1(m_Direction->currentText());
    }
    // Stays at the no-data value when the geometry cannot be loaded or has no point; the search is
    // called all the same.
    XPt2D from(XGEO_NO_DATA, XGEO_NO_DATA);
    {
      // The inner block ends the load object's life before the search starts; only the copied
      // first point is used afterwards.
      XGeoLoad load(start);
      if (load.Ok() && start->NbPt() > 0) from = start->Pt(0);
    }
    nav->StartObject = start;
    nav->Compute(from, maxCost, maxSpeed, straight, &wait);
    nav->Clear();
    nav->SetName(start->FindAttribute("nom", true));
    // The navigator is filled and named before the base receives it, and joins the result class
    // only once it is one of the base's sources.
    m_Base->AddMap(nav);
    nav->JoinClass(result);
  }
  emit sgUpdateBase(false);
}

// The angle comes from the slope alone, between 0 and 90, and the signs of the two differences
// then decide whether it is mirrored. From (0,0) to (10,5) it is 27, rounded to 30; to (10,-5) it
// is 360 - 27 = 333, rounded to 330. Swapping a and b gives the same result. The min with 1 keeps
// a rounding excess out of asin, which would return NaN.
uint16_t TNavigatorDlg::LabelRotation(const XPt2D& a, const XPt2D& b) {
  const double length = Dist(a, b);
  // Written as a negation so that a NaN length also gives 0.
  if (!(length > 0.0)) return 0;
  // The angle to the horizontal in whole degrees (rounded half up), then turned for the
  // segments going down to the right or up to the left.
  int32_t w = XRound(std::asin(std::min(1.0, std::fabs(b.Y - a.Y) / length)) * 180.0 / XGEO_PI);
  if (b.X > a.X && b.Y < a.Y) w = 360 - w;
  if (b.X < a.X && b.Y > a.Y) w = 360 - w;
  // A very slight downward slope gives 360 rather than 0, which is the same turn.
  return uint16_t(10 * XRound(w * 0.1));
}

XGeoMap* TNavigatorDlg::FreshLabelSource() {
  for (XGeoMap* map : m_Base->Maps) {
    // The exact type is required, so a source of a derived class that happens to bear this name is
    // left alone.
    if (map->Name() != kLabels || typeid(*map) != typeid(XGeoMap)) continue;
    if (Selection != nullptr) {
      // Only addresses are compared, and the set keeps the test quick for a long selection.
      const std::unordered_set<const XGeoObject*> labels(map->Objects.begin(), map->Objects.end());
      for (const XGeoVector* obj : *Selection)
        if (labels.count(obj) != 0) {
          // Emitted while the labels still exist, so that a directly connected receiver can let go
          // of them. The loop is left at once because the receiver may have changed the list being
          // walked.
          emit sgClearSelection();
          break;
        }
    }
    // Removing the source changes the list of this loop, so the loop must end here.
    m_Base->RemoveMap(map);
    break;
  }
  auto* source = new XGeoMap(kLabels);
  m_Base->AddMap(source);
  return source;
}

void TNavigatorDlg::LabelId() {
  if (m_Base == nullptr) return;
  XGeoClass* roads = FindClass(m_RoadClass->currentText());
  if (roads == nullptr) {
    NoRoads();
    return;
  }
  const std::string initialName = Latin1(m_InitialNode->currentText());
  const std::string finalName = Latin1(m_FinalNode->currentText());
  XGeoClass* labels = m_Base->AddClass("Label", kLabels);
  // Read before the old labels are removed: a class that already had labels keeps its present
  // look, and the settings below apply only to an empty one.
  const bool fresh = labels->Objects.empty();
  // The labels of the previous run go with their source.
  XGeoMap* source = FreshLabelSource();
  if (fresh) {
    XGeoRepres* repres = labels->Repres();
    repres->zorder = 100000;
    repres->size = 0;
    repres->font_size = 9;
    repres->font = "Arial";
    repres->color = 0;
    repres->fill_color = int32_t(0xFFFFFFFFu);
    labels->SetSelectable(false);
    // Sorted again after the zorder is set, so that the drawing order takes the new value into
    // account.
    m_Base->SortClass();
  }
  // Each label is entered twice, in the class and in the source; the source is what lets the next
  // run find and remove it. Its frame is the single point where it stands.
  const auto add = [&](const XPt2D& at, const std::string& text, uint16_t rotation) {
    auto* label = new XGeoLabel();
    label->Bounds = XFrame(at.X, at.Y, at.X, at.Y);
    label->LabelText = text;
    label->LabelImportance = 0;
    label->LabelRotation = rotation;
    label->OwnerClass = labels;
    labels->AddVector(label);
    source->AddObject(label);
  };
  TWinWait wait;
  wait.SetRange(0, int(roads->Objects.size()));
  for (size_t i = 0; i < roads->Objects.size(); i++) {
    XGeoVector* road = roads->Objects[i];
    // Counted before the tests, so that skipped roads move the progress on as well.
    wait.StepIt();
    // Roads with fewer than two points are refused before the cost of loading them; the count is
    // read again once the geometry is loaded.
    if (road->NbPt() > 1) {
      XGeoLoad load(road, true);
      const uint32_t n = road->NbPt();
      if (load.Ok() && n > 1) {
        // On a two-point road both pairs are the same segment. With ends at 0 and 8, the first
        // label stands at ((0 + 8) / 2 + 0) / 2 = 2 and the last at 6, so they do not meet.
        const XPt2D p0 = road->Pt(0), p1 = road->Pt(1), q0 = road->Pt(n - 2), q1 = road->Pt(n - 1);
        // A quarter of the end segment from the road's end.
        add(((p0 + p1) * 0.5 + p0) * 0.5, road->FindAttribute(initialName, false),
            LabelRotation(p0, p1));
        add(((q0 + q1) * 0.5 + q1) * 0.5, road->FindAttribute(finalName, false),
            LabelRotation(q0, q1));
      }
    }
    // A cancel keeps the labels made so far, and the refresh below still takes place.
    if (wait.CheckCancel()) break;
  }
  m_Base->UpdateCount++;
  emit sgUpdateBase(false);
}
