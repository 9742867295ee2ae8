// The modal dialog that adds layers of a WMS server to the data base: the user picks
// or types a server address, "Connexion" reads the server's capabilities into a table
// of its layers and styles, and "OK" turns each selected row into a GetMap raster
// layer (class <layer>_<style> of the data-base layer "Raster", source "WMS"). The
// server addresses used are kept in the setting "wmsServer".
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "XWmsServer.h"

class QComboBox;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;
class TFileDownloader;
class TImportWMSItemModel;
class XGeoBase;

class TImportWMSDlg : public QDialog {
  Q_OBJECT

 public:
  // Builds the widgets and fills the server list: the stored addresses, then the
  // example servers, each address once.
  explicit TImportWMSDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~TImportWMSDlg() override;

  // The data base that receives the layers; set by the caller before the dialog runs.
  XGeoBase* Base = nullptr;

  // The example servers offered after the stored addresses (plain HTTP).
  static const QStringList& ExampleServers();
  // The settings key of the server list.
  static const char* const ServersKey;  // "wmsServer"

  QComboBox* ServerBox() const { return m_Servers; }
  QTreeView* Table() const { return m_Table; }
  QSortFilterProxyModel* Proxy() const { return m_Proxy; }
  TImportWMSItemModel* Model() const { return m_Model; }
  const XWmsServer& WmsServer() const { return m_Server; }

 public slots:
  // Reads the capabilities of the address of the server box into the table.
  void Connexion();
  // Stores the server list, adds the selected rows' layers to the data base and
  // closes the dialog as accepted.
  void accept() override;

 private:
  // The one downloader of every connection of the program's life.
  static TFileDownloader* SharedDownloader();
  void ShowReadFailure();

  XWmsServer m_Server;
  QComboBox* m_Servers = nullptr;
  QTreeView* m_Table = nullptr;
  QSortFilterProxyModel* m_Proxy = nullptr;
  TImportWMSItemModel* m_Model = nullptr;  // the current table model; none before a connection
  QPushButton* m_Connect = nullptr;
};
