// Helpers of the drawing tests: an RGB32 canvas with its painter (antialiasing off)
// and device context, representations without transparency, and pixel boxes.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>

#include "TDeviceContext.h"
#include "XGeoRepres.h"

namespace vtest {

struct Canvas {
  Canvas(int w, int h, QRgb ground = qRgb(255, 255, 255))
      : image(w, h, QImage::Format_RGB32), painter((image.fill(ground), &image)), dc(&painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
  }
  QImage image;
  QPainter painter;
  TDeviceContext dc;
};

// A representation of the given colours (-1: none), symbol word and size, opaque,
// without scale range or font.
XGeoRepres MakeRepres(int32_t color, int32_t fill, uint32_t symbol = 0, uint8_t size = 1);

// Bounding box of the pixels that differ from the ground colour, and of the pixels of
// one colour; empty when there is none.
QRect LitBox(const QImage& image, QRgb ground = qRgb(255, 255, 255));
QRect ColourBox(const QImage& image, QRgb colour);

}  // namespace vtest
