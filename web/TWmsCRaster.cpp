/*
 * Fetches the tiles of a WMTS or tiled-WMS layer that cover a view and assembles them into one
 * image. Draw clips the view to Bounds and passes the visible part to LoadWmtsTiles or
 * LoadWmsTiles, which choose a level, build one job per tile, paint the delivered tiles into a
 * mosaic and leave its scaled crop in Image. For WMTS, ReadLayer comes before SetTileMatrixSet,
 * which checks the set against the link just read. The level choice relies on ascending
 * Resolutions, and loading needs the cache from CreateCache. Methods holding the lock call others
 * that take it, so it must be re-entrant.
 */
#include "TWmsCRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "TDeviceContext.h"
#include "TFileTool.h"
#include "TTileCache.h"
#include "TWebAddress.h"
#include "XAppPref.h"
#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XStop.h"
#include "XStringTool.h"

namespace {

// A mosaic side past this many pixels is refused rather than allocated.
constexpr int64_t kMaxMosaicSide = 32768;

QString FromText(const std::string& text) { return QString::fromStdString(text); }

const char* const kRule = "<hr style=\"width: 100%; height: 2px;\">";

}  // namespace

TWmsCRaster::TWmsCRaster(const std::string& server) : Server(TWebAddress::CleanServer(server)) {
  // This value stands until CreateCache finds at least two resolutions.
  m_dPixelSize = 1000.;
}

// Defined here because the unique_ptr needs the complete TTileCache to delete it, and the header
// only declares that class.
TWmsCRaster::~TWmsCRaster() = default;

//-----------------------------------------------------------------------------
// Reading the layer and its set
//-----------------------------------------------------------------------------
bool TWmsCRaster::ReadLayer(XParserXML& parser, int index) {
  XParserXML sub = parser.FindSubParser("/Layer", index);
  // A missing element leaves the layer untouched, since no field has been set yet.
  if (sub.IsEmpty()) return false;
  auto lock = Lock();
  Layer = XmlUnescape(sub.ReadNode("/Layer/ows:Identifier"));
  // Provisional size: SetTileMatrixSet replaces it with that of the set's first matrix.
  TileWidth = TileHeight = 256;
  Format = XmlUnescape(sub.ReadNode("/Layer/Format"));
  // The style that GetTile names: the one marked default, else the first listed.
  Style.clear();
  // The first style is kept as a fallback while the search goes on. With styles "a" and "b", "b"
  // marked default, Style is first "a", then "b", and the loop ends there.
  for (int k = 0;; k++) {
    XParserXML style = sub.FindSubParser("/Layer/Style", k);
    if (style.IsEmpty()) break;
    const std::string id = XmlUnescape(style.ReadNode("/Style/ows:Identifier"));
    if (k == 0) Style = id;
    if (XStringTool::EqualNoCaseAscii(style.ReadNode("/Style/isDefault"), "true")) {
      Style = id;
      break;
    }
  }
  // Starting from an empty link keeps limits of an earlier read out of this one.
  Link = XTileMatrixSetLink();
  XParserXML link = sub.FindSubParser("/Layer/TileMatrixSetLink", 0);
  Link.XmlRead(link, 0);
  // The cache is named after Layer, so this has to follow the reading of the identifier.
  CreateCache();
  return true;
}

bool TWmsCRaster::SetTileMatrixSet(const XTileMatrixSet& set) {
  auto lock = Lock();
  // The comparison comes before any assignment, so trying the wrong set costs nothing and sets can
  // be tried in turn.
  if (set.Identifier != Link.TileMatrixSet) return false;
  MatrixSet = set;
  Projection = set.SupportedCRS;
  Resolutions.clear();
  if (set.Matrices.empty()) {
    TileWidth = TileHeight = 256;
    return false;
  }
  // These come from the first matrix; LoadWmtsTiles uses the tile size of the matrix it draws
  // from, as sizes may differ within a set.
  TileWidth = set.Matrices.front().TileWidth;
  TileHeight = set.Matrices.front().TileHeight;
  for (const XTileMatrix& matrix : set.Matrices) {
    const XTileMatrixLimits* limits = Link.LimitsOf(matrix);
    // A level without limits is left out of Resolutions, so it cannot be chosen for drawing. If no
    // matrix has limits, the list stays empty and ChooseLevel answers -1.
    if (limits == nullptr) continue;
    Resolutions.push_back(matrix.Resolution());
    Bounds = matrix.Extent(*limits);  // the coarsest matrix with limits is the last
  }
  // Both level choices and the pixel size of CreateCache take the front as the finest. CreateCache
  // reads this list, so the pixel size follows the set when it is called after this method.
  std::sort(Resolutions.begin(), Resolutions.end());
  IsWmts = true;
  return true;
}

void TWmsCRaster::CreateCache() {
  auto lock = Lock();
  m_Cache.reset();  // a cache made before goes with its files
  m_Cache = std::make_unique<TTileCache>(Layer);
  CacheFolder = m_Cache->Folder();
  if (Resolutions.size() >= 2) m_dPixelSize = Resolutions.front();
}

//-----------------------------------------------------------------------------
// Level choice
//-----------------------------------------------------------------------------
int TWmsCRaster::ChooseLevel(const std::vector<double>& r, double t, int offset) {
  const int n = int(r.size());
  // The negated comparison also turns away a NaN resolution. With a coarsest level of 100, a view
  // at 800 units a pixel is still served and one at 801 is not.
  if (n == 0 || !(t <= 8. * r[n - 1])) return -1;
  // Stays 0 when t is finer than every level, so the finest one is then the base.
  int i0 = 0;
  for (int i = 0; i < n; i++)
    if (r[i] <= t) i0 = i;
  // The sum is made in 64 bits so that a large offset cannot overflow before the clamp. With
  // levels 1, 2, 4, 8 and t = 3, i0 is 1: offset 0 gives level 0 (resolution 1) and offset 2 gives
  // level 2 (resolution 4).
  int level = int(std::clamp<int64_t>(int64_t(i0) + offset - 1, 0, n - 1));
  // With the same levels and offset 1, t = 3 is a tie and keeps resolution 2, while t = 3.5 lies
  // 1.5 from 2 and 0.5 from 4 and moves to 4.
  if (offset == 1 && level < n - 1 && t - r[level] > r[level + 1] - t) level++;
  return level;
}

int TWmsCRaster::ChooseWmsLevel(const std::vector<double>& r, double t) {
  const int n = int(r.size());
  if (n == 0 || !(t <= 8. * r[n - 1])) return -1;
  int i = 0;
  for (int k = 0; k < n; k++)
    if (r[k] <= t) i = k;
  // With levels 0.5, 1 and 2, t = 1.5 is exactly in the middle and stays at 1, and t = 1.6 goes to
  // 2.
  if (i < n - 1 && t - r[i] > (r[i + 1] - r[i]) * 0.5) i++;
  return i;
}

//-----------------------------------------------------------------------------
// Requests
//-----------------------------------------------------------------------------
bool TWmsCRaster::PrepareTileRequest(const XTileMatrix& matrix, int64_t column, int64_t row,
                                     const QString& file, TTileJob& job) {
  // A tile already on disk needs no request: the job then keeps just the file path that the tile
  // loop set.
  if (TFileTool::FileExists(file)) return false;
  const std::string style = Style.empty() ? std::string("normal") : Style;
  Request = "https://" + Server + "?LAYER=" + TWebAddress::EncodeValue(Layer) +
            "&EXCEPTIONS=text/xml" + "&FORMAT=" + TWebAddress::EncodeValue(Format) +
            "&SERVICE=WMTS&VERSION=1.0.0&REQUEST=GetTile&STYLE=" + TWebAddress::EncodeValue(style) +
            "&TILEMATRIXSET=" + TWebAddress::EncodeValue(MatrixSet.Identifier) +
            "&TILEMATRIX=" + TWebAddress::EncodeValue(matrix.IdText) +
            "&TILEROW=" + std::to_string(row) + "&TILECOL=" + std::to_string(column) + "&";
  job.File = file;
  job.Url = FromText(Request);
  job.User = FromText(User);
  job.Password = FromText(Password);
  // The Referer is sent when the layer has neither user nor password; with either one set, the
  // credentials go alone.
  job.Referer = User.empty() && Password.empty() ? FromText(Referer) : QString();
  return true;
}

// The bounds in BBOX are rounded the same way as those in the file name made by LoadWmsTiles, so a
// cached file corresponds to the request that filled it.
bool TWmsCRaster::PrepareWmsRequest(const XFrame& tile, const QString& file, TTileJob& job) {
  if (TFileTool::FileExists(file)) return false;
  // The capabilities came over HTTPS from this server, so the tiles do too.
  Request = "https://" + Server + "?LAYERS=" + TWebAddress::EncodeValue(Layer) +
            "&EXCEPTIONS=text/xml" + "&FORMAT=" + TWebAddress::EncodeValue(Format) +
            "&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&STYLES=" + TWebAddress::EncodeValue(Style) +
            "&CRS=" + TWebAddress::EncodeValue(Projection) +
            "&BBOX=" + std::to_string(XRound(tile.Xmin)) + "," + std::to_string(XRound(tile.Ymin)) +
            "," + std::to_string(XRound(tile.Xmax)) + "," + std::to_string(XRound(tile.Ymax)) +
            "&WIDTH=" + std::to_string(TileWidth) + "&HEIGHT=" + std::to_string(TileHeight) +
            "&TILED=true&TRANSPARENT=TRUE" + "&";
  job.File = file;
  job.Url = FromText(Request);
  job.User = FromText(User);
  job.Password = FromText(Password);
  job.Referer.clear();
  return true;
}

//-----------------------------------------------------------------------------
// Tile loops
//-----------------------------------------------------------------------------
bool TWmsCRaster::StopRequested() { return XStopRequested.load(); }

void TWmsCRaster::CropInto(const QImage& mosaic, double x, double y, double cw, double ch,
                           int width, int height) {
  // Width and height are at least one pixel, so a very deep zoom still has something to scale.
  const QRect rect(XRound(x), XRound(y), std::max(XRound(cw), 1), std::max(XRound(ch), 1));
  // The rectangle is read in place when it lies in the mosaic (it does, but for rounding),
  // so that a large mosaic is not copied once more before it is scaled; the mosaic is
  // premultiplied, the form the smooth scaling works in.
  QImage crop;
  // The pointer step of four bytes a pixel fits the 32-bit format of both mosaics. The wrapped
  // image does not own its pixels, so the mosaic must outlive it. In the other branch, copy()
  // fills whatever lies outside the mosaic with transparent pixels.
  if (mosaic.rect().contains(rect))
    crop = QImage(mosaic.constBits() + qsizetype(rect.y()) * mosaic.bytesPerLine() + rect.x() * 4,
                  rect.width(), rect.height(), mosaic.bytesPerLine(), mosaic.format());
  else
    crop = mosaic.copy(rect);
  if (crop.size() == QSize(width, height)) {
    Image = crop.copy();  // a deep copy: the pixels read in place go with the mosaic
  } else {
    const Qt::TransformationMode mode =
        XAppPref::SmoothZoom ? Qt::SmoothTransformation : Qt::FastTransformation;
    Image = crop.scaled(width, height, Qt::IgnoreAspectRatio, mode);
  }
  // Image ends up non-premultiplied whichever branch made it.
  if (Image.format() != QImage::Format_ARGB32) Image.convertTo(QImage::Format_ARGB32);
}

bool TWmsCRaster::LoadWmtsTiles(const XFrame& frame, int width, int height, int offset) {
  auto lock = Lock();
  if (!IsWmts || !m_Cache || width <= 0 || height <= 0) return false;
  const int level = ChooseLevel(Resolutions, (frame.Xmax - frame.Xmin) / width, offset);
  if (level < 0) return false;
  // Resolutions holds no matrix reference, so the matrix is found again by its resolution.
  const XTileMatrix* matrix = MatrixSet.MatrixFor(Resolutions[size_t(level)]);
  if (matrix == nullptr) return false;
  const double rho = matrix->Resolution();
  const int tw = matrix->TileWidth, th = matrix->TileHeight;
  if (!(rho > 0.) || tw <= 0 || th <= 0) return false;
  const double X0 = matrix->TopLeftX, Y0 = matrix->TopLeftY;

  // One more column and row than the ceilings alone give.
  const double c0 = std::floor((frame.Xmin - X0) / rho / tw);
  // Rows count downwards from the top-left corner, hence the swapped Ymax and Ymin below. With X0
  // = 0, rho = 2 and tiles of 256 pixels, a tile spans 512 units: a frame from 600 to 1500 gives
  // c0 = 1 and c1 = 3, so nc = 3.
  const double c1 = std::ceil((frame.Xmax - X0) / rho / tw);
  const double r0 = std::floor((Y0 - frame.Ymax) / rho / th);
  const double r1 = std::ceil((Y0 - frame.Ymin) / rho / th);
  // Converting an infinity or NaN to an integer is undefined, so they are stopped before the
  // casts.
  if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1))
    return false;
  const int64_t nc = int64_t(c1 - c0) + 1, nr = int64_t(r1 - r0) + 1;
  // The sides are compared in 64 bits before being narrowed to int for the image. Tiles of 256
  // pixels allow at most 128 columns and 128 rows.
  if (nc <= 0 || nr <= 0 || nc * tw > kMaxMosaicSide || nr * th > kMaxMosaicSide) return false;
  // The CRS position of the mosaic's top-left corner, from which the crop is measured. In the
  // example above MX is 512, and the crop starts at (600 - 512) / 2 = 44 pixels.
  const double MX = X0 + tw * rho * c0, MY = Y0 - th * rho * r0;
  QImage mosaic(int(nc * tw), int(nr * th), QImage::Format_ARGB32_Premultiplied);
  if (mosaic.isNull()) return false;
  mosaic.fill(Qt::transparent);

  // Tiles outside the matrix or the layer's limits are not asked for: a server could
  // only refuse them, and they stay transparent.
  const XTileMatrixLimits* limits = Link.LimitsOf(*matrix);
  // Jobs lie row by row from the top, and the painting callback recovers the place from the index
  // alone: with nc = 3, job 4 is column 1 of row 1. Changing one order requires changing the
  // other.
  std::vector<TTileJob> jobs(size_t(nc * nr));
  for (int64_t j = 0; j < nr; j++) {
    for (int64_t i = 0; i < nc; i++) {
      const int64_t col = int64_t(c0) + i, row = int64_t(r0) + j;
      TTileJob& job = jobs[size_t(j * nc + i)];
      // The name uses the level's index in Resolutions, not the matrix identifier, so files are
      // meaningful only while the set stays the same.
      job.File = m_Cache->Path(QString("%1_%2_%3").arg(level).arg(col).arg(row));
      const bool inside = col >= 0 && row >= 0 &&
                          (matrix->MatrixWidth <= 0 || col < matrix->MatrixWidth) &&
                          (matrix->MatrixHeight <= 0 || row < matrix->MatrixHeight) &&
                          (limits == nullptr || limits->Contains(col, row));
      if (inside) PrepareTileRequest(*matrix, col, row, job.File, job);
    }
  }

  TTileLoop loop(*m_Cache, TTileLoop::WaitRule::InOrder, XAppPref::WmsTimeout, StopRequested);
  QPainter painter(&mosaic);
  // Source mode writes each tile's pixels with their own alpha instead of blending them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const size_t painted = loop.Run(jobs, [&](size_t k, const QImage& tile) {
    painter.drawImage(int(int64_t(k) % nc) * tw, int(int64_t(k) / nc) * th, tile);
  });
  // Painting has to be finished before CropInto reads the mosaic's memory.
  painter.end();
  // Returning here keeps the previous Image, and Draw then paints nothing.
  if (painted == 0) return false;
  CropInto(mosaic, (frame.Xmin - MX) / rho, (MY - frame.Ymax) / rho,
           (frame.Xmax - frame.Xmin) / rho, (frame.Ymax - frame.Ymin) / rho, width, height);
  return true;
}

bool TWmsCRaster::LoadWmsTiles(const XFrame& frame, int width, int height) {
  auto lock = Lock();
  if (!m_Cache || width <= 0 || height <= 0 || TileWidth <= 0 || TileHeight <= 0) return false;
  const int level = ChooseWmsLevel(Resolutions, (frame.Xmax - frame.Xmin) / width);
  if (level < 0) return false;
  const double rho = Resolutions[size_t(level)];
  if (!(rho > 0.)) return false;
  const double Sx = TileWidth * rho, Sy = TileHeight * rho;
  // The grid starts at the CRS origin, so views that overlap ask for identical tiles and find them
  // in the cache. At rho = 2 a 1024-pixel tile spans 2048 units: a frame from 5000 to 9000 gives
  // GX = 4096 and tiles starting at 4096, 6144 and 8192.
  const double GX = std::floor(frame.Xmin / Sx) * Sx, GY = std::floor(frame.Ymin / Sy) * Sy;
  // The difference is a multiple of Sx up to floating-point error, which the rounding removes.
  const int64_t nc = 1 + XRound((std::floor(frame.Xmax / Sx) * Sx - GX) / Sx);
  const int64_t nr = 1 + XRound((std::floor(frame.Ymax / Sy) * Sy - GY) / Sy);
  if (nc <= 0 || nr <= 0 || nc * TileWidth > kMaxMosaicSide || nr * TileHeight > kMaxMosaicSide)
    return false;
  QImage mosaic(int(nc * TileWidth), int(nr * TileHeight), QImage::Format_ARGB32_Premultiplied);
  if (mosaic.isNull()) return false;
  mosaic.fill(Qt::transparent);

  // Bottom row first, each row from the left.
  std::vector<TTileJob> jobs(size_t(nc * nr));
  for (int64_t m = 1; m <= nr; m++) {
    for (int64_t i = 0; i < nc; i++) {
      XFrame tile;
      tile.Xmin = GX + Sx * double(i);
      tile.Xmax = GX + Sx * double(i + 1);
      tile.Ymin = GY + Sy * double(m - 1);
      tile.Ymax = GY + Sy * double(m);
      TTileJob& job = jobs[size_t((m - 1) * nc + i)];
      job.File = m_Cache->Path(QString("%1_%2_%3_%4")
                                   .arg(XRound(tile.Xmin))
                                   .arg(XRound(tile.Ymin))
                                   .arg(XRound(tile.Xmax))
                                   .arg(XRound(tile.Ymax)));
      PrepareWmsRequest(tile, job.File, job);
    }
  }

  // One tile after the other, each wait cut short by the stop test.
  TTileLoop loop(*m_Cache, TTileLoop::WaitRule::Together, XAppPref::WmsTimeout, StopRequested, 1);
  QPainter painter(&mosaic);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  loop.Run(jobs, [&](size_t k, const QImage& tile) {
    const int64_t m = int64_t(k) / nc + 1, i = int64_t(k) % nc;
    // Row m counts from the bottom but the image's y grows downwards: with two rows, m = 1 is
    // drawn in the lower one.
    painter.drawImage(int(i * TileWidth), int((nr - m) * TileHeight), tile);
  });
  painter.end();
  // The top of the mosaic is GY + nr * Sy, so the vertical offset is measured down from there.
  CropInto(mosaic, (frame.Xmin - GX) / rho, (GY + double(nr) * Sy - frame.Ymax) / rho,
           (frame.Xmax - frame.Xmin) / rho, (frame.Ymax - frame.Ymin) / rho, width, height);
  return true;
}

//-----------------------------------------------------------------------------
// Drawing and information
//-----------------------------------------------------------------------------
bool TWmsCRaster::Draw(TDeviceContext* dc, const XFrame& view, double k) {
  auto lock = Lock();
  const XFrame& L = Bounds;
  const PixelRect dest = DrawRect(L, view, k);
  // Held in 64 bits and bounded here, so the later casts to int keep their values.
  const int64_t w = dest.w, h = dest.h;
  if (w <= 0 || h <= 0 || w > kMaxMosaicSide || h > kMaxMosaicSide) return false;
  OpenImage();
  // The part common to layer and view; the loaders turn its width and w into the wanted
  // resolution.
  XFrame C;
  C.Xmin = std::max(L.Xmin, view.Xmin);
  C.Ymin = std::max(L.Ymin, view.Ymin);
  C.Xmax = std::min(L.Xmax, view.Xmax);
  C.Ymax = std::min(L.Ymax, view.Ymax);
  // Offset 0 takes a level finer than needed where there is one, so the WMTS image is usually
  // reduced rather than enlarged.
  const bool loaded =
      IsWmts ? LoadWmtsTiles(C, int(w), int(h), 0) : LoadWmsTiles(C, int(w), int(h));
  if (!loaded) return false;
  // Without a painter the call still counts as successful, and the result can be read from Image.
  if (dc == nullptr || dc->Painter == nullptr) return true;
  dc->Painter->setRenderHint(QPainter::SmoothPixmapTransform, XAppPref::SmoothZoom);
  dc->Painter->drawImage(QRect(dest.x0, dest.y0, int(w), int(h)), Image);
  return true;
}

bool TWmsCRaster::WriteHtml(std::ostream& out) {
  auto lock = Lock();
  // The stream belongs to the caller, so its number format is saved here and put back at the end.
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  out.unsetf(std::ios::floatfield);
  out.precision(6);
  out << "<HTML> <BODY>";
  if (OwnerClass != nullptr) {
    // A class without an owning layer shows an empty theme.
    const std::string theme = OwnerClass->OwnerLayer ? OwnerClass->OwnerLayer->Name() : "";
    out << "<I>Theme</I> : " << XStringTool::HtmlEscape(theme) << "<BR>";
    out << "<I>Classe</I> : <B>" << XStringTool::HtmlEscape(OwnerClass->Name()) << "</B><BR><BR>";
  }
  out << kRule << "<I>Type</I> : Raster<BR>";
  out << "<I>Emprise</I> : (" << Bounds.Xmin << " ; " << Bounds.Ymin << ") - (" << Bounds.Xmax
      << " ; " << Bounds.Ymax << ")<BR>" << kRule;
  out << "<I>Serveur WMSC</I> : <B>" << XStringTool::HtmlEscape(Server) << "</B><BR>";
  out << "<I>Couche WMSC</I> : " << XStringTool::HtmlEscape(Layer) << "<BR>";
  out << "<I>Projection</I> : " << XStringTool::HtmlEscape(Projection) << "<BR>";
  out << "<I>Format</I> : " << XStringTool::HtmlEscape(Format) << "<BR>";
  // The escape is a single Latin-1 byte. It ends properly because "s" is not a hexadecimal digit;
  // a letter from a to f there would be taken into it.
  out << "<I>R\xE9solutions</I> : ";
  for (double r : Resolutions) out << r << " ; ";
  out << "<BR>";
  // Request contains no user or password, as these travel in separate fields of the job.
  out << "<I>Requ\xEAte</I> : " << XStringTool::HtmlEscape(Request) << "<BR>";
  out << "</BODY> </HTML>";
  out.flags(flags);
  out.precision(precision);
  return true;
}

bool TWmsCRaster::ReadAttributes(std::vector<std::string>& list) const {
  auto lock = Lock();
  // The list is rebuilt from nothing: each name is directly followed by its value, making twelve
  // entries.
  list.clear();
  const std::pair<const char*, std::string> pairs[] = {
      {"Couche WMC", Layer},
      {"Projection", Projection},
      {"Xmin", XFixedText(Bounds.Xmin, 2)},
      {"Ymin", XFixedText(Bounds.Ymin, 2)},
      {"Xmax", XFixedText(Bounds.Xmax, 2)},
      {"Ymax", XFixedText(Bounds.Ymax, 2)},
  };
  for (const auto& pair : pairs) {
    list.push_back(pair.first);
    list.push_back(pair.second);
  }
  return true;
}
