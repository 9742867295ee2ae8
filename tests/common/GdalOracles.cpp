/*
 * Runs the GDAL and PROJ tools as child processes and turns their printed text into values that
 * tests can compare with. Each function builds an argument list, passes it to RunProgram and
 * parses the captured output. OgrFeatureCount and Cs2cs report a failed run as -1 or an empty
 * list, while the other two parse whatever was printed.
 */
#include "GdalOracles.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "TestTools.h"

namespace vtest {

namespace {
// Prints one line per feature: FID, geometry name, part starts, points. Nested geometries are
// flattened to their leaves, and each start is the number of points before that leaf: two rings of
// five points give "0,5". %r prints doubles with enough digits to read back exactly.
const char* const kDumpScript = R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
layer = ds.GetLayerByName(sys.argv[2]) if len(sys.argv) > 2 else ds.GetLayer(0)
for f in layer:
    g = f.GetGeometryRef()
    if g is None:
        print("%d;NULL" % f.GetFID())
        continue
    leaves = []
    def walk(h):
        if h.GetGeometryCount() == 0:
            leaves.append(h)
        else:
            for i in range(h.GetGeometryCount()):
                walk(h.GetGeometryRef(i))
    walk(g)
    starts = []
    pts = []
    for leaf in leaves:
        starts.append(str(len(pts)))
        for i in range(leaf.GetPointCount()):
            p = leaf.GetPoint(i)
            pts.append("%r %r %r" % (p[0], p[1], p[2]))
    print("%d;%s;%s;%s" % (f.GetFID(), g.GetGeometryName(), ",".join(starts), "|".join(pts)))
)";
}  // namespace

std::vector<std::string> GdalGeometries(const std::string& path, const std::string& layer) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kDumpScript, path};
  // Without this argument the script takes the first layer.
  if (!layer.empty()) argv.push_back(layer);
  auto run = RunProgram(argv);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::vector<std::string>> OgrinfoValues(const std::string& path) {
  auto run = RunProgram({"ogrinfo", "-al", path});
  std::vector<std::vector<std::string>> features;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
      continue;
    }
    // Skips the layer header before the first feature and lines not indented by two spaces.
    if (features.empty() || line.size() < 3 || line[0] != ' ' || line[1] != ' ') continue;
    size_t paren = line.find(" (");
    size_t eq = line.find(") = ");
    // Drops geometry lines such as "  POINT (1 2)", which have no ") = ".
    if (paren == std::string::npos || eq == std::string::npos || eq < paren) continue;
    // "  NAME (String) = abc" has paren at 6 and eq at 14, which gives "NAME=abc".
    features.back().push_back(line.substr(2, paren - 2) + "=" + line.substr(eq + 4));
  }
  return features;
}

long long OgrFeatureCount(const std::string& path) {
  const auto run = RunProgram({"ogrinfo", "-al", "-so", path});
  const std::string key = "Feature Count: ";
  const size_t at = run.out.find(key);
  if (run.status != 0 || at == std::string::npos) return -1;
  // Parsing stops at the line's end; with several layers the first count is taken.
  return std::strtoll(run.out.c_str() + at + key.size(), nullptr, 10);
}

std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points) {
  std::string input;
  char line[128];
  for (const auto& p : points) {
    std::snprintf(line, sizeof(line), "%.12f %.12f\n", p.first, p.second);
    input += line;
  }
  auto run = vtest::RunProgram({"cs2cs", "-f", "%.10f", from, to}, input);
  std::vector<std::pair<double, double>> out;
  if (run.status != 0) return out;
  std::istringstream in(run.out);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    double a = 0, b = 0;
    if (fields >> a >> b) out.emplace_back(a, b);
  }
  // Lines that don't parse as two numbers were skipped, so a short list could no longer be matched
  // to the input by index; it is emptied instead.
  if (out.size() != points.size()) out.clear();
  return out;
}

}  // namespace vtest
