/*
 * Places an image file on the ground and paints the part of it that a view shows. Open reads the
 * size and the georeference; Draw turns the view into a block of image pixels, gets it reduced and
 * turned from GetArea, filters it in place and stretches it onto the painter. Methods that use the
 * image take the lock and call each other while holding it, so the same thread must be able to
 * take it again. Under XAppPref::DynamicLoading the file is closed after Open and after a
 * completed Draw, and OpenImage reopens it from m_Path when pixels are needed.
 */
#include "TGeoRaster.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "TDeviceContext.h"
#include "XAppPref.h"
#include "XBaseImage.h"
#include "XGeoRepres.h"
#include "XImageFilter.h"
#include "XPath.h"

// When set, Draw reads every source pixel instead of a reduced block. It is shared by all rasters,
// hence atomic.
std::atomic<bool> TGeoRaster::NoReduction{false};

namespace {

// The display buffer of one thread: two drawings at once never share it.
struct DisplayArea {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// Truncation toward zero of a pixel coordinate, kept in the int range.
int Trunc(double v) {
  // Written as a negation so that NaN also ends here; converting NaN or an out-of-range double to
  // int is undefined.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return int(v);
}

// The largest power of two not above the ratio, or the ratio itself from 2048 on.
uint32_t ReductionFactor(uint32_t srcW, int destW) {
  // destW must be positive, which Draw checks before calling.
  if (srcW <= uint32_t(destW)) return 1;
  const double e = std::floor(double(srcW) / double(destW));
  // The ratio is at least 1 here, so p is at least 1 when the test succeeds. For 5000 source
  // pixels on 1000, e is 5, the first larger power is 8 and the factor is 4.
  for (int p = 0; p <= 11; p++)
    if (double(1u << p) > e) return 1u << (p - 1);
  return e >= 4294967295.0 ? 4294967295u : uint32_t(e);
}

}  // namespace

TGeoRaster::~TGeoRaster() {
  auto lock = Lock();
  m_Image.Close();
}

uint8_t* TGeoRaster::DisplayBuffer(size_t size) {
  // Kept for the life of the thread and only ever replaced by a larger block. A pointer returned
  // earlier on the same thread dies when a later call needs more room.
  thread_local DisplayArea area;
  if (area.size < size || !area.bytes) {
    // The old block goes first so that the two never take memory together, and the zero size keeps
    // the record true if the allocation fails.
    area.bytes.reset();
    area.size = 0;
    area.bytes.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!area.bytes) return nullptr;
    area.size = size;
  }
  return area.bytes.get();
}

void TGeoRaster::ReadGeoref(const std::string& path, double* xmin, double* ymax,
                            double* pixelSize) {
  XBaseImage* reader = m_Image.Image();
  if (reader) {
    // A corner at 0,0 with a pixel of 10000 or more is taken as no georeference, and the search
    // goes on to the other sources.
    const bool placeholder = reader->Xmin == 0. && reader->Ymax == 0. && reader->Gsd >= 10000.;
    if (reader->Gsd > 1e-6 && !placeholder) {
      *xmin = reader->Xmin;
      *ymax = reader->Ymax;
      *pixelSize = reader->Gsd;
      return;
    }
  }
  double x = 0., y = 0., s = 0.;
  // The order is the priority: evaluation stops at the first source that succeeds, and the later
  // ones are not read.
  const bool found = ReadGmlBox(&m_Image, m_nWidth, m_nHeight, &x, &y, &s) ||
                     ReadWorldFile(SideFileName(path, ".tfw"), &x, &y, &s) ||
                     ReadWorldFile(SideFileName(path, ".jgw"), &x, &y, &s) ||
                     ReadGrf(SideFileName(path, ".grf"), &x, &y, &s) ||
                     ReadTab(SideFileName(path, ".tab"), &x, &y, &s) ||
                     ReadXgi(SideFileName(path, ".xgi"), &x, &y, &s);
  if (found) {
    *xmin = x;
    *ymax = y;
    *pixelSize = s;
  } else {
    *xmin = 0.;
    *ymax = 0.;
    *pixelSize = 1.0;
  }
}

bool TGeoRaster::Open(const char* path) {
  if (!path) return false;
  auto lock = Lock();
  if (!m_Image.Open(QString::fromLocal8Bit(path))) return false;
  m_bImageOpen = true;
  XBaseImage* reader = m_Image.Image();
  m_nWidth = reader ? reader->Width : 0;
  m_nHeight = reader ? reader->Height : 0;
  m_nNbByteOut = uint16_t(m_Image.NbByteOut());

  double xmin = 0., ymax = 0., pixelSize = 1.;
  // Comes after the size is stored, because the GML reader is given the width and height.
  ReadGeoref(path, &xmin, &ymax, &pixelSize);
  Bounds.Xmin = xmin;
  Bounds.Ymax = ymax;
  m_dPixelSize = pixelSize;
  UpdateFrame();

  const XPath tool;
  m_Folder = tool.Path(path);
  m_Name = tool.Name(path);
  m_Path = path;
  // Must stay last: the georeference above needs the open reader, and a later OpenImage needs
  // m_Path.
  if (XAppPref::DynamicLoading) CloseImage();
  return true;
}

bool TGeoRaster::OpenImage() {
  auto lock = Lock();
  if (m_bImageOpen) return true;
  if (m_Path.empty()) return false;
  m_bImageOpen = m_Image.OpenImage(m_Path);
  return m_bImageOpen;
}

std::string TGeoRaster::Format() {
  auto lock = Lock();
  // Without a reader, the answer is the format CloseImage remembered.
  if (XBaseImage* reader = m_Image.Image()) m_Format = reader->Format();
  return m_Format;
}

void TGeoRaster::CloseImage() {
  auto lock = Lock();
  if (XBaseImage* reader = m_Image.Image()) m_Format = reader->Format();
  m_Image.Close();
  m_bImageOpen = false;
}

bool TGeoRaster::PrepareImage() {
  auto lock = Lock();
  if (XAppPref::DynamicLoading) return true;
  // Unlike OpenImage, this opens the file again even when m_bImageOpen is already set.
  m_bImageOpen = !m_Path.empty() && m_Image.OpenImage(m_Path);
  return m_bImageOpen;
}

void TGeoRaster::ReleaseImage() {
  if (XAppPref::DynamicLoading) CloseImage();
}

void TGeoRaster::SetGeoref(double xmin, double ymax, double pixelSize) {
  auto lock = Lock();
  XGeoRaster::SetGeoref(xmin, ymax, pixelSize);
  UpdateFrame();
  // An open reader holds its own corner and pixel size, so they are kept equal to the raster's.
  if (XBaseImage* reader = m_Image.Image()) {
    reader->Xmin = xmin;
    reader->Ymax = ymax;
    reader->Gsd = pixelSize;
  }
}

void TGeoRaster::SetRotation(int16_t rotation) {
  auto lock = Lock();
  XGeoRaster::SetRotation(rotation);
  UpdateFrame();
}

bool TGeoRaster::CreateContext() {
  auto lock = Lock();
  if (m_Context) return true;
  std::unique_ptr<XGeoRasterContext> context(new (std::nothrow) XGeoRasterContext);
  if (!context || !context->SetNbChannel(m_nNbByteOut)) return false;
  // The context is published only once its channels are set up; a failed attempt frees it and
  // leaves m_Context null, so a later call can try again.
  m_Context = context.release();
  return true;
}

void TGeoRaster::SetFacadeChannels() {
  // Set before every read, so that no read after DeleteContext sees the palette of
  // a context that is gone.
  if (m_Context) {
    std::memcpy(m_Image.Channels, m_Context->ChannelMap, 3);
    // The facade only borrows this pointer; the palette belongs to the context.
    m_Image.MixMatrix = m_Context->Palette();
  } else {
    m_Image.Channels[0] = 0;
    m_Image.Channels[1] = 1;
    m_Image.Channels[2] = 2;
    m_Image.MixMatrix = nullptr;
  }
}

bool TGeoRaster::GetArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                         uint32_t factor, uint32_t rowPad) {
  auto lock = Lock();
  if (!area || factor == 0 || !OpenImage()) return false;
  SetFacadeChannels();
  // The window is given in full-resolution pixels and the output is the window divided by the
  // factor, remainder dropped: 1000 pixels at factor 3 give 333.
  const uint32_t ow = w / factor, oh = h / factor;
  const size_t pixelBytes = m_nNbByteOut;
  const size_t line = size_t(ow) * pixelBytes;
  auto read = [&](uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh, uint8_t* out) {
    return factor == 1 ? m_Image.GetArea(sx, sy, sw, sh, out)
                       : m_Image.GetZoomArea(sx, sy, sw, sh, out, factor);
  };

  if (m_nRotation == 0) {
    if (rowPad == 0) return read(x, y, w, h, area);
    // The extra byte keeps the allocation from being empty when the reduced window has no pixels.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[line * oh + 1]);
    if (!block) return false;
    const bool ok = read(x, y, w, h, block.get());
    for (uint32_t r = 0; r < oh; r++)
      std::memcpy(area + r * (line + rowPad), block.get() + r * line, line);
    return ok;
  }

  // The matching block of the stored image, read unturned, then turned. The block must
  // lie in the displayed image, or the stored position would wrap around.
  if (uint64_t(x) + w > RotatedW() || uint64_t(y) + h > RotatedH()) return false;
  const uint32_t ws = m_nWidth, hs = m_nHeight;
  uint32_t sx = 0, sy = 0, sw = w, sh = h, kind = 0;
  switch (m_nRotation) {
    case 1:
      // The top of the displayed image is the right edge of the stored one. With ws 1000, the
      // displayed window x 50, y 100, w 200, h 300 is read at sx 600, sy 50, 300 wide and 200
      // high.
      sx = ws - h - y, sy = x, sw = h, sh = w, kind = 1;
      break;
    case 2:
      sx = ws - w - x, sy = hs - h - y, kind = 2;
      break;
    case 3:
      // The opposite quarter turn: the left of the displayed image is the bottom edge of the
      // stored one, and width and height swap again.
      sx = y, sy = hs - w - x, sw = h, sh = w, kind = 3;
      break;
    default:
      return false;
  }
  const uint32_t bw = sw / factor, bh = sh / factor;
  std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[size_t(bw) * bh * pixelBytes + 1]);
  std::unique_ptr<uint8_t[]> turned(new (std::nothrow) uint8_t[line * oh + 1]);
  if (!stored || !turned) return false;
  const bool ok = read(sx, sy, sw, sh, stored.get());
  if (!TQtXImage::RotateArea(stored.get(), turned.get(), bw, bh, uint32_t(pixelBytes), kind))
    return false;
  for (uint32_t r = 0; r < oh; r++)
    std::memcpy(area + r * (line + rowPad), turned.get() + r * line, line);
  return ok;
}

// Clips the raster to the view in painter pixels, k being pixels per ground unit and y running
// down from view.Ymax. With a view from 1000 to 2000, k 0.5 and a raster from 1200 to 2500, x0 is
// 100, the right side is cut at 500 and w is 400.
TGeoRaster::PixelRect TGeoRaster::DrawRect(const XFrame& r, const XFrame& view, double k) {
  PixelRect p;
  p.x0 = view.Xmin > r.Xmin ? 0 : XRound((r.Xmin - view.Xmin) * k);
  p.y0 = r.Ymax > view.Ymax ? 0 : XRound((view.Ymax - r.Ymax) * k);
  const int x1 =
      r.Xmax > view.Xmax ? Trunc((view.Xmax - view.Xmin) * k) : XRound((r.Xmax - view.Xmin) * k);
  const int y1 =
      view.Ymin > r.Ymin ? Trunc((view.Ymax - view.Ymin) * k) : XRound((view.Ymax - r.Ymin) * k);
  // Subtracted in 64 bits, since both ends may lie near the limits of int.
  p.w = int64_t(x1) - p.x0;
  p.h = int64_t(y1) - p.y0;
  return p;
}

bool TGeoRaster::Draw(TDeviceContext* dc, const XFrame& view, double k) {
  if (!dc || !dc->Painter) return false;
  auto lock = Lock();
  const XFrame& r = Bounds;
  const double s = m_dPixelSize;
  const uint32_t wd = RotatedW(), hd = RotatedH();

  // Destination rectangle in the painter.
  const PixelRect dest = DrawRect(r, view, k);
  const int x0 = dest.x0, y0 = dest.y0;
  const int64_t destW = dest.w, destH = dest.h;
  // A size of zero or less means that the raster lies outside the view or is thinner than a
  // painter pixel. The upper limit protects the conversion of destW to int below.
  if (destW <= 0 || destH <= 0 || destW > INT32_MAX || destH > INT32_MAX) return false;
  if (!(s > 0.)) return false;

  // Source block in displayed-image pixels.
  const int64_t sx0 = r.Xmin >= view.Xmin ? 0 : XRound((view.Xmin - r.Xmin) / s);
  // Rows count down from the top edge. For a pixel size of 0.5 and a view top 100 units below the
  // raster's, the block starts at row 200.
  const int64_t sy0 = view.Ymax >= r.Ymax ? 0 : XRound((r.Ymax - view.Ymax) / s);
  const int64_t sx1 = view.Xmax >= r.Xmax ? int64_t(wd) : XRound((view.Xmax - r.Xmin) / s);
  const int64_t sy1 = r.Ymin >= view.Ymin ? int64_t(hd) : XRound((r.Ymax - view.Ymin) / s);
  if (sx1 <= 0 || sy1 <= 0) return false;
  const int64_t srcW = sx1 - sx0, srcH = sy1 - sy0;
  if (srcW <= 0 || srcH <= 0 || srcW > int64_t(wd) || srcH > int64_t(hd) || sx0 < 0 || sy0 < 0)
    return false;

  // The width alone sets the factor, which then applies to both directions; drawImage makes up
  // whatever scale remains.
  uint32_t factor = ReductionFactor(uint32_t(srcW), int(destW));
  if (NoReduction) factor = 1;
  const uint32_t outW = uint32_t(srcW) / factor, outH = uint32_t(srcH) / factor;
  // A strip with fewer rows or columns than the factor reduces to nothing, for example 3 rows at
  // factor 4.
  if (outW == 0 || outH == 0) return false;
  if (!OpenImage()) return false;
  SetFacadeChannels();

  const uint64_t bytes = uint64_t(m_nNbByteOut) * outW * outH;
  if (bytes == 0 || bytes > uint64_t(SIZE_MAX)) return false;
  uint8_t* buffer = DisplayBuffer(size_t(bytes));
  if (!buffer) return false;
  if (!GetArea(uint32_t(sx0), uint32_t(sy0), uint32_t(srcW), uint32_t(srcH), buffer, factor, 0))
    return false;

  QPainter* painter = dc->Painter;
  const bool active = m_Context && m_Context->Active;
  if (active) {
    const XImageFilter image(outW, outH, m_nNbByteOut);
    XGeoRasterContext& c = *m_Context;
    // The steps work in place, each on the result of the one before, so their order changes the
    // picture.
    if (c.NeedsLut()) {
      const uint8_t* lut0 = c.Lut(0);
      // A raster without three channels uses its single table in all three places.
      const uint8_t* lut1 = m_nNbByteOut == 3 ? c.Lut(1) : lut0;
      const uint8_t* lut2 = m_nNbByteOut == 3 ? c.Lut(2) : lut0;
      XImageFilter::ApplyLut(image, buffer, lut0, lut1, lut2, 0);
    }
    if (c.RankOn) XImageFilter::RankFilter(image, buffer, c.RankRadius, c.RankPercent, 0);
    if (c.KernelOn) XImageFilter::Convolve(image, buffer, c.KernelDivisor, c.Kernel, 0);
    if (c.MagnitudeOn) XImageFilter::GradientMagnitude(image, buffer, 0);
    if (c.DirectionOn) XImageFilter::GradientDirection(image, buffer, 0);
    if (c.ComposeOr) painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  }

  QImage picture = StyledImage(buffer, outW, outH);
  if (picture.isNull()) {
    // The painter belongs to the caller, so the mode ComposeOr may have set is undone on this exit
    // too.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return false;
  }
  // Only an indexed picture has a colour table to replace. Entry i takes palette bytes 3i to 3i +
  // 2, and the tint StyledImage put in the table is lost.
  if (active && m_Context->Palette() && picture.colorCount() > 0) {
    const uint8_t* palette = m_Context->Palette();
    QList<QRgb> table = picture.colorTable();
    for (int i = 0; i < table.size() && i < 256; i++)
      table[i] = qRgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    picture.setColorTable(table);
  }

  painter->setRenderHint(QPainter::SmoothPixmapTransform, XAppPref::SmoothZoom);
  painter->drawImage(QRectF(x0, y0, double(destW), double(destH)), picture,
                     QRectF(0, 0, picture.width(), picture.height()));
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  ReleaseImage();
  return true;
}

QImage TGeoRaster::StyledImage(const uint8_t* area, uint32_t w, uint32_t h) {
  // A raster without any representation, or one whose representation has no line
  // colour, shows its own grey levels (white tint).
  QRgb tint = 0xFFFFFFFFu;
  XGeoRepres* repres = Repres();
  if (!repres) return m_Image.MakeQImage(area, w, h, 0, tint);
  const uint32_t line = uint32_t(repres->color), fill = uint32_t(repres->fill_color);
  // 0xFFFFFFFF stands for no colour. Otherwise the low 24 bits are kept and made opaque:
  // 0x00FF0000 becomes 0xFFFF0000.
  if (line != 0xFFFFFFFFu) tint = 0xFF000000u | (line & 0xFFFFFFu);
  if (fill == 0xFFFFFFFFu) return m_Image.MakeQImage(area, w, h, 0, tint);
  return m_Image.MakeTransparentQImage(area, 0xFF000000u | (fill & 0xFFFFFFu), w, h, 0, tint);
}

bool TGeoRaster::DrawFrame(TDeviceContext* dc, const XFrame& view, double k) {
  if (!dc || !dc->Painter) return false;
  const int left = Trunc((Bounds.Xmin - view.Xmin) * k);
  const int top = Trunc((view.Ymax - Bounds.Ymax) * k);
  const int right = Trunc((Bounds.Xmax - view.Xmin) * k);
  const int bottom = Trunc((view.Ymax - Bounds.Ymin) * k);
  // A QRect built from two points includes both, so a raster smaller than one painter pixel still
  // marks one.
  dc->Painter->fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), QColor(0, 0, 255));
  return true;
}

bool TGeoRaster::ComputeStatistics(double* min, double* max, double* mean, int32_t* nbNoData,
                                   double noData) {
  auto lock = Lock();
  if (!OpenImage()) return false;
  return m_Image.GetStatistics(min, max, mean, nbNoData, noData);
}

bool TGeoRaster::GetFloatArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                              uint32_t* nbSample, uint32_t factor, bool normalise) {
  auto lock = Lock();
  if (!OpenImage()) return false;
  // The window goes to the facade as given; the turn GetArea makes for m_nRotation is not applied
  // here.
  return m_Image.GetFloatArea(x, y, w, h, out, nbSample, factor, normalise);
}

bool TGeoRaster::GetRawPixel(uint32_t x, uint32_t y, uint32_t r, double* values,
                             uint32_t* nbSample) {
  auto lock = Lock();
  if (!OpenImage()) return false;
  return m_Image.GetRawPixel(x, y, r, values, nbSample);
}
