// The raster layer of a WMTS layer of the Sylvane portal, whose tiles are in Web
// Mercator, drawn in the projection of the data. It wraps one WMTS layer (TiledLayer)
// that fetches and assembles the tiles: at each drawing it expresses the view in Web
// Mercator, asks for its tiles trying a few levels from fine to coarse until one gives
// tiles, and resamples the assembled image into the data projection (TTileResample).
// When the views that draw it are in Web Mercator (the overview panel) it takes the
// assembled image as it is. The last image is painted again while the view does not
// move.
#pragma once

#include <QImage>

#include <iosfwd>
#include <memory>

#include "TGeoRaster.h"
#include "XFrame.h"

class TWmsCRaster;
class XTransfo;

class TWmtsSylvane : public TGeoRaster {
 public:
  explicit TWmtsSylvane(bool sameProjection);
  ~TWmtsSylvane() override;

  // The tiled layer's information page; false without a tiled layer.
  bool WriteHtml(std::ostream& out) override;
  // The tiled layer's finest resolution; 1.0 without one.
  double PixelSize() const override;
  bool OpenImage() override { return true; }
  void CloseImage() override {}
  bool PrepareImage() override { return true; }
  // Paints the view's image from the view's top-left corner over the whole view,
  // making a new one when the frame or the scale changed; false, nothing changed, when
  // no level gives any tile.
  bool Draw(TDeviceContext* dc, const XFrame& view, double k) override;

  // Image becomes the content of the view frame, drawn width pixels wide, in the data
  // projection; false, Image unchanged, when no level gives tiles.
  bool MakeImage(const XFrame& view, int width);
  // Image becomes the tiled layer's image resampled through the transform.
  bool Reproject(XTransfo& transfo);

  std::unique_ptr<TWmsCRaster> TiledLayer;  // fetches the tiles; null until set
  QImage Image;                             // the last image made, in the data projection
  XFrame DrawnFrame;                        // the view frame of Image
  double DrawnScale = 0.;                   // the scale of Image
  const bool SameProjection;                // the views are in Web Mercator: no resampling
  bool MaxQuality = false;                  // the level search starts one level finer
};
