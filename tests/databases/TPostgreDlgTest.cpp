// The PostGIS connection dialog against the test command's cluster: its start, the
// listing, the passwords kept per connection in the (in-memory) credential store, the
// loading on "OK" and its failures, the extent buttons and the parameter file. The
// settings live in a temporary home; boxes are answered by the shared routine and file
// questions by the scripted prompter.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "KeyringHome.h"
#include "PgTestTools.h"
#include "TFilePrompter.h"
#include "TKeychainStore.h"
#include "TPostgreDlg.h"
#include "TPostgreItemModel.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "XCredentialStore.h"
#include "XFrame.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XPostgreConnector.h"
#include "XPostgreQueryFile.h"
#include "XPostgreReopen.h"

// Makes the pointer type known to QVariant, in which QSignalSpy stores the arguments of the
// signals it records.
Q_DECLARE_METATYPE(XFrame*)

namespace {

// The test strings are UTF-8 bytes; an accented name converted as Latin-1 would come out as two
// wrong characters per accent.
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The users the test command's cluster makes for these tests (scripts/pg_cluster.sh).
struct User {
  // Both texts are UTF-8, the form in which the server and the credential store are expected to
  // receive them.
  const char* name;
  const char* password;
};
// The passwords below mix spaces, apostrophes and an accent, characters that a connection string,
// an XML file or a settings file may have to quote or escape.
const User kU1{"velmor_u1", "u1 pass"};
const User kU2{"velmor_u2", "u2'pass"};
const User kJose{"jos\xC3\xA9", "m \xC3\xA9'x"};
const User kLister{"velmor_lister", "lister"};

// Gives each test its own settings folder, credential store and file prompter, so nothing a test
// stores reaches the user's files or the next test. A test sets the stored values it needs, builds
// the dialog, drives it through its fields and slots, then reads back the base, the store or the
// files.
class PostgreDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two names and the path decide which file a default-built QSettings opens, so they are
    // set before a test creates a dialog.
    QCoreApplication::setOrganizationName("XUV");
    QCoreApplication::setApplicationName("Movela");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(home_.File(".config")));
    // Stops the test before it can write to the real settings of whoever runs it.
    ASSERT_TRUE(QSettings().fileName().startsWith(Q(home_.Path())));
    projection_ = XGeoPref::ProjDefault;
    // The loading test compares its counts with ProjFrame(6), so the default projection must be
    // the same one. The value is global; the old one is kept for TearDown.
    XGeoPref::ProjDefault = 6;
    SetAppCredentialStore(&store_);
    SetAppFilePrompter(&files_);
  }
  void TearDown() override {
    vtest::CancelDialogAnswers();
    // The application holds bare pointers to members of this fixture; they are cleared before
    // those members are destroyed.
    SetAppCredentialStore(nullptr);
    SetAppFilePrompter(nullptr);
    XGeoPref::ProjDefault = projection_;
  }

  // The cluster's server, or null: the test is then skipped (failed under CI).
  static const vtest::PgServer* Server() {
    if (!vtest::HavePgExtension("postgis")) return nullptr;
    return vtest::Postgis();
  }
  // Types the connection values; the password last, as the fields above replace it.
  static void Fill(TPostgreDlg& dlg, const std::string& user, const std::string& password,
                   const std::string& database = "") {
    const vtest::PgServer* pg = vtest::Postgis();
    dlg.ServerBox()->setEditText(Q(pg->host));
    dlg.PortBox()->setEditText(Q(pg->port));
    // An empty name stands for the cluster's own test database.
    dlg.DatabaseBox()->setEditText(Q(database.empty() ? pg->database : database));
    dlg.UserBox()->setEditText(Q(user));
    dlg.PasswordField()->setText(Q(password));
  }
  static void FillTestRole(TPostgreDlg& dlg) {
    Fill(dlg, vtest::Postgis()->user, vtest::Postgis()->password);
  }
  static std::string Name(const User& u) {
    const vtest::PgServer* pg = vtest::Postgis();
    // The key under which the dialog is expected to store this user's password for the test
    // database. It contains the server and the port, so it differs from one cluster to another.
    return XPostgrePasswordName(pg->host, pg->port, pg->database, u.name);
  }
  // The rows as shown: name|count|key|geometry.
  static std::vector<std::string> Rows(TPostgreDlg& dlg) {
    // Read through the proxy, so the rows come in the order the view shows, which changes with the
    // sorting.
    std::vector<std::string> rows;
    for (int r = 0; r < dlg.Proxy()->rowCount(); r++) {
      std::string row;
      for (int c = 0; c < 4; c++)
        row += (c ? "|" : "") + dlg.Proxy()->index(r, c).data().toString().toStdString();
      rows.push_back(row);
    }
    return rows;
  }
  // The name alone is not enough: a table with two geometry columns has two rows. The result is a
  // proxy row and is out of date after another sort; -1 means no such row.
  static int RowOf(TPostgreDlg& dlg, const QString& name, const QString& geometry = "geom") {
    for (int r = 0; r < dlg.Proxy()->rowCount(); r++)
      if (dlg.Proxy()->index(r, 0).data().toString() == name &&
          dlg.Proxy()->index(r, 3).data().toString() == geometry)
        return r;
    return -1;
  }
  static void Select(TPostgreDlg& dlg, const QString& name, const QString& geometry = "geom") {
    const int r = RowOf(dlg, name, geometry);
    // A fatal check in a helper ends the helper, not the test: when the row is missing, the test
    // goes on without that selection.
    ASSERT_GE(r, 0) << name.toStdString();
    // Adds the row to the selection without clearing it, so several calls select several tables.
    dlg.Table()->selectionModel()->select(dlg.Proxy()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  static std::vector<std::string> Selected(TPostgreDlg& dlg) {
    std::vector<std::string> out;
    for (const QModelIndex& i : dlg.Table()->selectionModel()->selectedRows(0))
      out.push_back(i.data().toString().toStdString() + "|" +
                    i.sibling(i.row(), 3).data().toString().toStdString());
    // Sorted so that a test can compare the selection without depending on the order of the view.
    std::sort(out.begin(), out.end());
    return out;
  }
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); i++) items << box->itemText(i);
    return items;
  }
  // Connect() answered by OK on any box; the box's text, "" when none came.
  static QString ConnectBox(TPostgreDlg& dlg) {
    // The answer is prepared first because a message box blocks inside Connect() until it is
    // closed.
    auto seen = vtest::AnswerMessageBox(QMessageBox::Ok, 1500);
    dlg.Connect();
    // When no box came, the pending answer must go, or it could close a dialog opened later.
    vtest::CancelDialogAnswers();
    return seen->shown ? seen->text : QString();
  }
  // "OK" where a box is to come (where none is, accept() is called directly: the answer
  // would take the progress dialog for it).
  static QString AcceptBox(TPostgreDlg& dlg) {
    // As in ConnectBox, the answer has to wait before accept() blocks. The title is returned too,
    // so a test checks both with one comparison.
    auto seen = vtest::AnswerMessageBox(QMessageBox::Ok, 1500);
    dlg.accept();
    vtest::CancelDialogAnswers();
    return seen->shown ? seen->title + " / " + seen->text : QString();
  }

  vtest::TempDir home_;
  XMemoryCredentialStore store_;
  TScriptedFilePrompter files_;
  int projection_ = 0;
};

// Texts of the two failure boxes, compared whole. They tell the stages apart: the first for a
// refused connection, the second for a connection that works but whose tables cannot be listed.
const QString kRefused =
    QString::fromUtf8("Connexion impossible : v\xC3\xA9rifiez vos identifiants de connexion");
const QString kNoList = QStringLiteral("Impossible de lire la liste des tables !");

}  // namespace

TEST(XPostgrePasswordName, OneNamePerConnection) {
  // The name is built as user@host:port/database behind a fixed prefix. A port of one character is
  // dropped, so "5" and an empty port share one name, while "54" is kept.
  struct Case {
    const char *host, *port, *database, *user, *name;
  } cases[] = {
      {"127.0.0.1", "5433", "base", "u1", "postgreSQLPassword/u1@127.0.0.1:5433/base"},
      {"h", "5", "b", "u", "postgreSQLPassword/u@h:/b"},  // a one-character port is no port
      {"h", "", "b", "u", "postgreSQLPassword/u@h:/b"},
      {"h", "54", "b", "jos\xC3\xA9", "postgreSQLPassword/jos\xC3\xA9@h:54/b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XPostgrePasswordName(c.host, c.port, c.database, c.user), c.name) << c.name;
}

TEST_F(PostgreDlgTest, StartShowsEachStoredValueOnceAndTheExtentOff) {
  // Stored before the dialog is built, since its constructor fills the boxes. Repeats are dropped
  // and the first position counts: a, b, a, c, b gives a, b, c.
  QSettings().setValue("postgreSQLServer", QStringList{"a", "b", "a", "c", "b"});
  QSettings().setValue("postgreSQLPort", QStringList{"5432", "5432"});
  QSettings().setValue("postgreSQLUser", QStringList{"u", "v", "v"});
  // The figures must not follow a French locale, the process's (as LANG=fr_FR.UTF-8
  // gives it) nor the toolkit's default.
  const std::string processLocale = std::setlocale(LC_ALL, nullptr);
  // A machine without this locale still runs the test, with the toolkit's locale as the remaining
  // check.
  const bool french = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  if (!french) std::cerr << "fr_FR.UTF-8 is not installed: the toolkit's locale only\n";
  // A default-built QLocale takes the current default, so this keeps the value to restore at the
  // end.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  TPostgreDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Connexion PostgreSQL / PostGIS");
  EXPECT_GE(dlg.minimumWidth(), 700);
  EXPECT_EQ(Items(dlg.ServerBox()), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(dlg.ServerBox()->currentText(), "a");
  EXPECT_EQ(Items(dlg.PortBox()), (QStringList{"5432"}));
  EXPECT_EQ(Items(dlg.UserBox()), (QStringList{"u", "v"}));
  EXPECT_EQ(dlg.UserBox()->currentText(), "u");
  EXPECT_EQ(dlg.DatabaseBox()->count(), 0);
  EXPECT_TRUE(dlg.ServerBox()->isEditable());
  EXPECT_EQ(dlg.PasswordField()->echoMode(), QLineEdit::Password);
  // The table has no model until a connection has listed something.
  EXPECT_EQ(dlg.Model(), nullptr);
  // "Ouvrir...", "Sauvegarder...", the rounding and the show buttons have their icons.
  const QList<QToolButton*> tools = dlg.findChildren<QToolButton*>();
  EXPECT_EQ(tools.size(), 4);
  for (QToolButton* tool : tools)
    EXPECT_FALSE(tool->icon().availableSizes().isEmpty()) << tool->text().toStdString();

  EXPECT_FALSE(dlg.ExtentGroup()->isChecked());
  // The frame takes xmin, ymin, xmax, ymax, but the fields stand as xmin, xmax, ymin, ymax. That
  // is why 350.25, the third argument, is expected in field 1.
  dlg.SetFrame(XFrame(100, 200, 350.25, 400));
  const char* texts[] = {"100.00", "350.25", "200.00", "400.00"};
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(dlg.ExtentField(i)->isEnabled()) << i;
    EXPECT_EQ(dlg.ExtentField(i)->text(), texts[i]) << i;
    // The text the dialog wrote must pass its own validator. With figures written the French way,
    // or a validator that expects a comma, the two could disagree.
    EXPECT_TRUE(dlg.ExtentField(i)->hasAcceptableInput()) << i;
  }
  dlg.ExtentGroup()->setChecked(true);
  EXPECT_TRUE(dlg.ExtentField(0)->isEnabled());
  // A validator takes its input by reference and may change it, hence the named variables. The
  // comma may be judged incomplete or invalid; what matters is that it is not accepted.
  QString comma = "350,25";
  int at = 0;
  EXPECT_NE(dlg.ExtentField(0)->validator()->validate(comma, at), QValidator::Acceptable);
  // Two decimals at most: a third one is refused as it is typed.
  QString three = "1.125";
  EXPECT_EQ(dlg.ExtentField(0)->validator()->validate(three, at), QValidator::Invalid);
  // Both locales are global to the process and would change number formatting in later tests. The
  // checks above are non-fatal, so these lines are reached after a failure too.
  QLocale::setDefault(before);
  std::setlocale(LC_ALL, processLocale.c_str());
}

TEST_F(PostgreDlgTest, ConnectListsOneRowPerGeometryColumn) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  TPostgreDlg dlg;
  FillTestRole(dlg);
  // An empty text means that no box came up, which is how these tests recognise a successful
  // connection.
  EXPECT_EQ(ConnectBox(dlg), "");
  ASSERT_NE(dlg.Model(), nullptr);
  const std::vector<std::string> rows = Rows(dlg);
  std::vector<std::string> two;
  for (const std::string& row : rows) {
    // A search from position 0 that answers 0 is a prefix test. The bar closes the name, so a
    // longer table name with the same beginning does not match.
    if (row.rfind("public.twogeoms|", 0) == 0) two.push_back(row);
    EXPECT_NE(row.rfind("public.nokey|", 0), 0u) << "a table without a key is listed";
  }
  EXPECT_EQ(two,
            (std::vector<std::string>{"public.twogeoms|1|id|geom", "public.twogeoms|1|id|geom2"}));
  EXPECT_EQ(dlg.Table()->columnWidth(0), 300);
  EXPECT_EQ(dlg.Table()->columnWidth(1), 100);
  EXPECT_EQ(dlg.Table()->columnWidth(3), 100);
  // Column 2 has no width of its own and keeps the header's default.
  EXPECT_EQ(dlg.Table()->columnWidth(2), dlg.Table()->header()->defaultSectionSize());
  // The names sort as text at first; each value went to the top of its list.
  std::vector<std::string> names;
  for (int r = 0; r < dlg.Proxy()->rowCount(); r++)
    names.push_back(dlg.Proxy()->index(r, 0).data().toString().toStdString());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(Items(dlg.UserBox()), (QStringList{Q(vtest::Postgis()->user)}));

  // The count sorts as a number, a table never analysed ("?") before 0.
  dlg.Table()->sortByColumn(1, Qt::AscendingOrder);
  // As text, "10" would sort before "9"; the order below holds only when counts compare as
  // numbers. Row numbers are looked up after the sort because sorting moves the rows.
  const int nine = RowOf(dlg, "dlg.nine"), ten = RowOf(dlg, "dlg.ten");
  const int fresh = RowOf(dlg, "public.fresh");
  ASSERT_GE(nine, 0);
  ASSERT_GE(fresh, 0);
  // This also covers a missing dlg.ten: its row would be -1, which is not above nine.
  EXPECT_LT(nine, ten);
  EXPECT_EQ(fresh, 0);
  EXPECT_EQ(dlg.Proxy()->index(fresh, 1).data().toString(), "?");
  // The user role carries the number for sorting, the display role the text.
  EXPECT_EQ(dlg.Proxy()->index(ten, 1).data(Qt::UserRole).toLongLong(), 10);
  EXPECT_EQ(dlg.Proxy()->index(ten, 1).data().toString(), "10");

  // What a user sees.
  dlg.resize(900, 600);
  dlg.show();
  // Lets the pending layout and paint events run, so that the picture shows the finished dialog.
  QApplication::processEvents();
  EXPECT_TRUE(vtest::SaveArtifact(dlg.grab().toImage(), "postgis-dialog"));
}

TEST_F(PostgreDlgTest, RefusedConnectionsAndListingsKeepTheTable) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  TPostgreDlg dlg;
  FillTestRole(dlg);
  EXPECT_EQ(ConnectBox(dlg), "");
  // Kept to see whether a failed attempt replaces the model: the same address afterwards means the
  // table was left alone.
  TPostgreItemModel* model = dlg.Model();
  const size_t rows = Rows(dlg).size();
  const QStringList users = Items(dlg.UserBox());

  // Only the password changes, so the refusal comes from the login itself and not from another
  // server or database.
  dlg.PasswordField()->setText("faux");
  EXPECT_EQ(ConnectBox(dlg), kRefused);
  EXPECT_EQ(dlg.Model(), model);
  EXPECT_EQ(Rows(dlg).size(), rows);
  EXPECT_EQ(Items(dlg.UserBox()), users);

  // Here the login succeeds and the listing fails, so the other box is expected. Even then the
  // table and the list of users stay as they were.
  Fill(dlg, vtest::Postgis()->user, vtest::Postgis()->password, "velmor_plain");
  EXPECT_EQ(ConnectBox(dlg), kNoList);
  EXPECT_EQ(dlg.Model(), model);
  EXPECT_EQ(Items(dlg.UserBox()), users);

  // An accented user and password reach the server as UTF-8.
  Fill(dlg, kJose.name, kJose.password);
  EXPECT_EQ(ConnectBox(dlg), "");
  // A successful listing builds a new model. The old pointer is compared and not followed, since
  // the old model may be gone.
  EXPECT_NE(dlg.Model(), model);
  EXPECT_GE(RowOf(dlg, "dlg.nine"), 0);
  // The user who has just connected moves to the top of the list, which makes it the one proposed
  // next time.
  EXPECT_EQ(dlg.UserBox()->itemText(0), QString::fromUtf8(kJose.name));
  EXPECT_TRUE(store_.Has(XAppCredentialService, Name(kJose)) == false);  // not before "OK"
}

TEST_F(PostgreDlgTest, EachConnectionKeepsItsOwnPassword) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  XGeoBase base;
  {
    TPostgreDlg dlg;
    // The base that "OK" loads into; it has to be set before accept().
    dlg.GeoBase = &base;
    Fill(dlg, kU1.name, kU1.password);
    EXPECT_EQ(ConnectBox(dlg), "");
    // A wrong password first, then the right one for the same user: if the failed attempt were
    // remembered, the later checks on u2 would show it.
    Fill(dlg, kU2.name, "faux");
    EXPECT_EQ(ConnectBox(dlg), kRefused);  // never remembered
    Fill(dlg, kU2.name, kU2.password);
    EXPECT_EQ(ConnectBox(dlg), "");
    // Back on u1: its own password, not the newest one.
    dlg.UserBox()->setEditText(kU1.name);
    EXPECT_EQ(dlg.PasswordField()->text(), kU1.password);
    dlg.UserBox()->setEditText(kU2.name);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(store_.Peek(XAppCredentialService, Name(kU1)), kU1.password);
  EXPECT_EQ(store_.Peek(XAppCredentialService, Name(kU2)), kU2.password);
  // One write per connection that succeeded, including u1, which was not the one in the fields at
  // "OK". The refused attempt adds none.
  EXPECT_EQ(store_.writes, 2);
  EXPECT_EQ(base.Maps.size(), 1u);  // no row selected: an empty source

  {
    // Opened on u2, the newest user; typing another user or port changes the field.
    TPostgreDlg dlg;
    // The order in the settings comes from the first dialog: u2 connected last and is therefore
    // first here.
    EXPECT_EQ(dlg.UserBox()->currentText(), kU2.name);
    EXPECT_EQ(dlg.PasswordField()->text(), kU2.password);
    dlg.UserBox()->setEditText(kU1.name);
    EXPECT_EQ(dlg.PasswordField()->text(), kU1.password);
    // An unknown user must empty the field; leaving the previous text would offer u1's password
    // under another name.
    dlg.UserBox()->setEditText("personne");
    EXPECT_EQ(dlg.PasswordField()->text(), "");
    dlg.UserBox()->setEditText(kU1.name);
    // The port and the database belong to the connection's name as well, so changing either one
    // makes the stored password no longer apply. The port is put back before the database is
    // changed, to test them one at a time.
    dlg.PortBox()->setEditText("1");
    EXPECT_EQ(dlg.PasswordField()->text(), "");
    dlg.PortBox()->setEditText(Q(vtest::Postgis()->port));
    dlg.DatabaseBox()->setEditText("autre");
    EXPECT_EQ(dlg.PasswordField()->text(), "");

    // "Annuler" writes nothing, a connection made or not.
    Fill(dlg, kU1.name, kU1.password);
    EXPECT_EQ(ConnectBox(dlg), "");
    // A password remembered by a good connection is dropped on cancel, so the count of writes
    // stays at 2.
    dlg.reject();
  }
  EXPECT_EQ(store_.writes, 2);
}

TEST_F(PostgreDlgTest, AStoreOutOfReachShowsAndKeepsNothing) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  ASSERT_TRUE(store_.Write(XAppCredentialService, Name(kU1), kU1.password));
  QSettings().setValue("postgreSQLUser", QStringList{kU1.name});
  // Switched off before the dialog exists, so both its first lookup and the saving on "OK" meet a
  // store that does not answer.
  store_.unavailable = true;
  XGeoBase base;
  TPostgreDlg dlg;
  dlg.GeoBase = &base;
  EXPECT_EQ(dlg.PasswordField()->text(), "");
  Fill(dlg, kU2.name, kU2.password);
  EXPECT_EQ(ConnectBox(dlg), "");
  dlg.accept();
  // Switched on again so that the store can answer the question below.
  store_.unavailable = false;
  EXPECT_FALSE(store_.Has(XAppCredentialService, Name(kU2)));
  // Only the user list reached the settings.
  const std::string settings = vtest::ReadFile(QSettings().fileName().toStdString());
  // The passwords of u1 and u2 both end in "pass", so one search finds either of them even if the
  // space or the apostrophe before it was escaped.
  EXPECT_EQ(settings.find("pass"), std::string::npos) << settings;
}

TEST_F(PostgreDlgTest, NoPasswordInAnyFile) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  XGeoBase base;
  const std::string query = home_.File("q.xml");
  {
    TPostgreDlg dlg;
    dlg.GeoBase = &base;
    Fill(dlg, kJose.name, kJose.password);
    EXPECT_EQ(ConnectBox(dlg), "");
    // A selected row gives the parameter file a table to name, which the check on its content
    // needs.
    Select(dlg, "dlg.nine");
    // The prompter answers from a queue, so the path is queued before SaveQuery asks for it.
    files_.Answer(Q(query));
    dlg.SaveQuery();
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(store_.Peek(XAppCredentialService, Name(kJose)), kJose.password);
  // Writes pending changes to disk, because the file is read next as plain text and not through
  // QSettings.
  QSettings().sync();
  const std::string files[] = {vtest::ReadFile(QSettings().fileName().toStdString()),
                               vtest::ReadFile(query)};
  // Guards the search below: a file that is empty or was not written contains no password either,
  // and the test would pass without proving anything.
  ASSERT_NE(files[0].find("postgreSQLUser"), std::string::npos);
  ASSERT_NE(files[1].find("dlg.nine"), std::string::npos);
  // The password's forms: Latin-1, UTF-8, percent-encoded, base64, QSettings' escapes.
  const QString password = QString::fromUtf8(kJose.password);
  // The last two forms stop before the apostrophe, so they still match when a writer has replaced
  // it, as XML does with an entity.
  const std::vector<std::string> forms = {password.toLatin1().toStdString(),
                                          password.toUtf8().toStdString(),
                                          QUrl::toPercentEncoding(password).toStdString(),
                                          "m%20%C3%A9%27x",
                                          password.toUtf8().toBase64().toStdString(),
                                          password.toLatin1().toBase64().toStdString(),
                                          "m \\xe9'x",
                                          "\"m \\xe9'x\"",
                                          "m \xC3\xA9",
                                          "m \xE9"};
  for (const std::string& file : files)
    for (const std::string& form : forms) EXPECT_EQ(file.find(form), std::string::npos) << form;
}

TEST_F(PostgreDlgTest, OkLoadsTheSelectedTablesWithinTheFrame) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  // A square of 1500 by 1500 units, the same corners as the frame of the cases below, written as
  // PostGIS expects it.
  const std::string env = "ST_MakeEnvelope(700000, 6600000, 701500, 6601500, 2154)";
  // The area that applies when the extent group is unchecked, whatever frame the fields hold.
  const XFrame territory = XGeoPref::ProjFrame(6);
  const std::string lambert =
      "ST_MakeEnvelope(" + std::to_string(territory.Xmin) + ", " + std::to_string(territory.Ymin) +
      ", " + std::to_string(territory.Xmax) + ", " + std::to_string(territory.Ymax) + ", 2154)";
  auto count = [](const std::string& table, const std::string& where) {
    // The expected number comes from the server itself. In these conditions && is PostGIS's test
    // for overlapping bounding boxes, so a geometry that merely touches the frame with its box
    // counts.
    return std::stoul(vtest::Psql("SELECT count(*) FROM " + table + " WHERE " + where));
  };
  // Each case gives the dialog's settings and the condition they should amount to. A checked
  // extent uses its frame; an unchecked one uses the projection's area although the fields are
  // filled; a checked frame of zeros restricts nothing; an SQL text is joined to the extent with
  // AND.
  struct Case {
    const char* what;
    bool checked;
    XFrame frame;
    std::string sql;
    std::string where;
  } cases[] = {
      {"extent", true, XFrame(700000, 6600000, 701500, 6601500), "", "geom && " + env},
      {"territory", false, XFrame(700000, 6600000, 701500, 6601500), "", "geom && " + lambert},
      {"zeros", true, XFrame(), "", "true"},
      {"condition", false, XFrame(), "name = 'a'", "name = 'a' AND geom && " + lambert},
  };
  for (const Case& c : cases) {
    // A new base and dialog per case, so the counts do not add up and no setting carries over.
    XGeoBase base;
    TPostgreDlg dlg;
    dlg.GeoBase = &base;
    FillTestRole(dlg);
    EXPECT_EQ(ConnectBox(dlg), "");
    Select(dlg, "dlg.nine");
    Select(dlg, "dlg.ten");
    dlg.ExtentGroup()->setChecked(c.checked);
    dlg.SetFrame(c.frame);
    dlg.SqlField()->setText(Q(c.sql));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.what;
    ASSERT_EQ(base.Maps.size(), 1u) << c.what;
    XGeoLayer* layer = base.FindLayer("PostgreSQL_" + vtest::Postgis()->database);
    ASSERT_NE(layer, nullptr) << c.what;
    ASSERT_EQ(layer->Classes.size(), 2u) << c.what;
    // Class names are the table names with their schema, such as "dlg.ten", so they can go
    // straight into the query.
    for (XGeoClass* cls : layer->Classes)
      EXPECT_EQ(cls->Objects.size(), count(cls->Name(), c.where)) << c.what << " " << cls->Name();
  }
  // Sanity of the fixture: the cases differ.
  EXPECT_LT(count("dlg.ten", "geom && " + env), count("dlg.ten", "geom && " + lambert));
  // At least one row must lie outside the projection's area; otherwise the "territory" and "zeros"
  // cases would expect the same count and could not be told apart.
  EXPECT_LT(count("dlg.ten", "geom && " + lambert), 10u);
}

TEST_F(PostgreDlgTest, OkFailuresShowTheirBoxAndKeepTheDialogOpen) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  XGeoBase base;
  TPostgreDlg dlg;
  dlg.GeoBase = &base;
  // The checks on isVisible() below mean something only for a dialog that has been shown.
  dlg.show();
  FillTestRole(dlg);
  EXPECT_EQ(ConnectBox(dlg), "");
  Select(dlg, "dlg.nine");
  // Changed after the listing: "OK" has to connect again with the values now in the fields, not go
  // on with the earlier connection.
  dlg.PasswordField()->setText("faux");
  EXPECT_EQ(AcceptBox(dlg), "Connexion PostgreSQL / " + kRefused);
  EXPECT_TRUE(dlg.isVisible());
  // The failed source must not stay in the base, not even as an empty one.
  EXPECT_TRUE(base.Maps.empty());
  EXPECT_TRUE(base.Layers.empty());
  // The lists were stored first all the same.
  EXPECT_EQ(QSettings().value("postgreSQLUser").toStringList(),
            (QStringList{Q(vtest::Postgis()->user)}));

  // The catalogue turns unreadable between the listing and "OK".
  vtest::Psql("GRANT SELECT ON geometry_columns TO velmor_lister");
  // This role can read the catalogue only while the grant lasts. It lists the tables now, and the
  // reading made by "OK" then fails on a connection that still works.
  Fill(dlg, kLister.name, kLister.password);
  EXPECT_EQ(ConnectBox(dlg), "");
  // Comes after the listing and before "OK". It also takes back the grant made above, so the
  // cluster does not keep it.
  vtest::Psql("REVOKE SELECT ON geometry_columns FROM velmor_lister");
  Select(dlg, "dlg.nine");
  EXPECT_EQ(AcceptBox(dlg), "Connexion PostgreSQL / " + kNoList);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(base.Maps.empty());
  // accept() must return without closing, so that the user can correct the values and try again.
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(PostgreDlgTest, ExtentButtonsSnapAndShowTheFrame) {
  // Rounding takes the minimum down and the maximum up to a multiple of 1000, then sets the
  // maximum to minimum + 1000 if it is not larger: 2700/1500 gives 2000 and 2000, hence 2000 and
  // 3000. Negative values go down too: -1500 gives -2000. Without rounding, a maximum below the
  // minimum becomes minimum + 100 (1000/900 gives 1100), and equal values stay. An empty field
  // counts as 0.
  struct Case {
    bool round;
    QString xmin, xmax;
    double outMin, outMax;
    QString shownMin, shownMax;
  } cases[] = {
      {true, "300.5", "300.7", 0, 1000, "0.00", "1000.00"},
      {true, "2000", "2000", 2000, 3000, "2000.00", "3000.00"},
      {true, "-1500", "-1200", -2000, -1000, "-2000.00", "-1000.00"},
      {true, "2700", "1500", 2000, 3000, "2000.00", "3000.00"},
      {true, "", "", 0, 1000, "0.00", "1000.00"},
      {false, "1000", "900", 1000, 1100, "1000", "1100"},
      {false, "6800000", "0", 6800000, 6800100, "6800000", "6.8001e+06"},
      {false, "5", "5", 5, 5, "5", "5"},
  };
  // Registers the type at run time before the spies are made; without it a spy may be unable to
  // record the argument.
  qRegisterMetaType<XFrame*>();
  for (const Case& c : cases) {
    TPostgreDlg dlg;
    std::vector<std::string> order;
    XFrame seen;
    QObject::connect(&dlg, &TPostgreDlg::sgUpdateSelectionFrame, [&](XFrame* f) {
      order.push_back("update");
      // Copies the frame while the signal is being delivered, as nothing here promises that the
      // pointer stays valid afterwards.
      seen = *f;
    });
    QObject::connect(&dlg, &TPostgreDlg::sgShowFrame, [&]() { order.push_back("show"); });
    // The spies count the signals, while the lambdas above record their order across the two,
    // which a single spy cannot tell.
    QSignalSpy updates(&dlg, &TPostgreDlg::sgUpdateSelectionFrame);
    QSignalSpy shows(&dlg, &TPostgreDlg::sgShowFrame);
    // X and Y alike: the Y fields take the same pair.
    dlg.ExtentField(0)->setText(c.xmin);
    dlg.ExtentField(1)->setText(c.xmax);
    dlg.ExtentField(2)->setText(c.xmin);
    dlg.ExtentField(3)->setText(c.xmax);
    if (c.round)
      dlg.RoundKm();
    else
      dlg.ShowFrame();
    const std::string what = c.xmin.toStdString() + "/" + c.xmax.toStdString();
    EXPECT_EQ(updates.count(), 1) << what;
    EXPECT_EQ(shows.count(), 1) << what;
    // The frame has to be sent before the request to show it, or a receiver would show the
    // previous one.
    EXPECT_EQ(order, (std::vector<std::string>{"update", "show"})) << what;
    // Exact comparison works here because the expected values are whole numbers, which a double
    // holds exactly.
    EXPECT_EQ(seen.Xmin, c.outMin) << what;
    EXPECT_EQ(seen.Xmax, c.outMax) << what;
    EXPECT_EQ(seen.Ymin, c.outMin) << what;
    EXPECT_EQ(seen.Ymax, c.outMax) << what;
    // Rounding rewrites the minimum with two decimals; showing leaves it as typed. The maximum is
    // checked as text in both, and a corrected one appears with six significant digits: 6800100
    // becomes "6.8001e+06".
    EXPECT_EQ(dlg.ExtentField(0)->text(), c.round ? c.shownMin : c.xmin) << what;
    EXPECT_EQ(dlg.ExtentField(1)->text(), c.shownMax) << what;
    EXPECT_EQ(dlg.ExtentField(3)->text(), c.shownMax) << what;
  }
  // A column past the last one has an empty title, which is a valid value; a vertical header or
  // another role gives an invalid one.
  TPostgreItemModel model;
  EXPECT_EQ(model.headerData(4, Qt::Horizontal), QVariant(QString()));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Nombre d'objets");
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST(TPostgreItemModel, OneRowPerGeometryColumn) {
  TPostgreItemModel model;
  // "x.y||k|g|": the empty piece is dropped, which leaves three pieces: no row.
  model.SetTables({"public.roads|1520|gid|geom|geom2|", "a.b|12.7|k|g|", "x.y||k|g|", "t|1|k|",
                   "s.t|-1|id|g|", "c\xE9.d|9|id|g|"});
  // Two rows for the roads, with their two geometry columns, and one each for a.b, s.t and the
  // accented table. The entries x.y and t have no geometry column left and give none. Fatal, since
  // the checks below read fixed rows.
  ASSERT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.columnCount(), 4);
  // A cell has no children and no parent: the model is a flat table although a tree view shows it.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
  EXPECT_FALSE(model.parent(model.index(1, 1)).isValid());
  auto cell = [&](int r, int c, int role = Qt::DisplayRole) {
    return model.data(model.index(r, c), role);
  };
  EXPECT_EQ(cell(0, 3).toString(), "geom");
  EXPECT_EQ(cell(1, 3).toString(), "geom2");
  EXPECT_EQ(cell(1, 0).toString(), "public.roads");
  EXPECT_EQ(cell(1, 2).toString(), "gid");
  EXPECT_EQ(cell(0, 1).toLongLong(), 1520);
  EXPECT_EQ(cell(2, 1, Qt::UserRole).toLongLong(), 12);  // the fraction dropped
  EXPECT_EQ(cell(3, 0).toString(), "s.t");
  // A count of -1 means unknown: it is shown as "?", but the user role keeps -1, which sorts
  // before 0.
  EXPECT_EQ(cell(3, 1).toString(), "?");
  EXPECT_EQ(cell(3, 1, Qt::UserRole).toLongLong(), -1);
  // The name arrives as Latin-1 bytes, here the single byte E9, and must come out as one accented
  // character.
  EXPECT_EQ(cell(4, 0).toString(), QString::fromUtf8("c\xC3\xA9.d"));
  EXPECT_EQ(cell(4, 1, Qt::DecorationRole).toLongLong(), 9);
  EXPECT_EQ(cell(0, 2, Qt::UserRole).toString(), "gid");
  EXPECT_FALSE(cell(0, 0, Qt::ToolTipRole).isValid());
  // Row 9 does not exist, so the index is invalid and the model has to answer with an empty
  // variant instead of reading past its rows.
  EXPECT_FALSE(cell(9, 0).isValid());
}

TEST_F(PostgreDlgTest, ParameterFileSelectsTheSameRowsWhateverTheOrder) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  const std::string path = home_.File("q.xml");
  // The < and & must be escaped in XML, and the two spaces in the quoted name would be lost if the
  // reader merged white space. The text is compared unchanged after the file is read back.
  const QString sql = "pop < 5000 AND nom = 'Le  Mans' & x > 2";
  {
    TPostgreDlg dlg;
    FillTestRole(dlg);
    EXPECT_EQ(ConnectBox(dlg), "");
    // The second geometry column on purpose: matching by table name alone would select the "geom"
    // row, or both.
    Select(dlg, "public.twogeoms", "geom2");
    Select(dlg, "dlg.nine");
    dlg.SqlField()->setText(sql);
    files_.Answer(Q(path));
    dlg.SaveQuery();
    ASSERT_EQ(files_.Questions().size(), 1u);
    EXPECT_EQ(files_.Questions()[0].kind, TScriptedFilePrompter::Kind::SaveFile);
    EXPECT_EQ(files_.Questions()[0].caption, "Enregistrer sous");
    EXPECT_EQ(files_.Questions()[0].folder, "");
    EXPECT_EQ(files_.Questions()[0].filter,
              "Parametres PostgreSQL (*.xml);;Tous les fichiers (*.*)");
    // A cancelled question writes nothing.
    dlg.SqlField()->setText("autre");
    // No answer is queued, so the prompter cancels. The first text found again after OpenQuery
    // shows that the file was not overwritten with "autre".
    dlg.SaveQuery();
  }
  const std::string written = vtest::ReadFile(path);
  // The values stand between spaces in the file, which the reader has to strip before comparing
  // names.
  EXPECT_NE(written.find("\t\t<name> dlg.nine </name>\n\t\t<geometry> geom </geometry>\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("<geometry> geom2 </geometry>"), std::string::npos);

  // Reconnected, sorted by another column, with a row selected before.
  TPostgreDlg dlg;
  FillTestRole(dlg);
  EXPECT_EQ(ConnectBox(dlg), "");
  // Moves the rows away from where they were when the file was saved; positions remembered in
  // place of names would now select other tables.
  dlg.Table()->sortByColumn(1, Qt::DescendingOrder);
  Select(dlg, "dlg.ten");
  files_.Answer(Q(path));
  dlg.OpenQuery();
  EXPECT_EQ(files_.Questions().back().caption, "Ouverture de parametres PostgreSQL");
  EXPECT_EQ(files_.Questions().back().kind, TScriptedFilePrompter::Kind::OpenFile);
  // Opening a file adds to the selection: dlg.ten, chosen by hand beforehand, stays with the two
  // rows from the file.
  EXPECT_EQ(Selected(dlg),
            (std::vector<std::string>{"dlg.nine|geom", "dlg.ten|geom", "public.twogeoms|geom2"}));
  EXPECT_EQ(dlg.SqlField()->text(), sql);

  // Named twice: once; a wrong geometry column: nothing.
  ASSERT_TRUE(XPostgreQueryFile::Write(
      path, {{"dlg.nine", "geom"}, {"dlg.nine", "geom"}, {"dlg.ten", "g"}}, "b"));
  // Cleared because opening adds to what is selected, and rows left from before would hide the
  // result.
  dlg.Table()->clearSelection();
  files_.Answer(Q(path));
  dlg.OpenQuery();
  // A table named twice must stay selected, which a toggled selection would undo. The entry for
  // dlg.ten asks for column "g", which has no row.
  EXPECT_EQ(Selected(dlg), (std::vector<std::string>{"dlg.nine|geom"}));
  EXPECT_EQ(dlg.SqlField()->text(), "b");

  // Another kind of document changes nothing; the root alone sets the field.
  ASSERT_TRUE(vtest::WriteFile(path, "<autre><sql_options> x </sql_options></autre>\n"));
  files_.Answer(Q(path));
  dlg.OpenQuery();
  // The root element is checked before the content is used: this file does hold an SQL text, and
  // it must be ignored.
  EXPECT_EQ(dlg.SqlField()->text(), "b");
  EXPECT_EQ(Selected(dlg).size(), 1u);
  ASSERT_TRUE(vtest::WriteFile(
      path, "<postgresql_parameters>\n<sql_options> c </sql_options>\n</postgresql_parameters>\n"));
  files_.Answer(Q(path));
  dlg.OpenQuery();
  EXPECT_EQ(dlg.SqlField()->text(), "c");
  // A file without tables sets the SQL text and leaves the selection as it was.
  EXPECT_EQ(Selected(dlg).size(), 1u);
  dlg.OpenQuery();  // cancelled
  EXPECT_EQ(dlg.SqlField()->text(), "c");
}

TEST_F(PostgreDlgTest, ReopenTakesThePasswordOfItsOwnConnection) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  const vtest::PgServer* pg = vtest::Postgis();
  // The same values a project would hold: connection, user, table, geometry column and an empty
  // condition. There is no password among them; it must come from the store.
  const XPostgreInput input{pg->host, pg->port, pg->database, kU1.name, "dlg.ten", "geom", ""};
  const unsigned long count = std::stoul(vtest::Psql("SELECT count(*) FROM dlg.ten"));
  // Another connection's entry is not taken.
  ASSERT_TRUE(store_.Write(XAppCredentialService, Name(kU2), kU1.password));
  XGeoBase refused;
  EXPECT_FALSE(XPostgreReopen(&refused, store_, input));
  EXPECT_TRUE(refused.Maps.empty());
  // Now the name is right and the password wrong, so the refusal comes from the server and not
  // from the lookup. The base has to stay empty in both cases.
  ASSERT_TRUE(store_.Write(XAppCredentialService, Name(kU1), "faux"));
  EXPECT_FALSE(XPostgreReopen(&refused, store_, input));
  EXPECT_TRUE(refused.Maps.empty());

  ASSERT_TRUE(store_.Write(XAppCredentialService, Name(kU1), kU1.password));
  XGeoBase base;  // an empty base: its all-zero frame restricts nothing
  ASSERT_TRUE(XPostgreReopen(&base, store_, input));
  // Fatal checks from here on, because the lines below follow pointers and indexes that a failed
  // loading would not provide.
  ASSERT_EQ(base.Maps.size(), 1u);
  XGeoLayer* layer = base.FindLayer("PostgreSQL_" + pg->database);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->Classes.size(), 1u);
  EXPECT_EQ(layer->Classes[0]->Objects.size(), count);

  // The accented user: Latin-1 in the project, UTF-8 to the server and the store.
  const XPostgreInput jose{pg->host,   pg->port, pg->database, "jos\xE9",
                           "dlg.nine", "geom",   "name = 'a'"};
  ASSERT_TRUE(store_.Write(XAppCredentialService, Name(kJose), kJose.password));
  XGeoBase accented;
  ASSERT_TRUE(XPostgreReopen(&accented, store_, jose));
  ASSERT_EQ(accented.Layers.size(), 1u);
  EXPECT_EQ(accented.Layers[0]->Classes[0]->Objects.size(),
            std::stoul(vtest::Psql("SELECT count(*) FROM dlg.nine WHERE name = 'a'")));
}

TEST_F(PostgreDlgTest, PasswordsLiveInTheSessionKeyring) {
  if (!Server()) GTEST_SKIP() << "no PostGIS cluster";
  VTEST_REQUIRE_TOOL("dbus-run-session");
  VTEST_REQUIRE_TOOL("gnome-keyring-daemon");
  VTEST_REQUIRE_TOOL("secret-tool");
  // A home of its own for the keyring and the settings, so the probe does not touch those of the
  // user running the tests.
  vtest::KeyringHome home;
  // The dialog runs in a separate program because the keyring needs its own session bus, which
  // this process does not have.
  const std::string probe = std::string(VELMOR_BIN_DIR) + "/velmor_postgis_dialog_probe";
  // The unlock password and the users' passwords come on standard input.
  const std::string script =
      "printf %s unlock-pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null\n"
      "printf '%s' \"$2\" | \"$0\" save \"$1\"\n"
      "secret-tool lookup server XUV/Movela user \"$3\"; echo\n"
      "\"$0\" show \"$1\"\n"
      "\"$0\" show velmor_u2\n";
  std::vector<std::string> argv = home.Env(true);
  // The bus lives as long as the shell script, and timeout ends a session that hangs. After the
  // script, sh takes the probe as $0, the user as $1, the password as $2 and the name in the store
  // as $3.
  argv.insert(argv.end(), {"timeout", "60", "dbus-run-session", "--", "sh", "-c", script, probe,
                           kU1.name, kU1.password, Name(kU1)});
  vtest::ProgramResult run = vtest::RunProgram(argv);
  // Fatal, with the error output, because the texts checked below mean nothing if a program of the
  // session failed.
  ASSERT_EQ(run.status, 0) << run.err;
  // Four lines: the saving accepted, the password as secret-tool finds it, the same one as a new
  // dialog shows it, and an empty line for velmor_u2, which has no entry.
  EXPECT_EQ(run.out, std::string("accepted\n") + kU1.password + "\n" + kU1.password + "\n\n");
  const std::string settings = vtest::ReadFile(home.Settings());
  // The user must be there, which shows that the settings were written and that the search for the
  // password below looks at a real file.
  EXPECT_NE(settings.find("velmor_u1"), std::string::npos) << settings;
  EXPECT_EQ(settings.find(kU1.password), std::string::npos) << settings;
}
