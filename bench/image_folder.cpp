// Importing a folder of many georeferenced images against GDAL's gdalbuildvrt gathering
// the same files: 10,000 TIFFs of 64 x 64 grey pixels, each with its world file, tiled
// side by side, written by our TIFF writer from a fixed seed.
//
// Child processes are timed (one untimed run each first, warm cache), the median of
// three runs each:
//   - ours: this program with --ours: the main window, offscreen, with a private home,
//     runs its folder command (onImportImageFolder) on the folder;
//   - the peer: gdalbuildvrt of the same 10,000 files into one virtual mosaic.
// It prints both times, both peak memories and the ratio (peer / ours, target at least 1).
//
// Usage: bench_image_folder [work folder]   (default: a new temporary folder, removed at
// the end; a given folder is kept)
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TFileTool.h"
#include "TMapMainWin.h"
#include "XGeoMap.h"
#include "XTiffWriter.h"

namespace {

constexpr int kImages = 10000;
constexpr int kSide = 64;
constexpr int kColumns = 100;

// Our side, in the child process: 0 when every image became a raster of the folder.
int Ours(const char* folder) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "bench_image_folder";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TMapMainWin::UseCLocale();
  static QString chosen;
  chosen = QString::fromLocal8Bit(folder);
  TFileTool::FolderDialog = [](const QString&, const QString&) { return chosen; };
  auto* win = new TMapMainWin(QStringList{"Velmor", "-no3D"});
  win->onImportImageFolder();
  const bool all = win->Base.Maps.size() == 1 && win->Base.Maps[0]->Objects.size() == kImages;
  win->setWindowModified(false);
  win->close();
  delete win;
  return all ? 0 : 1;
}

// The images and their world files; the list of their paths for the peer.
bool MakeImages(const std::string& folder, const std::string& list) {
  ::mkdir(folder.c_str(), 0700);
  std::ofstream names(list, std::ios::binary);
  std::vector<uint8_t> pixels(size_t(kSide) * kSide);
  uint32_t state = 20260101u;
  XTiffWriter writer;
  for (int i = 0; i < kImages; i++) {
    char base[32];
    std::snprintf(base, sizeof(base), "/d%05d", i);
    const std::string tif = folder + base + ".tif";
    for (uint8_t& p : pixels) {
      state = state * 1664525u + 1013904223u;
      p = uint8_t(state >> 24);
    }
    if (!BenchFileExists(tif) && !writer.Write(tif.c_str(), kSide, kSide, 1, 8, pixels.data()))
      return false;
    const double x0 = 650000. + kSide * (i % kColumns), y0 = 6860000. - kSide * (i / kColumns);
    std::ofstream tfw(folder + base + ".tfw", std::ios::binary);
    tfw << "1\n0\n0\n-1\n" << x0 + 0.5 << "\n" << y0 - 0.5 << "\n";
    if (!tfw) return false;
    names << tif << "\n";
  }
  return bool(names);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2]);

  const BenchWorkFolder work(argc > 1 ? argv[1] : nullptr, "images");
  if (work.Path().empty()) return 1;
  const std::string& dir = work.Path();
  const std::string folder = dir + "/images", list = dir + "/images.txt";
  int rc = 1;
  if (!MakeImages(folder, list)) {
    std::fprintf(stderr, "cannot write the images\n");
  } else {
    // The window's settings and temporary files go to a home of the benchmark.
    const std::string home = dir + "/home";
    ::mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);

    const std::string self = BenchSelf();
    const std::vector<std::string> ours = {self, "--ours", folder};
    const std::vector<std::string> peer = {"gdalbuildvrt",     "-q", "-overwrite",
                                           "-input_file_list", list, dir + "/mosaic.vrt"};
    BenchMeasure ma, mb;
    if (!self.empty() && BenchWarmMedians(ours, peer, ma, mb)) {
      std::printf("folder of %d georeferenced TIFFs of %d x %d pixels with world files\n", kImages,
                  kSide, kSide);
      std::printf("ours (window start and onImportImageFolder): %.3f s, peak %ld KB\n", ma.seconds,
                  ma.peakKb);
      std::printf("gdalbuildvrt of the same files:              %.3f s, peak %ld KB\n", mb.seconds,
                  mb.peakKb);
      std::printf("ratio peer / ours: %.2f (target at least 1)\n", mb.seconds / ma.seconds);
      rc = 0;
    }
  }
  return rc;
}
