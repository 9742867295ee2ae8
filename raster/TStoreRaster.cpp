#include "TStoreRaster.h"

#include <QFile>
#include <QMessageBox>

#include <cmath>
#include <fstream>
#include <locale>
#include <mutex>
#include <ostream>

#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XStop.h"
#include "XStringTool.h"

namespace {

std::mutex& RootMutex() {
  static std::mutex mutex;
  return mutex;
}

QString& Root() {
  static QString root;
  return root;
}

// The newest year first: a department keeps the latest coverage of the store.
constexpr int kFirstYear = 2016;
constexpr int kLastYear = 2022;
constexpr int kLastDepartment = 95;

const char* const kEditions[] = {"E100", "E080"};

QString ProductFolder(const char* edition, const QString& departmentFolder, int year) {
  return QString("LUMORA_RVB-0M20_JP2-%1_RGF93LAMB93_%2_%3")
      .arg(edition, departmentFolder)
      .arg(year);
}

}  // namespace

void TStoreRaster::SetShareRoot(const QString& root) {
  std::lock_guard<std::mutex> lock(RootMutex());
  Root() = root;
}

QString TStoreRaster::ShareRoot() {
  std::lock_guard<std::mutex> lock(RootMutex());
  return Root();
}

TStoreRaster::TStoreRaster(const QString& root, const QString& depFile)
    : m_Root(root), m_DepFile(depFile) {
  m_Map = new XGeoMap();
  m_Base.AddMap(m_Map);
  m_Tiles = m_Base.AddClass("Raster", "Store");
  Bounds = XFrame(50000., 6000000., 1250000., 7120000.);
  m_dPixelSize = 0.2;
  m_nNbByteOut = 3;
  PrepareDir();
  PrepareDep();
}

TStoreRaster::~TStoreRaster() {
  auto lock = Lock();
  m_Map->DeleteAll();
}

void TStoreRaster::PrepareDir() {
  m_Departments.clear();
  // An unset root would otherwise mean the current folder.
  if (m_Root.isEmpty()) return;
  for (int d = 1; d <= kLastDepartment; d++) {
    QDir dir(m_Root);
    const QString departmentFolder = QString("D%1").arg(d, 3, 10, QChar('0'));
    if (!dir.cd(departmentFolder)) continue;
    for (int year = kLastYear; year >= kFirstYear; year--) {
      QDir yearDir(dir);
      if (!yearDir.cd(QString::number(year))) continue;
      const char* found = nullptr;
      for (const char* edition : kEditions) {
        if (yearDir.cd(ProductFolder(edition, departmentFolder, year))) {
          found = edition;
          break;
        }
      }
      // The latest year decides: without a product folder the department is left out.
      if (found) m_Departments[d] = StoreDepartment{QString::number(year), found, yearDir};
      break;
    }
  }
}

bool TStoreRaster::PrepareDep() {
  m_DepartmentFrames.clear();
  if (!QFile::exists(m_DepFile)) {
    QMessageBox::about(nullptr, "PrepareDep", "***");
    return false;
  }
  std::ifstream in(QFile::encodeName(m_DepFile).constData());
  in.imbue(std::locale::classic());
  int number = 0;
  double xmin = 0., xmax = 0., ymin = 0., ymax = 0.;
  while (in >> number >> xmin >> xmax >> ymin >> ymax)
    m_DepartmentFrames[number] = XFrame(xmin, ymin, xmax, ymax);
  return true;
}

size_t TStoreRaster::NbTiles() const { return m_Tiles->Objects.size(); }

void TStoreRaster::PurgeTiles() {
  if (NbTiles() >= MaxTiles) m_Map->DeleteAll();
}

QString TStoreRaster::TileName(int d, const QString& year, const QString& edition, double x,
                               double y) {
  const bool e080 = edition == "E080";
  const double step = e080 ? 5000. : 1000.;
  const int scale = e080 ? 5 : 1;
  const int kx = int(std::floor(x / step)) * scale;
  const int ky = int(std::ceil(y / step)) * scale;
  return QString("%1-%2-%3-%4-LA93-0M20-%5%6.jp2")
      .arg(d, 2, 10, QChar('0'))
      .arg(year)
      .arg(kx, 4, 10, QChar('0'))
      .arg(ky, 4, 10, QChar('0'))
      .arg(e080 ? "" : "RVB-", edition);
}

bool TStoreRaster::LoadTile(double x, double y, int d) {
  auto entry = m_Departments.find(d);
  if (entry == m_Departments.end()) return false;
  const StoreDepartment& department = entry->second;
  m_LastTile = TileName(d, department.year, department.edition, x, y);
  if (!department.folder.exists(m_LastTile)) return false;
  m_LastTile = department.folder.absoluteFilePath(m_LastTile);
  auto* tile = new TGeoRaster();
  if (!tile->Open(QFile::encodeName(m_LastTile).constData())) {
    delete tile;
    return false;
  }
  m_Tiles->AddVector(tile);
  tile->OwnerClass = m_Tiles;
  m_Map->AddObject(tile);
  return true;
}

void TStoreRaster::LoadTiles(const XFrame& view) {
  PurgeTiles();
  for (double y = std::ceil(view.Ymax / 1000.) * 1000.; y >= view.Ymin; y -= 1000.) {
    for (double x = std::floor(view.Xmin / 1000.) * 1000.; x <= view.Xmax; x += 1000.) {
      if (NbTiles() >= MaxTiles || XStopRequested) return;
      // A tile of 5 km, or one opened by an earlier drawing, may already cover it.
      const XPt2D centre(x + 500., y - 500.);
      bool open = false;
      for (XGeoVector* tile : m_Tiles->Objects)
        if (tile->Frame().IsIn(centre)) {
          open = true;
          break;
        }
      if (open) continue;
      if (!m_DepartmentFrames.empty()) {
        for (const auto& [number, frame] : m_DepartmentFrames)
          if (frame.IsIn(XPt2D(x, y)) && LoadTile(x, y, number)) break;
      } else {
        for (int d = 1; d <= kLastDepartment; d++)
          if (LoadTile(x, y, d)) break;
      }
    }
  }
}

bool TStoreRaster::Draw(TDeviceContext* dc, const XFrame& view, double k) {
  auto lock = Lock();
  LoadTiles(view);
  for (XGeoVector* tile : m_Tiles->Objects)
    if (tile->Frame().Intersect(view)) static_cast<TGeoRaster*>(tile)->Draw(dc, view, k);
  return true;
}

bool TStoreRaster::WriteHtml(std::ostream& out) {
  auto lock = Lock();
  auto esc = [](const QString& text) {
    return XStringTool::HtmlEscape(QFile::encodeName(text).toStdString());
  };
  XGeoClass* cls = OwnerClass;
  const std::string layer = cls && cls->OwnerLayer ? cls->OwnerLayer->Name() : std::string();
  const std::string className = cls ? cls->Name() : std::string();
  out << "<HTML> <BODY>";
  out << "<I>Theme</I> : " << XStringTool::HtmlEscape(layer) << "<BR>";
  out << "<I>Classe</I> : <B>" << XStringTool::HtmlEscape(className) << "</B><BR><BR>";
  for (const auto& [number, department] : m_Departments)
    out << esc(department.folder.absolutePath()) << " " << esc(department.year) << " "
        << esc(department.edition) << "<BR>";
  out << esc(m_LastTile) << "<BR>";
  for (XGeoVector* tile : m_Tiles->Objects) out << XStringTool::HtmlEscape(tile->Name()) << "<BR>";
  out << "</BODY> </HTML>";
  return true;
}
