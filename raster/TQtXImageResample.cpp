// TQtXImage::Resample: the whole image through a transform and a kernel into an
// uncompressed TIFF, split by concern: the output file, the window of input rows, the
// kernel at one pixel.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

#include "TQtXImage.h"
#include "XBaseImage.h"
#include "XInterpol.h"
#include "XTiffWriter.h"
#include "XTransfo.h"
#include "XWait.h"

namespace {

// Rows the resampler keeps beyond its kernel window, so that a row of the output that
// drifts over a few input rows reads each of them once; bounded by this many bytes.
constexpr size_t kRowCacheBytes = size_t(8) << 20;
constexpr int64_t kExtraRows = 64;

// An interpolated value as a byte: the nearest integer (halves up), 0 below 0.1 and
// 255 above 254.9.
inline uint8_t ResampledByte(double v) {
  if (!(v > -1e9 && v < 1e9)) return v > 0. ? 255 : 0;
  int64_t floor = int64_t(v);
  if (double(floor) > v) floor--;
  const int64_t r = v - double(floor) < 0.5 ? floor : floor + 1;
  return r <= 0 ? 0 : (r >= 255 ? 255 : uint8_t(r));
}

// The output file: the TIFF header written first, then the rows appended. A failed
// or cancelled run removes what it wrote, but only a plain file that it made: never a
// device such as /dev/full, nor a file that was there before a header that could not
// be written.
class ResampleOutput {
 public:
  explicit ResampleOutput(const QString& path)
      : m_Name(QFile::encodeName(path)), m_Decoded(QFile::decodeName(m_Name)) {}

  bool Open(XTransfo* transfo, uint32_t w, uint32_t h, uint32_t samples) {
    XTiffWriter writer;
    double x0 = 0., y0 = 0., resolution = 0.;
    int16_t epsg = 0;
    if (transfo->OutputGeoref(&x0, &y0, &resolution, &epsg)) {
      writer.X0 = x0;
      writer.Y0 = y0;
      writer.PixelSize = resolution;
      writer.EpsgCode = uint16_t(epsg);
    }
    const bool existed = QFileInfo::exists(m_Decoded);
    if (!writer.Write(m_Name.constData(), w, h, uint16_t(samples), 8)) return Fail(!existed);
    m_Out.open(m_Name.constData(), std::ios::out | std::ios::binary | std::ios::app);
    return m_Out.is_open() || Fail(true);
  }
  bool Append(const std::vector<uint8_t>& row) {
    return bool(
        m_Out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size())));
  }
  bool Close() {
    m_Out.close();
    return !m_Out.fail() || Fail(true);
  }
  bool Fail(bool ours = true) {
    if (m_Out.is_open()) m_Out.close();
    if (ours && QFileInfo(m_Decoded).isFile()) QFile::remove(m_Decoded);
    return false;
  }

 private:
  QByteArray m_Name;
  QString m_Decoded;
  std::ofstream m_Out;
};

// Input rows in the display form, kept by their number: row r lives in slot
// r mod capacity, so that the kernel window (consecutive rows) never evicts itself.
// Rows come from the facade, which takes them from the readers' cached blocks.
class RowWindow {
 public:
  RowWindow(TQtXImage& image, uint32_t width, size_t rowBytes, int64_t window)
      : m_Image(image), m_nWidth(width), m_nRowBytes(rowBytes) {
    const int64_t extra =
        std::min<int64_t>(kExtraRows, int64_t(kRowCacheBytes / std::max<size_t>(rowBytes, 1)));
    m_nCapacity = window + extra;
  }
  bool Allocate() {
    try {
      m_Rows.resize(size_t(m_nCapacity) * m_nRowBytes);
      m_Held.assign(size_t(m_nCapacity), -1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  const uint8_t* Row(int64_t r) {
    const size_t slot = size_t(r % m_nCapacity);
    uint8_t* p = m_Rows.data() + slot * m_nRowBytes;
    if (m_Held[slot] != r) {
      m_Held[slot] = -1;
      if (!m_Image.GetArea(0, uint32_t(r), m_nWidth, 1, p)) return nullptr;
      m_Held[slot] = r;
    }
    return p;
  }

 private:
  TQtXImage& m_Image;
  uint32_t m_nWidth;
  size_t m_nRowBytes;
  int64_t m_nCapacity = 0;
  std::vector<uint8_t> m_Rows;
  std::vector<int64_t> m_Held;
};

// The kernel at one pixel. Every kernel is linear in its samples, so its weights at a
// fraction come from the kernel itself, run on unit samples: the 2k weights along the
// rows at dx and the 2k across them at dy, computed again only when the fraction
// changes. The value of a sample is then the weighted sum of its 2k x 2k window.
class KernelPixel {
 public:
  KernelPixel(const XInterpol& kernel, uint32_t samples)
      : m_Kernel(kernel),
        m_nWindow(2 * size_t(kernel.HalfWidth)),
        m_nSamples(samples),
        m_Unit(m_nWindow, 0.),
        m_Along(m_nWindow),
        m_Across(m_nWindow) {}
  void Compute(const uint8_t* const* rows, size_t first, double dx, double dy, uint8_t* out) {
    if (!(dx == m_dX)) Weights(dx, m_Along, m_AlongTaps, &m_dX);
    if (!(dy == m_dY)) Weights(dy, m_Across, m_AcrossTaps, &m_dY);
    // Only the taps of non-zero weight count: at whole positions, one sample, which a
    // weight of exactly 1 copies.
    if (m_AlongTaps.size() == 1 && m_AcrossTaps.size() == 1 && m_Along[m_AlongTaps[0]] == 1. &&
        m_Across[m_AcrossTaps[0]] == 1.) {
      std::memcpy(out, rows[m_AcrossTaps[0]] + first + m_AlongTaps[0] * m_nSamples, m_nSamples);
      return;
    }
    for (uint32_t s = 0; s < m_nSamples; s++) {
      double v = 0.;
      for (size_t r : m_AcrossTaps) {
        const uint8_t* p = rows[r] + first + s;
        double along = 0.;
        for (size_t c : m_AlongTaps) along += m_Along[c] * p[c * m_nSamples];
        v += m_Across[r] * along;
      }
      out[s] = ResampledByte(v);
    }
  }

 private:
  void Weights(double fraction, std::vector<double>& weights, std::vector<size_t>& taps,
               double* at) {
    taps.clear();
    for (size_t i = 0; i < m_nWindow; i++) {
      m_Unit[i] = 1.;
      weights[i] = m_Kernel.Interpol(m_Unit.data(), fraction, 1.);
      m_Unit[i] = 0.;
      if (weights[i] != 0.) taps.push_back(i);
    }
    *at = fraction;
  }

  const XInterpol& m_Kernel;
  size_t m_nWindow;
  uint32_t m_nSamples;
  std::vector<double> m_Unit, m_Along, m_Across;
  std::vector<size_t> m_AlongTaps, m_AcrossTaps;
  double m_dX = std::numeric_limits<double>::quiet_NaN();
  double m_dY = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace

bool TQtXImage::Resample(const QString& outPath, XTransfo* transfo, XInterpol* kernel,
                         XWait* wait) {
  if (!m_Image || !transfo || !kernel || kernel->HalfWidth < 1) return false;
  const int64_t k = kernel->HalfWidth, win = 2 * k;
  const int64_t inW = m_Image->Width, inH = m_Image->Height;
  int outW = 0, outH = 0;
  transfo->Dimension(int(inW), int(inH), &outW, &outH);
  if (outW <= 0 || outH <= 0) return false;
  const uint32_t nb = NbByteOut();

  ResampleOutput output(outPath);
  if (!output.Open(transfo, uint32_t(outW), uint32_t(outH), nb)) return false;
  RowWindow input(*this, uint32_t(inW), size_t(inW) * nb, win);
  KernelPixel pixel(*kernel, nb);
  std::vector<uint8_t> line;
  std::vector<const uint8_t*> rows(size_t(win), nullptr);
  try {
    line.resize(size_t(outW) * nb);
  } catch (const std::bad_alloc&) {
    return output.Fail();
  }
  if (!input.Allocate()) return output.Fail();

  if (wait) wait->SetRange(0, outH);
  int64_t windowRow = std::numeric_limits<int64_t>::min();
  for (int i = 0; i < outH; i++) {
    for (int j = 0; j < outW; j++) {
      double sx = 0., sy = 0.;
      transfo->Direct(j, i, &sx, &sy);
      uint8_t* px = line.data() + size_t(j) * nb;
      // The window runs from col - k + 1 to col + k (likewise in rows), col being the
      // floor of sx: positions left of or above the image fall outside it rather than
      // being extrapolated.
      if (!(sx >= double(k - 1) && sx < double(inW - k) && sy >= double(k - 1) &&
            sy < double(inH - k))) {
        std::memset(px, 255, nb);
        continue;
      }
      const int64_t col = int64_t(sx), row = int64_t(sy);  // not negative: truncation is the floor
      if (row != windowRow) {
        windowRow = std::numeric_limits<int64_t>::min();
        for (int64_t r = 0; r < win; r++)
          if (!(rows[size_t(r)] = input.Row(row - k + 1 + r))) return output.Fail();
        windowRow = row;
      }
      pixel.Compute(rows.data(), size_t(col - k + 1) * nb, sx - double(col), sy - double(row), px);
    }
    if (!output.Append(line)) return output.Fail();
    if (wait) {
      wait->StepIt();
      if (wait->CheckCancel()) return output.Fail();
    }
  }
  return output.Close();
}
