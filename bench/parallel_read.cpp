// Reading two Shapefiles at once: two threads, each loading and unloading every
// geometry of its own 1,000,000-polygon source, against the same two reads one after
// the other on one thread. The pooled files lock each file for its own reads, so the
// two threads should not wait for each other (target: at least 1.6 times faster).
//
// The two .shp files (square rings of five points) are written by this program into
// the work folder at its first run and kept there. Warm cache: one untimed round of
// each way first, then the median of three rounds each.
//
// Usage: bench_parallel_read [work folder]   (default /tmp/velmor_bench_parallel_read)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchProcess.h"
#include "XGeoVector.h"
#include "XShapefile.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kPoints = 5;  // a closed square ring
constexpr int32_t kPolygon = 5;

void PutBE32(std::string& s, int32_t v) {
  for (int k = 3; k >= 0; k--) s += char((uint32_t(v) >> (8 * k)) & 0xff);
}
void PutLE32(std::string& s, int32_t v) {
  for (int k = 0; k < 4; k++) s += char((uint32_t(v) >> (8 * k)) & 0xff);
}
void PutDouble(std::string& s, double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  s.append(b, 8);
}

// One square of 80 m per cell of a 1000 x 1000 grid of 100 m cells, shifted per file.
bool MakeInput(const std::string& path, int file) {
  const int32_t contentBytes = 44 + 4 + 16 * kPoints;
  const uint64_t fileBytes = 100 + uint64_t(kObjects) * (8 + contentBytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string head;
  PutBE32(head, 9994);
  for (int k = 0; k < 5; k++) PutBE32(head, 0);
  PutBE32(head, int32_t(fileBytes / 2));
  PutLE32(head, 1000);
  PutLE32(head, kPolygon);
  const double x0 = 600000.0 + file * 200000.0, y0 = 6000000.0;
  for (double v : {x0, y0, x0 + 100000.0, y0 + 100000.0, 0., 0., 0., 0.}) PutDouble(head, v);
  out.write(head.data(), std::streamsize(head.size()));
  std::string rec;
  for (int i = 0; i < kObjects; i++) {
    const double x = x0 + (i % 1000) * 100.0, y = y0 + (i / 1000) * 100.0;
    rec.clear();
    PutBE32(rec, i + 1);
    PutBE32(rec, contentBytes / 2);
    PutLE32(rec, kPolygon);
    for (double v : {x, y, x + 80.0, y + 80.0}) PutDouble(rec, v);
    PutLE32(rec, 1);
    PutLE32(rec, kPoints);
    PutLE32(rec, 0);
    const double ring[kPoints][2] = {
        {x, y}, {x, y + 80.0}, {x + 80.0, y + 80.0}, {x + 80.0, y}, {x, y}};
    for (const auto& p : ring) {
      PutDouble(rec, p[0]);
      PutDouble(rec, p[1]);
    }
    out.write(rec.data(), std::streamsize(rec.size()));
  }
  return bool(out);
}

// Loads, touches and unloads every geometry of the source; the number of failures.
size_t ReadAll(XShapefile& source, double* sum) {
  size_t failures = 0;
  double s = 0;
  for (XGeoObject* o : source.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    if (!v->LoadGeom() || v->NbPt() != uint32_t(kPoints)) {
      failures++;
      continue;
    }
    s += v->Pts()[4];
    v->Unload();
  }
  *sum = s;
  return failures;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One round: both sources on one thread, one after the other, or on two threads.
double Round(XShapefile& a, XShapefile& b, bool parallel, size_t* failures) {
  double sa = 0, sb = 0;
  size_t fa = 0, fb = 0;
  const auto start = std::chrono::steady_clock::now();
  if (parallel) {
    std::thread other([&] { fb = ReadAll(b, &sb); });
    fa = ReadAll(a, &sa);
    other.join();
  } else {
    fa = ReadAll(a, &sa);
    fb = ReadAll(b, &sb);
  }
  const double t = Seconds(start);
  *failures += fa + fb;
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_parallel_read";
  ::mkdir(dir.c_str(), 0700);
  std::unique_ptr<XShapefile> sources[2];
  for (int f = 0; f < 2; f++) {
    const std::string path = dir + "/polygons" + std::to_string(f) + ".shp";
    if (!BenchFileExists(path)) {
      std::printf("writing %s...\n", path.c_str());
      std::fflush(stdout);
      if (!MakeInput(path, f)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
    sources[f] = std::make_unique<XShapefile>();
    if (!sources[f]->Read(path.c_str()) || sources[f]->Objects.size() != size_t(kObjects)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
  }
  XShapefile& a = *sources[0];
  XShapefile& b = *sources[1];

  size_t failures = 0;
  Round(a, b, false, &failures);  // warm the cache
  Round(a, b, true, &failures);
  std::vector<double> serial, parallel;
  for (int i = 0; i < 3; i++) {
    serial.push_back(Round(a, b, false, &failures));
    parallel.push_back(Round(a, b, true, &failures));
  }
  if (failures != 0) {
    std::fprintf(stderr, "%zu geometries failed to load\n", failures);
    return 1;
  }
  const double ts = Median(serial), tp = Median(parallel);
  std::printf("input: two .shp of %d polygons of %d points each\n", kObjects, kPoints);
  std::printf("one after the other, one thread:  %7.3f s\n", ts);
  std::printf("two threads, one file each:       %7.3f s\n", tp);
  std::printf("speed-up (target >= 1.6):           %.2f\n", ts / tp);
  return 0;
}
