// Window reads of a large tiled Deflate TIFF through our reader, against
// gdal_translate on the same windows (one process per window, as a user would run
// it) and, for information, python3-gdal reading them in one process.
//
// Inputs from tools/make_tiff_bench.sh: a 20000 x 20000 RGB tiled Deflate TIFF and
// the same image uncompressed in a single strip.
// Usage: bench_tiff_windows [folder]   (default /tmp/velmor_bench)
//
// Targets: time ratio to gdal_translate at most 1.0; peak resident memory of our
// reads below 64 MB, for the single-strip file as well, with the block cache's budget
// set to 32 MB for the run (its default, 256 MB, would hold that much of decoded tiles).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "XBlockCache.h"
#include "XFile.h"
#include "XTiffImage.h"
#include "XTiffReader.h"

namespace {

struct Window {
  uint32_t x, y, w, h, factor;
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<Window> Windows(uint32_t width, uint32_t height) {
  std::vector<Window> windows;
  uint64_t state = 0x5eed;
  auto next = [&state](uint32_t range) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t((state >> 33) % range);
  };
  for (int i = 0; i < 100; i++)
    windows.push_back({next(width - 1920 + 1), next(height - 1080 + 1), 1920, 1080, 1});
  for (int i = 0; i < 20; i++)
    windows.push_back({next(width - 15360 + 1), next(height - 8640 + 1), 15360, 8640, 8});
  return windows;
}

// Opens a TIFF with the classic directory reader and the strip or tile image.
std::unique_ptr<XBaseImage> Open(XFile& file, const std::string& path) {
  if (!file.Open(path.c_str())) return nullptr;
  XFileLock lock(file);
  XTiffReader reader;
  std::istream* in = file.Stream();
  if (!in || !reader.ReadIfdList(in) || !reader.ReadTags(in)) return nullptr;
  if (reader.RowsPerStrip() != 0) {
    auto strip = std::make_unique<XTiffStripImage>();
    return strip->SetReader(&reader) ? std::move(strip) : nullptr;
  }
  auto tile = std::make_unique<XTiffTileImage>();
  return tile->SetReader(&reader) ? std::move(tile) : nullptr;
}

// Reads every window; the time taken, or a negative value on failure.
double ReadOurs(const std::string& path, const std::vector<Window>& windows) {
  XFile file;
  std::unique_ptr<XBaseImage> image = Open(file, path);
  if (!image) return -1;
  std::unique_ptr<uint8_t[]> out(image->AllocArea(1920, 1080));
  const double start = Now();
  for (const Window& w : windows) {
    if (!image->GetZoomArea(&file, w.x, w.y, w.w, w.h, out.get(), w.factor)) return -1;
  }
  return Now() - start;
}

double ReadGdal(const std::string& path, const std::vector<Window>& windows,
                const std::string& raw) {
  const double start = Now();
  for (const Window& w : windows) {
    std::vector<std::string> argv = {"gdal_translate",    "-q",
                                     "-srcwin",           std::to_string(w.x),
                                     std::to_string(w.y), std::to_string(w.w),
                                     std::to_string(w.h)};
    if (w.factor > 1) {
      for (const char* a : {"-outsize", "1920", "1080", "-r", "nearest"}) argv.push_back(a);
    }
    for (const char* a : {"-of", "ENVI"}) argv.push_back(a);
    argv.push_back(path);
    argv.push_back(raw);
    if (BenchRun(argv).status != 0) return -1;
  }
  return Now() - start;
}

// python3-gdal reading the same windows in one process; the time it reports.
double ReadPython(const std::string& path, const std::vector<Window>& windows,
                  const std::string& folder) {
  const std::string script = folder + "/windows.py", result = folder + "/python_time.txt";
  {
    std::ofstream py(script);
    py << "import sys, time\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
          "ds = gdal.Open(sys.argv[1])\nwindows = [";
    for (const Window& w : windows)
      py << "(" << w.x << "," << w.y << "," << w.w << "," << w.h << "),";
    py << "]\nstart = time.time()\n"
          "for x, y, w, h in windows:\n"
          "    ds.ReadRaster(x, y, w, h, buf_xsize=1920, buf_ysize=1080, band_list=[1, 2, 3],\n"
          "                  buf_pixel_space=3, buf_line_space=5760, buf_band_space=1,\n"
          "                  resample_alg=gdal.GRIORA_NearestNeighbour)\n"
          "open(sys.argv[2], 'w').write(str(time.time() - start))\n";
  }
  if (BenchRun({"/usr/bin/python3", script, path, result}).status != 0) return -1;
  std::ifstream in(result);
  double seconds = -1;
  in >> seconds;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/velmor_bench";
  const std::string tiled = folder + "/tiled_deflate.tif", strip = folder + "/single_strip.tif";
  const std::vector<Window> windows = Windows(20000, 20000);
  XBlockCache::Shared().SetBudget(uint64_t(32) << 20);
  std::printf("tiff_windows: %zu windows of 1920 x 1080, then %zu of 15360 x 8640 at factor 8\n",
              size_t(100), size_t(20));

  // Each of our reads runs in a child of its own, so that its peak memory is its own.
  auto child = [&](const std::string& path, double* peakMb) {
    double seconds = -1;
    const BenchMeasure m = BenchFork([&] { return ReadOurs(path, windows) < 0 ? 1 : 0; });
    if (m.status == 0) seconds = m.seconds;
    *peakMb = m.peakKb / 1024.;
    return seconds;
  };
  double oursPeak = 0, stripPeak = 0;
  const double ours = child(tiled, &oursPeak);
  if (ours < 0) {
    std::printf("our reader failed on %s (run tools/make_tiff_bench.sh)\n", tiled.c_str());
    return 1;
  }
  const double oursStrip = child(strip, &stripPeak);

  const std::string raw = folder + "/window.raw";
  const double gdal = ReadGdal(tiled, windows, raw);
  // Our pixels are GDAL's: the first full-resolution window, and the last reduced one,
  // whose source pixels (x + 8i, y + 8j) GDAL's nearest resampling takes from pixel
  // centres, so from the window moved by half a step.
  bool same = true;
  {
    XFile file;
    std::unique_ptr<XBaseImage> image = Open(file, tiled);
    std::unique_ptr<uint8_t[]> out(image->AllocArea(1920, 1080));
    for (Window w : {windows.front(), windows.back()}) {
      if (!image->GetZoomArea(&file, w.x, w.y, w.w, w.h, out.get(), w.factor)) same = false;
      if (w.factor > 1) {
        if (w.x < w.factor / 2 || w.y < w.factor / 2) continue;
        w.x -= w.factor / 2;
        w.y -= w.factor / 2;
      }
      if (ReadGdal(tiled, {w}, raw) < 0) same = false;
      std::ifstream in(raw, std::ios::binary);
      const std::string theirs((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
      same = same && theirs == std::string(reinterpret_cast<char*>(out.get()), 1920 * 1080 * 3);
    }
  }
  const double python = ReadPython(tiled, windows, folder);

  std::printf("our reader, tiled Deflate:   %8.3f s, peak resident %6.1f MB\n", ours, oursPeak);
  std::printf("our reader, single strip:    %8.3f s, peak resident %6.1f MB\n", oursStrip,
              stripPeak);
  std::printf("gdal_translate per window:   %8.3f s\n", gdal);
  std::printf("python3-gdal, one process:   %8.3f s\n", python);
  std::printf("windows equal to gdal_translate's: %s\n", same ? "yes" : "NO");
  std::printf("ratio to gdal_translate: %.3f (target <= 1.0)\n", gdal > 0 ? ours / gdal : -1.);
  std::printf("ratio to python3-gdal:   %.3f (information)\n", python > 0 ? ours / python : -1.);
  std::printf("peak memory below 64 MB (cache budget 32 MB): %s\n",
              oursPeak < 64 && stripPeak < 64 && oursStrip >= 0 ? "yes" : "NO");
  return 0;
}
