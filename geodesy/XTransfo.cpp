/*
 * Finds, for a pixel of an output image, the position to read in the input image, and fits plane
 * transformations to point pairs. The geodetic transforms go from pixel to ground, through the
 * converter, to an input pixel; the interpolating one converts only the ends of a segment along
 * the row and needs ComputeStep first. The world file transform needs a successful read and then
 * Dimension, which sets the output origin, before Direct. The affinity and the similarity share
 * their centred sums and robust loop, and control points become a world file transform through the
 * affinity.
 */
#include "XTransfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <locale>
#include <ostream>
#include <string>

#include "XBase.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeodConverter.h"
#include "XGeoref.h"
#include "XParserXML.h"

namespace {

// Most reductions of the trial cell before ComputeStep gives up.
constexpr int kMaxReductions = 100;

void NoInput(double* colIn, double* rowIn) {
  *colIn = XGEO_NO_DATA;
  *rowIn = XGEO_NO_DATA;
}

// Means and centred sums of a set of pairs (source q mapped onto target p; u = q - q
// mean, v = p - p mean).
struct PairSums {
  XPt2D q, p;                           // means of the sources and of the targets
  double sxx = 0., sxy = 0., syy = 0.;  // sums of ux ux, ux uy, uy uy
  double uxvx = 0., uyvx = 0., uxvy = 0., uyvy = 0.;
  // Not centred, unlike the other sums: it gives XSimilarity2D::Solve the scale of the rounding
  // error against which a zero spread is judged.
  double sourceSize = 0.;  // sum of the squared source coordinates
};

// Takes two passes, the means first and then the products of centred coordinates. Centring keeps
// precision: with coordinates near 5,000,000 the raw squares reach 2.5e13 and leave few digits for
// differences of a few metres. n must be at least 1, which the constructors and the Estimate
// methods ensure before they call Solve.
PairSums SumPairs(size_t n, const XPt2D* targets, const XPt2D* sources) {
  PairSums s;
  for (size_t i = 0; i < n; i++) {
    s.q = s.q + sources[i];
    s.p = s.p + targets[i];
    s.sourceSize += sources[i].X * sources[i].X + sources[i].Y * sources[i].Y;
  }
  s.q = s.q / static_cast<double>(n);
  s.p = s.p / static_cast<double>(n);
  for (size_t i = 0; i < n; i++) {
    const XPt2D u = sources[i] - s.q, v = targets[i] - s.p;
    s.sxx += u.X * u.X;
    s.sxy += u.X * u.Y;
    s.syy += u.Y * u.Y;
    s.uxvx += u.X * v.X;
    s.uyvx += u.Y * v.X;
    s.uxvy += u.X * v.Y;
    s.uyvy += u.Y * v.Y;
  }
  return s;
}

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

template <class Transform>
XPt2D Rms(const Transform& t, int n, const XPt2D* targets, const XPt2D* sources) {
  double sx = 0., sy = 0.;
  for (int i = 0; i < n; i++) {
    const XPt2D r = t.Residual(targets[i], sources[i]);
    sx += r.X * r.X;
    sy += r.Y * r.Y;
  }
  if (n <= 0) return XPt2D();
  return XPt2D(std::sqrt(sx / n), std::sqrt(sy / n));
}

// Estimates from all pairs, then drops the pair of largest residual while that
// residual exceeds factor times the mean one. A largest residual within rounding of
// the targets' coordinates (a trillionth of their size) ends the loop too: pairs that
// fit exactly would otherwise be dropped one after the other for their rounding noise.
template <class Transform>
unsigned Robust(Transform& t, const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources,
                double factor) {
  if (!t.Estimate(targets, sources)) return 0;
  std::vector<XPt2D> p = targets, q = sources;
  double size = 0.;
  for (const XPt2D& target : targets)
    size = std::max({size, std::fabs(target.X), std::fabs(target.Y)});
  const double rounding = 1e-12 * size;
  while (true) {
    double largest = -1., sum = 0.;
    size_t worst = 0;
    for (size_t i = 0; i < p.size(); i++) {
      const double d = Norm(t.Residual(p[i], q[i]));
      sum += d;
      if (d > largest) {
        largest = d;
        worst = i;
      }
    }
    // Residuals 1, 1, 1 and 9 have a mean of 3: factor 2 drops the last pair because 9 > 6, factor
    // 3 keeps it because 9 > 9 fails. Written as a negation, the test also ends the loop when the
    // mean is NaN.
    if (!(largest > factor * (sum / static_cast<double>(p.size()))) || largest <= rounding)
      return static_cast<unsigned>(p.size());
    p.erase(p.begin() + static_cast<std::ptrdiff_t>(worst));
    q.erase(q.begin() + static_cast<std::ptrdiff_t>(worst));
    // One pair is dropped per round and the rest fitted again, because a bad pair also distorts
    // the residuals of the good ones. Once too few pairs or a degenerate set are left the result
    // is 0, and t keeps the previous fit.
    if (!t.Estimate(p, q)) return 0;
  }
}

// 17 significant digits, C locale.
std::string Digits17(double value) {
  char buffer[64];
  // Seventeen digits are enough for a double to read back as the same value; the longest such text
  // has 24 characters, well within the buffer.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, r.ptr);
}

}  // namespace

//-----------------------------------------------------------------------------
// XTransfo
//-----------------------------------------------------------------------------
XTransfo::~XTransfo() = default;

void XTransfo::Direct(double col, double row, double* colIn, double* rowIn) {
  *colIn = col;
  *rowIn = row;
}

void XTransfo::Inverse(double x, double y, double* xOut, double* yOut) {
  *xOut = x;
  *yOut = y;
}

void XTransfo::Dimension(int width, int height, int* outWidth, int* outHeight) {
  *outWidth = width;
  *outHeight = height;
}

bool XTransfo::OutputGeoref(double*, double*, double*, int16_t*) { return false; }

//-----------------------------------------------------------------------------
// XTransfoGeod
//-----------------------------------------------------------------------------
bool XTransfoGeod::Convert(const XPt2D& ground, XPt2D* in) const {
  if (!Converter) return false;
  double x = 0., y = 0.;
  if (!Converter->ConvertRad(ground.X, ground.Y, &x, &y, 0.)) return false;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  *in = XPt2D(x, y);
  return true;
}

// Rows grow downwards while northings grow upwards, hence Ymax - Y. With Xmin 1000, Ymax 5000 and
// PixelSize 2, the point (1010, 4990) is column 5, row 5.
void XTransfoGeod::InputPixel(const XPt2D& in, double* colIn, double* rowIn) const {
  *colIn = (in.X - InputFrame.Xmin) / PixelSize;
  *rowIn = (InputFrame.Ymax - in.Y) / PixelSize;
}

void XTransfoGeod::Direct(double col, double row, double* colIn, double* rowIn) {
  const XPt2D ground(OutputFrame.Xmin + PixelSize * col, OutputFrame.Ymax - PixelSize * row);
  XPt2D in;
  if (!Convert(ground, &in)) return NoInput(colIn, rowIn);
  InputPixel(in, colIn, rowIn);
}

void XTransfoGeod::Dimension(int, int, int* outWidth, int* outHeight) {
  *outWidth = XRound(OutputFrame.Width() / PixelSize);
  *outHeight = XRound(OutputFrame.Height() / PixelSize);
}

// The converter runs from the output ground to the input, so its ProjIn is the projection of the
// output image.
bool XTransfoGeod::OutputGeoref(double* xMin, double* yMax, double* resolution, int16_t* epsg) {
  *xMin = OutputFrame.Xmin;
  *yMax = OutputFrame.Ymax;
  *resolution = PixelSize;
  *epsg = static_cast<int16_t>(Converter ? XGeoPref::EpsgCode(Converter->ProjIn) : 0);
  return true;
}

//-----------------------------------------------------------------------------
// XTransfoGeodInterpol
//-----------------------------------------------------------------------------
bool XTransfoGeodInterpol::CellError(const XFrame& cell, double* error) const {
  const XPt2D corners[4] = {XPt2D(cell.Xmin, cell.Ymax), XPt2D(cell.Xmax, cell.Ymax),
                            XPt2D(cell.Xmin, cell.Ymin), XPt2D(cell.Xmax, cell.Ymin)};
  XPt2D mean, in;
  for (const XPt2D& corner : corners) {
    if (!Convert(corner, &in)) return false;
    mean = mean + in * 0.25;
  }
  // The centre converted directly is compared with the mean of the four converted corners, which
  // is what bilinear interpolation would give there. The error is the larger of the two axis
  // differences, in input units.
  if (!Convert(XPt2D((cell.Xmin + cell.Xmax) / 2, (cell.Ymin + cell.Ymax) / 2), &in)) return false;
  *error = std::max(std::fabs(in.X - mean.X), std::fabs(in.Y - mean.Y));
  return std::isfinite(*error);
}

bool XTransfoGeodInterpol::ComputeStep() {
  const XFrame& f = OutputFrame;
  if (f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.) return false;
  if (!(PixelSize > 0.)) return false;
  XFrame cell = f;
  for (int reductions = 0;; reductions++) {
    double error = 0.;
    if (!CellError(cell, &error)) return false;
    // The cell starts as the whole frame and shrinks until interpolation errs by less than a tenth
    // of a pixel: with 5 m pixels an error of 0.3 m passes and one of 0.6 m does not.
    if (error < 0.1 * PixelSize) break;
    if (reductions == kMaxReductions) return false;
    cell.Scale(-0.1);
    if (cell.Xmin > cell.Xmax || cell.Ymin > cell.Ymax) return false;
  }
  // The smaller side is never longer than the width just tested, so a segment along X stays within
  // the accepted error.
  const double step = std::min(cell.Width(), cell.Height());
  const XPt2D start(f.Xmin, f.Ymax), end(std::min(f.Xmax, f.Xmin + step), f.Ymax);
  XPt2D startIn, endIn;
  // The members change only after both ends convert, so a failed call leaves the earlier step and
  // segment as they were.
  if (!Convert(start, &startIn) || !Convert(end, &endIn)) return false;
  Step = step;
  SegStart = start;
  SegEnd = end;
  SegStartIn = startIn;
  SegEndIn = endIn;
  m_bStartIn = m_bEndIn = true;
  return true;
}

// The segment restarts at the left edge, so the columns of a row are expected from left to right:
// Direct then moves it on by at most one step per call.
void XTransfoGeodInterpol::StartRow(double y) {
  SegStart = XPt2D(OutputFrame.Xmin, y);
  SegEnd = XPt2D(std::min(OutputFrame.Xmax, OutputFrame.Xmin + Step), y);
  m_bStartIn = Convert(SegStart, &SegStartIn);
  m_bEndIn = Convert(SegEnd, &SegEndIn);
}

void XTransfoGeodInterpol::Direct(double col, double row, double* colIn, double* rowIn) {
  Ground = XPt2D(PixelSize * col + OutputFrame.Xmin, OutputFrame.Ymax - PixelSize * row);
  // Another row: restart the cache on it, whether it lies below or above the cached one.
  if (!(std::fabs(Ground.Y - SegStart.Y) < 0.99 * PixelSize)) StartRow(Ground.Y);

  if (!(SegStart.X <= Ground.X && Ground.X <= SegEnd.X)) {
    // Left or right of the segment: advance it by one step (extrapolating when needed).
    SegStart = SegEnd;
    SegStartIn = SegEndIn;
    m_bStartIn = m_bEndIn;
    SegEnd.X = std::min(OutputFrame.Xmax, SegEnd.X + Step);
    if (SegEnd.X != SegStart.X) m_bEndIn = Convert(SegEnd, &SegEndIn);
  }

  const double length = SegEnd.X - SegStart.X;
  if (length == 0.) {
    // The segment has shrunk to the right edge: no interpolation is possible.
    XPt2D in;
    if (!Convert(Ground, &in)) return NoInput(colIn, rowIn);
    return InputPixel(in, colIn, rowIn);
  }
  // One end without a conversion voids the whole segment, even for points next to the good end.
  if (!m_bStartIn || !m_bEndIn) return NoInput(colIn, rowIn);
  // Ends at X 0 and 50 that convert to (100, 200) and (150, 201) give, for ground X 10, t = 0.2
  // and the input point (110, 200.2).
  const double t = (Ground.X - SegStart.X) / length;
  InputPixel(SegStartIn + (SegEndIn - SegStartIn) * t, colIn, rowIn);
}

//-----------------------------------------------------------------------------
// XTransfoTfw
//-----------------------------------------------------------------------------
void XTransfoTfw::Direct(double col, double row, double* colIn, double* rowIn) {
  // XMin and YMax come from Dimension, the M terms and PixelSize from Invert; both must have run.
  // With A = 2, E = -2, B = D = 0, C = XMin = 1000 and F = YMax = 5000, output pixel (10, 5) has
  // dx = 20 and dy = -10; M11 = 0.5 and M22 = -0.5 then return column 10, row 5.
  const double dx = XMin + PixelSize * col - C, dy = YMax - PixelSize * row - F;
  *colIn = M11 * dx + M12 * dy;
  *rowIn = M21 * dx + M22 * dy;
}

// Goes from an input pixel to the ground. It does not undo Direct, which starts from an output
// pixel.
void XTransfoTfw::Inverse(double x, double y, double* xOut, double* yOut) {
  *xOut = A * x + B * y + C;
  *yOut = D * x + E * y + F;
}

void XTransfoTfw::Dimension(int width, int height, int* outWidth, int* outHeight) {
  const double cols[4] = {0., double(width), 0., double(width)};
  const double rows[4] = {0., 0., double(height), double(height)};
  double xmin = 0., xmax = 0., ymin = 0., ymax = 0.;
  for (int i = 0; i < 4; i++) {
    double x, y;
    Inverse(cols[i], rows[i], &x, &y);
    xmin = i ? std::min(xmin, x) : x;
    xmax = i ? std::max(xmax, x) : x;
    ymin = i ? std::min(ymin, y) : y;
    ymax = i ? std::max(ymax, y) : y;
  }
  XMin = xmin;
  YMax = ymax;
  *outWidth = XRound((xmax - xmin) / PixelSize);
  *outHeight = XRound((ymax - ymin) / PixelSize);
}

bool XTransfoTfw::Invert() {
  const double det = A * E - B * D;
  // Relative to the sizes of the two pixel vectors, so that geographic world files
  // (1e-4 degree pixels give 1e-8) pass while collinear ones do not.
  const double columnSize = std::hypot(A, D), rowSize = std::hypot(B, E);
  if (!std::isfinite(det) || !(std::fabs(det) > 1e-12 * columnSize * rowSize)) return false;
  M11 = E / det;
  M12 = -B / det;
  M21 = -D / det;
  M22 = A / det;
  // The mean ground length of one column step and one row step: A = 3, D = 4, B = 4, E = -3 give 5
  // and 5, so the output pixel is 5.
  PixelSize = (columnSize + rowSize) / 2;
  return true;
}

bool XTransfoTfw::ReadTfw(const char* path, XError* error) {
  double t[6];
  if (!XGeorefReadWorldFile(path, t, error, "XTransfoTfw::ReadTfw")) return false;
  A = t[0];
  D = t[1];
  B = t[2];
  E = t[3];
  C = t[4];
  F = t[5];
  if (Invert()) return true;
  return XErrorError(error, "XTransfoTfw::ReadTfw", XErrCoherence);
}

bool XTransfoTfw::ReadPoints(const char* path, XError* error) {
  const char* origin = "XTransfoTfw::ReadPoints";
  if (!path) return XErrorError(error, origin, XErrOpen);
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return XErrorError(error, origin, XErrOpen);
  in.imbue(std::locale::classic());
  std::string word;
  int64_t count = 0;
  if (!(in >> word)) return XErrorError(error, origin, XErrFormat);
  if (!XScanWholeInteger(word, count)) return XGeorefBadWord(error, origin, path, word);
  if (count < 1) return XErrorError(error, origin, XErrFormat);
  // The pairs actually present, however many the count announces; a word that is not
  // a number refuses the file.
  std::vector<XPt2D> image, ground;
  for (int64_t i = 0; i < count; i++) {
    double g[4];
    // Each pair is an input column and row, then ground X and Y. An empty word is taken as the end
    // of the file, and the pairs read so far are used.
    if (XGeorefReadNumbers(in, 4, g, &word) != 4) {
      if (!word.empty()) return XGeorefBadWord(error, origin, path, word);
      break;
    }
    image.emplace_back(g[0], g[1]);
    ground.emplace_back(g[2], g[3]);
  }
  XAffinity2D affinity;
  // Ground is the target and image the source, which gives pixel to ground as in a world file.
  // Fewer than three pairs, or collinear image points, are refused here.
  if (!affinity.Estimate(ground, image)) return XErrorError(error, origin, XErrCoherence);
  A = affinity.R11;
  B = affinity.R12;
  D = affinity.R21;
  E = affinity.R22;
  C = affinity.Tx;
  F = affinity.Ty;
  if (Invert()) return true;
  return XErrorError(error, origin, XErrCoherence);
}

bool XTransfoTfw::WriteTfw(const char* path) const {
  if (!path) return false;
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  // Describes the upright output image, not the A to F that were read, so Dimension must have set
  // XMin and YMax before.
  for (double v : {PixelSize, 0., 0., -PixelSize, XMin, YMax})
    out << XGeorefNumber(v, 3, PixelSize) << '\n';
  out.flush();
  return out.good();
}

//-----------------------------------------------------------------------------
// XAffinity2D
//-----------------------------------------------------------------------------
XAffinity2D::XAffinity2D(int n, const XPt2D* targets, const XPt2D* sources) {
  if (n > 0) Solve(static_cast<size_t>(n), targets, sources);
}

bool XAffinity2D::Solve(size_t n, const XPt2D* targets, const XPt2D* sources) {
  const PairSums s = SumPairs(n, targets, sources);
  const double det = s.sxx * s.syy - s.sxy * s.sxy;
  // Collinear sources: det is zero up to rounding (it never exceeds sxx syy).
  if (!(std::fabs(det) > 1e-12 * s.sxx * s.syy)) return false;
  // Solves the centred normal equations, one 2 x 2 system per target axis with the same det.
  // Sources (0, 0), (1, 0), (0, 1) onto (10, 20), (12, 20), (10, 23) give det = 1/3, R11 = 2, R22
  // = 3, Tx = 10 and Ty = 20.
  const double r11 = (s.syy * s.uxvx - s.sxy * s.uyvx) / det;
  const double r12 = (s.sxx * s.uyvx - s.sxy * s.uxvx) / det;
  const double r21 = (s.syy * s.uxvy - s.sxy * s.uyvy) / det;
  const double r22 = (s.sxx * s.uyvy - s.sxy * s.uxvy) / det;
  const double tx = s.p.X - r11 * s.q.X - r12 * s.q.Y;
  const double ty = s.p.Y - r21 * s.q.X - r22 * s.q.Y;
  if (!AllFinite({r11, r12, r21, r22, tx, ty})) return false;
  // Stored only after every check, so a refused fit keeps the earlier one; Robust relies on this.
  R11 = r11;
  R12 = r12;
  R21 = r21;
  R22 = r22;
  Tx = tx;
  Ty = ty;
  return true;
}

XPt2D XAffinity2D::Direct(const XPt2D& p) const {
  return XPt2D(Tx + R11 * p.X + R12 * p.Y, Ty + R21 * p.X + R22 * p.Y);
}

XPt2D XAffinity2D::Inverse(const XPt2D& p) const {
  const double dx = p.X - Tx, dy = p.Y - Ty, det = R11 * R22 - R12 * R21;
  return XPt2D((R22 * dx - R12 * dy) / det, (R11 * dy - R21 * dx) / det);
}

XPt2D XAffinity2D::Residual(const XPt2D& target, const XPt2D& source) const {
  return Direct(source) - target;
}

XPt2D XAffinity2D::RmsResidual(int n, const XPt2D* targets, const XPt2D* sources) const {
  return Rms(*this, n, targets, sources);
}

bool XAffinity2D::Estimate(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources) {
  if (targets.size() != sources.size() || targets.size() < 3) return false;
  return Solve(targets.size(), targets.data(), sources.data());
}

unsigned XAffinity2D::EstimateRobust(const std::vector<XPt2D>& targets,
                                     const std::vector<XPt2D>& sources, double factor) {
  return Robust(*this, targets, sources, factor);
}

bool XAffinity2D::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML affinity = parser.FindSubParser("/affinity2d", static_cast<int>(index));
  if (affinity.IsEmpty()) return XErrorError(error, "XAffinity2D::XmlRead", XErrFormat);
  Tx = affinity.ReadNodeAsDouble("/affinity2d/Tx");
  Ty = affinity.ReadNodeAsDouble("/affinity2d/Ty");
  R11 = affinity.ReadNodeAsDouble("/affinity2d/R11");
  R12 = affinity.ReadNodeAsDouble("/affinity2d/R12");
  R21 = affinity.ReadNodeAsDouble("/affinity2d/R21");
  R22 = affinity.ReadNodeAsDouble("/affinity2d/R22");
  return true;
}

bool XAffinity2D::XmlWrite(std::ostream& out) const {
  // The element names must match those XmlRead looks up.
  out << "<affinity2d>\n";
  out << "<Tx> " << Digits17(Tx) << " </Tx>\n";
  out << "<Ty> " << Digits17(Ty) << " </Ty>\n";
  out << "<R11> " << Digits17(R11) << " </R11>\n";
  out << "<R12> " << Digits17(R12) << " </R12>\n";
  out << "<R21> " << Digits17(R21) << " </R21>\n";
  out << "<R22> " << Digits17(R22) << " </R22>\n";
  out << "</affinity2d>\n";
  return out.good();
}

//-----------------------------------------------------------------------------
// XSimilarity2D
//-----------------------------------------------------------------------------
XSimilarity2D::XSimilarity2D(int n, const XPt2D* targets, const XPt2D* sources) {
  if (n > 0) Solve(static_cast<size_t>(n), targets, sources);
}

bool XSimilarity2D::Solve(size_t n, const XPt2D* targets, const XPt2D* sources) {
  const PairSums s = SumPairs(n, targets, sources);
  const double spread = s.sxx + s.syy;
  // Coinciding sources: their spread is zero up to rounding, a trillionth of their
  // distance from the origin.
  if (!(spread > 1e-24 * s.sourceSize)) return false;
  // Least squares for a rotation with scale k: A is k cos and B is k sin. Sources (0, 0), (1, 0)
  // onto (0, 0), (0, 2) give spread 0.5, A = 0 and B = 2, a quarter turn anticlockwise and a
  // doubling. A mirror image cannot be expressed.
  const double a = (s.uxvx + s.uyvy) / spread;
  const double b = (s.uxvy - s.uyvx) / spread;
  const double tx = s.p.X - a * s.q.X + b * s.q.Y;
  const double ty = s.p.Y - b * s.q.X - a * s.q.Y;
  if (!AllFinite({a, b, tx, ty})) return false;
  A = a;
  B = b;
  Tx = tx;
  Ty = ty;
  return true;
}

XPt2D XSimilarity2D::Direct(const XPt2D& p) const {
  return XPt2D(Tx + A * p.X - B * p.Y, Ty + B * p.X + A * p.Y);
}

XPt2D XSimilarity2D::Inverse(const XPt2D& p) const {
  // k2 is the squared scale: the inverse is the opposite rotation divided by it. It is zero when
  // the targets all coincide, and no inverse exists then.
  const double dx = p.X - Tx, dy = p.Y - Ty, k2 = A * A + B * B;
  return XPt2D((A * dx + B * dy) / k2, (A * dy - B * dx) / k2);
}

XPt2D XSimilarity2D::Residual(const XPt2D& target, const XPt2D& source) const {
  return Direct(source) - target;
}

XPt2D XSimilarity2D::RmsResidual(int n, const XPt2D* targets, const XPt2D* sources) const {
  return Rms(*this, n, targets, sources);
}

bool XSimilarity2D::Estimate(const std::vector<XPt2D>& targets, const std::vector<XPt2D>& sources) {
  // Four unknowns and two equations per pair: two pairs with distinct sources are enough and fit
  // exactly.
  if (targets.size() != sources.size() || targets.size() < 2) return false;
  return Solve(targets.size(), targets.data(), sources.data());
}

unsigned XSimilarity2D::EstimateRobust(const std::vector<XPt2D>& targets,
                                       const std::vector<XPt2D>& sources, double factor) {
  return Robust(*this, targets, sources, factor);
}
