/*
 * Loads, colours and queries one run of consecutive points, read through the TLasFile that holds
 * them. For drawing, PrepareDraw first sets the thinning step from the block's density on screen,
 * then LoadGeom sizes its arrays by that step and fills them, and Unload frees them. The view
 * mode, class filter, step and elevation range are process-wide atomics shared by all blocks, so a
 * step belongs to the block prepared last. FindNearest and WriteHtml read into arrays of their own
 * and leave the loaded ones alone.
 */
#include "TLasVector.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "TLasFile.h"

namespace {

// The process-wide display settings.
std::atomic<int> gViewMode{TLasViewElevation};
// SetClassif turns every negative value into -1, so class 0 remains a class that can be chosen.
std::atomic<int> gClassFilter{-1};
// 0 leaves the choice to ChooseStep, which works out a step for each block; another value is used
// as it is.
std::atomic<uint32_t> gChosenStep{0};
std::atomic<uint32_t> gCurrentStep{1};
// The range starts inverted so that the first widening sets both ends: 120 to 340 gives just that,
// and 90 to 200 after it gives 90 to 340.
std::atomic<double> gZMin{1e99};
std::atomic<double> gZMax{-1e99};

// Packs as 0xRRGGBB: (127, 51, 0) gives 0x7F3300. Nothing is masked, so a component above 255
// would spill into its neighbour.
constexpr uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r << 16 | g << 8 | b; }

// The class colours by class number; the classes after 23 draw black.
const uint32_t kClassColors[24] = {
    Rgb(0, 0, 0),      Rgb(0, 0, 0),      Rgb(127, 51, 0),    Rgb(76, 101, 0),   Rgb(76, 167, 0),
    Rgb(85, 251, 0),   Rgb(255, 0, 0),    Rgb(0, 0, 0),       Rgb(0, 0, 0),      Rgb(0, 0, 255),
    Rgb(162, 171, 44), Rgb(114, 117, 68), Rgb(0, 0, 0),       Rgb(194, 30, 175), Rgb(247, 4, 173),
    Rgb(180, 14, 81),  Rgb(230, 242, 7),  Rgb(218, 219, 204), Rgb(0, 0, 0),      Rgb(97, 98, 87),
    Rgb(0, 0, 0),      Rgb(9, 240, 242),  Rgb(0, 0, 0),       Rgb(0, 0, 0)};

// The elevation ramp from index 0 (lowest) to 255 (highest): blue through green to
// orange. A constant table, built by the compiler.
struct Ramp {
  uint32_t color[256] = {};
  // Every branch keeps its components within 0 to 255, as Rgb requires. Index 0 gives (80, 40,
  // 64), 100 gives (80, 72, 200), 191 gives (126, 254, 3) and 255 gives (254, 3, 0). The
  // arithmetic is unsigned, so each subtraction must stay behind the test that keeps it from going
  // below zero.
  constexpr Ramp() {
    for (unsigned i = 0; i < 256; i++) {
      unsigned r = 80, g = 40, b = 64 + 2 * i;
      if (i >= 40 && i < 64) {
        g = 60;
      } else if (i >= 64 && i < 128) {
        g = 2 * (i - 64) > 60 ? 2 * (i - 64) : 60;
        b = 2 * i;
      } else if (i >= 128) {
        r = 2 * (i - 128) > 80 ? 2 * (i - 128) : 80;
        g = i < 192 ? 2 * (i - 64) : 255 - 4 * (i - 192);
        b = i < 192 ? 255 - 4 * (i - 128) : 0;
      }
      color[i] = Rgb(r, g, b);
    }
  }
};

constexpr Ramp kRamp;

// A failed exchange reloads cur, so the loop compares again with what another thread has just
// stored and stops once that value is already as low. A NaN fails the comparison and changes
// nothing.
void AtomicMin(std::atomic<double>& a, double v) {
  double cur = a.load();
  while (v < cur && !a.compare_exchange_weak(cur, v)) {
  }
}

void AtomicMax(std::atomic<double>& a, double v) {
  double cur = a.load();
  while (v > cur && !a.compare_exchange_weak(cur, v)) {
  }
}

}  // namespace

TLasVector::TLasVector(TLasFile* file, uint64_t first, uint32_t count)
    : m_File(file), m_First(first) {
  PtCount = count;
}

TLasVector::~TLasVector() = default;

void TLasVector::SetViewMode(int mode) { gViewMode = mode; }
int TLasVector::ViewMode() { return gViewMode; }
void TLasVector::SetClassif(int cls) { gClassFilter = cls < 0 ? -1 : cls; }
int TLasVector::Classif() { return gClassFilter; }
void TLasVector::SetPointStep(uint32_t step) { gChosenStep = step; }
uint32_t TLasVector::PointStep() { return gChosenStep; }
uint32_t TLasVector::CurrentStep() { return gCurrentStep; }

void TLasVector::ResetZRange() {
  gZMin = 1e99;
  gZMax = -1e99;
}

void TLasVector::WidenZRange(double zmin, double zmax) {
  AtomicMin(gZMin, zmin);
  AtomicMax(gZMax, zmax);
}

void TLasVector::ElevationRange(double& zmin, double& zmax) {
  zmin = gZMin;
  zmax = gZMax;
}

// Copies the settings once, so that a load keeps the same ones to its end even if the user changes
// them meanwhile.
TLasLoadSettings TLasVector::DisplaySettings() {
  TLasLoadSettings s;
  s.step = std::max<uint32_t>(1, gCurrentStep);
  s.mode = gViewMode;
  s.classFilter = gClassFilter;
  s.zmin = gZMin;
  s.zmax = gZMax;
  return s;
}

const uint32_t* TLasVector::RampTable() { return kRamp.color; }

uint32_t TLasVector::RampColor(int index) { return kRamp.color[std::clamp(index, 0, 255)]; }

uint32_t TLasVector::ClassColor(unsigned cls) { return cls < 24 ? kClassColors[cls] : 0; }

// One component above 255 shows 16-bit colours, and all three are then scaled down: (65280, 32768,
// 0) gives (255, 128, 0), while (200, 100, 50) is kept as it is.
uint32_t TLasVector::RgbColor(uint16_t red, uint16_t green, uint16_t blue) {
  if (red > 255 || green > 255 || blue > 255) return Rgb(red >> 8, green >> 8, blue >> 8);
  return Rgb(red, green, blue);
}

XGeoMap* TLasVector::Map() const { return m_File; }

void TLasVector::SetZRange(double zmin, double zmax) {
  m_ZRange[0] = zmin;
  m_ZRange[1] = zmax;
}

// Slots needed at one point in every step: 1000 points at step 3 need 333. A step of 0 counts as
// 1, and the result is never 0, so the arrays have at least one slot.
uint32_t TLasVector::Capacity(uint32_t step) const {
  return std::max<uint32_t>(1, PtCount / std::max<uint32_t>(1, step));
}

// The real count once loaded, which may be lower than the capacity; before that, an estimate from
// the current step.
uint32_t TLasVector::NbPt() const {
  if (m_Loaded != 0) return m_Loaded;
  return Capacity(gCurrentStep);
}

uint32_t TLasVector::ReadPoints(uint32_t capacity, double* xy, double* z, uint32_t* colors,
                                const TLasLoadSettings& settings, double* gps) {
  return m_File->LoadPoints(m_First, capacity, xy, z, colors, settings, gps);
}

std::unique_ptr<TLasVector> TLasVector::NewPage() const {
  return std::make_unique<TLasVector>(m_File, m_First, PtCount);
}

bool TLasVector::ReadAttributes(std::vector<std::string>& list) const {
  if (m_File == nullptr) return false;
  // A page shows the dates of its own load; the range kept by the file is that of its last load,
  // which may have been for another block.
  if (m_bPage) return m_File->HeaderAttributes(list, m_GpsRange[0], m_GpsRange[1]);
  return m_File->HeaderAttributes(list);
}

// All or nothing: on failure, or when no point is kept, the block is left unloaded.
bool TLasVector::LoadGeom() {
  Unload();
  if (m_File == nullptr) return false;
  TLasLoadSettings s = DisplaySettings();
  if (m_bPage) s.mode = TLasViewPage;
  // Sized from the copied step, not from the shared one, which may change before the read.
  const uint32_t n = Capacity(s.step);
  XYArray = new (std::nothrow) double[2 * size_t(n)];
  ZArray = new (std::nothrow) double[n];
  m_Colors.reset(new (std::nothrow) uint32_t[n]);
  if (XYArray == nullptr || ZArray == nullptr || !m_Colors) {
    Unload();
    return false;
  }
  m_Loaded = ReadPoints(n, XYArray, ZArray, m_Colors.get(), s, m_GpsRange);
  if (m_Loaded == 0) {
    Unload();
    return false;
  }
  return true;
}

void TLasVector::Unload() {
  FreeXY();
  delete[] ZArray;
  ZArray = nullptr;
  m_Colors.reset();
  // With the count at 0, PointColor and NbPt no longer rely on the freed arrays.
  m_Loaded = 0;
}

// Aims at one point per `pixels` screen pixels. A 100 by 100 frame at pixel size 2 covers 2500
// pixels; with 1000 points and 16 pixels each, 16000 / 2500 = 6.4 gives step 6. A frame of no area
// makes the quotient non-finite and keeps step 1, and the cap keeps the conversion within 32 bits.
void TLasVector::ChooseStep(double points, const XFrame& frame, double pixelSize, double pixels) {
  uint32_t step = gChosenStep;
  if (step == 0) {
    step = 1;
    if (pixelSize > 0.0) {
      const double cells = (frame.Width() / pixelSize) * (frame.Height() / pixelSize);
      const double v = std::floor(pixels * points / cells);
      if (std::isfinite(v) && v >= 1.0) step = v >= 4294967295.0 ? 4294967295u : uint32_t(v);
    }
  }
  gCurrentStep = step;
}

bool TLasVector::PrepareDraw(const double& pixelSize) {
  ChooseStep(PtCount, Bounds, pixelSize, 16.0);
  return true;
}

// Tests the frame first, so a point outside costs no read. It ignores the drawing step but keeps
// the class filter. Squared distances are compared and the root taken once; on false, z and dist
// are unchanged.
bool TLasVector::FindNearest(const XPt2D& p, double& z, double& dist) {
  if (m_File == nullptr || !Bounds.IsIn(p)) return false;
  TLasLoadSettings s;
  s.classFilter = gClassFilter;
  std::vector<double> xy(2 * size_t(PtCount)), zs(PtCount);
  const uint32_t n = ReadPoints(PtCount, xy.data(), zs.data(), nullptr, s, nullptr);
  double best = 9e99;
  for (uint32_t i = 0; i < n; i++) {
    const double d2 = Dist2(p, XPt2D(xy[2 * size_t(i)], xy[2 * size_t(i) + 1]));
    if (d2 < best) {
      best = d2;
      z = zs[i];
    }
  }
  if (!(best < 9e99)) return false;
  dist = std::sqrt(best);
  return true;
}

int TLasVector::PointColor(uint32_t i) const {
  if (!m_Colors || i >= m_Loaded) return 0;
  return int(m_Colors[i]);
}

bool TLasVector::WriteHtml(std::ostream& out) {
  // A copy of the block with arrays of its own, so that the page neither waits for
  // nor disturbs the drawing of this block; loaded before the page is written so that
  // its dates are those of its points.
  std::unique_ptr<TLasVector> page = NewPage();
  page->Bounds = Bounds;
  page->SetZRange(m_ZRange[0], m_ZRange[1]);
  page->OwnerClass = OwnerClass;
  // Must be set before LoadGeom, which picks the page colours from it; ReadAttributes then uses it
  // to choose the dates.
  page->m_bPage = true;
  page->LoadGeom();
  // The qualified call runs the base version on the copy; a plain call would come back here and
  // make copies without end.
  return page->XGeoVector::WriteHtml(out);
}
