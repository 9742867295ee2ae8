/*
 * Draws a frame in stages: PrepareFrame converts it to Web Mercator, LoadMosaic builds Mosaic from
 * tiles, and Resample turns that into Image, unless the data is already in Web Mercator and Image
 * simply takes Mosaic. Draw repeats this only when the frame or scale differs from LastFrame and
 * LastScale, which it records after a success. The stages call one another while holding Lock, so
 * that lock must be re-entrant. TOsmServer reads the description of one tile server from XML.
 */
#include "TOsmRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "TDeviceContext.h"
#include "TTileCache.h"
#include "TTileLoop.h"
#include "TTileResample.h"
#include "TWebAddress.h"
#include "XAppPref.h"
#include "XBase.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XStop.h"
#include "XTransfo.h"
#include "XWebMercator.h"

namespace {

// A mosaic side past this many pixels is refused rather than allocated.
constexpr int64_t kMaxMosaicSide = 32768;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The default tile server's map site is ours to name: a placeholder until the server
// list shipped with the program names its default server.
const char* const TOsmRaster::kReferer = "https://tiles.xuv.invalid/";

//-----------------------------------------------------------------------------
// TOsmServer
//-----------------------------------------------------------------------------
bool TOsmServer::XmlRead(XParserXML& parser, int index, XError* error) {
  XParserXML sub = parser.FindSubParser("/osm_server", index);
  if (sub.IsEmpty()) {
    XErrorError(error, "TOsmServer::XmlRead", XErrFormat);
    return false;
  }
  name = XmlUnescape(sub.ReadNode("/osm_server/name"));
  api_key = XmlUnescape(sub.ReadNode("/osm_server/api_key"));
  format = XmlUnescape(sub.ReadNode("/osm_server/format"));
  tileW = uint16_t(sub.ReadNodeAsUInt32("/osm_server/tileW"));
  tileH = uint16_t(sub.ReadNodeAsUInt32("/osm_server/tileH"));
  maxZoom = uint16_t(sub.ReadNodeAsUInt32("/osm_server/maxZoom"));
  resolFactor = sub.ReadNodeAsDouble("/osm_server/resolFactor");
  // Every field has been overwritten by now, so the initial values of the struct do not survive
  // and the defaults are applied again here; name and api_key may stay empty.
  if (tileW == 0) tileW = 256;
  if (tileH == 0) tileH = 256;
  if (maxZoom == 0) maxZoom = 19;
  if (resolFactor == 0.) resolFactor = 1.;
  if (format.empty()) format = "png";
  return true;
}

//-----------------------------------------------------------------------------
// TOsmRaster
//-----------------------------------------------------------------------------
TOsmRaster::TOsmRaster(const std::string& server, const std::string& apiKey,
                       const std::string& format, int tileWidth, int tileHeight, int maxZoom,
                       double resolFactor)
    : Server(QString::fromStdString(TWebAddress::CleanServer(server))),
      ApiKey(QString::fromStdString(apiKey)),
      Format(QString::fromStdString(format)),
      TileWidth(tileWidth),
      TileHeight(tileHeight),
      ResolFactor(resolFactor),
      MaxZoom(maxZoom),
      m_Cache(std::make_unique<TTileCache>("OSM")) {
  m_dPixelSize = 1000.;
  CacheFolder = m_Cache->Folder();
}

// Defined here, where TTileCache is complete, because the unique_ptr needs the full type to delete
// it.
TOsmRaster::~TOsmRaster() = default;

bool TOsmRaster::ReadAttributes(std::vector<std::string>& list) const {
  auto lock = Lock();
  list = {"Serveur", Server.toStdString(),      "Format", Format.toStdString(),
          "Requete", LastRequest.toStdString(), "Tile W", std::to_string(TileWidth),
          "Tile H",  std::to_string(TileHeight)};
  return true;
}

int TOsmRaster::ZoomFor(double r, int maxZoom) {
  // The world is 2^(i + 8) pixels wide at level i. For r = 10 the limit is 15 m: level 13 has 19.1
  // m pixels and level 14 has 9.55 m, so 14 is returned if maxZoom allows it.
  for (int i = 0; i <= maxZoom && i < 62; i++)
    if (1.5 * r > kWorld / std::ldexp(1., i + 8)) return i;
  return maxZoom;
}

bool TOsmRaster::Draw(TDeviceContext* dc, const XFrame& frame, double k) {
  auto lock = Lock();
  const double width = (frame.Xmax - frame.Xmin) * k, height = (frame.Ymax - frame.Ymin) * k;
  if (!(frame.Equal(LastFrame) && k == LastScale)) {
    // The negated test also refuses a NaN width. On failure LastFrame and LastScale stay as they
    // were, so the new frame is tried again at the next drawing.
    if (!(width >= 1. && width <= 1e6) || !PrepareFrame(frame, int(width))) return false;
    LastFrame = frame;
    LastScale = k;
  }
  if (dc != nullptr && dc->Painter != nullptr) {
    dc->Painter->setRenderHint(QPainter::SmoothPixmapTransform, XAppPref::SmoothZoom);
    dc->Painter->drawImage(QRect(0, 0, int(width), int(height)), Image);
  }
  return true;
}

bool TOsmRaster::PrepareFrame(const XFrame& frame, int width) {
  auto lock = Lock();
  if (width <= 0) return false;
  const bool mercatorData = XGeoPref::ProjDefault == ProjWebMercator;
  XWebMercator converter;
  XFrame M = frame;
  if (!mercatorData) {
    if (!converter.SetProjection(XGeoPref::ProjDefault, ProjWebMercator)) return false;
    M = TTileResample::MercatorFrame(converter, frame);
  }
  const double r = (frame.Xmax - frame.Xmin) / width;
  if (!LoadMosaic(M, r)) return false;
  // Same projection: the mosaic already is the result, and assigning it shares the pixels rather
  // than copying them.
  if (mercatorData) {
    Image = Mosaic;
    return true;
  }
  XTransfoGeodInterpol transfo;
  if (!TTileResample::Prepare(transfo, converter, M, frame, r)) return false;
  return Resample(transfo);
}

bool TOsmRaster::LoadMosaic(const XFrame& M, double r) {
  auto lock = Lock();
  if (!(r > 0.) || TileWidth <= 0 || TileHeight <= 0) return false;
  const int z = ZoomFor(r, MaxZoom);
  m_dPixelSize = kWorld / std::ldexp(1., z + 8);
  const double n = std::ldexp(1., z);
  // Fractional tile positions. Columns grow eastwards but rows count down from the north, hence
  // Ymax for the first row. At level 1 (n = 2) a point at X = 0 gives 2 * (1 + 0) / 2 = 1, the
  // edge between the two columns.
  const double fx = n * (1. + M.Xmin / (kPi * kRadius)) / 2.;
  const double fy = n * (1. - M.Ymax / (kPi * kRadius)) / 2.;
  const double c0 = std::floor(fx), c1 = std::ceil(n * (1. + M.Xmax / (kPi * kRadius)) / 2.);
  const double r0 = std::floor(fy), r1 = std::ceil(n * (1. - M.Ymin / (kPi * kRadius)) / 2.);
  // Converting a NaN or infinite value to int64_t is undefined, so these are stopped first.
  if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1))
    return false;
  const int64_t nc = int64_t(c1 - c0), nr = int64_t(r1 - r0);
  // With 256-pixel tiles, 128 per side reach the limit exactly and pass; 129 do not.
  if (nc <= 0 || nr <= 0 || nc * TileWidth > kMaxMosaicSide || nr * TileHeight > kMaxMosaicSide)
    return false;
  QImage mosaic(int(nc * TileWidth), int(nr * TileHeight), QImage::Format_ARGB32_Premultiplied);
  if (mosaic.isNull()) return false;
  mosaic.fill(Qt::transparent);

  // Tiles outside the grid are not asked for: a server could only refuse them, and
  // they stay transparent.
  const int64_t last = int64_t(n) - 1;
  // One job per mosaic cell, stored row by row, including the cells outside the grid, whose Url is
  // never set. The painting callback relies on this order: with nc = 3, job 7 lands in column 7 %
  // 3 = 1 and row 7 / 3 = 2.
  std::vector<TTileJob> jobs(size_t(nc * nr));
  for (int64_t j = 0; j < nr; j++) {
    for (int64_t i = 0; i < nc; i++) {
      const int64_t col = int64_t(c0) + i, row = int64_t(r0) + j;
      const QString tile = QString("%1/%2/%3.").arg(z).arg(col).arg(row) + Format;
      TTileJob& job = jobs[size_t(j * nc + i)];
      job.File = m_Cache->Path(QString("%1_%2_%3.").arg(z).arg(col).arg(row) + Format);
      if (col < 0 || row < 0 || col > last || row > last) continue;
      const QString address = "https://" + Server + "/" + tile;
      LastRequest = address;
      job.Url = address;
      if (!ApiKey.isEmpty())
        job.Url +=
            "?apikey=" + QString::fromStdString(TWebAddress::EncodeValue(ApiKey.toStdString()));
      job.Referer = QString::fromLatin1(kReferer);
    }
  }

  // All the tiles waited for together, the stop flag ending the wait at once.
  TTileLoop loop(*m_Cache, TTileLoop::WaitRule::Together, XAppPref::WmsTimeout,
                 [] { return XStopRequested.load(); });
  QPainter painter(&mosaic);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const size_t painted = loop.Run(jobs, [&](size_t k, const QImage& image) {
    painter.drawImage(int(int64_t(k) % nc) * TileWidth, int(int64_t(k) / nc) * TileHeight, image);
  });
  painter.end();
  if (painted == 0) return false;

  // Ground size of a real tile pixel. m_dPixelSize assumes 256-pixel tiles, so 512-pixel tiles
  // over the same ground need a ResolFactor of 0.5. The crop starts at the frame's offset within
  // the first tile: fx = 5.25 with c0 = 5 gives 0.25 * 256 = 64 pixels.
  const double s = m_dPixelSize * ResolFactor;
  const QRect crop(XRound((fx - c0) * TileWidth), XRound((fy - r0) * TileHeight),
                   std::max(XRound((M.Xmax - M.Xmin) / s), 1),
                   std::max(XRound((M.Ymax - M.Ymin) / s), 1));
  // The final size follows the requested resolution; the minimum of 1 keeps a very thin frame from
  // giving an empty image.
  const int w = std::max(XRound((M.Xmax - M.Xmin) / r), 1);
  const int h = std::max(XRound((M.Ymax - M.Ymin) / r), 1);
  Mosaic = mosaic.copy(crop)
               .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_ARGB32);
  return true;
}

bool TOsmRaster::Resample(XTransfo& transfo) {
  auto lock = Lock();
  // Held in a local first, so that a failed resampling leaves the previous Image in place.
  QImage image = TTileResample::Resample(Mosaic, transfo);
  if (image.isNull()) return false;
  Image = std::move(image);
  return true;
}
