/*
 * Builds fully specified representations for the tests and measures drawings by scanning each
 * pixel of an image for a colour match, growing a box around the hits.
 */
#include "ViewTestTools.h"

namespace vtest {

XGeoRepres MakeRepres(int32_t color, int32_t fill, uint32_t symbol, uint8_t size) {
  XGeoRepres repres;
  repres.color = color;
  repres.fill_color = fill;
  repres.symbol = symbol;
  repres.size = size;
  repres.transparency = 0;
  repres.min_scale = 0;
  repres.max_scale = 0;
  repres.font.clear();
  repres.font_size = 12;
  return repres;
}

namespace {

template <typename Match>
QRect Box(const QImage& image, Match match) {
  // A null rectangle united with a pixel gives that pixel, so no first-hit case is needed.
  QRect box;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (match(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

// Rebuilding the colour with qRgb forces alpha to 255, so the ground passed in must be opaque to
// compare equal.
QRect LitBox(const QImage& image, QRgb ground) {
  return Box(image, [ground](QRgb c) { return qRgb(qRed(c), qGreen(c), qBlue(c)) != ground; });
}

QRect ColourBox(const QImage& image, QRgb colour) {
  return Box(image, [colour](QRgb c) { return qRgb(qRed(c), qGreen(c), qBlue(c)) == colour; });
}

}  // namespace vtest
