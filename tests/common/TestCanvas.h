// The canvas of the drawing tests: an RGB32 image of one ground colour, a painter on
// it with antialiasing off, and a device context on that painter. Header only: the
// test programs that include it link the view folder.
#pragma once

#include <QImage>
#include <QPainter>

#include "TDeviceContext.h"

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

}  // namespace vtest
