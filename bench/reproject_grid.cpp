// Times the reprojection of a 4000 x 4000 Float32 grid from Lambert 93 to Lambert II
// extended (French converter with the mean datum shift, no grid): ours is the
// interpolating pixel transform and the Catmull-Rom kernel in a plain loop over the
// grid in memory; the peer is GDAL's warper (python bindings, cubic resampling, error
// threshold 0.1 pixel, MEM datasets, one thread), timing the warp call only. Each side
// keeps its best of three runs. Prints the speeds, their ratio and the largest
// difference between the two outputs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "XInterpol.h"
#include "XLambert.h"
#include "XTransfo.h"

extern char** environ;

namespace {

constexpr int kSize = 4000;       // input columns and lines
constexpr double kPixel = 5.0;    // metres, input and output
constexpr double kX0 = 650000.0;  // input origin, Lambert 93
constexpr double kY0 = 6870000.0;
constexpr float kNoData = -9999.0f;

const char* const kLambert93 =
    "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 +towgs84=0,0,0";
const char* const kLambert2e =
    "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
    "+pm=paris +towgs84=-168,-60,320";

// GDAL's side: the grid is read into a MEM dataset before the clock starts.
const char* const kPeer = R"(
import sys, time
from osgeo import gdal
gdal.UseExceptions()
gdal.SetConfigOption('GDAL_NUM_THREADS', '1')
vrt, out, xmin, ymin, xmax, ymax, res, src_srs, dst_srs = sys.argv[1:10]
src = gdal.Translate('', vrt, format='MEM')
options = gdal.WarpOptions(format='MEM', outputBounds=(float(xmin), float(ymin), float(xmax), float(ymax)),
                           xRes=float(res), yRes=float(res), srcSRS=src_srs, dstSRS=dst_srs,
                           resampleAlg='cubic', errorThreshold=0.1, multithread=False, dstNodata=-9999,
                           warpMemoryLimit=4096, warpOptions=['NUM_THREADS=1'], outputType=gdal.GDT_Float32)
seconds = 1e9
for run in range(3):
    start = time.perf_counter()
    dst = gdal.Warp('', src, options=options)
    seconds = min(seconds, time.perf_counter() - start)
with open(out, 'wb') as f:
    f.write(dst.GetRasterBand(1).ReadRaster())
print(seconds, dst.RasterXSize, dst.RasterYSize)
)";

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A smooth field with some detail, in metres of "height".
std::vector<float> MakeGrid() {
  std::vector<float> grid(size_t(kSize) * kSize);
  for (int r = 0; r < kSize; r++)
    for (int c = 0; c < kSize; c++)
      grid[size_t(r) * kSize + c] = static_cast<float>(
          300 + 80 * std::sin(c * 0.013) * std::cos(r * 0.009) + 5 * std::sin((c + 2 * r) * 0.11));
  return grid;
}

std::string Python() {
  struct stat st;
  return stat("/usr/bin/python3", &st) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs a program with an argument list and returns its standard output.
bool Run(const std::vector<std::string>& argv, const std::string& outFile, std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const std::vector<float> grid = MakeGrid();
  const XFrame input(kX0, kY0 - kSize * kPixel, kX0 + kSize * kPixel, kY0);

  // Output frame: the input extent in Lambert II extended, snapped out to whole pixels.
  XLambert lambert;
  XFrame output;
  bool first = true;
  for (int i = 0; i <= 8; i++)
    for (int j = 0; j <= 8; j++) {
      double x, y;
      lambert.Convert(6, 5, input.Xmin + input.Width() * i / 8, input.Ymin + input.Height() * j / 8,
                      &x, &y);
      output = first ? XFrame(x, y, x, y) : output.AddPoint(XPt2D(x, y));
      first = false;
    }
  output.RoundOut(kPixel);

  // Ours.
  lambert.SetProjection(5, 6);
  XTransfoGeodInterpol transfo;
  transfo.Converter = &lambert;
  transfo.InputFrame = input;
  transfo.OutputFrame = output;
  transfo.PixelSize = kPixel;
  XInterCubCatmull kernel;
  // Best of three runs, each from the computation of the step to the last pixel.
  int width = 0, height = 0;
  std::vector<float> ours;
  double oursSeconds = 1e9;
  for (int run = 0; run < 3; run++) {
    const double start = Now();
    if (!transfo.ComputeStep()) {
      std::fprintf(stderr, "no interpolation step\n");
      return 1;
    }
    transfo.Dimension(kSize, kSize, &width, &height);
    ours.assign(size_t(width) * height, kNoData);
    double window[16];
    for (int r = 0; r < height; r++)
      for (int c = 0; c < width; c++) {
        double colIn, rowIn;
        transfo.Direct(c + 0.5, r + 0.5, &colIn, &rowIn);
        const double x = colIn - 0.5, y = rowIn - 0.5;  // from the centre of sample 0
        if (!(x >= 1 && y >= 1 && x < kSize - 2 && y < kSize - 2)) continue;
        const int i = static_cast<int>(x), j = static_cast<int>(y);
        const float* src = &grid[size_t(j - 1) * kSize + (i - 1)];
        for (int k = 0; k < 4; k++, src += kSize)
          for (int l = 0; l < 4; l++) window[4 * k + l] = src[l];
        ours[size_t(r) * width + c] =
            static_cast<float>(kernel.Interpol2D(window, x - i, y - j, 1, 1));
      }
    oursSeconds = std::min(oursSeconds, Now() - start);
  }
  const double pixels = double(width) * height;
  std::printf("grid %d x %d, output %d x %d, step %.1f m\n", kSize, kSize, width, height,
              transfo.Step);
  std::printf("velmor: %.3f s, %.1f Mpixel/s\n", oursSeconds, pixels / oursSeconds / 1e6);

  // The peer, on the same grid written as raw samples behind a VRT.
  const std::string raw = dir + "/velmor_bench_reproject.raw",
                    vrt = dir + "/velmor_bench_reproject.vrt";
  const std::string out = dir + "/velmor_bench_reproject_gdal.raw",
                    log = dir + "/velmor_bench_reproject.txt";
  {
    std::ofstream f(raw, std::ios::binary);
    f.write(reinterpret_cast<const char*>(grid.data()),
            std::streamsize(grid.size() * sizeof(float)));
    char gt[256];
    std::snprintf(gt, sizeof gt, "%.3f, %.3f, 0, %.3f, 0, %.3f", kX0, kPixel, kY0, -kPixel);
    std::ofstream v(vrt);
    v << "<VRTDataset rasterXSize=\"" << kSize << "\" rasterYSize=\"" << kSize << "\">\n"
      << "  <GeoTransform>" << gt << "</GeoTransform>\n"
      << "  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">\n"
      << "    <SourceFilename relativetoVRT=\"1\">velmor_bench_reproject.raw</SourceFilename>\n"
      << "    <ImageOffset>0</ImageOffset><PixelOffset>4</PixelOffset><LineOffset>" << 4 * kSize
      << "</LineOffset><ByteOrder>LSB</ByteOrder>\n  </VRTRasterBand>\n</VRTDataset>\n";
  }
  auto number = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    return std::string(b);
  };
  std::string report;
  const bool ran =
      Run({Python(), "-c", kPeer, vrt, out, number(output.Xmin), number(output.Ymin),
           number(output.Xmax), number(output.Ymax), number(kPixel), kLambert93, kLambert2e},
          log, report);
  double gdalSeconds = 0;
  int gw = 0, gh = 0;
  if (!ran || std::sscanf(report.c_str(), "%lf %d %d", &gdalSeconds, &gw, &gh) != 3) {
    std::printf("gdal.Warp: not available (%s)\n", report.c_str());
    std::remove(raw.c_str());
    std::remove(vrt.c_str());
    std::remove(log.c_str());
    return 0;
  }
  std::printf("gdal.Warp: %.3f s, %.1f Mpixel/s\n", gdalSeconds,
              double(gw) * gh / gdalSeconds / 1e6);
  std::printf("speed ratio velmor/gdal: %.2f (>= 1 means velmor is at least as fast)\n",
              gdalSeconds / oursSeconds);

  std::vector<float> peer(size_t(gw) * gh);
  std::ifstream g(out, std::ios::binary);
  g.read(reinterpret_cast<char*>(peer.data()), std::streamsize(peer.size() * sizeof(float)));
  if (gw != width || gh != height || !g) {
    std::printf("output sizes differ: %d x %d against %d x %d\n", gw, gh, width, height);
  } else {
    double largest = 0;
    size_t compared = 0;
    for (size_t k = 0; k < ours.size(); k++) {
      if (ours[k] == kNoData || peer[k] == kNoData) continue;
      largest = std::max(largest, std::fabs(double(ours[k]) - peer[k]));
      compared++;
    }
    std::printf("largest difference: %.4f over %zu pixels (values 210 to 390)\n", largest,
                compared);
  }
  for (const std::string& f : {raw, vrt, out, log}) std::remove(f.c_str());
  return 0;
}
