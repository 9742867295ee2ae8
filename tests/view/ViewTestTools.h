// Helpers of the drawing tests: representations without transparency and pixel boxes
// (the canvas is vtest::Canvas).
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>

#include "TestCanvas.h"
#include "XGeoRepres.h"

namespace vtest {

// A representation of the given colours (-1: none), symbol word and size, opaque,
// without scale range or font.
XGeoRepres MakeRepres(int32_t color, int32_t fill, uint32_t symbol = 0, uint8_t size = 1);

// Puts the program-wide default representation back, at the end of a scope that
// changes it.
class DefaultRepres {
 public:
  DefaultRepres() : m_Saved(XGeoRepres::Default) {}
  ~DefaultRepres() { XGeoRepres::Default = m_Saved; }

 private:
  XGeoRepres m_Saved;
};

// Bounding box of the pixels that differ from the ground colour, and of the pixels of
// one colour; empty when there is none.
QRect LitBox(const QImage& image, QRgb ground = qRgb(255, 255, 255));
QRect ColourBox(const QImage& image, QRgb colour);

}  // namespace vtest
