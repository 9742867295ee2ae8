// The class inspector's table against GDAL's ogr2ogr on 100,000 points with an id, a real
// "valeur" and a text, written by ogr2ogr from a WKT CSV.
//
// Two child processes are timed, warm cache (one untimed run each first), the median of
// three runs each:
//   - ours: this program with --ours: ImportShapefile, the inspector's ViewClass, the
//     cells of the first 50 rows, a sort by "valeur" and the first 50 rows again;
//   - the peer: ogr2ogr -f CSV /vsistdout/ ... -sql "SELECT * FROM points ORDER BY valeur",
//     its output to /dev/null.
// It prints both wall times and the ratio (peer / ours, target at least 1).
//
// Usage: bench_class_inspector [work folder]   (default: a temporary folder, removed)
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TClassDlg.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XShapefile.h"

namespace {

constexpr int kObjects = 100000;
constexpr int kRows = 50;

bool WriteInput(const std::string& dir, const std::string& shp) {
  const std::string csv = dir + "/points.csv", csvt = dir + "/points.csvt";
  {
    std::ofstream out(csv, std::ios::binary);
    std::ofstream types(csvt, std::ios::binary);
    types << "\"Integer(10)\",\"Real(16.6)\",\"String(24)\",\"WKT\"\n";
    out << "id,valeur,nom,WKT\n";
    uint32_t seed = 20261231;
    char line[160];
    for (int i = 0; i < kObjects; i++) {
      seed = seed * 1664525u + 1013904223u;
      const double value = double(seed >> 8) / 1024.0 - 8000.0;
      std::snprintf(line, sizeof(line), "%d,%.6f,point-%d,\"POINT (%.2f %.2f)\"\n", i, value, i,
                    600000.0 + (i % 1000) * 10.0, 6800000.0 + (i / 1000) * 10.0);
      out << line;
    }
    if (!out || !types) return false;
  }
  std::printf("writing the %d points with ogr2ogr...\n", kObjects);
  std::fflush(stdout);
  const BenchMeasure m =
      BenchRun({"ogr2ogr", "-f", "ESRI Shapefile", shp, csv, "-nln", "points", "-oo",
                "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "POINT"});
  std::remove(csv.c_str());
  std::remove(csvt.c_str());
  return m.status == 0 && BenchFileExists(shp);
}

// Asks the display value of every cell of the first rows, as a view shows them.
size_t ReadRows(QAbstractItemModel* model) {
  size_t length = 0;
  for (int r = 0; r < kRows && r < model->rowCount(); r++)
    for (int c = 0; c < model->columnCount(); c++)
      length += size_t(model->index(r, c).data().toString().size());
  return length;
}

// The measured work of our side, in the child process: 0 when the table showed every
// object and sorted them by "valeur".
int Ours(int argc, char** argv, const char* path) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  XGeoBase base;
  XGeoClass* cls = ImportShapefile(&base, path);
  if (cls == nullptr || cls->Objects.size() != size_t(kObjects)) return 2;
  TClassDlg dlg;
  dlg.SetBase(&base);
  dlg.UpdateBase();
  dlg.ClassCombo()->setCurrentIndex(dlg.ClassCombo()->findText("points"));
  dlg.ViewClass();
  QAbstractItemModel* model = dlg.Tree()->model();
  if (model->rowCount() != kObjects) return 3;
  size_t length = ReadRows(model);
  int valeur = -1;
  for (int c = 0; c < model->columnCount(); c++)
    if (model->headerData(c, Qt::Horizontal).toString() == "valeur") valeur = c;
  if (valeur < 0) return 4;
  dlg.Tree()->sortByColumn(valeur, Qt::AscendingOrder);
  length += ReadRows(model);
  const double first = model->index(0, valeur).data().toDouble();
  const double second = model->index(1, valeur).data().toDouble();
  return length > 0 && first <= second ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) return Ours(argc, argv, argv[2]);

  const BenchWorkFolder work(argc > 1 ? argv[1] : nullptr, "class");
  if (work.Path().empty()) return 1;
  const std::string& dir = work.Path();
  const std::string shp = dir + "/points.shp";
  int rc = 0;
  if (!BenchFileExists(shp) && !WriteInput(dir, shp)) {
    std::fprintf(stderr, "cannot write the input with ogr2ogr\n");
    rc = 1;
  }
  const std::string self = BenchSelf();
  BenchMeasure ours, peer;
  if (rc == 0 &&
      (self.empty() || !BenchWarmMedians({self, "--ours", shp},
                                         {"ogr2ogr", "-f", "CSV", "/vsistdout/", shp, "-sql",
                                          "SELECT * FROM points ORDER BY valeur"},
                                         ours, peer)))
    rc = 1;
  if (rc == 0) {
    std::printf("class inspector, %d points: view, %d rows, sort by valeur, %d rows\n", kObjects,
                kRows, kRows);
    std::printf("  ours  %.3f s\n  ogr2ogr ORDER BY valeur  %.3f s\n", ours.seconds, peer.seconds);
    std::printf("  ratio (peer / ours) %.2f, target at least 1\n", peer.seconds / ours.seconds);
  }
  return rc;
}
