// The resampling of a tile mosaic into the projection of the data, shared by the
// portal's WMTS layer and the XYZ layer: for every output pixel the transform gives the
// mosaic position it comes from, and each of the four bytes of the 32-bit pixel (blue,
// green, red and alpha) is interpolated with the Catmull-Rom cubic kernel over the 4 x 4
// mosaic pixels around it. Output pixels whose source lies in the mosaic's first column
// or row, or in its last two, stay transparent. The interpolated alpha is kept, so
// a missing tile, or a transparent part of a tile, lets the layers below show.
#pragma once

#include <QImage>

class XFrame;
class XGeodConverter;
class XTransfo;
class XTransfoGeodInterpol;

class TTileResample {
 public:
  TTileResample() = delete;

  // The resampled image (32-bit ARGB) of the size the transform's Dimension gives for
  // the mosaic's; a null image when the mosaic is empty or the size is not drawable.
  static QImage Resample(const QImage& mosaic, XTransfo& transfo);

  // The Web Mercator frame of a view frame: the converter (set up from the data
  // projection to Web Mercator) takes its four corners; the frame runs from the
  // smaller X of the left ones to the larger X of the right ones, and from the smaller
  // Y of the bottom ones to the larger Y of the top ones.
  static XFrame MercatorFrame(XGeodConverter& converter, const XFrame& view);
  // Sets the transform up from the view (output) to the mosaic's Web Mercator frame
  // (input), both grids at the view's pixel size, through the converter; false when no
  // interpolation step can be found.
  static bool Prepare(XTransfoGeodInterpol& transfo, XGeodConverter& converter,
                      const XFrame& mercator, const XFrame& view, double pixel);
};
