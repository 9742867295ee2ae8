/*
 * Builds a dialog that reads the layer list of a WMS or WMTS server and turns the layers of one
 * projection into raster classes. The server type is an index into a small table that supplies the
 * settings name, the credential entry and the address path, and the same index is the radio
 * button's id. An address travels in two forms: with the real key while it is in the edit field,
 * and with a placeholder once it is stored, and one helper finds the key's position for both
 * directions. Listing and confirming each read the server themselves and share only the selected
 * projection, held as raw bytes in the combo box. Each read hands over layer objects that must be
 * either given to a class or deleted.
 */
#include "TWmscInspireDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <map>
#include <set>
#include <string>

#include "TKeychainStore.h"
#include "TPanelTools.h"
#include "TTiledCapabilities.h"
#include "TWmsCRaster.h"
#include "XCredentialStore.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"

const char* const TWmscInspireDlg::kInspireHost = "inspire.xuv.invalid";
const char* const TWmscInspireDlg::kKeyPageSite = "pro.xuv.invalid";
const char* const TWmscInspireDlg::kPasswordEntry = "inspirePassword";

namespace {

// The two server types, by the id of their button.
struct ServerKind {
  const char* setting;   // the stored address
  const char* keyEntry;  // the credential entry of its key
  const char* path;      // what follows the key in the template
};

// The order is fixed by use: index 0 is WMS and 1 is WMTS in the radio buttons, in the stored
// "inspireServerType" and in the type test of ReadServer.
const ServerKind kKinds[2] = {
    {"inspireServerWMS", "inspireKeyWMS", "/inspire/r/wms"},
    {"inspireServerWMSC", "inspireKeyWMSC", "/sylvane/wmts"},
};

// Serves both as the visible placeholder of the template and as the marker looked for in a stored
// address. If it changed, addresses already stored with the old word would be taken as holding a
// real key.
constexpr char kKeyMark[] = "CLEF";

// Labels of the projections the maker's servers offer.
const std::map<std::string, const char*> kLabels = {
    {"EPSG:2154", " (France Métropolitaine)"},
    {"EPSG:4559", " (Antilles)"},
    {"EPSG:2972", " (Guyane)"},
    {"EPSG:2975", " (Réunion)"},
    {"EPSG:310024802", " (Sylvane France)"},
    {"EPSG:310486805", " (Sylvane Guyane)"},
    {"EPSG:310700806", " (Sylvane Réunion)"},
    {"EPSG:310547809", " (Sylvane Nouvelle Calédonie)"},
    {"EPSG:310642810", " (Sylvane Wallis et Futuna)"},
    {"EPSG:310915814", " (Sylvane Antilles)"},
    {"EPSG:310706808", " (Sylvane St Pierre et Miquelon)"},
    {"EPSG:310702807", " (Sylvane Mayotte)"},
};

// The data and view projection that a chosen CRS gives; -1 leaves them as they are.
int ProjectionCode(const std::string& crs) {
  static const std::map<std::string, int> codes = {
      {"EPSG:2154", ProjLambert93},    {"EPSG:4559", ProjAntillesRRAF},
      {"EPSG:2972", ProjGuyaneRGFG95}, {"EPSG:2975", ProjReunionRGR92},
      {"CRS:84", ProjRGF93},
  };
  // These names must match exactly, whereas "EPSG:3857" below is accepted anywhere inside a longer
  // name. A labelled system such as "EPSG:310024802" is in neither group and gives -1.
  const auto found = codes.find(crs);
  if (found != codes.end()) return found->second;
  if (crs.find("EPSG:3857") != std::string::npos) return ProjWebMercator;
  return -1;
}

// The place of the key in an address of the type's form: [scheme://]host/KEY + path,
// a trailing "/" or "?" allowed. False for any other form.
bool FindKey(const QString& address, const ServerKind& kind, qsizetype& at, qsizetype& length) {
  const qsizetype scheme = address.indexOf(QLatin1String("://"));
  const qsizetype slash = address.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
  // Rejects an address with no slash (-1) as well as one that begins with a slash and so has no
  // host.
  if (slash <= 0) return false;
  const qsizetype next = address.indexOf(QLatin1Char('/'), slash + 1);
  // An empty key segment, as in "host//inspire/r/wms", is not of the form.
  if (next < 0 || next == slash + 1) return false;
  QString rest = address.mid(next);
  while (rest.endsWith(QLatin1Char('/')) || rest.endsWith(QLatin1Char('?'))) rest.chop(1);
  // The rest must equal the path of this type, case included, so a WMTS address is not recognised
  // under the WMS type. The outputs are written only after this last test.
  if (rest != QLatin1String(kind.path)) return false;
  at = slash + 1;
  length = next - at;
  return true;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void ShowReadFailure(QWidget* parent, const QString& title) {
  QMessageBox::warning(parent, title, QObject::tr("Impossible de lire les données du serveur !"),
                       QMessageBox::Ok);
}

// Reads the server of the type with the texts given.
bool ReadServer(int type, const QString& server, const QString& user, const QString& password,
                XWmtsCapabilities& result) {
  if (type == 1) return ReadWmtsCapabilities(result, Utf8(server), Utf8(user), Utf8(password), 1);
  return ReadWmsCapabilities(result, Utf8(server), Utf8(user), Utf8(password));
}

}  // namespace

QString TWmscInspireDlg::Template(int type) {
  // Anything but 1 falls back to WMS, which keeps the index inside the table.
  const ServerKind& kind = kKinds[type == 1 ? 1 : 0];
  return QLatin1String(kInspireHost) + QLatin1Char('/') + QLatin1String(kKeyMark) +
         QLatin1String(kind.path);
}

QString TWmscInspireDlg::StoredAddress(int type) {
  const ServerKind& kind = kKinds[type == 1 ? 1 : 0];
  QString address = QSettings().value(QLatin1String(kind.setting)).toString();
  if (address.isEmpty()) address = Template(type);
  qsizetype at = 0, length = 0;
  // The stored key is put back only where the placeholder stands; an address of another form is
  // returned as it is. If the store has no key, or an empty one, the placeholder stays visible in
  // the field.
  if (FindKey(address, kind, at, length) && address.mid(at, length) == QLatin1String(kKeyMark)) {
    std::string key;
    if (AppCredentialStore().Read(XAppCredentialService, kind.keyEntry, key) ==
            XSecretStatus::Found &&
        !key.empty())
      address.replace(at, length, QString::fromStdString(key));
  }
  return address;
}

TWmscInspireDlg::TWmscInspireDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setWindowTitle(tr("Connexion WMS / WMTS Inspire"));
  setMinimumWidth(600);
  setAttribute(Qt::WA_AlwaysShowToolTips);

  const QSettings settings;
  const int type = settings.value(QStringLiteral("inspireServerType"), 0).toInt() == 1 ? 1 : 0;

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel(tr("Type de serveur : ")));
  m_Type = new QButtonGroup(this);
  const char* const names[2] = {"Serveur WMS", "Serveur WMTS"};
  for (int id = 0; id < 2; id++) {
    auto* button = new QRadioButton(tr(names[id]));
    button->setToolTip(QStringLiteral("Adresse de la forme : ") + Template(id));
    button->setChecked(id == type);
    m_Type->addButton(button, id);
    typeRow->addWidget(button);
  }
  // idClicked follows clicks, not setChecked, so the initial selection above does not call the
  // slot, which needs m_Server.
  connect(m_Type, &QButtonGroup::idClicked, this, &TWmscInspireDlg::SetServerType);

  m_Server = new QLineEdit(StoredAddress(type));
  m_User = new QLineEdit(settings.value(QStringLiteral("inspireUser")).toString());
  m_Password = new QLineEdit;
  m_Password->setEchoMode(QLineEdit::Password);
  std::string password;
  if (AppCredentialStore().Read(XAppCredentialService, kPasswordEntry, password) ==
      XSecretStatus::Found)
    m_Password->setText(QString::fromStdString(password));
  std::fill(password.begin(), password.end(), '\0');

  const QString site = QLatin1String(kKeyPageSite);
  auto* link = new QLabel(tr("Pour obtenir une clef API, connectez-vous sur ") +
                          QStringLiteral("<br><a href=\"https://%1/inspire-consultation/\" "
                                         "target=\"_blank\">%1/inspire-consultation</a><br>")
                              .arg(site));
  link->setTextFormat(Qt::RichText);
  link->setAlignment(Qt::AlignCenter);
  link->setOpenExternalLinks(true);
  link->setObjectName(QStringLiteral("keyLink"));

  auto* form = new QFormLayout;
  form->setVerticalSpacing(6);
  form->addRow(tr("Serveur : "), m_Server);
  form->addRow(tr("Utilisateur : "), m_User);
  form->addRow(tr("Mot de passe : "), m_Password);
  form->addRow(new QLabel, link);

  auto* inner = new QGridLayout;
  inner->addLayout(form, 0, 0, 1, 5);
  const QIcon logoIcon(QStringLiteral(":/images/logo_Inspire.png"));
  const QList<QSize> sizes = logoIcon.availableSizes();
  auto* logo = new QLabel;
  logo->setObjectName(QStringLiteral("logo"));
  // An icon without any available size leaves the label empty.
  if (!sizes.isEmpty()) logo->setPixmap(logoIcon.pixmap(sizes.first()));
  inner->addWidget(logo, 0, 5, Qt::AlignRight | Qt::AlignVCenter);

  auto* connectButton = new QPushButton(tr("Connexion au Serveur"));
  connect(connectButton, &QPushButton::clicked, this, &TWmscInspireDlg::Connect);
  m_Projections = new QComboBox;
  m_Count = new QLabel;
  m_Count->setObjectName(QStringLiteral("layerCount"));
  auto* cancel = new QPushButton(tr("Annuler"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* ok = new QPushButton(tr("OK"));
  connect(ok, &QPushButton::clicked, this, &TWmscInspireDlg::accept);

  // The widgets above were created without a parent; adding their layouts to the dialog's own
  // layout makes the dialog their parent, and so their owner.
  auto* grid = new QGridLayout(this);
  grid->addLayout(typeRow, 0, 0, 1, 4);
  grid->addLayout(inner, 1, 0, 1, 5);
  grid->addWidget(connectButton, 2, 2, Qt::AlignCenter);
  grid->addWidget(new QLabel(tr("Projections disponibles : ")), 4, 0);
  grid->addWidget(m_Projections, 4, 1, 1, 2);
  grid->addWidget(m_Count, 4, 3, 1, 2);
  grid->addWidget(cancel, 6, 0);
  grid->addWidget(ok, 6, 4);
  // Rows 3 and 5 hold no widget and would collapse without a minimum height; they act as spacing.
  for (int row = 2; row <= 5; row++) grid->setRowMinimumHeight(row, 15);
}

// checkedId is -1 when no button is checked, which counts as WMS.
int TWmscInspireDlg::ServerType() const { return m_Type->checkedId() == 1 ? 1 : 0; }

// Replaces whatever is in the field, so an address typed but not yet confirmed with OK is lost
// when the type is clicked.
void TWmscInspireDlg::SetServerType() { m_Server->setText(StoredAddress(ServerType())); }

void TWmscInspireDlg::Connect() {
  // Cleared before the read, so a failure leaves no projections of an earlier server to choose
  // from.
  m_Projections->clear();
  XWmtsCapabilities result;
  if (ReadServer(ServerType(), m_Server->text(), m_User->text(), m_Password->text(), result)) {
    // Many layers can share a projection; the set lists each one once, in byte order.
    std::set<std::string> names;
    for (const TWmsCRaster* layer : result.Layers) names.insert(layer->Projection);
    for (const std::string& name : names) {
      const auto label = kLabels.find(name);
      QString text = TPanelTools::ShownName(name);
      if (label != kLabels.end()) text += QString::fromUtf8(label->second);
      // The item's data carries the undecorated name, which accept compares with each layer's
      // Projection; the label in the text would break that comparison.
      m_Projections->addItem(text, TPanelTools::NameBytes(name));
    }
    m_Count->setText(tr("%1 couches").arg(result.Layers.size()));
  } else {
    ShowReadFailure(this, tr("Connexion WMSC"));
  }
  // Nothing is kept from this read: the layers are deleted here and accept fetches its own.
  for (TWmsCRaster* layer : result.Layers) delete layer;
}

void TWmscInspireDlg::accept() {
  // The chosen projection as its bytes: the text shown is decoded and labelled.
  const std::string chosen = m_Projections->currentData().toByteArray().toStdString();
  const int type = ServerType();
  XWmtsCapabilities result;
  // A failed read adds no layer, but the entered values are still stored below and the dialog
  // still closes.
  if (!ReadServer(type, m_Server->text(), m_User->text(), m_Password->text(), result)) {
    ShowReadFailure(this, tr("Connexion WMS / WMTS"));
  } else if (Base) {
    auto* map = new XGeoMap("INSPIRE");
    // A reference to the pointer, so that a layer handed over can be set to null in the vector
    // itself.
    for (TWmsCRaster*& layer : result.Layers) {
      if (layer->Projection != chosen) continue;
      XGeoClass* cls = Base->AddClass("Raster", layer->Layer + " (" + layer->Projection + ")");
      // The layer stays in the vector here and is deleted with the others after the loop.
      if (!cls) continue;
      cls->SetVisible(false);
      cls->ClassRepres.zorder = 0;
      cls->ClassRepres.color = -1;
      cls->ClassRepres.fill_color = -1;
      cls->AddVector(layer);
      layer->OwnerClass = cls;
      map->AddObject(layer);
      layer = nullptr;  // the source owns it now
    }
    Base->AddMap(map);
    const int code = ProjectionCode(chosen);
    // The preferences are global, and a code of -1 must not reach them.
    if (code >= 0) {
      XGeoPref::ProjDefault = code;
      XGeoPref::ProjView = code;
    }
  }
  // Deletes what was not handed over: layers of other projections, those that got no class, or all
  // of them when Base is null. The entries set to null are skipped harmlessly by delete.
  for (TWmsCRaster* layer : result.Layers) delete layer;
  if (Base) {
    Base->SortClass();
    Base->UpdateFrame(nullptr);
  }

  // The values typed, the secrets in the credential store only.
  const ServerKind& kind = kKinds[type];
  QString address = m_Server->text();
  qsizetype at = 0, length = 0;
  XCredentialStore& store = AppCredentialStore();
  if (FindKey(address, kind, at, length)) {
    const std::string key = Utf8(address.mid(at, length));
    // An untouched placeholder means that no key was entered, so the old entry is removed;
    // otherwise the placeholder itself would be saved as a key.
    if (key == kKeyMark)
      store.Remove(XAppCredentialService, kind.keyEntry);
    else
      store.Write(XAppCredentialService, kind.keyEntry, key);
    // Must follow the copy of the key above, since it overwrites that span.
    // "host/ABC/inspire/r/wms" becomes "host/CLEF/inspire/r/wms", the form StoredAddress
    // recognises.
    address.replace(at, length, QLatin1String(kKeyMark));
  }
  QSettings settings;
  settings.setValue(QLatin1String(kind.setting), address);
  settings.setValue(QStringLiteral("inspireUser"), m_User->text());
  settings.setValue(QStringLiteral("inspireServerType"), type);
  std::string password = Utf8(m_Password->text());
  // Emptying the field is how a stored password is forgotten.
  if (password.empty())
    store.Remove(XAppCredentialService, kPasswordEntry);
  else
    store.Write(XAppCredentialService, kPasswordEntry, password);
  std::fill(password.begin(), password.end(), '\0');
  QDialog::accept();
}
