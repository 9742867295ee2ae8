/*
 * Keeps a raster's frame and rotation and manages its display context and histograms. SetGeoref
 * stores the upper-left corner and the pixel size, UpdateFrame derives the opposite corner, and
 * the conversions between ground and pixels rely on these values. Methods that use the context or
 * the histograms take the raster's recursive lock, so a caller already holding it may call them;
 * the frame methods take none.
 */
#include "XGeoRaster.h"

#include <cmath>

XGeoRaster::~XGeoRaster() {
  delete m_Context;
  delete m_Histo;
}

XPt2D XGeoRaster::Pt(uint32_t i) const { return Bounds.Corner(i); }

bool XGeoRaster::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  list.push_back("Nom");
  list.push_back(m_Name);
  return true;
}

// Needed after a change of corner, pixel size or rotation, as the setters below leave Ymin and
// Xmax alone. With Xmin 1000, pixel size 0.5 and 400 displayed columns, Xmax becomes 1200.
void XGeoRaster::UpdateFrame() {
  Bounds.Ymin = Bounds.Ymax - m_dPixelSize * RotatedH();
  Bounds.Xmax = Bounds.Xmin + m_dPixelSize * RotatedW();
}

void XGeoRaster::SetGeoref(double xmin, double ymax, double pixelSize) {
  Bounds.Xmin = xmin;
  Bounds.Ymax = ymax;
  m_dPixelSize = pixelSize;
}

void XGeoRaster::SetRotation(int16_t rotation) { m_nRotation = rotation; }

void XGeoRaster::DeleteContext() {
  auto lock = Lock();
  delete m_Context;
  // Reset so that neither a later call nor the destructor deletes it twice; pointers obtained
  // earlier from Context() are dead from here on.
  m_Context = nullptr;
}

bool XGeoRaster::SetGamma(double gamma) {
  auto lock = Lock();
  // The base CreateContext answers false, so a plain raster stops here.
  if (!CreateContext() || !m_Context) return false;
  for (uint16_t c = 0; c < m_Context->NbChannel(); c++) {
    uint8_t min = 0, max = 255;
    m_Context->GetChannelInfo(c, nullptr, &min, &max, nullptr);
    m_Context->SetGamma(c, gamma, min, max);
  }
  m_Context->Active = true;
  return true;
}

void XGeoRaster::DeleteHisto() {
  auto lock = Lock();
  delete m_Histo;
  m_Histo = nullptr;
}

bool XGeoRaster::WriteHisto(uint16_t channel, std::ostream& out) {
  auto lock = Lock();
  return m_Histo && m_Histo->Write(channel, out);
}

bool XGeoRaster::HistoStat(uint16_t channel, uint16_t* first, uint16_t* last, uint16_t* nbStrong,
                           uint16_t* nbWeak, uint16_t* longestWeakRun, double* endRatio,
                           double threshold) {
  auto lock = Lock();
  if (m_Histo)
    return m_Histo->Stat(channel, first, last, nbStrong, nbWeak, longestWeakRun, endRatio,
                         threshold);
  for (uint16_t* out : {first, last, nbStrong, nbWeak, longestWeakRun})
    if (out) *out = 0;
  return false;
}

bool XGeoRaster::GroundToPixel(double x, double y, int* col, int* row) const {
  // The negated test also rejects a NaN pixel size, and it keeps zero out of the divisions below.
  if (!Bounds.IsIn(XPt2D(x, y)) || !(m_dPixelSize > 0.)) return false;
  const uint32_t w = RotatedW(), h = RotatedH();
  if (w == 0 || h == 0) return false;
  // Floor, not rounding: the right half of a pixel belongs to that pixel. The right
  // and bottom bounds lie on the far edge of the last column and row.
  const double c = std::floor((x - Bounds.Xmin) / m_dPixelSize);
  // Rows count downwards from Ymax. The clamp below handles the far bounds: in a frame from 1000
  // to 1200 with pixel size 0.5, x = 1200 gives column 400, brought back to 399.
  const double r = std::floor((Bounds.Ymax - y) / m_dPixelSize);
  *col = int(std::min(std::max(c, 0.), double(w - 1)));
  *row = int(std::min(std::max(r, 0.), double(h - 1)));
  return true;
}

bool XGeoRaster::PixelToGround(uint32_t col, uint32_t row, double* x, double* y) const {
  if (col >= m_nWidth || row >= m_nHeight) return false;
  *x = Bounds.Xmin + col * m_dPixelSize;
  *y = Bounds.Ymax - row * m_dPixelSize;
  return true;
}
