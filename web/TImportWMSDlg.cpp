#include "TImportWMSDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TImportWMSItemModel.h"
#include "TListTable.h"
#include "TWmsRaster.h"
#include "XAppPref.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPref.h"

namespace {

TFileDownloader* g_Downloader = nullptr;

void DeleteSharedDownloader() {
  delete g_Downloader;
  g_Downloader = nullptr;
}

// The address with every blank removed, then "?" or "&" before the parameters.
QString WithQuery(QString address, bool removeBlanks) {
  if (removeBlanks) {
    QString kept;
    for (const QChar c : address)
      if (!c.isSpace()) kept += c;
    address = kept;
  }
  return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'));
}

}  // namespace

const char* const TImportWMSDlg::ServersKey = "wmsServer";

const QStringList& TImportWMSDlg::ExampleServers() {
  // Placeholders of the reserved .invalid domain: the user replaces them by a real
  // server, and no request ever leaves for a host named here.
  static const QStringList servers = {QStringLiteral("http://wms.xuv.invalid/wms.cgi"),
                                      QStringLiteral("http://geoserver.xuv.invalid/geoserver/wms")};
  return servers;
}

TFileDownloader* TImportWMSDlg::SharedDownloader() {
  if (!g_Downloader) {
    g_Downloader = new TFileDownloader;
    qAddPostRoutine(DeleteSharedDownloader);
  }
  return g_Downloader;
}

TImportWMSDlg::TImportWMSDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setWindowTitle(tr("Import d'une couche WMS"));
  setMinimumWidth(700);

  QStringList servers = QSettings().value(ServersKey).toStringList();
  servers += ExampleServers();
  servers.removeDuplicates();
  m_Servers = new QComboBox(this);
  m_Servers->addItems(servers);
  m_Servers->setEditable(true);
  m_Servers->setCurrentIndex(0);

  m_Table = TListTable::Make(this, m_Proxy);

  m_Connect = new QPushButton(tr("Connexion"), this);
  auto* ok = new QPushButton(tr("OK"), this);
  auto* cancel = new QPushButton(tr("Annuler"), this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("URL :"), this), 0, 0, 1, 1);
  grid->addWidget(m_Servers, 0, 1, 1, 6);
  grid->addWidget(m_Connect, 1, 3, 1, 1);
  grid->addWidget(m_Table, 2, 0, 4, 7);
  grid->addWidget(cancel, 7, 0, 1, 1);
  grid->addWidget(ok, 7, 6, 1, 1);

  connect(m_Connect, &QPushButton::clicked, this, &TImportWMSDlg::Connexion);
  connect(ok, &QPushButton::clicked, this, &TImportWMSDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &TImportWMSDlg::reject);
}

TImportWMSDlg::~TImportWMSDlg() = default;

void TImportWMSDlg::ShowReadFailure() {
  QMessageBox::warning(this, tr("Connexion WMS"),
                       tr("Impossible de lire les donn\u00e9es du serveur !"));
}

void TImportWMSDlg::Connexion() {
  const QString address = m_Servers->currentText();
  m_Servers->insertItem(0, address);
  m_Servers->setCurrentIndex(0);
  // Blanks stay: the download thread's tolerant reading encodes them.
  const QString request = WithQuery(address, false) +
                          QStringLiteral("EXCEPTIONS=text/xml&SERVICE=WMS&REQUEST=GetCapabilities");

  // The answer's file is created exclusively in the private folder before the request.
  const QString file =
      TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), QStringLiteral(".xml"));
  if (file.isEmpty()) {
    ShowReadFailure();
    return;
  }
  // SetUrl first waits out a run that an earlier time-out abandoned, so that its late
  // answer never mixes with this request.
  TFileDownloader* downloader = SharedDownloader();
  downloader->SetUrl(request, file);
  downloader->start(QThread::HighPriority);
  if (!downloader->WaitFor(XAppPref::WmsTimeout)) {
    // A run cut short by the time-out has had its file deleted by WaitFor; an error
    // answer leaves the empty file, and is passed over in silence.
    const bool timedOut = !QFile::exists(file);
    QFile::remove(file);
    if (timedOut) ShowReadFailure();
    return;
  }

  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    QFile::remove(file);
    return;
  }
  // The declaration sits in the first bytes; its encoding name in any case.
  QByteArray head = in.read(256);
  const qsizetype zero = head.indexOf('\0');
  if (zero >= 0) head.truncate(zero);
  const bool utf8 = head.toLower().contains("utf-8");
  in.close();

  // The table shown stays over the server model while it is read again: the reset
  // keeps the view from asking for rows the new reading does not hold.
  if (m_Model) m_Model->BeginServerChange();
  const bool read =
      m_Server.ReadCapabilities(QFile::encodeName(file).toStdString(), nullptr, false);
  if (m_Model) m_Model->EndServerChange();
  QFile::remove(file);
  if (!read) ShowReadFailure();

  auto* model = new TImportWMSItemModel(this);
  model->SetServer(&m_Server, utf8);
  m_Table->setSortingEnabled(false);
  m_Proxy->setSourceModel(model);
  delete m_Model;
  m_Model = model;
  m_Table->setSortingEnabled(true);
  m_Table->sortByColumn(0, Qt::AscendingOrder);
  m_Table->setColumnWidth(0, 40);
  m_Table->setColumnWidth(1, 100);
  m_Table->setColumnWidth(2, 200);
}

void TImportWMSDlg::accept() {
  QStringList servers;
  for (int i = 0; i < m_Servers->count(); i++) servers << m_Servers->itemText(i);
  QSettings().setValue(ServersKey, servers);

  const QItemSelectionModel* selection = m_Table->selectionModel();
  const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
  if (rows.isEmpty() || !Base || !m_Model) {
    QDialog::accept();
    return;
  }

  XGeoMap* map = Base->FindMap("WMS");
  if (!map) {
    map = new XGeoMap("WMS");
    Base->AddMap(map);
  }
  const QByteArray address = WithQuery(m_Servers->currentText(), true).toLatin1();
  const std::string server(address.constData(), size_t(address.size()));
  for (const QModelIndex& row : rows) {
    const int modelRow = m_Proxy->mapToSource(row).row();
    uint32_t first = 0;
    const XWmsLayer* layer =
        modelRow < 0 ? nullptr : m_Server.FindLayerRow(uint32_t(modelRow), first);
    if (!layer) continue;
    const uint32_t style = uint32_t(modelRow) - first;
    const std::string styleName =
        style < layer->Styles.size() ? layer->Styles[style].Name : std::string();
    // The class stays, empty when new, even when the layer does not offer the data's
    // system and no raster joins it.
    XGeoClass* cls = Base->AddClass("Raster", layer->Name + "_" + styleName);
    auto* raster = new TWmsRaster(server, *layer, style);
    if (cls && raster->SetCrs(XGeoPref::ProjDefault)) {
      cls->AddVector(raster);
      raster->OwnerClass = cls;
      map->AddObject(raster);
    } else {
      delete raster;
    }
  }
  Base->SortClass();
  Base->UpdateFrame(nullptr);
  QDialog::accept();
}
