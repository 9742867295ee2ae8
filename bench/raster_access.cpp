// Rasters read the way the map view, the statistics panel and the resampler read them,
// each figure beside its peer's from the same run (each side in a process of its own,
// so that its wall time and peak memory are its own):
// - statistics of a tiled JPEG 2000 (1024-pixel tiles), a tiled Deflate TIFF and a
//   lossy WebP, against gdalinfo -stats on the same file (target ratio <= 1.0);
// - the rows of the tiled Deflate TIFF top to bottom, against our own whole-image read
//   (target at most 2x), and with a cache budget of 8 MB (peak memory);
// - a 64 x 64 window in the middle of a 12000 x 12000 single-strip Deflate TIFF (target:
//   peak memory below 64 MB);
// - the 20 reduced screens of bench_jp2_windows and of bench_tiff_windows on their
//   inputs, in one process, against python3-gdal in one process with GDAL_CACHEMAX=64
//   (target ratio <= 1.0, our peak memory no higher than GDAL's);
// - an identity resampling of the tiled Deflate TIFF with the linear kernel, against
//   gdalwarp -r bilinear on the same grid (target ratio <= 1.0).
//
// The inputs are made once in the work folder by gdal_translate, opj_compress and cwebp
// from a 6000 x 6000 RGB picture written here (the screens' inputs by the same tools, as
// the two window benchmarks make theirs).
//
// Usage: bench_raster_access [work folder]   (default /tmp/velmor_bench_raster)
#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TQtXImage.h"
#include "XBaseImage.h"
#include "XBlockCache.h"
#include "XInterpol.h"
#include "XTransfo.h"

namespace {

constexpr uint32_t kSide = 6000;

struct Window {
  uint32_t x, y, w, h, factor;
};

// A picture with smooth gradients, edges and noise, as a PPM of side n.
bool WritePicture(const std::string& path, uint32_t n, uint32_t seed) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << n << " " << n << "\n255\n";
  std::vector<char> row(size_t(n) * 3);
  uint32_t state = seed;
  for (uint32_t y = 0; y < n; y++) {
    for (uint32_t x = 0; x < n; x++) {
      state = state * 1664525u + 1013904223u;
      const uint32_t noise = state >> 28;
      row[3 * x] = char(((x / 7 + y / 3) & 255) ^ noise);
      row[3 * x + 1] = char(((x * y) >> 9) + noise);
      row[3 * x + 2] = char((x + 2 * y) / 31 + noise);
    }
    out.write(row.data(), std::streamsize(row.size()));
  }
  return bool(out);
}

bool Make(const std::string& path, const std::vector<std::string>& argv) {
  if (BenchFileExists(path)) return true;
  std::printf("making %s ...\n", path.c_str());
  std::vector<std::string> args = argv;
  return BenchRun(args).status == 0 && BenchFileExists(path);
}

double Mb(long kb) { return kb / 1024.; }

void Ratio(const char* what, const BenchMeasure& ours, const BenchMeasure& theirs, const char* peer,
           const char* target) {
  if (ours.status != 0 || theirs.status != 0) {
    std::printf("%-34s FAILED (ours %d, %s %d)\n", what, ours.status, peer, theirs.status);
    return;
  }
  std::printf("%-34s ours %7.3f s %7.1f MB   %s %7.3f s %7.1f MB   ratio %.3f (%s)\n", what,
              ours.seconds, Mb(ours.peakKb), peer, theirs.seconds, Mb(theirs.peakKb),
              ours.seconds / theirs.seconds, target);
}

// Our statistics of a file through the raster facade, every sample counted.
int OurStatistics(const std::string& path) {
  TQtXImage image;
  if (!image.Open(QFile::decodeName(path.c_str()))) return 2;
  const uint32_t n = image.Image()->NbSample;
  std::vector<double> mn(n), mx(n), mean(n);
  std::vector<int32_t> nd(n);
  return image.GetStatistics(mn.data(), mx.data(), mean.data(), nd.data(), -1e38) ? 0 : 3;
}

// Rows top to bottom, or the whole image at once.
int OurRows(const std::string& path, bool whole) {
  TQtXImage image;
  if (!image.Open(QFile::decodeName(path.c_str()))) return 2;
  const uint32_t w = image.Image()->Width, h = image.Image()->Height;
  std::unique_ptr<uint8_t[]> buf(image.AllocArea(w, whole ? h : 1));
  if (!buf) return 3;
  if (whole) return image.GetArea(0, 0, w, h, buf.get()) ? 0 : 4;
  for (uint32_t j = 0; j < h; j++)
    if (!image.GetArea(0, j, w, 1, buf.get())) return 4;
  return 0;
}

int OurWindow(const std::string& path, uint32_t x, uint32_t y, uint32_t side) {
  TQtXImage image;
  if (!image.Open(QFile::decodeName(path.c_str()))) return 2;
  std::unique_ptr<uint8_t[]> buf(image.AllocArea(side, side));
  return buf && image.GetArea(x, y, side, side, buf.get()) ? 0 : 3;
}

int OurScreens(const std::string& path, const std::vector<Window>& windows) {
  TQtXImage image;
  if (!image.Open(QFile::decodeName(path.c_str()))) return 2;
  std::unique_ptr<uint8_t[]> buf(image.AllocArea(1920, 1080));
  if (!buf) return 3;
  for (const Window& w : windows)
    if (!image.GetZoomArea(w.x, w.y, w.w, w.h, buf.get(), w.factor)) return 4;
  return 0;
}

int OurResample(const std::string& path, const std::string& out) {
  TQtXImage image;
  if (!image.Open(QFile::decodeName(path.c_str()))) return 2;
  XTransfo identity;
  XInterLin kernel;
  return image.Resample(QFile::decodeName(out.c_str()), &identity, &kernel, nullptr) ? 0 : 3;
}

// python3-gdal reading the screens in one process (nearest neighbour, windows cut at
// the image's edge as our reader cuts them).
BenchMeasure PythonScreens(const std::string& folder, const std::string& path,
                           const std::vector<Window>& windows, uint32_t width, uint32_t height) {
  const std::string script = folder + "/screens.py";
  {
    std::ofstream py(script);
    py << "import sys\nfrom osgeo import gdal\ngdal.UseExceptions()\n"
          "ds = gdal.Open(sys.argv[1])\nbands = list(range(1, ds.RasterCount + 1))\nfor x, y, w, "
          "h, f in [";
    for (const Window& w : windows) {
      const uint32_t cw = std::min(w.w, width - w.x), ch = std::min(w.h, height - w.y);
      py << "(" << w.x << "," << w.y << "," << cw << "," << ch << "," << w.factor << "),";
    }
    py << "]:\n    ds.ReadRaster(x, y, w, h, buf_xsize=w // f, buf_ysize=h // f, band_list=bands,\n"
          "                  resample_alg=gdal.GRIORA_NearestNeighbour)\n";
  }
  return BenchRun({"/usr/bin/python3", script, path});
}

// The 20 screens of bench_tiff_windows: its window sequence, after its 100 full
// windows, at factor 8 over 15360 x 8640 pixels of its 20000 x 20000 input.
std::vector<Window> TiffScreens() {
  std::vector<Window> windows;
  uint64_t state = 0x5eed;
  auto next = [&state](uint32_t range) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t((state >> 33) % range);
  };
  for (int i = 0; i < 100; i++) {
    next(20000 - 1920 + 1);
    next(20000 - 1080 + 1);
  }
  for (int i = 0; i < 20; i++)
    windows.push_back({next(20000 - 15360 + 1), next(20000 - 8640 + 1), 15360, 8640, 8});
  return windows;
}

// The 20 screens of bench_jp2_windows over its 8000 x 8000 input.
std::vector<Window> Jp2Screens() {
  std::vector<Window> windows;
  uint32_t state = 2024;
  auto next = [&](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int i = 0; i < 100; i++) {
    next(8000 - 1920);
    next(8000 - 1080);
  }
  for (int i = 0; i < 20; i++)
    windows.push_back({next(8000 - 1000), next(8000 - 1000), 1920 * 8, 1080 * 8, 8});
  return windows;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_raster";
  mkdir(dir.c_str(), 0700);
  // GDAL reads no statistics kept beside the files from an earlier run, writes none, and
  // caches 64 MB.
  setenv("GDAL_PAM_ENABLED", "NO", 1);
  setenv("GDAL_CACHEMAX", "64", 1);

  const std::string ppm = dir + "/source.ppm", tif = dir + "/tiled_deflate.tif",
                    strip = dir + "/strip_12000.tif", jp2 = dir + "/tiled_1024.jp2",
                    webp = dir + "/lossy.webp", screensTif = dir + "/tiled_deflate_20000.tif",
                    screensJp2 = dir + "/input_8000.jp2";
  bool ok = BenchFileExists(ppm) || WritePicture(ppm, kSide, 12345);
  ok = ok && Make(tif, {"gdal_translate", "-q", "-a_ullr", "0", "6000", "6000", "0", "-a_srs",
                        "EPSG:2154", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE", ppm, tif});
  ok = ok && Make(strip, {"gdal_translate", "-q", "-outsize", "12000", "12000", "-co",
                          "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=12000", ppm, strip});
  ok = ok && Make(jp2, {"opj_compress", "-i", ppm, "-o", jp2, "-t", "1024,1024", "-r", "20"});
  ok = ok && Make(webp, {"cwebp", "-quiet", ppm, "-o", webp});
  if (ok && !BenchFileExists(screensTif)) {
    const std::string big = dir + "/screens_source.ppm";
    ok = WritePicture(big, 2000, 20000) &&
         Make(screensTif, {"gdal_translate", "-q", "-outsize", "20000", "20000", "-co", "TILED=YES",
                           "-co", "COMPRESS=DEFLATE", big, screensTif});
    std::remove(big.c_str());
  }
  if (ok && !BenchFileExists(screensJp2)) {
    const std::string big = dir + "/screens_source.ppm";
    ok = WritePicture(big, 8000, 12345) &&
         Make(screensJp2, {"opj_compress", "-i", big, "-o", screensJp2, "-t", "1024,1024", "-n",
                           "7", "-r", "20"});
    std::remove(big.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "the inputs could not be made in %s\n", dir.c_str());
    return 1;
  }

  std::printf("raster_access: 6000 x 6000 RGB inputs in %s\n", dir.c_str());
  for (const auto& [name, path] :
       {std::pair<const char*, std::string>{"statistics, tiled JPEG 2000", jp2},
        {"statistics, tiled Deflate TIFF", tif},
        {"statistics, lossy WebP", webp}}) {
    const BenchMeasure ours = BenchFork([&] { return OurStatistics(path); });
    const BenchMeasure theirs = BenchRun({"gdalinfo", "-stats", path});
    Ratio(name, ours, theirs, "gdalinfo -stats", "target <= 1.0");
  }

  const BenchMeasure rows = BenchFork([&] { return OurRows(tif, false); });
  const BenchMeasure whole = BenchFork([&] { return OurRows(tif, true); });
  Ratio("rows of the tiled Deflate TIFF", rows, whole, "whole image", "target <= 2.0");

  const BenchMeasure small = BenchFork([&] {
    XBlockCache::Shared().SetBudget(uint64_t(8) << 20);
    return OurRows(tif, false);
  });
  std::printf("%-34s ours %7.3f s %7.1f MB   (cache budget 8 MB)\n", "rows, 8 MB of cache",
              small.seconds, Mb(small.peakKb));

  const BenchMeasure window = BenchFork([&] { return OurWindow(strip, 5968, 5968, 64); });
  std::printf("%-34s ours %7.3f s %7.1f MB   (target below 64 MB: %s)\n",
              "64 x 64 of a 12000^2 single strip", window.seconds, Mb(window.peakKb),
              window.status == 0 && Mb(window.peakKb) < 64 ? "yes" : "NO");

  // The screens against GDAL with 64 MB of cache: ours gets the same budget.
  XBlockCacheSettings settings = XBlockCache::Shared().Settings();
  settings.budget = uint64_t(64) << 20;
  XBlockCache::Shared().SetSettings(settings);
  const std::vector<Window> tiffScreens = TiffScreens(), jp2Screens = Jp2Screens();
  const BenchMeasure oursJp2 = BenchFork([&] { return OurScreens(screensJp2, jp2Screens); });
  const BenchMeasure gdalJp2 = PythonScreens(dir, screensJp2, jp2Screens, 8000, 8000);
  Ratio("20 screens of the 8000^2 JPEG 2000", oursJp2, gdalJp2, "python3-gdal", "target <= 1.0");
  const BenchMeasure oursTif = BenchFork([&] { return OurScreens(screensTif, tiffScreens); });
  const BenchMeasure gdalTif = PythonScreens(dir, screensTif, tiffScreens, 20000, 20000);
  Ratio("20 screens of the 20000^2 TIFF", oursTif, gdalTif, "python3-gdal", "target <= 1.0");
  std::printf("%-34s %s\n", "screens' peak memory <= GDAL's:",
              oursJp2.peakKb <= gdalJp2.peakKb && oursTif.peakKb <= gdalTif.peakKb ? "yes" : "NO");

  XBlockCache::Shared().SetSettings(XBlockCacheSettings());
  const std::string ourOut = dir + "/resampled_ours.tif", gdalOut = dir + "/resampled_gdal.tif";
  const BenchMeasure resample = BenchFork([&] { return OurResample(tif, ourOut); });
  const BenchMeasure warp =
      BenchRun({"gdalwarp", "-q", "-overwrite", "-r", "bilinear", "-of", "GTiff", tif, gdalOut});
  Ratio("identity resampling, linear", resample, warp, "gdalwarp", "target <= 1.0");
  std::remove(ourOut.c_str());
  std::remove(gdalOut.c_str());
  return 0;
}
