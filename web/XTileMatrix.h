// The tile pyramids of a tiled map server's capabilities: the tile matrix sets of its
// contents, and a layer's link to the set it is served in, with the range of tiles that
// exist at each level. Four value classes, each read from the XML tree by XmlRead on a
// sub-parser whose current node is its own element, with index 0; a list loop looks
// its elements up with a rising index until XmlRead gives false.
//
// Matrix identifiers are kept as written (IdText) beside their value as a decimal
// integer (Id, 0 when the text is not a number): requests name a matrix by its text, and
// limits apply to the matrix whose text they give, so identifiers such as "00" or
// "EPSG:3857:12" address their own matrix.
//
// The resolution of a matrix, in CRS units a pixel, is its scale denominator times
// 0.00028 (a rendering pixel of 0.28 mm); it is always computed, never stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XFrame.h"

class XParserXML;

class XTileMatrixLimits;

// One level of a pyramid.
class XTileMatrix {
 public:
  static constexpr double kPixelMetres = 0.00028;

  // Reads the index-th "/TileMatrix"; false, nothing changed, when there is none. A
  // missing number reads as 0; the corner is the two numbers of TopLeftCorner in the
  // order written, whatever the axis order of the CRS (0 for a number that is not there).
  bool XmlRead(XParserXML& parser, int index = 0);

  double Resolution() const { return ScaleDenominator * kPixelMetres; }
  // The ground covered by the tiles of the limits, rows counted down from the corner.
  XFrame Extent(const XTileMatrixLimits& limits) const;

  std::string IdText;  // the identifier as written, sent as TILEMATRIX
  int32_t Id = 0;      // the identifier as a decimal integer
  double ScaleDenominator = 0.;
  double TopLeftX = 0.;
  double TopLeftY = 0.;
  int32_t TileWidth = 0;
  int32_t TileHeight = 0;
  int32_t MatrixWidth = 0;   // tile columns
  int32_t MatrixHeight = 0;  // tile rows
};

// One pyramid: its matrices are kept finest first.
class XTileMatrixSet {
 public:
  // Reads the index-th "/TileMatrixSet" with its matrices (appended to those held, then
  // sorted by ascending resolution, stably); false, nothing changed, when there is none.
  // The CRS is held with its ASCII letters in upper case.
  bool XmlRead(XParserXML& parser, int index = 0);

  // The resolution of every matrix, ascending; empty for a set without matrices.
  std::vector<double> PixelSizes() const;
  // The first matrix, finest first, whose resolution differs from r by less than 0.01;
  // the last (coarsest) when none is that close; null for a set without matrices.
  const XTileMatrix* MatrixFor(double r) const;

  std::string Identifier;
  std::string SupportedCRS;
  std::vector<XTileMatrix> Matrices;
};

// The tiles that exist at one level for one layer, bounds inclusive.
class XTileMatrixLimits {
 public:
  // Reads the index-th "/TileMatrixLimits"; false, nothing changed, when there is none.
  bool XmlRead(XParserXML& parser, int index = 0);

  bool Contains(int64_t col, int64_t row) const {
    return col >= MinTileCol && col <= MaxTileCol && row >= MinTileRow && row <= MaxTileRow;
  }

  std::string TileMatrixText;  // the matrix identifier as written
  int32_t TileMatrix = 0;      // the same as a decimal integer
  int32_t MinTileRow = 0;
  int32_t MaxTileRow = 0;
  int32_t MinTileCol = 0;
  int32_t MaxTileCol = 0;
};

// A layer's link to one set; its limits are kept by descending MinTileCol.
class XTileMatrixSetLink {
 public:
  // Reads the index-th "/TileMatrixSetLink"; false, nothing changed, when there is none.
  // Without a TileMatrixSetLimits block: false, with the set identifier kept and no
  // limits.
  bool XmlRead(XParserXML& parser, int index = 0);

  // Whether the set is the one linked (identifiers equal byte for byte) and has a matrix.
  bool Serves(const XTileMatrixSet& set) const {
    return set.Identifier == TileMatrixSet && !set.Matrices.empty();
  }
  // The limits of a matrix: the first entry, in the kept order, that names its
  // identifier; null when the layer has no tiles at that matrix.
  const XTileMatrixLimits* LimitsOf(const XTileMatrix& matrix) const;

  std::string TileMatrixSet;
  std::vector<XTileMatrixLimits> Limits;
};
