// Builds in-memory 3D lines of 250,000 and 1,000,000 vertices point by point (the
// build time must grow linearly), runs the "Auto-intersection" and "Doublons" tests on
// the long one, and times ogrinfo computing ST_IsSimple of the same line written as
// GeoJSON, in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "XGeoMem.h"

// Handed to posix_spawnp so that ogrinfo inherits this process's environment, including the PATH.
extern char** environ;

namespace {

// The clock's origin is arbitrary: only differences between two calls mean anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A simple line: an Archimedean spiral, no vertex repeated, no edge crossing another.
XPt3D Vertex(uint32_t i) {
  // One turn takes about 628 vertices and widens the radius by about 3.14. At the last of
  // 1,000,000 vertices the radius is near 5010, where a chord cuts only about 0.06 inside the
  // curve, so neighbouring turns stay apart.
  const double theta = 0.01 * i;
  const double r = 10.0 + 0.5 * theta;
  return XPt3D(600000.0 + r * std::cos(theta), 6800000.0 + r * std::sin(theta), 100.0 + 0.001 * i);
}

// Returns the best of three builds, each on a new line object. When keep is given, it owns the
// last line built; a refused vertex ends the program.
double BuildSeconds(uint32_t n, std::unique_ptr<XGeoMemLine3D>* keep) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto line = std::make_unique<XGeoMemLine3D>();
    const double t0 = Now();
    for (uint32_t i = 0; i < n; ++i) {
      const XPt3D p = Vertex(i);
      if (!line->AddPt(p.X, p.Y, p.Z)) {
        std::fprintf(stderr, "AddPt failed at %u\n", i);
        std::exit(1);
      }
    }
    // The time is taken before the line is moved or destroyed, so freeing a million vertices is
    // not counted. Computing the vertices is.
    best = std::min(best, Now() - t0);
    if (keep != nullptr) *keep = std::move(line);
  }
  return best;
}

// Runs ogrinfo on the file with its output in outPath; seconds, or -1 when it fails.
double RunOgrinfo(const std::string& path, const std::string& outPath) {
  std::vector<std::string> words = {"ogrinfo",  "-q",
                                    "-dialect", "sqlite",
                                    "-sql",     "SELECT ST_IsSimple(geometry) AS simple FROM t",
                                    path};
  // The pointers refer to the strings in words, which must not change or go away before the spawn.
  // The null entry ends the argument list.
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output. Truncating leaves only the latest run's answer in
  // the file.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const double t0 = Now();
  pid_t pid;
  // posix_spawnp returns its error code directly; there is no child to wait for unless it is 0.
  int rc = posix_spawnp(&pid, "ogrinfo", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // Waiting here makes the time cover the whole process: start, reading the GeoJSON and the test
  // itself.
  waitpid(pid, &status, 0);
  const double seconds = Now() - t0;
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? seconds : -1;
}

}  // namespace

int main() {
  const uint32_t small = 250000, large = 1000000;
  // Only the long line is kept, for the tests below. With linear growth the printed ratio is close
  // to 4.
  const double tSmall = BuildSeconds(small, nullptr);
  std::unique_ptr<XGeoMemLine3D> line;
  const double tLarge = BuildSeconds(large, &line);
  std::printf(
      "AddPt build: %u vertices %.4f s (%.1f ns/vertex), %u vertices %.4f s (%.1f ns/vertex),"
      " ratio %.2f for 4 times the vertices\n",
      small, tSmall, 1e9 * tSmall / small, large, tLarge, 1e9 * tLarge / large, tLarge / tSmall);

  // Times start high so that the first run replaces them. The flags start true, so a printed 0
  // comes from a test that found nothing.
  double tAuto = 1e9, tDoublon = 1e9;
  bool autoFound = true, doublonFound = true;
  for (int run = 0; run < 3; ++run) {
    XPt2D where;
    double t0 = Now();
    autoFound = line->FindAutoIntersection(where, false);
    tAuto = std::min(tAuto, Now() - t0);
    t0 = Now();
    doublonFound = line->FindDoublon(where);
    tDoublon = std::min(tDoublon, Now() - t0);
  }
  std::printf("Auto-intersection: %.4f s (found %d); Doublons: %.4f s (found %d)\n", tAuto,
              autoFound, tDoublon, doublonFound);

  // mkdtemp writes the final name into this array, so it must be writable and outlive dir, which
  // points into it.
  char dirTemplate[] = "/tmp/velmor_bench_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) return 1;
  // The base name t matters: the query in RunOgrinfo selects from a layer of that name.
  const std::string path = std::string(dir) + "/t.geojson", outPath = std::string(dir) + "/out.txt";
  {
    std::ofstream json(path, std::ios::binary);
    // Seventeen significant digits let each double be read back exactly.
    json.precision(17);
    json << "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
            "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (uint32_t i = 0; i < line->NbPt(); ++i) {
      // Only X and Y are written, the height being left out.
      const XPt2D p = line->Pt(i);
      json << (i ? "," : "") << "[" << p.X << "," << p.Y << "]";
    }
    json << "]}}]}\n";
  }
  double tOgr = 1e9;
  std::string answer;
  for (int run = 0; run < 2; ++run) {
    const double t = RunOgrinfo(path, outPath);
    // A failure stops the runs, and -1 is kept to skip the comparison below.
    if (t < 0) {
      tOgr = -1;
      break;
    }
    tOgr = std::min(tOgr, t);
  }
  std::ifstream out(outPath);
  std::stringstream text;
  text << out.rdbuf();
  // The label is 19 characters long, so at + 19 is the digit after it: "simple (Integer) = 1"
  // gives "1". Without the label, answer stays empty.
  const size_t at = text.str().find("simple (Integer) = ");
  if (at != std::string::npos) answer = text.str().substr(at + 19, 1);
  // Both files go first because rmdir removes only an empty folder.
  std::remove(path.c_str());
  std::remove(outPath.c_str());
  rmdir(dir);
  // A peer that cannot run is not an error: our own times are already printed.
  if (tOgr < 0) {
    std::printf("ogrinfo: not available or failed\n");
    return 0;
  }
  std::printf("ogrinfo ST_IsSimple: %.4f s (simple = %s)\n", tOgr, answer.c_str());
  // The peer's whole process time is divided by the sum of our two best times, without the build.
  std::printf(
      "time ratio ogrinfo / (Auto-intersection + Doublons): %.1f (>= 1 means at least as"
      " fast)\n",
      tOgr / (tAuto + tDoublon));
  return 0;
}
