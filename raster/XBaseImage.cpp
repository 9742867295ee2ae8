/*
 * Holds the sample reading, statistics and pixel-buffer operations of raster images. The reading
 * functions get a buffer from AllocArea, have GetArea or GetZoomArea fill it, then interpret it by
 * NbBits and SampleFormat; GetRawPixel goes through GetFloatArea. The buffer functions work on
 * what they are given, many of them in place: shrinking runs from the start and widening from the
 * end, so that no pixel is overwritten before it is read. Sizes and offsets are 64-bit because the
 * product of two 32-bit sides may not fit in 32 bits.
 */
#include "XBaseImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "XBlockCache.h"
#include "XInterpol.h"

namespace {

// The loaders copy with memcpy because a sample in a byte buffer need not be aligned for its type.
// Bytes are taken in the machine's own order.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

int16_t LoadSigned16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Colour component from a conversion formula: not above 0 gives 0, not below 255
// gives 255, else truncated toward zero.
uint8_t ClampByte(double v) {
  if (v <= 0.) return 0;
  if (v >= 255.) return 255;
  return uint8_t(v);
}

// Adds `values` interleaved samples of `ns` per pixel to the per-sample minimum,
// maximum and sum; `load` reads sample s of the buffer.
template <typename Load>
void AddStatistics(const uint8_t* p, uint64_t values, uint32_t ns, double* min, double* max,
                   double* sum, Load load) {
  // The inner loop advances s by a whole pixel, so `values` must be a multiple of ns. The caller
  // sets the starting minimum, maximum and sum.
  for (uint64_t s = 0; s < values;) {
    for (uint32_t k = 0; k < ns; k++, s++) {
      const double v = load(p, s);
      if (v < min[k]) min[k] = v;
      if (v > max[k]) max[k] = v;
      sum[k] += v;
    }
  }
}

// Counts the bytes of `values` interleaved samples into ns histograms of 256 bins.
// Neighbouring pixels often repeat a value: consecutive pixels go to four copies of the
// histograms in turn, so that an increment does not wait for the one before it. The
// copies count in 32 bits, emptied into the histograms every 2^28 pixels.
void CountBytes(const uint8_t* p, uint64_t values, uint32_t ns, uint64_t* histogram) {
  const size_t copy = size_t(ns) * 256;
  // Copy t holds its ns histograms from t * copy, and channel k starts 256 * k further on.
  std::vector<uint32_t> counts(4 * copy);
  uint32_t* c = counts.data();
  const uint64_t pixels = values / ns;
  constexpr uint64_t kChunk = uint64_t(1) << 28;
  for (uint64_t first = 0; first < pixels; first += kChunk) {
    std::fill(counts.begin(), counts.end(), 0u);
    const uint64_t end = std::min(pixels, first + kChunk);
    uint64_t i = first;
    if (ns == 3) {
      // The test i + 3 < end keeps all four pixels inside the chunk.
      for (; i + 3 < end; i += 4) {
        const uint8_t* q = p + 3 * i;
        c[q[0]]++, c[256 + q[1]]++, c[512 + q[2]]++;
        c[copy + q[3]]++, c[copy + 256 + q[4]]++, c[copy + 512 + q[5]]++;
        c[2 * copy + q[6]]++, c[2 * copy + 256 + q[7]]++, c[2 * copy + 512 + q[8]]++;
        c[3 * copy + q[9]]++, c[3 * copy + 256 + q[10]]++, c[3 * copy + 512 + q[11]]++;
      }
    } else if (ns == 1) {
      for (; i + 3 < end; i += 4)
        c[p[i]]++, c[copy + p[i + 1]]++, c[2 * copy + p[i + 2]]++, c[3 * copy + p[i + 3]]++;
    }
    // Finishes the last pixels of a chunk, and counts all of them when ns is neither 1 nor 3. A
    // bin grows by at most 2^28 per chunk, well within 32 bits.
    for (; i < end; i++)
      for (uint32_t k = 0; k < ns; k++) c[size_t(k) * 256 + p[i * ns + k]]++;
    for (size_t b = 0; b < copy; b++)
      histogram[b] += uint64_t(c[b]) + c[copy + b] + c[2 * copy + b] + c[3 * copy + b];
  }
}

template <typename T>
std::unique_ptr<T[]> NewArray(uint64_t n) {
  // Dividing the limit avoids the overflow that n * sizeof(T) could have. The elements are not
  // initialised, and null means too large or out of memory.
  if (n > uint64_t(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
}

}  // namespace

// The object owns ColorMap, which must be null or come from new[].
XBaseImage::~XBaseImage() { delete[] ColorMap; }

std::string XBaseImage::GetInfo() {
  std::ostringstream out;
  // The classic locale keeps a point as the decimal mark and adds no digit grouping, whatever the
  // global locale.
  out.imbue(std::locale::classic());
  out << "Largeur:" << Width << ";Hauteur:" << Height << ";Nb Bits:" << NbBits
      << ";Nb Sample:" << NbSample << ";Xmin:" << Xmin << ";Ymax:" << Ymax << ";GSD:" << Gsd << ";";
  return out.str();
}

// Bytes of one pixel in a read buffer: 16 bits with 3 samples give 6. One-bit samples take a whole
// byte each, and a depth such as 12 gives 0.
uint32_t XBaseImage::NbByte() {
  if (NbBits % 8 == 0) return uint32_t(NbBits / 8) * NbSample;
  if (NbBits == 1) return NbSample;
  return 0;
}

// The caller owns the array and frees it with delete[]. Null means that the size overflows or
// memory is short; an area of zero bytes still gives a non-null pointer.
uint8_t* XBaseImage::AllocArea(uint32_t w, uint32_t h) {
  const uint64_t pixels = uint64_t(w) * h;
  const uint64_t bytesPerPixel = NbByte();
  // The check comes before the multiplication because unsigned overflow would wrap silently to a
  // small size.
  if (bytesPerPixel != 0 && pixels > std::numeric_limits<uint64_t>::max() / bytesPerPixel)
    return nullptr;
  const uint64_t size = pixels * bytesPerPixel;
  if (size > uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
  return new (std::nothrow) uint8_t[size_t(size)];
}

// Reads the area through GetZoomArea and turns each sample into a float. The caller provides room
// for (w / factor) * (h / factor) * NbSample floats.
bool XBaseImage::GetFloatArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              float* out, uint32_t* nbSample, uint32_t factor, bool normalise) {
  if (factor == 0) return false;
  // The division truncates: a width of 100 with factor 3 gives 33 columns.
  const uint32_t wz = w / factor, hz = h / factor;
  std::unique_ptr<uint8_t[]> buf(AllocArea(wz, hz));
  if (!buf) return false;
  if (!GetZoomArea(file, x, y, w, h, buf.get(), factor)) return false;
  if (nbSample) *nbSample = NbSample;
  const uint64_t n = uint64_t(wz) * hz * NbSample;
  const uint8_t* p = buf.get();
  const bool isSigned = SampleFormat == 2;
  if (NbBits == 8 || NbBits == 1) {
    for (uint64_t i = 0; i < n; i++) {
      if (isSigned) {
        const float v = float(int8_t(p[i]));
        // 0.0078125 is 1/128, so signed bytes run from -1 for -128 to 0.9921875 for 127, while
        // unsigned bytes run from 0 to 1.
        out[i] = normalise ? v * 0.0078125f : v;
      } else {
        const float v = float(p[i]);
        out[i] = normalise ? v / 255.f : v;
      }
    }
  } else if (NbBits == 16) {
    for (uint64_t i = 0; i < n; i++) {
      if (isSigned) {
        const float v = float(LoadSigned16(p + 2 * i));
        out[i] = normalise ? v * (1.f / 32768.f) : v;
      } else {
        const float v = float(Load16(p + 2 * i));
        out[i] = normalise ? v / 65535.f : v;
      }
    }
  } else if (NbBits == 32) {
    // 32-bit samples are copied bit for bit as floats, and normalise has no effect on them.
    std::memcpy(out, p, size_t(n) * 4);
  }
  return true;
}

// Reads the square of side 2r + 1 centred on (x, y), unscaled. `values` must have room for side *
// side * NbSample doubles.
bool XBaseImage::GetRawPixel(XFile* file, uint32_t x, uint32_t y, uint32_t r, double* values,
                             uint32_t* nbSample) {
  // The first two tests keep x - r and y - r from wrapping below zero. With Width 10 and r 2, x
  // may go from 2 to 7.
  if (r > x || r > y || uint64_t(x) + r >= Width || uint64_t(y) + r >= Height) return false;
  const uint32_t side = 2 * r + 1;
  const uint64_t n = uint64_t(side) * side * NbSample;
  std::unique_ptr<float[]> floats = NewArray<float>(n);
  if (!floats) return false;
  uint32_t samples = 0;
  if (!GetFloatArea(file, x - r, y - r, side, side, floats.get(), &samples, 1, false)) return false;
  for (uint64_t i = 0; i < n; i++) values[i] = floats[i];
  if (nbSample) *nbSample = samples;
  return true;
}

// Reads the image in strips of block rows and gathers figures per channel. The mean array holds
// running sums until the last loop divides them. The four arrays need NbSample entries each.
bool XBaseImage::GetStatistics(XFile* file, double* min, double* max, double* mean,
                               int32_t* nbNoData, double noData) {
  uint32_t block = BlockHeight();
  if (block == 0) block = 1;
  // The strip is no taller than the image, so the buffer is not larger than needed.
  if (block > Height && Height > 0) block = Height;
  std::unique_ptr<uint8_t[]> buf(AllocArea(Width, block));
  if (!buf) return false;

  const uint32_t ns = NbSample;
  const bool isSigned = SampleFormat == 2 && NbBits <= 16;
  std::unique_ptr<int64_t[]> noDataCount = NewArray<int64_t>(ns);
  if (!noDataCount) return false;
  std::vector<uint64_t> histogram;
  if (NbBits == 8 || NbBits == 1) histogram.assign(size_t(ns) * 256, 0);
  for (uint32_t k = 0; k < ns; k++) {
    noDataCount[k] = 0;
    mean[k] = 0.;
    // Each minimum starts at the top of the range and each maximum at the bottom, so samples can
    // only bring them inward.
    if (NbBits <= 8) {
      min[k] = isSigned ? 127. : 255.;
      max[k] = isSigned ? -128. : 0.;
    } else if (NbBits <= 16) {
      min[k] = isSigned ? 32767. : 65535.;
      max[k] = isSigned ? -32768. : 0.;
    } else {
      min[k] = 1e31;
      max[k] = -1e31;
    }
  }

  for (uint32_t row = 0; row < Height; row += block) {
    // The last strip is shorter when Height is not a multiple of block: 100 rows by 32 end with 4.
    const uint32_t rows = Height - row < block ? Height - row : block;
    // A block that cannot be read would leave the buffer undefined.
    if (!GetArea(file, 0, row, Width, rows, buf.get())) return false;
    const uint64_t values = uint64_t(Width) * rows * ns;
    const uint8_t* p = buf.get();
    if (NbBits == 8 || NbBits == 1) {
      // Bytes are counted, and the counts give the figures at the end: one increment a
      // sample instead of a comparison, a comparison and an addition in doubles. A large
      // block is counted in parts side by side, each into histograms of its own.
      const uint64_t pixels = values / ns;
      const uint32_t parts =
          values >= (uint64_t(1) << 22) ? XBlockCache::Shared().DecodeThreads() : 1;
      std::vector<uint64_t> counts(size_t(parts) * ns * 256, 0);
      XParallelFor(parts, parts, [&](size_t t) {
        // Neighbouring parts share a bound, so each pixel is counted once: 10 pixels in 4 parts
        // split at 0, 2, 5, 7 and 10.
        const uint64_t first = pixels * t / parts, end = pixels * (t + 1) / parts;
        CountBytes(p + first * ns, (end - first) * ns, ns, counts.data() + t * ns * 256);
      });
      // The parts are added together after the parallel loop, so the threads need no lock.
      for (size_t t = 0; t < parts; t++)
        for (size_t b = 0; b < size_t(ns) * 256; b++) histogram[b] += counts[t * ns * 256 + b];
    } else if (NbBits == 16) {
      if (isSigned)
        AddStatistics(p, values, ns, min, max, mean,
                      [](const uint8_t* q, uint64_t s) { return double(LoadSigned16(q + 2 * s)); });
      else
        AddStatistics(p, values, ns, min, max, mean,
                      [](const uint8_t* q, uint64_t s) { return double(Load16(q + 2 * s)); });
    } else if (NbBits == 32) {
      for (uint64_t s = 0; s < values; s++) {
        const uint32_t k = uint32_t(s % ns);
        const double v = LoadFloat(p + 4 * s);
        // Written as a negation so that NaN, which compares false, counts as no data too. With
        // noData -9999, the value -9999 and anything below it are also left out. Only 32-bit
        // samples go through this test.
        if (!(v > noData)) {
          noDataCount[k]++;
          continue;
        }
        if (v < min[k]) min[k] = v;
        if (v > max[k]) max[k] = v;
        mean[k] += v;
      }
    }
  }

  if (NbBits == 8 || NbBits == 1) {
    for (uint32_t k = 0; k < ns; k++) {
      for (int b = 0; b < 256; b++) {
        const uint64_t count = histogram[size_t(k) * 256 + size_t(b)];
        // Empty bins are skipped, or each minimum and maximum would widen to the full byte range.
        if (count == 0) continue;
        // The bin number is the raw byte, so for signed samples bin 200 stands for -56.
        const double v = isSigned ? double(int8_t(uint8_t(b))) : double(b);
        if (v < min[k]) min[k] = v;
        if (v > max[k]) max[k] = v;
        mean[k] += v * double(count);
      }
    }
  }

  const double pixels = double(Width) * double(Height);
  for (uint32_t k = 0; k < ns; k++) {
    const double counted = pixels - double(noDataCount[k]);
    // A channel without a single valid sample keeps mean 0, and for 32-bit data its minimum stays
    // at 1e31 above its maximum of -1e31.
    mean[k] = counted > 0. ? mean[k] / counted : mean[k];
    // The count is kept in 64 bits and capped, since a large image can hold more pixels than an
    // int32_t can express.
    nbNoData[k] = noDataCount[k] > std::numeric_limits<int32_t>::max()
                      ? std::numeric_limits<int32_t>::max()
                      : int32_t(noDataCount[k]);
  }
  return true;
}

//-----------------------------------------------------------------------------
// Pixel-buffer functions
//-----------------------------------------------------------------------------
bool XBaseImage::ApplyColorMap(const XBaseImage* image, const uint8_t* index, uint8_t* rgb,
                               uint32_t w, uint32_t h) {
  // The map is three runs of 256 entries: reds, greens, then blues.
  if (!image || !image->ColorMap || image->ColorMapSize < 768) return false;
  const uint16_t* map = image->ColorMap;
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t k = index[i];
    // Entries are 16-bit and the high byte is kept: 65280 becomes 255. The output must not overlap
    // the indices, because the first pixel already writes three bytes.
    rgb[3 * i] = uint8_t(map[k] >> 8);
    rgb[3 * i + 1] = uint8_t(map[256 + k] >> 8);
    rgb[3 * i + 2] = uint8_t(map[512 + k] >> 8);
  }
  return true;
}

void XBaseImage::YCbCrToRgb(uint8_t* buf, uint32_t w, uint32_t h) {
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    uint8_t* p = buf + 3 * i;
    // All three components are read before any is replaced. For Y 100, Cb 128 and Cr 228 the
    // result is red 240, green 28 and blue 100.
    const double y = p[0], cb = p[1] - 128., cr = p[2] - 128.;
    p[0] = ClampByte(y + 1.402 * cr);
    p[1] = ClampByte(y - 0.34414 * cb - 0.71414 * cr);
    p[2] = ClampByte(y + 1.772 * cb);
  }
}

namespace {
// Black first takes its share k, then the ink covers part of the remainder. No ink and no black
// give 255, and full black gives 0 whatever the inks.
void CmykPixel(const uint8_t* in, uint8_t* rgb) {
  const double k = in[3] / 255.;
  for (int c = 0; c < 3; c++) rgb[c] = ClampByte(255. * (1. - (k + (1. - k) * in[c] / 255.)));
}
}  // namespace

void XBaseImage::CmykToRgba(uint8_t* buf, uint32_t w, uint32_t h) {
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    uint8_t* p = buf + 4 * i;
    uint8_t rgb[3];
    CmykPixel(p, rgb);
    p[0] = rgb[0];
    p[1] = rgb[1];
    p[2] = rgb[2];
    // The byte that held black becomes an opaque alpha.
    p[3] = 255;
  }
}

// Packs four bytes into three in place. Pixel i is written from 3 * i, never past its own input at
// 4 * i, so going forward spoils no later pixel.
void XBaseImage::CmykToRgb(uint8_t* buf, uint32_t w, uint32_t h) {
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    uint8_t rgb[3];
    CmykPixel(buf + 4 * i, rgb);
    std::memcpy(buf + 3 * i, rgb, 3);
  }
}

bool XBaseImage::SelectChannels(uint8_t* buf, uint32_t w, uint32_t h, uint16_t nbSample, uint16_t r,
                                uint16_t g, uint16_t b) {
  if (nbSample < 3 || r >= nbSample || g >= nbSample || b >= nbSample) return false;
  // The channels are already in place, so there is nothing to move.
  if (nbSample == 3 && r == 0 && g == 1 && b == 2) return true;
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t* p = buf + i * nbSample;
    // The three values are gathered first because source and target overlap: swapping channels 0
    // and 2 directly would lose one of them.
    const uint8_t out[3] = {p[r], p[g], p[b]};
    std::memcpy(buf + 3 * i, out, 3);
  }
  return true;
}

// The matrix has one row of three weights per input channel, in 255ths. Results are packed as RGB
// at the start of the same buffer.
bool XBaseImage::MixChannels(uint8_t* buf, uint32_t w, uint32_t h, uint16_t nbSample,
                             const uint8_t* matrix) {
  if (nbSample < 3 || !matrix) return false;
  const uint64_t n = uint64_t(w) * h;
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t* p = buf + i * nbSample;
    // The sums are complete before the pixel is written. 32 bits are enough even for 65535
    // channels of 255 * 255.
    uint32_t sum[3] = {0, 0, 0};
    for (uint32_t k = 0; k < nbSample; k++)
      for (int c = 0; c < 3; c++) sum[c] += uint32_t(p[k]) * matrix[3 * k + c];
    for (int c = 0; c < 3; c++) {
      // Samples 200 and 100 weighted 128 and 127 give 38300 / 255, which truncates to 150. Weights
      // adding up to more than 255 can exceed a byte, hence the cap.
      const uint32_t v = sum[c] / 255;
      buf[3 * i + c] = uint8_t(v > 255 ? 255 : v);
    }
  }
  return true;
}

namespace {
// Stretches n 16-bit values of type T between their lowest and highest value to
// bytes, compacted at the start of the buffer. A flat buffer keeps each value's high
// byte counted from the type's lowest value, so it keeps its absolute level.
template <typename T>
void Scale16(uint8_t* buf, uint64_t n) {
  if (n == 0) return;
  // The limits are held in 32 bits, so hi - lo cannot overflow for signed values, and neither can
  // the largest product, 65535 * 255.
  int32_t lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::min();
  for (uint64_t i = 0; i < n; i++) {
    T v;
    std::memcpy(&v, buf + 2 * i, 2);
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  // Byte i is written after value i is read, and never over a value still to come.
  for (uint64_t i = 0; i < n; i++) {
    T t;
    std::memcpy(&t, buf + 2 * i, 2);
    const int32_t v = t;
    // Between 1000 and 3000, the value 2000 gives 1000 * 255 / 2000, that is 127. In a flat signed
    // buffer the value 0 gives 32768 >> 8, that is 128.
    buf[i] = hi == lo ? uint8_t((v - int32_t(std::numeric_limits<T>::min())) >> 8)
                      : uint8_t((v - lo) * 255 / (hi - lo));
  }
}
}  // namespace

void XBaseImage::Scale16To8(uint8_t* buf, uint32_t w, uint32_t h) {
  Scale16<uint16_t>(buf, uint64_t(w) * h);
}

void XBaseImage::ScaleSigned16To8(uint8_t* buf, uint32_t w, uint32_t h) {
  Scale16<int16_t>(buf, uint64_t(w) * h);
}

void XBaseImage::SwapRB(uint8_t* buf, uint32_t n) {
  for (uint64_t i = 0; i < n; i++) {
    // Here n counts pixels of three bytes, not bytes.
    uint8_t* p = buf + 3 * i;
    const uint8_t t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}

// Kind 1 is a quarter turn anticlockwise, 2 a half turn and 3 a quarter turn clockwise. Rows of
// dst are h pixels long for kinds 1 and 3. The two buffers must not overlap.
bool XBaseImage::RotateArea(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                            uint32_t pixelBytes, uint32_t kind) {
  if (kind > 3) return false;
  // Kind 0 succeeds without writing dst, so the caller goes on with src.
  if (kind == 0) return true;
  const size_t pb = pixelBytes;
  for (uint64_t j = 0; j < h; j++) {
    for (uint64_t i = 0; i < w; i++) {
      uint64_t d;
      if (kind == 1)
        d = (w - 1 - i) * h + j;
      else if (kind == 2)
        d = (h - 1 - j) * w + (w - 1 - i);
      else
        d = i * h + (h - 1 - j);
      std::memcpy(dst + d * pb, src + (j * w + i) * pb, pb);
    }
  }
  return true;
}

void XBaseImage::ResampleNearest(const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH,
                                 uint32_t dstW, uint32_t dstH, uint32_t pixelBytes) {
  if (dstW == 0 || dstH == 0) return;
  const size_t pb = pixelBytes;
  for (uint64_t j = 0; j < dstH; j++) {
    // The integer division rounds down, so the source row stays below srcH. Reducing 10 rows to 4
    // takes rows 0, 2, 5 and 7.
    const uint64_t row = j * srcH / dstH;
    const uint8_t* srcRow = src + row * srcW * pb;
    uint8_t* out = dst + j * dstW * pb;
    for (uint64_t i = 0; i < dstW; i++)
      std::memcpy(out + i * pb, srcRow + (i * srcW / dstW) * pb, pb);
  }
}

// Uses the same pixel choice as ResampleNearest, but reads three separate planes and interleaves
// them into dst.
void XBaseImage::ResamplePlanesNearest(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                       uint8_t* dst, uint32_t srcW, uint32_t srcH, uint32_t dstW,
                                       uint32_t dstH) {
  if (dstW == 0 || dstH == 0) return;
  for (uint64_t j = 0; j < dstH; j++) {
    const uint64_t row = j * srcH / dstH;
    for (uint64_t i = 0; i < dstW; i++) {
      const uint64_t s = row * srcW + i * srcW / dstW;
      uint8_t* out = dst + 3 * (j * dstW + i);
      out[0] = r[s];
      out[1] = g[s];
      out[2] = b[s];
    }
  }
}

void XBaseImage::ResampleBilinear(const float* src, uint32_t srcW, uint32_t srcH, float* dst,
                                  uint32_t dstW, uint32_t dstH) {
  if (dstW == 0 || dstH == 0 || srcW == 0 || srcH == 0) return;
  XInterLin kernel;
  double window[4];
  for (uint64_t j = 0; j < dstH; j++) {
    double py = double(j) * srcH / dstH;
    // A position whose upper neighbour would lie outside is pulled back to the last row. Enlarging
    // 2 rows to 4 gives positions 0, 0.5, 1 and 1.
    if (std::ceil(py) >= srcH) py = srcH - 1;
    const uint64_t y0 = uint64_t(std::floor(py)), y1 = uint64_t(std::ceil(py));
    for (uint64_t i = 0; i < dstW; i++) {
      double px = double(i) * srcW / dstW;
      if (std::ceil(px) >= srcW) px = srcW - 1;
      const uint64_t x0 = uint64_t(std::floor(px)), x1 = uint64_t(std::ceil(px));
      // The window holds the upper pair, then the lower pair. At a whole position both neighbours
      // are the same pixel.
      window[0] = src[y0 * srcW + x0];
      window[1] = src[y0 * srcW + x1];
      window[2] = src[y1 * srcW + x0];
      window[3] = src[y1 * srcW + x1];
      dst[j * dstW + i] =
          float(kernel.Interpol2D(window, px - double(x0), py - double(y0), 1., 1.));
    }
  }
}

bool XBaseImage::CopyWindow(const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH,
                            uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
  // The sums are made in 64 bits, so a large offset cannot wrap and pass the test. Pixels are one
  // byte here.
  if (uint64_t(srcW) < uint64_t(w) + x || uint64_t(srcH) < uint64_t(h) + y) return false;
  for (uint64_t j = 0; j < h; j++) std::memcpy(dst + j * w, src + (y + j) * srcW + x, w);
  return true;
}

// Also leaves in `centred` the data minus its mean, which Covariance expects. The variance divides
// by n, not n - 1, and both results are 0 when n is 0.
void XBaseImage::MeanVariance(const uint8_t* data, double* centred, uint32_t n, double* mean,
                              double* variance) {
  double sum = 0.;
  for (uint32_t i = 0; i < n; i++) sum += data[i];
  const double m = n ? sum / n : 0.;
  double var = 0.;
  for (uint32_t i = 0; i < n; i++) {
    centred[i] = data[i] - m;
    var += centred[i] * centred[i];
  }
  *mean = m;
  *variance = n ? var / n : 0.;
}

// Does not subtract any mean: both inputs must already be centred, as MeanVariance leaves them.
double XBaseImage::Covariance(const double* a, const double* b, uint32_t n) {
  if (n == 0) return 0.;
  double sum = 0.;
  for (uint32_t i = 0; i < n; i++) sum += a[i] * b[i];
  return sum / n;
}

// Slides the template over every position of the search window, keeps the normalised correlation
// of each in a grid, then refines the best one between pixels. On success x and y give the centre
// of the template in the window; on failure they are not written.
bool XBaseImage::Correlation(const uint8_t* tmpl, uint32_t tw, uint32_t th, const uint8_t* search,
                             uint32_t sw, uint32_t sh, double* x, double* y, double* score) {
  // The template must fit in the window, or the score grid would have no size.
  if (!tmpl || !search || tw == 0 || th == 0 || sw < tw || sh < th) return false;
  const uint64_t nt = uint64_t(tw) * th;
  // MeanVariance and Covariance take a 32-bit count.
  if (nt > std::numeric_limits<uint32_t>::max()) return false;
  const uint64_t gw = sw - tw + 1, gh = sh - th + 1;
  std::unique_ptr<double[]> centredTmpl = NewArray<double>(nt);
  std::unique_ptr<double[]> centredWin = NewArray<double>(nt);
  std::unique_ptr<double[]> grid = NewArray<double>(gw * gh);
  std::unique_ptr<uint8_t[]> win = NewArray<uint8_t>(nt);
  if (!centredTmpl || !centredWin || !grid || !win) return false;

  double meanTmpl, varTmpl;
  MeanVariance(tmpl, centredTmpl.get(), uint32_t(nt), &meanTmpl, &varTmpl);
  // A flat template would make every score a division by zero.
  if (varTmpl == 0.) return false;
  *score = 0.;
  // Equal heights give a grid of one row, where the peak cannot have the neighbours above and
  // below that the refinement needs.
  if (sh == th) return false;

  double best = 0.;
  uint64_t bx = 0, by = 0;
  bool found = false;
  for (uint64_t dy = 0; dy < gh; dy++) {
    for (uint64_t dx = 0; dx < gw; dx++) {
      CopyWindow(search, win.get(), sw, sh, tw, th, uint32_t(dx), uint32_t(dy));
      double meanWin, varWin;
      MeanVariance(win.get(), centredWin.get(), uint32_t(nt), &meanWin, &varWin);
      // A flat window keeps score 0, so it can never become the best.
      double s = 0.;
      if (varWin != 0.)
        s = Covariance(centredTmpl.get(), centredWin.get(), uint32_t(nt)) /
            std::sqrt(varTmpl * varWin);
      grid[dy * gw + dx] = s;
      // The strict comparison keeps the first of equal scores, and scores of 0 or below are never
      // taken.
      if (s > best) {
        best = s;
        bx = dx;
        by = dy;
        found = true;
      }
    }
  }
  // The refinement needs a neighbour on every side.
  if (!found || bx == 0 || by == 0 || bx == gw - 1 || by == gh - 1) return false;

  const double s = grid[by * gw + bx];
  // The peak of a parabola through the best score and its two neighbours. With 0.6, 0.9 and 0.8,
  // d1 is -0.3 and d2 is -0.1, so the shift is 0.25 toward the right. The left and upper
  // neighbours are scanned earlier and so are strictly lower, which keeps both denominators from
  // being 0 and the shift within half a pixel.
  const double d1 = grid[by * gw + bx - 1] - s, d2 = grid[by * gw + bx + 1] - s;
  const double u = grid[(by - 1) * gw + bx] - s, d = grid[(by + 1) * gw + bx] - s;
  *x = double(bx) + (d1 - d2) / (2. * (d1 + d2)) + tw * 0.5;
  *y = double(by) + (u - d) / (2. * (u + d)) + th * 0.5;
  *score = best;
  return true;
}

// Changes the row pitch in place; row 0 stays where it is. When widening, the buffer must hold
// rows * newRowBytes, and the added bytes keep whatever they held.
void XBaseImage::ExpandRows(uint8_t* buf, uint32_t rowBytes, uint32_t rows, uint32_t newRowBytes) {
  if (rowBytes == newRowBytes || rows < 2) return;
  if (newRowBytes > rowBytes) {
    // Widening goes from the last row back, since each row lands on the old place of later ones:
    // from 10 to 12 bytes, row 1 fills bytes 12 to 21 and would spoil row 2 at 20. memmove is
    // needed because a row can overlap itself.
    for (uint64_t r = rows - 1; r >= 1; r--)
      std::memmove(buf + r * newRowBytes, buf + r * rowBytes, rowBytes);
  } else {
    // Narrowing moves rows toward the start, so the first row goes first.
    for (uint64_t r = 1; r < rows; r++)
      std::memmove(buf + r * newRowBytes, buf + r * rowBytes, newRowBytes);
  }
}

void XBaseImage::GrayToRgb(uint8_t* buf, uint32_t n) {
  // Pixel i spreads to bytes 3 * i onward, over values of later pixels, so those must be done
  // first. The buffer needs 3 * n bytes.
  for (uint64_t i = n; i-- > 0;) {
    const uint8_t v = buf[i];
    buf[3 * i] = buf[3 * i + 1] = buf[3 * i + 2] = v;
  }
}

void XBaseImage::GrayToRgba(uint8_t* buf, uint32_t n, uint8_t transparent, uint8_t alpha) {
  for (uint64_t i = n; i-- > 0;) {
    const uint8_t v = buf[i];
    uint8_t* p = buf + 4 * i;
    p[0] = p[1] = p[2] = v;
    // Only pixels equal to `transparent` take the given alpha; the others are opaque.
    p[3] = v == transparent ? alpha : 255;
  }
}

namespace {
// n RGB pixels to 4-byte pixels, from the end backwards; the fourth byte is alpha
// for pixels equal to (r, g, b), else 255.
void RgbToFour(uint8_t* buf, uint32_t n, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha,
               bool reversed) {
  for (uint64_t i = n; i-- > 0;) {
    // The three values are copied out first because near the start of the buffer the four output
    // bytes overlap them.
    const uint8_t R = buf[3 * i], G = buf[3 * i + 1], B = buf[3 * i + 2];
    uint8_t* p = buf + 4 * i;
    p[0] = reversed ? B : R;
    p[1] = G;
    p[2] = reversed ? R : B;
    // The comparison uses the channels as read, so (r, g, b) is given in RGB order even when the
    // output is reversed.
    p[3] = (R == r && G == g && B == b) ? alpha : 255;
  }
}
}  // namespace

void XBaseImage::RgbToRgba(uint8_t* buf, uint32_t n, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t alpha) {
  RgbToFour(buf, n, r, g, b, alpha, false);
}

void XBaseImage::RgbToBgra(uint8_t* buf, uint32_t n, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t alpha) {
  RgbToFour(buf, n, r, g, b, alpha, true);
}
