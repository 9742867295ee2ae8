#include "TWmsRaster.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "TDeviceContext.h"
#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TWebAddress.h"
#include "XAppPref.h"
#include "XBase.h"
#include "XBaseImage.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XNumberText.h"
#include "XStringTool.h"

namespace {

const char* const kRule = "<hr style=\"width: 100%; height: 2px;\">";
// Longest side of a requested image before the MaxSize reduction.
constexpr int64_t kFirstReduction = 2000;

// A text of the server's document as one query value (TWebAddress::EncodeValue), so
// "&", "#", "+", "=" or "%" in a layer name cannot add, cut or change a parameter.
std::string QueryValue(const std::string& text) { return TWebAddress::EncodeValue(text); }

// Truncation toward zero of a pixel coordinate, kept in the int range.
int Trunc(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int(v);
}

bool AllZero(const XFrame& f) {
  return f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.;
}

}  // namespace

TWmsRaster::TWmsRaster(const std::string& server, const XWmsLayer& layer, uint32_t style)
    : m_Layer(layer), m_Server(server), m_nStyle(style) {
  m_CrsParameter = m_Layer.CrsParameter();
  if (!m_Layer.Boxes.empty() && !AllZero(m_Layer.Boxes.front().Frame))
    Bounds = BoxFrame(m_Layer.Boxes.front());
  else
    Bounds = m_Layer.GeoFrame;
  m_nWidth = 0;
  m_nHeight = 0;
  m_nNbByteOut = 3;
  m_dPixelSize = 1000.;
}

TWmsRaster::~TWmsRaster() {
  auto lock = Lock();
  m_Image.Close();
  RemoveTempFile();
}

void TWmsRaster::RemoveTempFile() {
  if (m_TempFile.empty()) return;
  QFile::remove(QFile::decodeName(m_TempFile.c_str()));
  m_TempFile.clear();
}

bool TWmsRaster::LatitudeFirst(const std::string& crs) const {
  // Version 1.3.0 writes the geographic RGF93 system, the catalogue's geographic one,
  // in its own axis order: latitude first, in BoundingBox and in BBOX alike.
  static const std::string geographic = "EPSG:" + std::to_string(XGeoPref::EpsgCode(0));
  return m_Layer.Version == "1.3.0" && crs == geographic;
}

XFrame TWmsRaster::BoxFrame(const XWmsBBox& box) const {
  const XFrame& f = box.Frame;
  return LatitudeFirst(box.Crs) ? XFrame(f.Ymin, f.Xmin, f.Ymax, f.Xmax) : f;
}

bool TWmsRaster::SetCrs(int projection) {
  XWmsBBox box;
  int index = -1;
  if (!m_Layer.FindBBox(projection, box, index)) return false;
  auto lock = Lock();
  // A box of the document stands in the document's axis order; the territory of the
  // projection (index -1) is already in ours.
  Bounds = index >= 0 ? BoxFrame(box) : box.Frame;
  m_CrsParameter = box.Kind + "=" + box.Crs;
  return true;
}

std::string TWmsRaster::Request(const XFrame& f, uint32_t w, uint32_t h) const {
  const size_t equal = m_CrsParameter.find('=');
  const std::string kind = m_CrsParameter.substr(0, equal);
  const std::string crs =
      equal == std::string::npos ? std::string() : m_CrsParameter.substr(equal + 1);
  const bool swap = LatitudeFirst(crs);
  const double b[4] = {swap ? f.Ymin : f.Xmin, swap ? f.Xmin : f.Ymin, swap ? f.Ymax : f.Xmax,
                       swap ? f.Xmax : f.Ymax};
  const std::string style =
      m_nStyle < m_Layer.Styles.size() ? m_Layer.Styles[m_nStyle].Name : std::string();
  std::string q = "SERVICE=WMS&VERSION=" + QueryValue(m_Layer.Version) + "&REQUEST=GetMap";
  if (!m_CrsParameter.empty()) q += "&" + QueryValue(kind) + "=" + QueryValue(crs);
  q += "&BBOX=" + XFixedText(b[0], 6) + "," + XFixedText(b[1], 6) + "," + XFixedText(b[2], 6) +
       "," + XFixedText(b[3], 6);
  q += "&WIDTH=" + std::to_string(w) + "&HEIGHT=" + std::to_string(h);
  q += "&LAYERS=" + QueryValue(m_Layer.Name) + "&STYLES=" + QueryValue(style);
  q += "&FORMAT=" + QueryValue(m_Layer.GetMapFormat());
  return q;
}

std::string TWmsRaster::LastRequest() const {
  std::lock_guard<std::mutex> guard(m_RequestLock);
  return m_LastRequest;
}

bool TWmsRaster::GetMap(const XFrame& frame, uint32_t w, uint32_t h) {
  auto lock = Lock();
  const std::string url = m_Server + Request(frame, w, h);
  {
    std::lock_guard<std::mutex> guard(m_RequestLock);
    m_LastRequest = url;
  }
  m_Image.Close();
  RemoveTempFile();
  // A new file of the private folder, created exclusively for this request, so that
  // two layers (or a layer and anything else) never share an answer file.
  const QString file = TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), ".tmp");
  if (file.isEmpty()) return false;
  m_TempFile = QFile::encodeName(file).toStdString();

  bool ok = false;
  {
    TFileDownloader downloader;
    downloader.SetUrl(QString::fromLatin1(url.data(), qsizetype(url.size())), file);
    downloader.start(QThread::NormalPriority);
    ok = downloader.WaitFor(XAppPref::WmsTimeout) && m_Image.Open(file);
  }
  if (ok) {
    const XBaseImage* reader = m_Image.Image();
    m_nWidth = reader ? reader->Width : 0;
    m_nHeight = reader ? reader->Height : 0;
    m_nNbByteOut = uint16_t(m_Image.NbByteOut());
    const uint64_t bytes = uint64_t(w) * h * m_nNbByteOut;
    uint8_t* buffer =
        bytes > 0 && bytes <= uint64_t(SIZE_MAX) ? DisplayBuffer(size_t(bytes)) : nullptr;
    ok = buffer && m_Image.GetArea(0, 0, w, h, buffer);
  }
  if (!ok) m_Image.Close();
  RemoveTempFile();
  return ok;
}

bool TWmsRaster::Draw(TDeviceContext* dc, const XFrame& view, double scale) {
  if (!dc || !dc->Painter) return false;
  auto lock = Lock();
  const XFrame r = Bounds;
  const double s = scale;

  // The visible part of the frame on the screen, in pixels from the view's corner.
  const int x0 = view.Xmin <= r.Xmin ? XRound((r.Xmin - view.Xmin) * s) : 0;
  const int y0 = r.Ymax <= view.Ymax ? XRound((view.Ymax - r.Ymax) * s) : 0;
  const int x1 =
      r.Xmax <= view.Xmax ? XRound((r.Xmax - view.Xmin) * s) : Trunc((view.Xmax - view.Xmin) * s);
  const int y1 =
      view.Ymin <= r.Ymin ? XRound((view.Ymax - r.Ymin) * s) : Trunc((view.Ymax - view.Ymin) * s);
  int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
  if (w <= 0 || h <= 0 || MaxSize == 0) return false;

  // First reduction by a whole factor to at most 2000 pixels a side (a longest side
  // below 4000 stays), then to MaxSize on the longest side. The image of w x h pixels
  // covers f.w x f.h screen pixels.
  double f = 1.;
  if (w > kFirstReduction || h > kFirstReduction) {
    const int64_t factor = std::max(w, h) / kFirstReduction;
    w /= factor;
    h /= factor;
    f = double(factor);
  }
  const int64_t longest = std::max(w, h);
  if (longest > int64_t(MaxSize)) {
    // w / m and h / m, with m = longest / MaxSize, in whole numbers so that the longest
    // side comes out at exactly MaxSize.
    w = w * int64_t(MaxSize) / longest;
    h = h * int64_t(MaxSize) / longest;
    f *= double(longest) / double(MaxSize);
  }
  if (w <= 0 || h <= 0) return false;

  const XFrame q(std::max(r.Xmin, view.Xmin), std::max(r.Ymin, view.Ymin),
                 std::min(r.Xmax, view.Xmax), std::min(r.Ymax, view.Ymax));
  m_dPixelSize = (q.Xmax - q.Xmin) / (f * double(w));
  if (!GetMap(q, uint32_t(w), uint32_t(h))) return false;

  uint8_t* buffer = DisplayBuffer(size_t(w) * size_t(h) * m_nNbByteOut);
  const QImage picture = buffer ? StyledImage(buffer, uint32_t(w), uint32_t(h)) : QImage();
  bool done = false;
  if (!picture.isNull()) {
    QPainter* painter = dc->Painter;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, XAppPref::SmoothZoom);
    painter->drawImage(QRectF(x0, y0, Trunc(f * double(w)), Trunc(f * double(h))), picture,
                       QRectF(0, 0, picture.width(), picture.height()));
    done = true;
  }
  m_Image.Close();
  return done;
}

bool TWmsRaster::WriteHtml(std::ostream& out) {
  XGeoClass* cls = OwnerClass;
  const std::string layer = cls && cls->OwnerLayer ? cls->OwnerLayer->Name() : std::string();
  const std::string className = cls ? cls->Name() : std::string();
  const std::string system = m_Layer.Boxes.empty() ? std::string() : m_Layer.Boxes.front().Crs;
  const XFrame frame = Frame();
  auto esc = [](const std::string& text) { return XStringTool::HtmlEscape(text); };
  out << "<HTML> <BODY>";
  out << "<I>Theme</I> : " << esc(layer) << "<BR>";
  out << "<I>Classe</I> : <B>" << esc(className) << "</B><BR><BR>";
  out << kRule << "<I>Type</I> : Raster<BR>";
  out << "<I>Emprise</I> : (" << XFixedText(frame.Xmin, 2) << " ; " << XFixedText(frame.Ymin, 2)
      << ") - (" << XFixedText(frame.Xmax, 2) << " ; " << XFixedText(frame.Ymax, 2) << ")<BR>";
  out << kRule << "<I>Serveur WMS</I> : <B>" << esc(m_Server) << "</B><BR>";
  out << "<I>Couche WMS</I> : " << esc(m_Layer.Name) << "<BR>";
  out << "<I>Projection</I> : " << esc(system) << "<BR>";
  out << "<I>Format</I> : " << esc(m_Layer.GetMapFormat()) << "<BR>";
  out << "<I>R\xE9sum\xE9</I> : " << esc(m_Layer.Abstract) << "<BR>";
  out << "<I>Requ\xEAte</I> : " << esc(LastRequest()) << "<BR>";
  out << "</BODY> </HTML>";
  return true;
}

bool TWmsRaster::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  const XFrame frame = Frame();
  const std::pair<const char*, std::string> pairs[] = {
      {"Couche WMS", m_Layer.Name},
      {"Projection", m_Layer.Boxes.empty() ? std::string() : m_Layer.Boxes.front().Crs},
      {"Xmin", XFixedText(frame.Xmin, 2)},
      {"Ymin", XFixedText(frame.Ymin, 2)},
      {"Xmax", XFixedText(frame.Xmax, 2)},
      {"Ymax", XFixedText(frame.Ymax, 2)},
  };
  for (const auto& pair : pairs) {
    list.push_back(pair.first);
    list.push_back(pair.second);
  }
  return true;
}
