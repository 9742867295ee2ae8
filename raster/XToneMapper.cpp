/*
 * Enhances an RGB image in place: an optional contrast stretch, up to four tone-curve stages, a
 * saturation correction, then an optional unsharp mask. Each stage averages the current RGB to
 * grey, blurs it and bends every sample by a curve that its blurred grey selects, so a later stage
 * sees the result of the earlier one. The integer operator reads the curves from tables that its
 * setters mark stale and Process rebuilds; the real-valued one evaluates Curve directly. Both set
 * m_fCurvePower for a stage before calling Curve, so one object cannot serve two simultaneous
 * Process calls.
 */
#include "XToneMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XToneMapper {

namespace {

// A NaN comes out as lo, because std::max keeps its first argument when the comparison is false.
float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

int Clamp255(int v) { return std::min(255, std::max(0, v)); }

// The coefficient of the integer blur (16 fractional bits), 0 for no blur. A blur of
// zero or below gives none before anything is divided by it.
uint32_t BlurCoefficient(float b) {
  if (!(b > 0.f)) return 0;
  // A larger b brings a closer to 1 and so smooths more: b = 4 gives a * a of about 0.61. A tiny b
  // can underflow a to 0, which the next test turns into no blur.
  const double a = std::exp(std::sqrt(2.) * std::log(0.5) / b);
  if (!(a > 0. && a < 1.)) return 0;
  return uint32_t(a * a * 65536.);
}

// One run of the first-order filter, forwards then backwards; the state carries 8
// fractional bits and sample 0 is never changed.
void BlurRun(uint8_t* x, size_t n, size_t step, uint32_t k) {
  if (n < 2) return;
  uint32_t s = uint32_t(x[0]) * 256;
  auto next = [&](uint8_t& v) {
    // The weights add up to 65535 and both s and 256 * v stay at or below 65280, so the sum peaks
    // at 4278124800 and fits 32 bits. The top byte is the new sample; the top 16 bits are the next
    // state.
    const uint32_t u = k * s + (65535u - k) * 256u * v;
    v = uint8_t(u >> 24);
    s = u >> 16;
  };
  for (size_t i = 1; i < n; i++) next(x[i * step]);
  // The state is not reset, so the backward run starts from where the forward one ended. Stopping
  // at 1 also keeps the unsigned index from wrapping below zero.
  for (size_t i = n - 1; i >= 1; i--) next(x[i * step]);
}

}  // namespace

ToneMappingBase::ToneMappingBase() { m_Stages[0].enabled = true; }

void ToneMappingBase::SetStageBlur(int stage, float blur) {
  if (stage >= 0 && stage < kStages) m_Stages[stage].blur = Clamp(blur, 0.f, 10000.f);
}

void ToneMappingBase::SetStagePower(int stage, float power) {
  if (stage >= 0 && stage < kStages) m_Stages[stage].power = Clamp(power, 0.f, 100.f);
}

void ToneMappingBase::SetBrightenedSaturationWeight(int weight) {
  m_nBrightenedSaturation = std::min(100, std::max(0, weight));
}

void ToneMappingBase::SetSaturationWeight(int weight) {
  m_nSaturation = std::min(100, std::max(0, weight));
}

void ToneMappingBase::SetCurveKind(int kind) { m_nCurve = std::min(1, std::max(0, kind)); }

float ToneMappingBase::StageBlur(int stage) const {
  return stage >= 0 && stage < kStages ? m_Stages[stage].blur : 0.f;
}

// The virtual setters make a ToneMappingInt target mark its tables stale; writing its stages or
// curve kind directly would leave old curves in use. m_fCurvePower is not copied, since it is
// recomputed for each stage.
void ToneMappingBase::CopyParameters(const ToneMappingBase& other) {
  for (int s = 0; s < kStages; s++) {
    SetStageEnabled(s, other.m_Stages[s].enabled);
    SetStagePower(s, other.m_Stages[s].power);
    SetStageBlur(s, other.m_Stages[s].blur);
  }
  SetBrightenedSaturationWeight(other.m_nBrightenedSaturation);
  SetSaturationWeight(other.m_nSaturation);
  SetStretchContrast(other.m_bStretch);
  SetCurveKind(other.m_nCurve);
  m_fBlurScale = other.m_fBlurScale;
  m_Sharpening = other.m_Sharpening;
}

// No table is marked here: UpdateTables leaves the flag of a disabled stage raised, so a stage
// enabled later still gets its pending rebuild.
void ToneMappingBase::SetStageEnabled(int stage, bool on) {
  if (stage >= 0 && stage < kStages) m_Stages[stage].enabled = on;
}

// Unlike a stage blur, this blur is stored unclamped; the blur functions do nothing for a value of
// zero or below.
void ToneMappingBase::SetSharpening(bool on, float power, float blur, int threshold) {
  m_Sharpening.enabled = on;
  m_Sharpening.power = Clamp(power, 0.f, 100.f);
  m_Sharpening.blur = blur;
  m_Sharpening.threshold = std::min(100, std::max(0, threshold));
}

double ToneMappingBase::Curve(double x1, double x2) const {
  const double P = m_fCurvePower;
  if (m_nCurve == 0) {
    // The exponent is 1 at a grey of 0.5, where both branches return x1 unchanged, and grows
    // towards either extreme. Bright surroundings darken the pixel and dark ones brighten it: with
    // P = 16.43, x1 = 0.5 gives about 0.23 at x2 = 1 and 0.77 at x2 = 0.
    const double p = std::pow(10., std::fabs(2. * x2 - 1.) * P * 0.02);
    return x2 >= 0.5 ? std::pow(x1, p) : 1. - std::pow(1. - x1, p);
  }
  if (m_nCurve == 1) {
    // Two straight segments joining (0, 0), (p, 1 - p) and (1, 1). With P in 0..100 and x2 in 0..1
    // the exponent stays within -4..4, so p never reaches 0 or 1 and neither division fails.
    const double p = 1. / (1. + std::exp(-(2. * x2 - 1.) * P * 0.04));
    return x1 < p ? x1 * (1. - p) / p : (1. - p) + (x1 - p) * p / (1. - p);
  }
  return 0.5;
}

ToneMappingInt::ToneMappingInt() {
  for (int s = 0; s < kStages; s++) {
    m_Tables[s].assign(65536, 0);
    m_bRebuild[s] = true;
  }
}

void ToneMappingInt::SetStagePower(int stage, float power) {
  ToneMappingBase::SetStagePower(stage, power);
  if (stage >= 0 && stage < kStages) m_bRebuild[stage] = true;
}

// All the tables depend on the curve kind, so all are marked, whereas a power change marks just
// its own stage.
void ToneMappingInt::SetCurveKind(int kind) {
  ToneMappingBase::SetCurveKind(kind);
  for (bool& flag : m_bRebuild) flag = true;
}

void ToneMappingInt::UpdateTables() {
  for (int s = 0; s < kStages; s++) {
    if (!m_bRebuild[s] || !m_Stages[s].enabled) continue;
    // Curve reads this member, so it must be set before the table is filled. The 1.5 exponent
    // softens low settings: a power of 30 becomes about 16.4, while 100 stays 100.
    m_fCurvePower = float(100. * std::pow(m_Stages[s].power / 100., 1.5));
    uint8_t* table = m_Tables[s].data();
    // i is the pixel's value and j the blurred grey. At power 30 with the power curve, value 128
    // maps to 58 for grey 255 and to 197 for grey 0.
    for (int i = 0; i < 256; i++)
      for (int j = 0; j < 256; j++)
        table[i * 256 + j] = uint8_t(Clamp255(int(255. * Curve(i / 255., j / 255.))));
    m_bRebuild[s] = false;
  }
}

void ToneMappingInt::Blur(uint8_t* data, int w, int h, float b) {
  const uint32_t k = BlurCoefficient(b);
  if (k == 0 || w <= 0 || h <= 0) return;
  for (int y = 0; y < h; y++) BlurRun(data + size_t(y) * w, size_t(w), 1, k);
  // The columns are filtered over the result of the rows, with a step of one row width between
  // samples.
  for (int x = 0; x < w; x++) BlurRun(data + x, size_t(h), size_t(w), k);
}

// With a = 67 and a threshold of 50 the limits are 33 and 16: h = 33 is returned whole, 20 gives
// 8, -20 gives -8 and 16 gives 0. A threshold of 0 returns h unchanged.
int SharpenStep(int h, int a, int threshold) {
  const int m = std::abs(h);
  if (m >= a * threshold / 100) return h;
  const int low = a * threshold / 200;
  if (m <= low) return 0;
  return h > 0 ? 2 * (m - low) : -2 * (m - low);
}

namespace {

// The pixel rebuilt from a hue in six sectors of 4096 steps, a saturation and a value
// (0..255), in 8-bit fixed point.
void HsvToRgb(int hue, int sat, int val, uint8_t* p) {
  // Within a sector one channel holds val, one holds lo and the third slides between them. Hue
  // 2048 with saturation 255 and value 200 gives 200, 100, 0, from which Hue finds 2048 again.
  const int sector = hue / 4096, f = hue % 4096;
  const int lo = val * (255 - sat) / 255;
  const int down = val * (255 - sat * f / 4096) / 255;
  const int up = val * (255 - sat * (4096 - f) / 4096) / 255;
  int r, g, b;
  switch (sector) {
    case 0:
      r = val, g = up, b = lo;
      break;
    case 1:
      r = down, g = val, b = lo;
      break;
    case 2:
      r = lo, g = val, b = up;
      break;
    case 3:
      r = lo, g = down, b = val;
      break;
    case 4:
      r = up, g = lo, b = val;
      break;
    default:
      r = val, g = lo, b = down;
      break;
  }
  p[0] = uint8_t(Clamp255(r));
  p[1] = uint8_t(Clamp255(g));
  p[2] = uint8_t(Clamp255(b));
}

int Hue(const uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  const int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  const int d = mx - mn;
  // A grey pixel has no hue; leaving here also avoids dividing by zero.
  if (d == 0) return 0;
  int h;
  if (mx == r)
    h = (g >= b) ? (g - b) * 4096 / d : 6 * 4096 - (b - g) * 4096 / d;
  else if (mx == g)
    h = 2 * 4096 + (b - r) * 4096 / d;
  else
    h = 4 * 4096 + (r - g) * 4096 / d;
  return std::min(6 * 4096 - 1, std::max(0, h));
}

}  // namespace

void ToneMappingInt::Process(uint8_t* rgb, int w, int h) {
  if (!rgb || w <= 0 || h <= 0) return;
  UpdateTables();
  const size_t n = size_t(w) * h;
  // Taken before the stretch, because the saturation step compares the result with the pixels as
  // they came in.
  const std::vector<uint8_t> original(rgb, rgb + 3 * n);

  if (m_bStretch) {
    size_t count[256] = {};
    for (size_t i = 0; i < 3 * n; i++) count[rgb[i]]++;
    // One thousandth of the samples, all channels counted together, may be passed over at each
    // end: 3000 for a megapixel image. Sharing one range between the channels avoids a separate
    // scaling for each.
    const size_t cut = 3 * n / 1000;
    int low = 0, high = 255;
    size_t run = 0;
    for (int v = 0; v < 256; v++)
      if ((run += count[v]) > cut) {
        low = v;
        break;
      }
    run = 0;
    for (int v = 255; v >= 0; v--)
      if ((run += count[v]) > cut) {
        high = v;
        break;
      }
    // A flat image would divide by zero below; the range 0..255 leaves its samples unchanged.
    if (low >= high) low = 0, high = 255;
    for (size_t i = 0; i < 3 * n; i++)
      rgb[i] = uint8_t(Clamp255((rgb[i] - low) * 256 / (high - low)));
  }

  std::vector<uint8_t> grey(n);
  auto greyOf = [&] {
    for (size_t k = 0; k < n; k++)
      grey[k] = uint8_t((rgb[3 * k] + rgb[3 * k + 1] + rgb[3 * k + 2]) / 3);
  };
  for (int s = 0; s < kStages; s++) {
    if (!m_Stages[s].enabled) continue;
    // The grey is taken again for each stage, since the previous one has changed the pixels and
    // the blur has overwritten the buffer.
    greyOf();
    Blur(grey.data(), w, h, m_Stages[s].blur / m_fBlurScale);
    const uint8_t* table = m_Tables[s].data();
    for (size_t k = 0; k < n; k++)
      for (int c = 0; c < 3; c++) rgb[3 * k + c] = table[rgb[3 * k + c] * 256 + grey[k]];
  }

  if (m_nSaturation != 100 || m_nBrightenedSaturation != 100) {
    const int W = m_nSaturation, B = m_nBrightenedSaturation;
    for (size_t k = 0; k < n; k++) {
      const uint8_t* o = &original[3 * k];
      uint8_t* p = &rgb[3 * k];
      const int d = std::max(o[0], std::max(o[1], o[2])), e0 = std::min(o[0], std::min(o[1], o[2]));
      const int f = std::max(p[0], std::max(p[1], p[2])), e = std::min(p[0], std::min(p[1], p[2]));
      // A black result has no saturation to compute, and f divides below.
      if (f == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      const int sOrig = d == 0 ? 0 : (d - e0) * 255 / d;
      // W is the share of the processed saturation, the rest coming from the original pixel.
      int l = (sOrig * (100 - W) + W * ((f - e) * 255 / f)) / 100;
      // For a brightened pixel, B sets how much of l is kept against l reduced by the brightening
      // ratio. With d = 100, f = 199 and l = 120, B = 0 gives 60 and B = 50 gives 90.
      if (d < f) l = (d * l / (f + 1) * (100 - B) + l * B) / 100;
      HsvToRgb(Hue(p), Clamp255(l), f, p);
    }
  }

  if (m_Sharpening.enabled) {
    greyOf();
    std::vector<uint8_t> blurred = grey;
    Blur(blurred.data(), w, h, m_Sharpening.blur / m_fBlurScale);
    const double q = m_Sharpening.power / 100.;
    // The amount grows with the cube of the power: 30 gives 67 and 100 gives 2500.
    const int a = int(250. * 10. * q * q * q);
    for (size_t k = 0; k < n; k++) {
      // With a = 67 and threshold 0, a pixel 10 levels above its blurred grey gets 670 / 100 = 6
      // added to each channel. Equal additions keep the channel differences unless a sample is
      // clamped.
      const int add =
          SharpenStep(a * (int(grey[k]) - int(blurred[k])) / 100, a, m_Sharpening.threshold);
      if (add == 0) continue;
      for (int c = 0; c < 3; c++) rgb[3 * k + c] = uint8_t(Clamp255(rgb[3 * k + c] + add));
    }
  }
}

namespace {

// The real-valued blur: four directional passes, twice.
void BlurFloat(std::vector<double>& v, int w, int h, double b) {
  if (!(b >= 0.3)) return;
  // a2 is the weight of the previous sample: 0.5 for b = 4. The integer blur has its own formula,
  // so the same b does not smooth equally in both.
  const double a = std::exp(std::log(0.25) / b), a2 = a * a;
  auto run = [&](size_t start, size_t count, ptrdiff_t step) {
    double prev = v[start];
    for (size_t i = 1; i < count; i++) {
      double& x = v[size_t(ptrdiff_t(start) + ptrdiff_t(i) * step)];
      // The small constant keeps the state from decaying into denormal numbers across black areas.
      x = (1. - a2) * x + a2 * prev + 1e-15;
      prev = x;
    }
  };
  for (int pass = 0; pass < 2; pass++) {
    for (int y = 0; y < h; y++) {
      run(size_t(y) * w, size_t(w), 1);
      // Each direction restarts from the sample at its own end, with a signed step for the way
      // back.
      run(size_t(y) * w + size_t(w) - 1, size_t(w), -1);
    }
    for (int x = 0; x < w; x++) {
      run(size_t(x), size_t(h), w);
      run(size_t(h - 1) * w + size_t(x), size_t(h), -w);
    }
  }
}

}  // namespace

void ToneMappingFloat::Process(uint8_t* rgb, int w, int h) {
  if (!rgb || w <= 0 || h <= 0) return;
  const size_t n = size_t(w) * h;
  std::vector<double> v(3 * n);
  for (size_t i = 0; i < 3 * n; i++) v[i] = rgb[i] / 255.;
  const std::vector<double> original = v;

  if (m_bStretch) {
    size_t count[256] = {};
    for (double x : v) count[std::min(255, std::max(0, int(x * 255.)))]++;
    const size_t cut = 3 * n / 1000;
    int low = 0, high = 255;
    size_t run = 0;
    for (int i = 0; i < 256; i++)
      if ((run += count[i]) > cut) {
        low = i;
        break;
      }
    run = 0;
    for (int i = 255; i >= 0; i--)
      if ((run += count[i]) > cut) {
        high = i;
        break;
      }
    if (low >= high) low = 0, high = 255;
    // The stretch maps low to 0 and high to 1; what lies outside is clamped.
    const double lo = low / 255., hi = high / 255.;
    for (double& x : v) x = std::min(1., std::max(0., (x - lo) / (hi - lo)));
  }

  std::vector<double> grey(n);
  auto greyOf = [&] {
    for (size_t k = 0; k < n; k++) grey[k] = (v[3 * k] + v[3 * k + 1] + v[3 * k + 2]) / 3.;
  };
  for (int s = 0; s < kStages; s++) {
    if (!m_Stages[s].enabled) continue;
    // Must precede the Curve calls below, which read it; no table is kept here.
    m_fCurvePower = float(100. * std::pow(m_Stages[s].power / 100., 1.5));
    greyOf();
    BlurFloat(grey, w, h, m_Stages[s].blur / m_fBlurScale);
    for (size_t k = 0; k < n; k++)
      for (int c = 0; c < 3; c++)
        v[3 * k + c] = std::min(1., std::max(0., Curve(v[3 * k + c], grey[k])));
  }

  if (m_nSaturation != 100 || m_nBrightenedSaturation != 100) {
    const double W = m_nSaturation, B = m_nBrightenedSaturation;
    for (size_t k = 0; k < n; k++) {
      const double* o = &original[3 * k];
      double* p = &v[3 * k];
      const double d = std::max(o[0], std::max(o[1], o[2])),
                   e0 = std::min(o[0], std::min(o[1], o[2]));
      const double f = std::max(p[0], std::max(p[1], p[2])),
                   e = std::min(p[0], std::min(p[1], p[2]));
      if (f <= 0.) {
        p[0] = p[1] = p[2] = 0.;
        continue;
      }
      const double sOrig = d <= 0. ? 0. : (d - e0) / d;
      double l = (sOrig * (100. - W) + W * ((f - e) / f)) / 100.;
      // The same reduction as in the integer version, but dividing by f itself, which the test
      // above has shown to be positive.
      if (d < f) l = (d * l / f * (100. - B) + l * B) / 100.;
      // Hue in degrees from the processed channels, rebuilt with value f and saturation l.
      const double delta = f - e;
      double hue = 0.;
      if (delta > 0.) {
        if (f == p[0])
          hue = 60. * std::fmod((p[1] - p[2]) / delta + 6., 6.);
        else if (f == p[1])
          hue = 60. * ((p[2] - p[0]) / delta + 2.);
        else
          hue = 60. * ((p[0] - p[1]) / delta + 4.);
      }
      // c is the spread between the largest and smallest channels, x the middle channel's part and
      // m the common base. With f = 0.8, l = 0.5 and hue 30 they are 0.4, 0.2 and 0.4, giving 0.8,
      // 0.6, 0.4.
      const double c = f * l, x = c * (1. - std::fabs(std::fmod(hue / 60., 2.) - 1.)), m = f - c;
      double r = 0., g = 0., b = 0.;
      switch (int(hue / 60.) % 6) {
        case 0:
          r = c, g = x;
          break;
        case 1:
          r = x, g = c;
          break;
        case 2:
          g = c, b = x;
          break;
        case 3:
          g = x, b = c;
          break;
        case 4:
          r = x, b = c;
          break;
        default:
          r = c, b = x;
          break;
      }
      p[0] = r + m, p[1] = g + m, p[2] = b + m;
    }
  }

  if (m_Sharpening.enabled) {
    greyOf();
    std::vector<double> blurred = grey;
    BlurFloat(blurred, w, h, m_Sharpening.blur / m_fBlurScale);
    // As the integer version, in sample units of 1/255.
    const double q = m_Sharpening.power / 100.;
    const double a = 250. * 10. * q * q * q, t = m_Sharpening.threshold;
    for (size_t k = 0; k < n; k++) {
      const double hv = a * (grey[k] - blurred[k]) * 255. / 100., m = std::fabs(hv);
      double add = 0.;
      if (m >= a * t / 100.)
        add = hv;
      else if (m > a * t / 200.)
        add = (hv > 0 ? 2. : -2.) * (m - a * t / 200.);
      for (int c = 0; c < 3; c++)
        v[3 * k + c] = std::min(1., std::max(0., v[3 * k + c] + add / 255.));
    }
  }
  // The caller's buffer is written only here, and fractions are dropped: 0.5 becomes 127.
  for (size_t i = 0; i < 3 * n; i++) rgb[i] = uint8_t(std::min(255., std::max(0., v[i] * 255.)));
}

// The other settings keep their defaults: stretch on, stage 0 alone enabled, and both saturation
// weights at 100, which skips that step. Every call builds a new mapper and so refills the table
// of stage 0.
void ProcessRgb(uint8_t* rgb, int w, int h) {
  ToneMappingInt mapper;
  mapper.SetSharpening(true, 30.f, 4.f, 0);
  mapper.Process(rgb, w, h);
}

}  // namespace XToneMapper
