// Times the resampling of a 10000 x 10000 RGB uncompressed TIFF in Lambert 93 (EPSG
// 2154) into Lambert CC49 (EPSG 3949) at the same pixel size, through the raster
// facade with the interpolating pixel transform and the linear kernel, against
// gdalwarp with bilinear resampling on the same output frame. Our run happens in a
// child process so that its peak resident memory is its own. Prints both times, their
// ratio (target at most 1.0), our peak memory (target below 64 MB) and how far the
// two outputs differ; then times the rank filter at radius 10 on a 1920 x 1080 RGB
// buffer (target below 1 s).
//
// Usage: bench_resample [folder for the temporary files, /tmp by default]
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TQtXImage.h"
#include "XBaseImage.h"
#include "XImageFilter.h"
#include "XInterpol.h"
#include "XLambert.h"
#include "XTiffWriter.h"
#include "XTransfo.h"

namespace {

constexpr uint32_t kSize = 10000;  // columns and rows of the input
constexpr double kPixel = 0.5;     // metres, input and output
constexpr double kX0 = 648000.0;   // upper-left corner of the input, Lambert 93
constexpr double kY0 = 6866000.0;
constexpr int kLambert93 = 6, kCC49 = 14;  // projection codes

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A row of the input: smooth gradients with fine detail, so that interpolation matters.
void MakeRow(uint32_t r, std::vector<uint8_t>& row) {
  for (uint32_t c = 0; c < kSize; c++) {
    const uint32_t h = (c * 2654435761u) ^ (r * 2246822519u);
    row[3 * c] = uint8_t((c / 40 + r / 40) * 7 + (h >> 29));
    row[3 * c + 1] = uint8_t(128 + 100 * std::sin(c * 0.01) * std::cos(r * 0.013));
    row[3 * c + 2] = uint8_t(((c ^ r) & 64) ? 200 : 40);
  }
}

bool WriteInput(const std::string& path) {
  XTiffWriter writer;
  writer.X0 = kX0;
  writer.Y0 = kY0;
  writer.PixelSize = kPixel;
  writer.EpsgCode = 2154;
  if (!writer.Write(path.c_str(), kSize, kSize, 3, 8)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::vector<uint8_t> row(3 * size_t(kSize));
  for (uint32_t r = 0; r < kSize && out; r++) {
    MakeRow(r, row);
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  out.close();
  return !out.fail();
}

// The output frame: the input extent in CC49, snapped out to whole pixels.
XFrame OutputFrame(XLambert& lambert) {
  const XFrame input(kX0, kY0 - kSize * kPixel, kX0 + kSize * kPixel, kY0);
  XFrame output;
  bool first = true;
  for (int i = 0; i <= 16; i++)
    for (int j = 0; j <= 16; j++) {
      double x = 0., y = 0.;
      lambert.Convert(kLambert93, kCC49, input.Xmin + input.Width() * i / 16,
                      input.Ymin + input.Height() * j / 16, &x, &y);
      output = first ? XFrame(x, y, x, y) : output.AddPoint(XPt2D(x, y));
      first = false;
    }
  output.RoundOut(kPixel);
  return output;
}

// Our side, run in the child: the facade's resampling from file to file.
int RunOurs(const std::string& input, const std::string& output) {
  XLambert lambert;
  const XFrame frame = OutputFrame(lambert);
  if (!lambert.SetProjection(kCC49, kLambert93)) return 2;
  XTransfoGeodInterpol transfo;
  transfo.Converter = &lambert;
  transfo.InputFrame = XFrame(kX0, kY0 - kSize * kPixel, kX0 + kSize * kPixel, kY0);
  transfo.OutputFrame = frame;
  transfo.PixelSize = kPixel;
  if (!transfo.ComputeStep()) return 3;
  TQtXImage image;
  if (!image.Open(QFile::decodeName(input.c_str()))) return 4;
  XInterLin kernel;
  return image.Resample(QFile::decodeName(output.c_str()), &transfo, &kernel, nullptr) ? 0 : 5;
}

// Our run in a forked child: wall time and the child's peak resident memory.
double RunChild(const std::string& input, const std::string& output, long* peakKb) {
  const BenchMeasure m = BenchFork([&] { return RunOurs(input, output); });
  *peakKb = m.peakKb;
  if (m.status != 0) {
    std::fprintf(stderr, "our resampling failed (%d)\n", m.status);
    return -1.;
  }
  return m.seconds;
}

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// Mean absolute difference of the two outputs and the share of samples apart by more
// than 2, over the pixels where neither is white (outside the image).
void Compare(const std::string& ours, const std::string& theirs) {
  TQtXImage a, b;
  if (!a.Open(QFile::decodeName(ours.c_str())) || !b.Open(QFile::decodeName(theirs.c_str()))) {
    std::printf("comparison: an output does not open\n");
    return;
  }
  const uint32_t w = a.Image()->Width, h = a.Image()->Height;
  if (b.Image()->Width != w || b.Image()->Height != h) {
    std::printf("comparison: sizes differ (%u x %u against %u x %u)\n", w, h, b.Image()->Width,
                b.Image()->Height);
    return;
  }
  std::vector<uint8_t> ra(3 * size_t(w)), rb(3 * size_t(w));
  double sum = 0.;
  uint64_t count = 0, far = 0;
  for (uint32_t r = 0; r < h; r += 7) {
    if (!a.GetArea(0, r, w, 1, ra.data()) || !b.GetArea(0, r, w, 1, rb.data())) break;
    for (uint32_t c = 0; c < w; c++) {
      const uint8_t* p = &ra[3 * c];
      const uint8_t* q = &rb[3 * c];
      if ((p[0] & p[1] & p[2]) == 255 || (q[0] | q[1] | q[2]) == 0 || (q[0] & q[1] & q[2]) == 255)
        continue;
      for (int s = 0; s < 3; s++) {
        const int d = std::abs(int(p[s]) - int(q[s]));
        sum += d;
        far += d > 2;
        count++;
      }
    }
  }
  std::printf(
      "outputs %u x %u: mean difference %.3f, %.3f %% of the samples apart by more than 2 (every 7th row)\n",
      w, h, count ? sum / double(count) : 0., count ? 100. * double(far) / double(count) : 0.);
}

void RankBench() {
  const uint32_t w = 1920, h = 1080;
  std::vector<uint8_t> buffer(size_t(w) * h * 3);
  for (size_t i = 0; i < buffer.size(); i++) buffer[i] = uint8_t((i * 2654435761u) >> 24);
  const double start = Now();
  XImageFilter::RankFilter(XImageFilter(w, h, 3), buffer.data(), 10, 50, 0);
  const double seconds = Now() - start;
  std::printf("rank filter, radius 10, 1920 x 1080 RGB: %.3f s (target below 1 s: %s)\n", seconds,
              seconds < 1. ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const std::string input = dir + "/velmor_bench_resample_in.tif";
  const std::string ours = dir + "/velmor_bench_resample_ours.tif";
  const std::string theirs = dir + "/velmor_bench_resample_gdal.tif";

  RankBench();

  std::printf("writing the %u x %u RGB input...\n", kSize, kSize);
  if (!WriteInput(input)) {
    std::fprintf(stderr, "cannot write %s\n", input.c_str());
    return 1;
  }
  XLambert lambert;
  const XFrame frame = OutputFrame(lambert);
  std::printf("output frame %.1f %.1f %.1f %.1f (CC49), %.0f x %.0f pixels of %.2f m\n", frame.Xmin,
              frame.Ymin, frame.Xmax, frame.Ymax, frame.Width() / kPixel, frame.Height() / kPixel,
              kPixel);

  long oursKb = 0;
  const double oursSeconds = RunChild(input, ours, &oursKb);
  const BenchMeasure gdal =
      BenchRun({"gdalwarp", "-q", "-overwrite", "-s_srs", "EPSG:2154", "-t_srs", "EPSG:3949", "-r",
                "bilinear", "-tr", Number(kPixel), Number(kPixel), "-te", Number(frame.Xmin),
                Number(frame.Ymin), Number(frame.Xmax), Number(frame.Ymax), input, theirs});
  const double gdalSeconds = gdal.status == 0 ? gdal.seconds : -1.;
  if (oursSeconds >= 0.)
    std::printf("velmor: %.2f s, peak resident memory %.1f MB (target below 64 MB: %s)\n",
                oursSeconds, oursKb / 1024., oursKb < 64 * 1024 ? "met" : "missed");
  if (gdalSeconds >= 0.)
    std::printf("gdalwarp: %.2f s, peak resident memory %.1f MB\n", gdalSeconds,
                gdal.peakKb / 1024.);
  else
    std::printf("gdalwarp: not available\n");
  if (oursSeconds >= 0. && gdalSeconds > 0.) {
    const double ratio = oursSeconds / gdalSeconds;
    std::printf("ratio velmor / gdalwarp: %.2f (target at most 1.0: %s)\n", ratio,
                ratio <= 1.0 ? "met" : "missed");
    Compare(ours, theirs);
  }
  std::remove(input.c_str());
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  return oursSeconds >= 0. ? 0 : 1;
}
