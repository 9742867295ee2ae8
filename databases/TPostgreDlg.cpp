/*
 * Runs the PostGIS dialog from the connection fields to the loaded source. A change in those
 * fields calls ShowPassword, which looks in m_Remembered, then in m_Stored, filled from the
 * credential store. Connect tests the values, remembers the password and replaces the table
 * listing; accept saves lists and passwords, opens a connection of its own and hands the loaded
 * source to GeoBase. Connection values travel as UTF-8, table names and the SQL condition as
 * Latin-1. The extent fields are written and read in the C locale.
 */
#include "TPostgreDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "TFilePrompter.h"
#include "TKeychainStore.h"
#include "TListTable.h"
#include "TPostgreItemModel.h"
#include "TWinWait.h"
#include "XCredentialStore.h"
#include "XFrame.h"
#include "XGeoBase.h"
#include "XGeoPref.h"
#include "XPostgreConnector.h"
#include "XPostgreMap.h"
#include "XPostgreQueryFile.h"

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The size is passed along, so a zero byte inside the text does not cut it short. Characters
// outside Latin-1 do not survive the conversion.
std::string Latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

QString FromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Overwrites the characters in place and keeps the length. It reaches this string only, so each
// copy needs its own call, made before the string is reassigned or destroyed.
void Wipe(std::string& text) { std::fill(text.begin(), text.end(), '\0'); }

// The settings list without its repeats, each kept at its first place, in a combo box
// made editable with the first (newest) item current.
void FillBox(QComboBox* box, const char* key) {
  QStringList items = QSettings().value(key).toStringList();
  items.removeDuplicates();
  box->addItems(items);
  box->setEditable(true);
  box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

// Takes the entries of the list, not a text that is merely typed in the edit field.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); i++) items << box->itemText(i);
  return items;
}

// A number of an extent field; a text that does not read as a number counts as 0.
double FieldValue(const QLineEdit* field) {
  bool ok = false;
  // The C locale matches what Fixed2 writes, so a decimal point reads back the same under any user
  // locale.
  const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
  return ok ? value : 0.0;
}

QString Fixed2(double value) { return QString::number(value, 'f', 2); }

const QString& QueryFilter() {
  static const QString filter =
      QStringLiteral("Parametres PostgreSQL (*.xml);;Tous les fichiers (*.*)");
  return filter;
}

}  // namespace

const char* const TPostgreDlg::ServerKey = "postgreSQLServer";
const char* const TPostgreDlg::PortKey = "postgreSQLPort";
const char* const TPostgreDlg::DatabaseKey = "postgreSQLDBName";
const char* const TPostgreDlg::UserKey = "postgreSQLUser";

TPostgreDlg::TPostgreDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setWindowTitle(tr("Connexion PostgreSQL / PostGIS"));
  setMinimumWidth(700);

  m_Server = new QComboBox(this);
  m_Port = new QComboBox(this);
  m_Database = new QComboBox(this);
  m_User = new QComboBox(this);
  FillBox(m_Server, ServerKey);
  FillBox(m_Port, PortKey);
  FillBox(m_Database, DatabaseKey);
  FillBox(m_User, UserKey);
  m_Password = new QLineEdit(this);
  m_Password->setEchoMode(QLineEdit::Password);

  auto* connectButton = new QPushButton(tr("Connexion au Serveur"), this);
  auto toolButton = [this](const QString& text, const char* icon) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
  };
  QToolButton* openButton = toolButton(tr("Ouvrir..."), ":/images/open.png");
  QToolButton* saveButton = toolButton(tr("Sauvegarder..."), ":/images/save.png");

  // Make also sets m_Proxy, so the sort role can be given only after this call.
  m_Table = TListTable::Make(this, m_Proxy);
  // The count sorts by its number (a never-analysed table before 0), the texts as texts.
  m_Proxy->setSortRole(Qt::UserRole);

  m_Sql = new QLineEdit(this);

  m_Extent = new QGroupBox(tr("Emprise r\u00e9duite"), this);
  m_Extent->setCheckable(true);
  m_Extent->setChecked(false);
  // One validator for the four bounds: standard notation, two decimals, the C locale
  // whatever the user's, as SetFrame writes them.
  auto* validator = new QDoubleValidator(this);
  validator->setLocale(QLocale::c());
  validator->setNotation(QDoubleValidator::StandardNotation);
  validator->setDecimals(2);
  // The reference to the pointer lets the loop fill m_Bounds itself, in the order Xmin, Xmax,
  // Ymin, Ymax that the rest of the class relies on.
  for (QLineEdit*& field : m_Bounds) {
    // As children of the checkable group, the fields are disabled while it is unchecked; the two
    // icon buttons below follow the same rule.
    field = new QLineEdit(m_Extent);
    field->setValidator(validator);
  }
  auto iconButton = [this](const char* icon) {
    auto* button = new QToolButton(m_Extent);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    return button;
  };
  QToolButton* roundButton = iconButton(":/images/km.png");
  QToolButton* showButton = iconButton(":/images/view.png");
  auto* extentGrid = new QGridLayout(m_Extent);
  // The fields are laid out as a cross: Ymax on top, Xmin on the left, Xmax on the right, Ymin at
  // the bottom. The indices therefore do not follow the reading order.
  extentGrid->addWidget(m_Bounds[3], 0, 3, 1, 3, Qt::AlignCenter);
  extentGrid->addWidget(new QLabel(tr(" : Ymax"), m_Extent), 0, 6, 1, 1, Qt::AlignCenter);
  extentGrid->addWidget(m_Bounds[0], 1, 0, 1, 3, Qt::AlignCenter);
  extentGrid->addWidget(new QLabel(tr(" : Xmin "), m_Extent), 1, 3, 1, 1, Qt::AlignCenter);
  extentGrid->addWidget(new QLabel(tr("Xmax : "), m_Extent), 1, 5, 1, 1, Qt::AlignCenter);
  extentGrid->addWidget(m_Bounds[1], 1, 6, 1, 3, Qt::AlignCenter);
  extentGrid->addWidget(new QLabel(tr("Ymin : "), m_Extent), 2, 2, 1, 1, Qt::AlignCenter);
  extentGrid->addWidget(m_Bounds[2], 2, 3, 1, 3, Qt::AlignCenter);
  extentGrid->addWidget(roundButton, 2, 7, 1, 1, Qt::AlignRight);
  extentGrid->addWidget(showButton, 2, 8, 1, 1, Qt::AlignRight);

  auto* cancel = new QPushButton(tr("Annuler"), this);
  auto* ok = new QPushButton(tr("OK"), this);

  auto* main = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto rightLabel = [this](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  grid->addWidget(new QLabel(tr("Serveur : "), this), 0, 0, 1, 1);
  grid->addWidget(m_Server, 0, 1, 1, 3);
  grid->addWidget(rightLabel(tr("Port : ")), 0, 4, 1, 1);
  grid->addWidget(m_Port, 0, 5, 1, 1);
  grid->addWidget(new QLabel(tr("Base de donn\u00e9es : "), this), 1, 0, 1, 1);
  grid->addWidget(m_Database, 1, 1, 1, 3);
  grid->addWidget(new QLabel(tr("Utilisateur : "), this), 2, 0, 1, 1);
  grid->addWidget(m_User, 2, 1, 1, 3);
  grid->addWidget(rightLabel(tr("Mot de passe : ")), 2, 4, 1, 1);
  grid->addWidget(m_Password, 2, 5, 1, 1);
  main->addLayout(grid);
  auto* connectRow = new QHBoxLayout;
  connectRow->addStretch(1);
  connectRow->addWidget(connectButton);
  connectRow->addStretch(1);
  connectRow->addWidget(openButton);
  connectRow->addWidget(saveButton);
  main->addLayout(connectRow);
  main->addWidget(m_Table);
  auto* sqlRow = new QHBoxLayout;
  sqlRow->addWidget(new QLabel(tr("Options SQL : "), this));
  sqlRow->addWidget(m_Sql);
  main->addLayout(sqlRow);
  main->addWidget(m_Extent);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addSpacing(100);
  buttons->addWidget(ok);
  main->addLayout(buttons);

  connect(connectButton, &QPushButton::clicked, this, &TPostgreDlg::Connect);
  connect(showButton, &QToolButton::clicked, this, &TPostgreDlg::ShowFrame);
  connect(roundButton, &QToolButton::clicked, this, &TPostgreDlg::RoundKm);
  connect(openButton, &QToolButton::clicked, this, &TPostgreDlg::OpenQuery);
  connect(saveButton, &QToolButton::clicked, this, &TPostgreDlg::SaveQuery);
  connect(cancel, &QPushButton::clicked, this, &TPostgreDlg::reject);
  connect(ok, &QPushButton::clicked, this, &TPostgreDlg::accept);
  // Connected after FillBox has run, so the initial filling asks the store nothing; the single
  // ShowPassword call below covers the starting values.
  for (QComboBox* box : {m_Server, m_Port, m_Database, m_User})
    connect(box, &QComboBox::currentTextChanged, this, [this]() {
      if (!m_Filling) ShowPassword();
    });
  ShowPassword();
}

TPostgreDlg::~TPostgreDlg() {
  // Both maps hold passwords in clear while the dialog lives, so their values are overwritten
  // before the memory is released.
  for (auto& entry : m_Remembered) Wipe(entry.second);
  for (auto& entry : m_Stored) Wipe(entry.second);
}

std::string TPostgreDlg::PasswordName() const {
  return XPostgrePasswordName(Utf8(m_Server->currentText()), Utf8(m_Port->currentText()),
                              Utf8(m_Database->currentText()), Utf8(m_User->currentText()));
}

// Runs at each change of a connection field, so it must stay cheap and must always set the field.
// A password remembered from a successful connection wins over the store's entry, which may be
// older.
void TPostgreDlg::ShowPassword() {
  const std::string name = PasswordName();
  auto remembered = m_Remembered.find(name);
  if (remembered != m_Remembered.end()) {
    m_Password->setText(QString::fromStdString(remembered->second));
    return;
  }
  // The insertion succeeds only the first time a name is seen, so each name is asked once, whether
  // or not it has an entry. Typing "db1" asks for "d", "db" and "db1"; deleting back to "db" asks
  // nothing. Once the store is unavailable the test stops before the insertion.
  if (!m_StoreUnavailable && m_Asked.insert(name).second) {
    std::string secret;
    switch (AppCredentialStore().Read(XAppCredentialService, name, secret)) {
      case XSecretStatus::Found:
        m_Stored[name] = secret;
        break;
      case XSecretStatus::Absent:
        break;
      case XSecretStatus::Unavailable:
        m_StoreUnavailable = true;
        break;
    }
    // The map keeps its own copy, so the local one can be overwritten.
    Wipe(secret);
  }
  auto stored = m_Stored.find(name);
  // With no entry the field is emptied, so the password of the previous four values does not stay
  // beside the new ones.
  m_Password->setText(stored != m_Stored.end() ? QString::fromStdString(stored->second)
                                               : QString());
}

void TPostgreDlg::SetFrame(const XFrame& frame) {
  m_Bounds[0]->setText(Fixed2(frame.Xmin));
  m_Bounds[1]->setText(Fixed2(frame.Xmax));
  m_Bounds[2]->setText(Fixed2(frame.Ymin));
  m_Bounds[3]->setText(Fixed2(frame.Ymax));
}

// The order is Xmin, Xmax, Ymin, Ymax, unlike the XFrame constructor, which takes both minima
// first.
void TPostgreDlg::ReadFrame(double& xmin, double& xmax, double& ymin, double& ymax) const {
  xmin = FieldValue(m_Bounds[0]);
  xmax = FieldValue(m_Bounds[1]);
  ymin = FieldValue(m_Bounds[2]);
  ymax = FieldValue(m_Bounds[3]);
}

void TPostgreDlg::ConnectionFailed() {
  QMessageBox::warning(this, tr("Connexion PostgreSQL"),
                       tr("Connexion impossible : v\u00e9rifiez vos identifiants de connexion"));
}

void TPostgreDlg::ListingFailed() {
  QMessageBox::warning(this, tr("Connexion PostgreSQL"),
                       tr("Impossible de lire la liste des tables !"));
}

void TPostgreDlg::Connect() {
  // UTF-8, as the server and its authentication compare names and passwords.
  const std::string server = Utf8(m_Server->currentText());
  const std::string port = Utf8(m_Port->currentText());
  const std::string database = Utf8(m_Database->currentText());
  const std::string user = Utf8(m_User->currentText());
  // Not const, so that it can be wiped. Both ways out of the method do so.
  std::string password = Utf8(m_Password->text());

  std::vector<std::string> tables;
  bool connected = false, listed = false;
  {
    // This source serves only to test the connection and read the list; it is destroyed at the end
    // of the block, before any message box opens.
    XPostgreMap source;
    connected = source.Connect(server.c_str(), port.c_str(), database.c_str(), user.c_str(),
                               password.c_str());
    listed = connected && source.ListTables(tables);
  }
  if (!connected || !listed) {
    // A failure leaves the lists, the remembered passwords and the current listing as they were.
    Wipe(password);
    if (!connected)
      ConnectionFailed();
    else
      ListingFailed();
    return;
  }

  // Each value at the top of its list, the current texts left as they are.
  m_Filling = true;
  for (QComboBox* box : {m_Server, m_Port, m_Database, m_User}) {
    // Read before the insertion, which shifts the entries. With "a, b" listed and "b" shown, the
    // list becomes "b, a, b"; FillBox drops the repeat when the dialog is next built from the
    // saved list.
    const QString text = box->currentText();
    box->insertItem(0, text);
    box->setCurrentIndex(0);
  }
  // Must be reset before later edits, or the password field would no longer follow the connection
  // fields.
  m_Filling = false;
  const std::string name = XPostgrePasswordName(server, port, database, user);
  // The old value is overwritten first, because the assignment may release its memory unchanged.
  // For a new name this creates an empty entry, and wiping it does nothing.
  Wipe(m_Remembered[name]);
  m_Remembered[name] = password;
  Wipe(password);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto* model = new TPostgreItemModel(this);
  model->SetTables(tables);
  // Sorting is off while the models are exchanged and comes back once the new one is in place.
  m_Table->setSortingEnabled(false);
  // The proxy has to leave the old model before that model is deleted. On the first listing
  // m_Model is null and the deletion does nothing.
  m_Proxy->setSourceModel(model);
  delete m_Model;
  m_Model = model;
  m_Table->setSortingEnabled(true);
  m_Table->sortByColumn(0, Qt::AscendingOrder);
  m_Table->setColumnWidth(0, 300);
  m_Table->setColumnWidth(1, 100);
  m_Table->setColumnWidth(3, 100);
  QApplication::restoreOverrideCursor();
}

void TPostgreDlg::RoundKm() {
  double xmin, xmax, ymin, ymax;
  ReadFrame(xmin, xmax, ymin, ymax);
  // Rounds the minimum down and the maximum up: 1234.5 to 2100 becomes 1000 to 3000. An empty or
  // reversed range gets one kilometre above its minimum: 2000 to 2000 becomes 2000 to 3000, and
  // 5000 to 1000 becomes 5000 to 6000.
  auto snap = [](double& lo, double& hi) {
    lo = std::floor(lo * 0.001) * 1000.0;
    hi = std::ceil(hi * 0.001) * 1000.0;
    if (hi <= lo) hi = lo + 1000.0;
    // floor and ceil of a small negative give -0: shown as 0.
    lo += 0.0;
    hi += 0.0;
  };
  snap(xmin, xmax);
  snap(ymin, ymax);
  XFrame frame(xmin, ymin, xmax, ymax);
  SetFrame(frame);
  // The frame is sent before the request to show it, so that receivers already hold the new bounds
  // when sgShowFrame arrives. The pointer is to a local variable.
  emit sgUpdateSelectionFrame(&frame);
  emit sgShowFrame();
}

void TPostgreDlg::ShowFrame() {
  double xmin, xmax, ymin, ymax;
  ReadFrame(xmin, xmax, ymin, ymax);
  // Only a reversed range is changed: 500 to 200 becomes 500 to 600, while equal bounds pass as
  // they are. The corrected maximum is also written back to its field.
  if (xmin > xmax) {
    xmax = xmin + 100.0;
    m_Bounds[1]->setText(QString::number(xmax, 'g', 6));
  }
  if (ymin > ymax) {
    ymax = ymin + 100.0;
    m_Bounds[3]->setText(QString::number(ymax, 'g', 6));
  }
  XFrame frame(xmin, ymin, xmax, ymax);
  emit sgUpdateSelectionFrame(&frame);
  emit sgShowFrame();
}

// Saves first and loads second, so a refused connection still leaves the lists and the earlier
// successful passwords stored. The password typed now is not added to m_Remembered here; only
// Connect does that.
void TPostgreDlg::accept() {
  // The lists first, whatever follows; the passwords of the connections that worked go
  // to the store only, each under its own connection's name.
  QSettings settings;
  settings.setValue(ServerKey, Items(m_Server));
  settings.setValue(PortKey, Items(m_Port));
  settings.setValue(DatabaseKey, Items(m_Database));
  settings.setValue(UserKey, Items(m_User));
  for (const auto& entry : m_Remembered)
    if (!m_StoreUnavailable &&
        !AppCredentialStore().Write(XAppCredentialService, entry.first, entry.second))
      break;  // a store that refuses one entry takes none

  // The connection uses the values shown now, read afresh instead of kept from Connect.
  const std::string server = Utf8(m_Server->currentText());
  const std::string port = Utf8(m_Port->currentText());
  const std::string database = Utf8(m_Database->currentText());
  const std::string user = Utf8(m_User->currentText());
  std::string password = Utf8(m_Password->text());
  const std::string sql = Latin1(m_Sql->text());

  XFrame frame;
  // An unchecked group ignores whatever its fields contain and takes the frame of the default
  // projection.
  if (!m_Extent->isChecked())
    frame = XGeoPref::ProjFrame(XGeoPref::ProjDefault);
  else
    ReadFrame(frame.Xmin, frame.Xmax, frame.Ymin, frame.Ymax);

  // Owned here until AddMap takes it, so an early return or a failed read destroys the source.
  auto source = std::make_unique<XPostgreMap>();
  const bool connected = source->Connect(server.c_str(), port.c_str(), database.c_str(),
                                         user.c_str(), password.c_str());
  // Wiped before the result is tested, which covers success and failure alike.
  Wipe(password);
  if (!connected) {
    ConnectionFailed();
    return;
  }

  std::vector<std::string> tables, geometries;
  const QItemSelectionModel* selection = m_Table->selectionModel();
  // selectedRows gives one index for each fully selected row, so a row is not loaded once per
  // column.
  const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
  for (const QModelIndex& row : rows) {
    // Column 0 holds the table and column 3 its geometry column. Both lists grow together, so
    // equal positions describe the same row; a table with two geometry columns can appear twice.
    tables.push_back(Latin1(row.sibling(row.row(), 0).data().toString()));
    geometries.push_back(Latin1(row.sibling(row.row(), 3).data().toString()));
  }

  bool read = false;
  {
    // The block ends the progress display before ListingFailed can open its box.
    TWinWait wait(this);
    // An empty list loads no table: the source is added empty.
    read = GeoBase && source->ReadTables(GeoBase, &frame, &wait, &tables, &geometries, sql);
    if (read) {
      // Ownership passes to GeoBase here, so source is empty afterwards and must not be used.
      GeoBase->AddMap(source.release());
      QDialog::accept();
    }
  }
  // ReadTables fails only before it loads anything, so the source holds no object that
  // a class refers to.
  if (!read) ListingFailed();
}

void TPostgreDlg::SaveQuery() {
  const QString file =
      AppFilePrompter().SaveFile(this, tr("Enregistrer sous"), QString(), QueryFilter());
  // An empty name means that the user cancelled the file prompt.
  if (file.isEmpty()) return;
  std::vector<XPostgreQueryTable> tables;
  const QItemSelectionModel* selection = m_Table->selectionModel();
  const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
  // Without a selected row the list stays empty, and the file is still written with the SQL
  // condition.
  for (const QModelIndex& row : rows)
    tables.push_back({Latin1(row.sibling(row.row(), 0).data().toString()),
                      Latin1(row.sibling(row.row(), 3).data().toString())});
  // No message on a file that cannot be written, as on every path of the file commands.
  XPostgreQueryFile::Write(QFile::encodeName(file).toStdString(), tables, Latin1(m_Sql->text()));
}

// Adds the rows named in the file to the current selection without clearing it. Rows can be found
// only in a listing already made by Connect; entries with no matching row are passed over
// silently.
void TPostgreDlg::OpenQuery() {
  const QString file = AppFilePrompter().OpenFile(this, tr("Ouverture de parametres PostgreSQL"),
                                                  QString(), QueryFilter());
  if (file.isEmpty()) return;
  std::vector<XPostgreQueryTable> tables;
  std::string sql;
  // An unreadable file leaves both the selection and the SQL field untouched.
  if (!XPostgreQueryFile::Read(QFile::encodeName(file).toStdString(), tables, sql)) return;
  QItemSelectionModel* selection = m_Table->selectionModel();
  for (const XPostgreQueryTable& table : tables) {
    for (int r = 0; r < m_Proxy->rowCount() && selection; r++) {
      // The row's texts go through the same Latin-1 conversion as in SaveQuery, so a saved name
      // compares equal to the one it came from. Table and geometry must both match.
      if (Latin1(m_Proxy->index(r, 0).data().toString()) != table.name ||
          Latin1(m_Proxy->index(r, 3).data().toString()) != table.geometry)
        continue;
      // The Rows flag extends the selection to the whole row, which selectedRows requires when
      // accept and SaveQuery collect the tables.
      selection->select(m_Proxy->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  // The condition replaces the one in the field, even when no table of the file was found.
  m_Sql->setText(FromLatin1(sql));
}
