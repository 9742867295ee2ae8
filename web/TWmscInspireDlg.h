// The dialog that connects to the maker's INSPIRE view services, a WMS or a WMTS server
// reached with the user's API key in the address path. "Connexion au Serveur" lists the
// projections the server's layers come in and their count; OK adds every layer of the
// chosen projection to the data base, as hidden raster classes of a new source
// "INSPIRE", and makes that projection the data and view projection.
//
// The password and the API keys never stand in the settings: the password is the
// credential store's entry "inspirePassword", and an address of the template's form is
// stored with "CLEF" in the key's place, the key itself going to the store
// ("inspireKeyWMS", "inspireKeyWMSC"); reading puts it back.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class XGeoBase;

class TWmscInspireDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TWmscInspireDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The address template of a server type (0 WMS, 1 WMTS): no scheme, "CLEF" for the key.
  static QString Template(int type);
  // The host of the templates, and the address of the page where a key is obtained.
  static const char* const kInspireHost;    // "inspire.xuv.invalid"
  static const char* const kKeyPageSite;    // the site of that page
  static const char* const kPasswordEntry;  // "inspirePassword"

  XGeoBase* Base = nullptr;  // receives the layers; not owned

 public slots:
  // Lists the projections and the count of the server's layers; adds nothing.
  void Connect();
  // Reads the server again, adds the chosen projection's layers, stores the values.
  void accept() override;
  // The stored address of the type now checked, or its template.
  void SetServerType();

 private:
  // The address stored for a type, its key put back; the template when none is.
  static QString StoredAddress(int type);
  int ServerType() const;

  QButtonGroup* m_Type = nullptr;
  QLineEdit* m_Server = nullptr;
  QLineEdit* m_User = nullptr;
  QLineEdit* m_Password = nullptr;
  QComboBox* m_Projections = nullptr;
  QLabel* m_Count = nullptr;
};
