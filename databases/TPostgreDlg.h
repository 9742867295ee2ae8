// The modal dialog that opens tables of a PostGIS database as one source of the data
// base: the user types or picks the server, port, database, user and password;
// "Connexion au Serveur" lists the spatial tables (one row per geometry column); "OK"
// loads the selected rows, restricted to the extent group's rectangle when it is checked
// (else to the territory of the data projection) and to the user's SQL condition, into a
// new source added to the data base. "Ouvrir..." and "Sauvegarder..." read and write the
// choice of tables and the condition as a parameter file (XPostgreQueryFile).
//
// Server, port, database and user lists live in the settings, newest first. Passwords
// live only in the credential store, one entry per connection (XPostgrePasswordName):
// the password field shows the entry of the four values shown, or nothing, so that a
// password is never offered to another server, database or user. A successful
// connection is remembered in memory; "OK" writes what was remembered, "Annuler" writes
// nothing, and a refused connection is never remembered. A store that cannot be reached
// leaves the field empty and keeps nothing, with no clear-text fallback.
#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <set>
#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QToolButton;
class QTreeView;
class TPostgreItemModel;
class XFrame;
class XGeoBase;

class TPostgreDlg : public QDialog {
  Q_OBJECT

 public:
  // Builds the widgets and fills the connection fields from the settings and the store.
  explicit TPostgreDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~TPostgreDlg() override;

  // The data base that receives the source; set by the creator before the dialog runs.
  XGeoBase* GeoBase = nullptr;

  // Shows the frame's bounds in the extent fields ("100.00"); emits nothing.
  void SetFrame(const XFrame& frame);

  // Settings keys of the connection lists.
  static const char* const ServerKey;    // "postgreSQLServer"
  static const char* const PortKey;      // "postgreSQLPort"
  static const char* const DatabaseKey;  // "postgreSQLDBName"
  static const char* const UserKey;      // "postgreSQLUser"

  QComboBox* ServerBox() const { return m_Server; }
  QComboBox* PortBox() const { return m_Port; }
  QComboBox* DatabaseBox() const { return m_Database; }
  QComboBox* UserBox() const { return m_User; }
  QLineEdit* PasswordField() const { return m_Password; }
  QTreeView* Table() const { return m_Table; }
  QSortFilterProxyModel* Proxy() const { return m_Proxy; }
  TPostgreItemModel* Model() const { return m_Model; }
  QGroupBox* ExtentGroup() const { return m_Extent; }
  // The extent fields: Xmin, Xmax, Ymin, Ymax.
  QLineEdit* ExtentField(int i) const { return m_Bounds[i]; }
  QLineEdit* SqlField() const { return m_Sql; }

 signals:
  void sgShowFrame();
  // The frame lives only while the signal is delivered: receivers copy it.
  void sgUpdateSelectionFrame(XFrame* frame);

 public slots:
  // Connects with the five values and lists the tables.
  void Connect();
  // Snaps the extent outwards to whole kilometres, then shows it.
  void RoundKm();
  // Shows the extent in the map view, a maximum below its minimum made 100 more.
  void ShowFrame();
  // Stores the lists and the remembered passwords, then loads the selected tables into
  // a new source; a refused connection or an unreadable catalogue shows its box and
  // keeps the dialog open.
  void accept() override;
  // Reads a parameter file into the selection and the SQL field.
  void OpenQuery();
  // Writes the selection and the SQL field to a parameter file.
  void SaveQuery();

 private:
  // The credential name of the four values shown (UTF-8).
  std::string PasswordName() const;
  // Shows the password of the four values shown: the one remembered by a connection of
  // this run, else the store's entry, else nothing.
  void ShowPassword();
  // The four extent fields as numbers (C notation; a text that is no number is 0).
  void ReadFrame(double& xmin, double& xmax, double& ymin, double& ymax) const;
  void ConnectionFailed();
  void ListingFailed();

  QComboBox* m_Server = nullptr;
  QComboBox* m_Port = nullptr;
  QComboBox* m_Database = nullptr;
  QComboBox* m_User = nullptr;
  QLineEdit* m_Password = nullptr;
  QTreeView* m_Table = nullptr;
  QSortFilterProxyModel* m_Proxy = nullptr;
  TPostgreItemModel* m_Model = nullptr;  // the current listing; none before the first
  QGroupBox* m_Extent = nullptr;
  QLineEdit* m_Bounds[4] = {};
  QLineEdit* m_Sql = nullptr;

  // Passwords of the connections that succeeded in this run, by credential name.
  std::map<std::string, std::string> m_Remembered;
  // Store answers already read, by credential name (Found only), so that typing in a
  // field does not ask the keyring at every key.
  std::map<std::string, std::string> m_Stored;
  std::set<std::string> m_Asked;
  // The store could not be reached once: it is not asked again in this run.
  bool m_StoreUnavailable = false;
  // Set while Connect() puts the values at the top of their lists.
  bool m_Filling = false;
};
