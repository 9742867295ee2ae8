// What the drawing needs of a terrain-model object (geometry type 14) until the
// terrain-model classes exist: the path of its data file, a 32-bit float TIFF grid.
// Its frame runs from the first to the last node and its PixelSize is the grid step.
// A type-14 object implements this beside XGeoVector.
#pragma once

#include <string>

class XDtmSource {
 public:
  virtual ~XDtmSource() = default;
  virtual std::string DataFilePath() const = 0;
};
