/*
 * Turns rows of elevations into packed display pixels. RenderBlock refreshes the shader's private
 * copy of the settings and gives each row with its neighbours to RenderRow, which picks three
 * elevations a, b, c per pixel for PixelColor. That finds a tint from the elevation class, then
 * scales it by a light or slope factor, or replaces it with a flat or contour colour. The static
 * accessors work on the shared settings under the mutex, while drawing reads only the copy and so
 * needs no lock per pixel.
 */
#include "XDtmShader.h"
#include "XBase.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Metres in a degree along the equator: grids whose cells are below 0.1 are in degrees.
constexpr double kMetresPerDegree = 111319.49;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Component of an ARGB value: 0 alpha, 1 red, 2 green, 3 blue.
double Component(uint32_t argb, int k) { return double((argb >> (24 - 8 * k)) & 0xFFu); }

uint8_t RoundByte(double v) {
  v = std::round(v);  // halves away from zero
  // Written as a negation so that NaN also gives 0; converting it, or a value out of range, to a
  // byte would be undefined.
  if (!(v > 0.)) return 0;
  if (v > 255.) return 255;
  return uint8_t(v);
}

}  // namespace

// Takes no lock itself: the caller must hold SettingsMutex for as long as it uses the reference.
XDtmShader::Settings& XDtmShader::Shared() {
  static Settings settings;
  return settings;
}

XDtmShader::XDtmShader(double pixelSize, bool bgr, bool alpha)
    : m_PixelSize(pixelSize), m_Bgr(bgr), m_Alpha(alpha) {
  TakeSettings();
}

void XDtmShader::TakeSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Settings& shared = Shared();
  // Only the tables are filled here, so a mode, interval or sun set before the first shader
  // survives. Until then Levels() and Colors() are empty and SetLevel and SetColor answer false.
  if (shared.levels.empty()) {
    shared.colors.clear();
    shared.levels = {-999., 0., 200., 400., 600., 5500.};
    // Colour 0 is for values up to -999, colour 1 for those up to 0, and colour 6 for those above
    // 5500.
    shared.colors = {Argb(255, 0, 0),   Argb(3, 34, 76),  Argb(64, 128, 128), Argb(255, 255, 0),
                     Argb(255, 128, 0), Argb(128, 64, 0), Argb(240, 240, 240)};
  }
  m_Settings = shared;
}

int32_t XDtmShader::DisplayMode() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().mode;
}

// Shaders see the change at their next copy of the settings. A value outside the enum is stored
// too and draws plain tints.
void XDtmShader::SetDisplayMode(int32_t mode) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Shared().mode = mode;
}

double XDtmShader::ContourInterval() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().interval;
}

void XDtmShader::SetContourInterval(double interval) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Shared().interval = interval;
}

double XDtmShader::SunAzimuth() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().azimuth;
}

double XDtmShader::SunZenith() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().zenith;
}

void XDtmShader::SetSun(double azimuth, double zenith) {
  // Both angles change under one lock, so no shader copies a new azimuth with an old zenith.
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Shared().azimuth = azimuth;
  Shared().zenith = zenith;
}

std::vector<double> XDtmShader::Levels() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().levels;
}

bool XDtmShader::SetLevel(uint32_t index, double level) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  std::vector<double>& levels = Shared().levels;
  if (index >= levels.size()) return false;
  // The value is stored unchecked; PixelColor's search stops at the first level not below the
  // elevation, so it relies on increasing order.
  levels[index] = level;
  return true;
}

std::vector<uint32_t> XDtmShader::Colors() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Shared().colors;
}

bool XDtmShader::SetColor(uint32_t index, uint32_t argb) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  std::vector<uint32_t>& colors = Shared().colors;
  if (index >= colors.size()) return false;
  colors[index] = argb;
  return true;
}

double XDtmShader::GroundSize() const {
  if (!(m_PixelSize > 0.)) return 25.;
  // Brings the cell to the metres of the elevations: 0.001 degree becomes about 111.3 m.
  if (m_PixelSize < 0.1) return m_PixelSize * kMetresPerDegree;
  return m_PixelSize;
}

double XDtmShader::HillShade(float a, float b, float c, float azimuth, float zenith) const {
  // A missing elevation leaves the pixel unshaded.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return 1.;
  const double g = GroundSize();
  // Cross product of the eastward step (g, 0, c - a) and the northward step (0, g, b - a): the
  // upward normal of the surface.
  const double nx = -g * (double(c) - a), ny = -g * (double(b) - a), nz = g * g;
  const double alpha = azimuth * XGEO_PI / 180., z = zenith * XGEO_PI / 180.;
  // This vector points the way the light travels, hence the minus in the cosine: azimuth 135
  // lights slopes that face north-west. The zenith angle acts as a height above the horizon, so
  // flat ground gives its sine, 0.707 for 45 and 0.906 for 65.
  const double sx = std::cos(z) * std::sin(alpha), sy = std::cos(z) * std::cos(alpha),
               sz = -std::sin(z);
  const double n = std::sqrt(nx * nx + ny * ny + nz * nz),
               s = std::sqrt(sx * sx + sy * sy + sz * sz);
  if (!(n > 0.) || !(s > 0.)) return 0.;
  const double cosine = -(nx * sx + ny * sy + nz * sz) / (n * s);
  if (!std::isfinite(cosine)) return 1.;
  return cosine > 0. ? cosine : 0.;
}

double XDtmShader::SlopeFactor(float a, float b, float c) const {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return 1.;
  const double d = GroundSize();
  const double dx = double(c) - a, dy = double(b) - a;
  // A rise of 25 over a 25 m cell towards the east gives 25 / 35.36 = 0.707.
  const double f = d / std::sqrt(dx * dx + dy * dy + d * d);
  return std::isfinite(f) ? f : 1.;
}

int32_t XDtmShader::ContourIndex(float a, float b, float c) const {
  const double e = m_Settings.interval;
  if (!(e > 0.)) return NoContour;
  const double qa = a / e, qb = b / e, qc = c / e;
  if (!std::isfinite(qa) || !std::isfinite(qb) || !std::isfinite(qc)) return NoContour;
  const double ca = std::ceil(qa);
  // Equal ceilings mean that the three values lie in the same interval. With interval 25, the
  // elevations 70, 72 and 80 give ceilings 3, 3 and 4, so a line passes; the index then comes from
  // a alone, 2.8 rounded to 3, the 75 contour.
  if (ca == std::ceil(qb) && ca == std::ceil(qc)) return NoContour;
  const double fa = std::floor(qa);
  const double r = qa - fa < 0.5 ? fa : ca;
  // Tested before the cast, since converting a double outside the int32_t range is undefined.
  if (r < double(std::numeric_limits<int32_t>::min()) ||
      r > double(std::numeric_limits<int32_t>::max()))
    return NoContour;
  return int32_t(r);
}

void XDtmShader::PixelColor(float v, float a, float b, float c, uint8_t* out) const {
  const std::vector<double>& levels = m_Settings.levels;
  const std::vector<uint32_t>& colors = m_Settings.colors;
  auto color = [&colors](size_t k) { return k < colors.size() ? colors[k] : kWhite; };
  const size_t n = levels.size();
  double argb[4];
  auto setColor = [&argb](uint32_t value) {
    for (int k = 0; k < 4; k++) argb[k] = Component(value, k);
  };

  auto write = [this, out](const double* col, double f) {
    // Alpha is left out of the factor, so shading darkens a pixel without making it more
    // transparent.
    const uint8_t alpha = RoundByte(col[0]);
    const uint8_t r = RoundByte(col[1] * f), g = RoundByte(col[2] * f), b = RoundByte(col[3] * f);
    uint8_t* p = out;
    if (m_Bgr) {
      *p++ = b;
      *p++ = g;
      *p++ = r;
      if (m_Alpha) *p = alpha;
    } else {
      // Without the blue-first order the alpha byte leads: the ARGB value in big-endian
      // memory order.
      if (m_Alpha) *p++ = alpha;
      *p++ = r;
      *p++ = g;
      *p = b;
    }
  };

  // At or below the no-data threshold: its colour, unshaded, in every mode.
  if (n > 0 && v <= levels[0]) {
    setColor(color(0));
    write(argb, 1.);
    return;
  }

  size_t cls = 0;  // 0: no class (a value that compares with no level)
  // NaN fails the threshold test above and arrives here; cls stays 0, which keeps the flat modes
  // from replacing the white.
  if (std::isnan(v) || n == 0) {
    setColor(kWhite);
  } else {
    cls = 1;
    while (cls < n && !(v <= levels[cls])) cls++;
    // The lowest and the highest class have a single colour; only the classes between them blend.
    if (cls == 1 || cls == n) {
      setColor(color(cls));
    } else {
      // Weight of the class's own colour, falling to 0 at its upper level. With the default
      // tables, 50 lies in class 2 (0 to 200): t = 0.75, and red is 64 x 0.75 + 255 x 0.25 =
      // 111.75, written as 112 when unshaded.
      const double t = (levels[cls] - v) / (levels[cls] - levels[cls - 1]);
      const uint32_t low = color(cls), high = color(cls + 1);
      for (int k = 0; k < 4; k++) argb[k] = Component(low, k) * t + Component(high, k) * (1. - t);
    }
  }

  double f = 1.;
  switch (m_Settings.mode) {
    case Shading:
      f = HillShade(a, b, c, 135.f, 45.f);
      break;
    case LightShading:
      f = HillShade(a, b, c, 135.f, 65.f);
      break;
    case FreeShading:
      f = HillShade(a, b, c, float(m_Settings.azimuth), float(m_Settings.zenith));
      break;
    case Slopes:
      f = SlopeFactor(a, b, c);
      break;
    case Flat:
      if (cls > 0) setColor(color(cls));
      break;
    case FlatShading:
      f = HillShade(a, b, c, 135.f, 45.f);
      if (cls > 0) setColor(color(cls));
      break;
    case Contours: {
      const int32_t i = ContourIndex(a, b, c);
      if (i == NoContour) {
        // Alpha is cleared too: between the lines a four-byte pixel is fully transparent, a
        // three-byte one black.
        for (double& x : argb) x = 0.;
      } else {
        const double elevation = double(i) * m_Settings.interval;
        // Finds the first level strictly above the contour, so a line at 200 takes colour 3, that
        // of the class above it. A contour at or above the top level takes colour n - 1.
        size_t j = 0;
        while (j < n && !(levels[j] > elevation)) j++;
        setColor(color(j < n ? j : (n > 0 ? n - 1 : 0)));
      }
      break;
    }
    default:
      break;
  }
  if (!std::isfinite(f)) f = 1.;
  write(argb, f);
}

void XDtmShader::RenderRow(const float* above, const float* row, const float* below, uint32_t w,
                           uint8_t* out, uint32_t rowIndex) {
  if (!row || !out) return;
  const uint32_t bytes = m_Alpha ? 4 : 3;
  const bool top = rowIndex == 0;
  for (uint32_t x = 0; x < w; x++) {
    const float v = row[x];
    const bool last = x + 1 == w;
    const bool hasLeft = x > 0;
    float a, b, c;
    if (!top && !last) {
      // Usual case: the pixel, its north neighbour and its east neighbour.
      a = v;
      b = above ? above[x] : v;
      c = row[x + 1];
    } else if (top && !last) {
      // The first row has no north neighbour, so the triangle moves down one row: a is the south
      // cell and the pixel itself serves as north.
      a = below ? below[x] : v;
      b = v;
      c = below ? below[x + 1] : v;
    } else if (!top) {
      // The last column has no east neighbour, so the triangle moves one column left and the pixel
      // itself serves as east.
      a = hasLeft ? row[x - 1] : v;
      b = (above && hasLeft) ? above[x - 1] : v;
      c = v;
    } else {
      a = hasLeft ? row[x - 1] : v;
      b = v;
      c = v;
    }
    PixelColor(v, a, b, c, out + size_t(x) * bytes);
  }
}

void XDtmShader::RenderBlock(const float* grid, uint32_t w, uint32_t h, uint8_t* out,
                             int32_t extraBytesPerRow) {
  if (!grid || !out || w == 0 || h == 0) return;
  // Taken once per block, so all its rows share the same settings. It rewrites m_Settings without
  // a lock on the shader, so one shader must serve one thread at a time.
  TakeSettings();
  const size_t bytes = m_Alpha ? 4 : 3;
  // Signed, because the extra bytes may be negative: 5 pixels of 3 bytes with 1 extra give 16,
  // with -30 they give -15 and the rows climb in memory from out.
  const ptrdiff_t stride = ptrdiff_t(size_t(w) * bytes) + extraBytesPerRow;
  for (uint32_t r = 0; r < h; r++) {
    const float* row = grid + size_t(r) * w;
    const float* above = r > 0 ? row - w : row;
    // RenderRow reads below only for row 0, so the last row's own pointer is just a filler; a
    // one-row grid passes null instead.
    const float* below = r + 1 < h ? row + w : (h == 1 ? nullptr : row);
    RenderRow(above, row, below, w, out + ptrdiff_t(r) * stride, r);
  }
}
