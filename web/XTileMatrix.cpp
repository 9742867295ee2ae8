/*
 * Fills the tile pyramid classes from XML and answers lookups by resolution or by matrix
 * identifier. Each list is read by raising an index until no element is found, then sorted once,
 * and the lookups depend on that order: MatrixFor takes the last matrix as the coarsest, and
 * LimitsOf returns the first entry that matches. A link and a set are joined only by their
 * identifiers, compared as text.
 */
#include "XTileMatrix.h"

#include <algorithm>
#include <cmath>

#include "XParserXML.h"

//-----------------------------------------------------------------------------
// XTileMatrix
//-----------------------------------------------------------------------------
bool XTileMatrix::XmlRead(XParserXML& parser, int index) {
  XParserXML sub = parser.FindSubParser("/TileMatrix", index);
  if (sub.IsEmpty()) return false;
  IdText = XmlUnescape(sub.ReadNode("/TileMatrix/ows:Identifier"));
  Id = XScanInt32(IdText);
  ScaleDenominator = sub.ReadNodeAsDouble("/TileMatrix/ScaleDenominator");
  TileWidth = sub.ReadNodeAsInt("/TileMatrix/TileWidth");
  TileHeight = sub.ReadNodeAsInt("/TileMatrix/TileHeight");
  MatrixWidth = sub.ReadNodeAsInt("/TileMatrix/MatrixWidth");
  MatrixHeight = sub.ReadNodeAsInt("/TileMatrix/MatrixHeight");
  const std::string corner = sub.ReadNode("/TileMatrix/TopLeftCorner");
  size_t pos = 0;
  TopLeftX = TopLeftY = 0.;
  // Both scans share pos, so the second goes on after the first number; it is not tried when the
  // first fails, and TopLeftY then stays 0.
  if (XScanDouble(corner, pos, TopLeftX)) XScanDouble(corner, pos, TopLeftY);
  return true;
}

// Bounds are inclusive, hence the + 1 on the far side, added as a double so that the largest int32
// cannot overflow. With a resolution of 10, tiles of 256 pixels and TopLeftX 0, columns 2 to 3
// span 5120 to 10240. Y falls as rows rise, so the smallest row gives Ymax.
XFrame XTileMatrix::Extent(const XTileMatrixLimits& limits) const {
  const double r = Resolution();
  XFrame f;
  f.Xmin = TopLeftX + r * TileWidth * limits.MinTileCol;
  f.Xmax = TopLeftX + r * TileWidth * (double(limits.MaxTileCol) + 1.);
  f.Ymax = TopLeftY - r * TileHeight * limits.MinTileRow;
  f.Ymin = TopLeftY - r * TileHeight * (double(limits.MaxTileRow) + 1.);
  return f;
}

//-----------------------------------------------------------------------------
// XTileMatrixSet
//-----------------------------------------------------------------------------
bool XTileMatrixSet::XmlRead(XParserXML& parser, int index) {
  XParserXML sub = parser.FindSubParser("/TileMatrixSet", index);
  if (sub.IsEmpty()) return false;
  Identifier = XmlUnescape(sub.ReadNode("/TileMatrixSet/ows:Identifier"));
  SupportedCRS = XmlUnescape(sub.ReadNode("/TileMatrixSet/ows:SupportedCRS"));
  for (char& c : SupportedCRS)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (int k = 0;; k++) {
    // The sub-parser stands on the matrix's own element, which is why XmlRead is then called with
    // index 0.
    XParserXML item = sub.FindSubParser("/TileMatrixSet/TileMatrix", k);
    if (item.IsEmpty()) break;
    XTileMatrix matrix;
    if (matrix.XmlRead(item, 0)) Matrices.push_back(matrix);
  }
  // Finest first, as MatrixFor expects; matrices of equal resolution keep their document order.
  std::stable_sort(
      Matrices.begin(), Matrices.end(),
      [](const XTileMatrix& a, const XTileMatrix& b) { return a.Resolution() < b.Resolution(); });
  return true;
}

std::vector<double> XTileMatrixSet::PixelSizes() const {
  std::vector<double> sizes;
  sizes.reserve(Matrices.size());
  for (const XTileMatrix& matrix : Matrices) sizes.push_back(matrix.Resolution());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// The tolerance is absolute, in CRS units. With resolutions 0.5, 1 and 2, asking for 1.005 gives
// 1, but asking for 0.7 gives 2: the fallback is the coarsest matrix, not the nearest. The pointer
// leads into Matrices and is void once that vector changes.
const XTileMatrix* XTileMatrixSet::MatrixFor(double r) const {
  if (Matrices.empty()) return nullptr;
  for (const XTileMatrix& matrix : Matrices)
    if (std::fabs(matrix.Resolution() - r) < 0.01) return &matrix;
  return &Matrices.back();
}

//-----------------------------------------------------------------------------
// XTileMatrixLimits, XTileMatrixSetLink
//-----------------------------------------------------------------------------
bool XTileMatrixLimits::XmlRead(XParserXML& parser, int index) {
  XParserXML sub = parser.FindSubParser("/TileMatrixLimits", index);
  if (sub.IsEmpty()) return false;
  TileMatrixText = XmlUnescape(sub.ReadNode("/TileMatrixLimits/TileMatrix"));
  TileMatrix = XScanInt32(TileMatrixText);
  MinTileRow = sub.ReadNodeAsInt("/TileMatrixLimits/MinTileRow");
  MaxTileRow = sub.ReadNodeAsInt("/TileMatrixLimits/MaxTileRow");
  MinTileCol = sub.ReadNodeAsInt("/TileMatrixLimits/MinTileCol");
  MaxTileCol = sub.ReadNodeAsInt("/TileMatrixLimits/MaxTileCol");
  return true;
}

bool XTileMatrixSetLink::XmlRead(XParserXML& parser, int index) {
  XParserXML sub = parser.FindSubParser("/TileMatrixSetLink", index);
  if (sub.IsEmpty()) return false;
  TileMatrixSet = XmlUnescape(sub.ReadNode("/TileMatrixSetLink/TileMatrixSet"));
  XParserXML block = sub.FindSubParser("/TileMatrixSetLink/TileMatrixSetLimits", 0);
  if (block.IsEmpty()) return false;
  for (int k = 0;; k++) {
    XParserXML item = block.FindSubParser("/TileMatrixSetLimits/TileMatrixLimits", k);
    if (item.IsEmpty()) break;
    XTileMatrixLimits limits;
    if (limits.XmlRead(item, 0)) Limits.push_back(limits);
  }
  // When several entries name the same matrix, this order makes LimitsOf return the one with the
  // largest MinTileCol.
  std::stable_sort(Limits.begin(), Limits.end(),
                   [](const XTileMatrixLimits& a, const XTileMatrixLimits& b) {
                     return a.MinTileCol > b.MinTileCol;
                   });
  return true;
}

const XTileMatrixLimits* XTileMatrixSetLink::LimitsOf(const XTileMatrix& matrix) const {
  // Compared as text because different identifiers can share a number: "0" and "00" both read as
  // 0.
  for (const XTileMatrixLimits& limits : Limits)
    if (limits.TileMatrixText == matrix.IdText) return &limits;
  return nullptr;
}
