/*
 * Answers a draw request by repainting the image it holds or by making a new one. Draw compares
 * the view and scale with those of its last success; when they differ, MakeImage sizes and loads
 * the tiles, then passes them through Reproject unless the projections agree. Draw holds the lock
 * throughout, as Image, DrawnFrame and DrawnScale have to match one another.
 */
#include "TWmtsSylvane.h"

#include <QPainter>

#include "TDeviceContext.h"
#include "TTileResample.h"
#include "TWmsCRaster.h"
#include "XAppPref.h"
#include "XBase.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XTransfo.h"
#include "XWebMercator.h"

namespace {

// Paints the image over the view's rectangle from its top-left corner.
void Paint(TDeviceContext* dc, const QImage& image, double g, double h) {
  if (dc == nullptr || dc->Painter == nullptr) return;
  dc->Painter->setRenderHint(QPainter::SmoothPixmapTransform, XAppPref::SmoothZoom);
  dc->Painter->drawImage(QRect(0, 0, int(g), int(h)), image);
}

}  // namespace

TWmtsSylvane::TWmtsSylvane(bool sameProjection) : SameProjection(sameProjection) {}

// Defined here, where TWmsCRaster is a complete type, as the unique_ptr needs to delete it.
TWmtsSylvane::~TWmtsSylvane() = default;

bool TWmtsSylvane::WriteHtml(std::ostream& out) {
  return TiledLayer != nullptr && TiledLayer->WriteHtml(out);
}

double TWmtsSylvane::PixelSize() const {
  if (TiledLayer == nullptr || TiledLayer->Resolutions.empty()) return 1.;
  return TiledLayer->Resolutions.front();
}

bool TWmtsSylvane::Draw(TDeviceContext* dc, const XFrame& view, double k) {
  auto lock = Lock();
  const double g = (view.Xmax - view.Xmin) * k, h = (view.Ymax - view.Ymin) * k;
  if (view.Equal(DrawnFrame) && k == DrawnScale) {
    Paint(dc, Image, g, h);
    return true;
  }
  // Negated so that a NaN width fails too; the upper bound keeps int(g) in range. After a failure
  // DrawnFrame and DrawnScale still describe the last success.
  if (!(g >= 1. && g <= 1e6) || !MakeImage(view, int(g))) return false;
  // The fill colour of the layer's style marks the colour to hide.
  XGeoRepres* repres = Repres();
  if (Image.format() == QImage::Format_ARGB32 && repres != nullptr && repres->fill_color != -1) {
    // Only the low 24 bits are compared; a matching pixel has its alpha cleared and so turns
    // transparent.
    const QRgb key = QRgb(uint32_t(repres->fill_color) & 0xFFFFFFu);
    for (int y = 0; y < Image.height(); y++) {
      QRgb* row = reinterpret_cast<QRgb*>(Image.scanLine(y));
      for (int x = 0; x < Image.width(); x++)
        if ((row[x] & 0xFFFFFFu) == key) row[x] &= 0xFFFFFFu;
    }
  }
  DrawnFrame = view;
  DrawnScale = k;
  Paint(dc, Image, g, h);
  return true;
}

bool TWmtsSylvane::MakeImage(const XFrame& V, int W) {
  if (TiledLayer == nullptr || W <= 0) return false;
  XWebMercator converter;
  XFrame M = V;
  if (!SameProjection) {
    if (!converter.SetProjection(XGeoPref::ProjDefault, ProjWebMercator)) return false;
    M = TTileResample::MercatorFrame(converter, V);
  }
  // The Web Mercator image gets the view's pixel size.
  const double rho = (V.Xmax - V.Xmin) / W;
  // A view 1000 units wide on 500 pixels gives rho 2; a Mercator frame 1400 units wide then takes
  // 700 pixels.
  const double w = (M.Xmax - M.Xmin) / rho, h = (M.Ymax - M.Ymin) / rho;
  if (!(w >= 1. && h >= 1. && w <= 1e6 && h <= 1e6)) return false;
  static const int kOffsets[] = {2, 3, 4, 5, 9};
  bool loaded = false;
  // With MaxQuality the offsets tried are 1, 2, 3, 4 and 8.
  for (int offset : kOffsets) {
    if (TiledLayer->LoadWmtsTiles(M, int(XRound(w)), int(XRound(h)),
                                  MaxQuality ? offset - 1 : offset)) {
      loaded = true;
      break;
    }
  }
  if (!loaded) return false;
  if (SameProjection) {
    // A deep copy, so Image does not share its pixels with the tiled layer.
    Image = TiledLayer->Image.copy();
    return true;
  }
  XTransfoGeodInterpol transfo;
  if (!TTileResample::Prepare(transfo, converter, M, V, rho)) return false;
  return Reproject(transfo);
}

bool TWmtsSylvane::Reproject(XTransfo& transfo) {
  if (TiledLayer == nullptr) return false;
  QImage image = TTileResample::Resample(TiledLayer->Image, transfo);
  if (image.isNull()) return false;
  Image = std::move(image);
  return true;
}
