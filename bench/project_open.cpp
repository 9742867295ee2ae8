// Opening a large project against GDAL's ogrinfo reading the same shapefiles: a project
// naming 2,000 shapefiles of 50 polygons, each with its style and a visibility row,
// against ogrinfo -ro -al -q on their folder; then the project of 4,000 files, to show
// how the opening grows.
//
// Child processes are timed (one untimed run each first, warm cache), the median of
// three runs each:
//   - ours: this program with --ours: the main window, offscreen, with a private home,
//     reads the project (ReadProjectData);
//   - the peer: ogrinfo -ro -al -q on the folder of the 2,000 files.
// It prints both times, the ratio (peer / ours, target at least 1) and the time of the
// 4,000-file project (target within 2.2 times the 2,000-file one).
//
// Each file has its code page file (.cpg), as exports usually do: without one, the reader
// looks for it ignoring case through a listing of the folder, once per file, which makes
// the opening of thousands of files of one folder grow with the square of their number.
//
// Usage: bench_project_open [work folder]   (default /tmp/velmor_bench_project)
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchWktCsv.h"
#include "TMapMainWin.h"
#include "XGeoBase.h"

namespace {

constexpr int kPolygons = 50;
constexpr int kVertices = 8;

// Our side, in the child process: 0 when every file became a class.
int Ours(const char* project, int files) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "bench_project_open";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TMapMainWin::UseCLocale();
  TMapMainWin* win = new TMapMainWin(QStringList{"Velmor"});
  const bool read = win->ReadProjectData(project);
  const bool all = read && win->Base.NbClass() == uint32_t(files);
  win->setWindowModified(false);
  win->close();
  delete win;
  return all ? 0 : 1;
}

// The folder of `files` copies (hard links) of the one shapefile, and the project that
// names them with a style and a visibility row each.
bool MakeProject(const std::string& dir, const std::string& shp, int files, std::string& folder,
                 std::string& project) {
  folder = dir + "/s" + std::to_string(files);
  project = dir + "/p" + std::to_string(files) + ".xap";
  ::mkdir(folder.c_str(), 0700);
  const std::string stem = shp.substr(0, shp.size() - 4);
  if (!BenchFileExists(stem + ".cpg")) std::ofstream(stem + ".cpg", std::ios::binary) << "UTF-8";
  std::ofstream out(project, std::ios::binary);
  out << "<map_project>\n";
  std::string classes;
  for (int i = 0; i < files; i++) {
    char base[32];
    std::snprintf(base, sizeof(base), "f%04d", i);
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
      const std::string to = folder + "/" + base + ext;
      if (!BenchFileExists(to) && ::link((stem + ext).c_str(), to.c_str()) != 0) return false;
    }
    out << "\t<input_data>\n\t\t<type> shapefile </type>\n\t\t<path> ./s" << files << "/" << base
        << ".shp </path>\n\t\t<param>  </param>\n\t</input_data>\n";
    classes += std::string("\t<context>\n\t\t<type> class_visibility </type>\n\t\t<param> s") +
               std::to_string(files) + ":" + base + ":" + (i % 2 ? "10" : "01") +
               " </param>\n\t</context>\n";
  }
  out << "\t<context>\n\t\t<type> projection </type>\n\t\t<param> 6 </param>\n\t</context>\n";
  out << "\t<context>\n\t\t<type> scale </type>\n\t\t<param> 25000 </param>\n\t</context>\n";
  out << "\t<context>\n\t\t<type> center </type>\n\t\t<param> 600500 6000500 </param>\n"
         "\t</context>\n";
  out << classes;
  for (int i = 0; i < files; i++) {
    char base[32];
    std::snprintf(base, sizeof(base), "f%04d", i);
    out << "\t<xgeorepres>\n\t\t<name> " << base << " </name>\n\t\t<color_r> " << (i % 256)
        << " </color_r>\n\t\t<color_g> 40 </color_g>\n\t\t<color_b> 90 </color_b>\n"
        << "\t\t<fill_transparent>1 </fill_transparent>\n\t\t<symbol> 0 </symbol>\n"
        << "\t\t<size> 1 </size>\n\t\t<font_size> 10 </font_size>\n\t\t<zorder> " << i
        << " </zorder>\n\t\t<transparency> 0 </transparency>\n\t\t<min_scale> 0 </min_scale>\n"
        << "\t\t<max_scale> 0 </max_scale>\n\t</xgeorepres>\n";
  }
  out << "</map_project>\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return Ours(argv[2], std::atoi(argv[3]));

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_project";
  ::mkdir(dir.c_str(), 0700);
  const std::string shp = dir + "/polygons.shp";
  if (!BenchFileExists(shp) && !BenchWriteShapefilePolygons(dir, shp, kPolygons, kVertices)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    return 1;
  }
  std::string folder2, project2, folder4, project4;
  if (!MakeProject(dir, shp, 2000, folder2, project2) ||
      !MakeProject(dir, shp, 4000, folder4, project4)) {
    std::fprintf(stderr, "cannot write the projects\n");
    return 1;
  }
  // The window's settings and temporary files go to a home of the benchmark.
  const std::string home = dir + "/home";
  ::mkdir(home.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

  const std::string self = BenchSelf();
  const std::vector<std::string> ours = {self, "--ours", project2, "2000"};
  const std::vector<std::string> peer = {"ogrinfo", "-ro", "-al", "-q", folder2};
  BenchMeasure ma, mb;
  if (self.empty() || !BenchWarmMedians(ours, peer, ma, mb)) return 1;
  const std::vector<std::string> ours4 = {self, "--ours", project4, "4000"};
  if (BenchRun(ours4).status != 0) {
    std::fprintf(stderr, "our side failed on 4000 files\n");
    return 1;
  }
  const BenchMeasure m4 = BenchMedianOfThree(ours4);
  std::printf("project of 2000 shapefiles of %d polygons, a style and a visibility row each\n",
              kPolygons);
  std::printf("ours (window start and ReadProjectData): %.3f s, peak %ld KB\n", ma.seconds,
              ma.peakKb);
  std::printf("ogrinfo -ro -al -q on the folder:        %.3f s, peak %ld KB\n", mb.seconds,
              mb.peakKb);
  std::printf("ratio peer / ours: %.2f (target at least 1)\n", mb.seconds / ma.seconds);
  std::printf("ours on 4000 files: %.3f s, %.2f times the 2000 files (target at most 2.2)\n",
              m4.seconds, m4.seconds / ma.seconds);
  return 0;
}
