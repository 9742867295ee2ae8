// The Shapefile folder command against GDAL's ogrinfo, on 2,000 shapefiles of 50
// polygons in 40 subfolders (a fixed seed, written by our own writer, without the
// optional .cpg side file, so that every file asks for a side file that is not there),
// then on 4,000 files in the same 40 subfolders.
//
// Child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   - ours: this program with --ours: the main window (without its 3D view, never
//     shown) runs its Shapefile folder command on the tree, the folder question
//     answered with it; it checks that every file became a source;
//   - the peer: ogrinfo -ro -al -q on each subfolder, one process per folder, the times
//     added up.
// It prints both times for 2,000 files and their ratio (target: ours no slower), and
// ours for 4,000 files with its ratio to 2,000 (target: at most 2.2).
//
// Usage: bench_folder_import [work folder]   (default: a new temporary folder, removed
// at the end; a given folder is kept)
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TFileTool.h"
#include "TMapMainWin.h"
#include "XDBaseFile.h"
#include "XGeoMap.h"
#include "XShapefileRecord.h"
#include "XShapefileWriter.h"

namespace {

constexpr int kFolders = 40;
constexpr int kPolygons = 50;

// One file of square polygons spread at random, numbered in a dBASE field.
bool WriteFile(const std::string& stem, std::mt19937& random) {
  std::uniform_real_distribution<double> place(600000, 700000), side(5, 50);
  XShapefileWriter writer;
  if (!writer.Open(stem, XShapefileHeader(), XShapePolygon)) return false;
  XDBaseFile table;
  table.AddField("id", 'N', 9, 0);
  table.UpdateHeader(kPolygons);
  if (!table.Create((stem + ".dbf").c_str())) return false;
  for (int i = 0; i < kPolygons; i++) {
    const double x = place(random), y = place(random) + 6200000, s = side(random);
    XShapefileRecord record;
    record.m_ShapeType = XShapePolygon;
    record.m_NbPoints = 5;
    record.m_NbParts = 1;
    record.m_Pt = new double[10]{x, y, x, y + s, x + s, y + s, x + s, y, x, y};
    record.m_Parts = new int32_t[1]{0};
    record.Bounds = XFrame(x, y, x + s, y + s);
    if (!writer.Add(record)) return false;
    if (!table.WriteRecord({"id", std::to_string(i + 1)})) return false;
  }
  return writer.Close() && table.CloseOutput();
}

// The tree of files under root, written once: root/dNN/fNNNN.shp.
bool WriteTree(const std::string& root, int files) {
  if (std::filesystem::exists(root + "/done")) return true;
  std::mt19937 random(20240601);
  for (int f = 0; f < files; f++) {
    char folder[32], name[32];
    std::snprintf(folder, sizeof folder, "/d%02d", f % kFolders);
    std::snprintf(name, sizeof name, "/f%05d", f);
    std::filesystem::create_directories(root + folder);
    if (!WriteFile(root + folder + name, random)) return false;
  }
  return BenchRun({"touch", root + "/done"}).status == 0;
}

// Our side, in the child: 0 when every file became a source of the command's group.
int Ours(int argc, char** argv, const std::string& root, int files) {
  QApplication app(argc, argv);
  static QString folder;
  folder = QString::fromLocal8Bit(root.c_str());
  TFileTool::FolderDialog = [](const QString&, const QString&) { return folder; };
  TMapMainWin window(QStringList{"Velmor", "-no3D"});
  window.onImportShapefileFolder();
  const bool all = window.Base.Maps.size() == 1 && window.Base.Maps[0]->NbMap() == uint32_t(files);
  if (!all) std::fprintf(stderr, "ours: not every file was imported\n");
  return all ? 0 : 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median of three timed runs after an untimed one; negative when a run failed.
template <class Run>
double Time(Run run) {
  if (run() < 0) return -1;
  std::vector<double> times;
  for (int i = 0; i < 3; i++) {
    const double t = run();
    if (t < 0) return -1;
    times.push_back(t);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--ours")
    return Ours(argc, argv, argv[2], std::atoi(argv[3]));

  const BenchWorkFolder folder(argc >= 2 ? argv[1] : nullptr, "folder");
  if (folder.Path().empty()) return 1;
  const std::string& work = folder.Path();
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  // The child's settings and temporary files stay in the work folder.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);

  int rc = 0;
  std::printf("Shapefile folder import, %d subfolders of %d-polygon files\n", kFolders, kPolygons);
  double ours2000 = -1;
  for (int files : {2000, 4000}) {
    const std::string root = work + "/tree" + std::to_string(files);
    if (!WriteTree(root, files)) {
      std::fprintf(stderr, "cannot write the files under %s\n", root.c_str());
      rc = 1;
      break;
    }
    const double ours = Time([&] {
      const BenchMeasure m = BenchRun({self, "--ours", root, std::to_string(files)});
      return m.status == 0 ? m.seconds : -1.0;
    });
    if (ours < 0) {
      std::fprintf(stderr, "our run failed\n");
      rc = 1;
      break;
    }
    if (files == 2000) {
      ours2000 = ours;
      const double peer = Time([&] {
        double total = 0;
        for (int f = 0; f < kFolders; f++) {
          char folder[32];
          std::snprintf(folder, sizeof folder, "/d%02d", f);
          const BenchMeasure m = BenchRun({"ogrinfo", "-ro", "-al", "-q", root + folder});
          if (m.status != 0) return -1.0;
          total += m.seconds;
        }
        return total;
      });
      std::printf("2000 files: ours %.3f s, ogrinfo %.3f s", ours, peer);
      if (peer > 0)
        std::printf(", ratio ogrinfo/ours %.2f (target >= 1)\n", peer / ours);
      else
        std::printf(" (ogrinfo failed or missing)\n");
    } else {
      std::printf("4000 files: ours %.3f s, ratio to 2000 files %.2f (target <= 2.2)\n", ours,
                  ours / ours2000);
    }
  }
  return rc;
}
