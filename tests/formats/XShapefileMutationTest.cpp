// Fixed-seed mutation runs over the Shapefile and dBASE readers: damaged copies of
// small fixtures must end in a result or a report, never a crash, an out-of-bounds
// read, a hang, or an allocation that the file's size does not justify.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "ShapefileFuzzTargets.h"
#include "TestTools.h"

// Present in the sanitizer runtime; absent (null) in a plain build.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

std::atomic<bool> g_Armed{false};
std::atomic<size_t> g_Largest{0};

void OnMalloc(const volatile void*, size_t size) {
  if (!g_Armed.load(std::memory_order_relaxed)) return;
  size_t seen = g_Largest.load(std::memory_order_relaxed);
  while (size > seen && !g_Largest.compare_exchange_weak(seen, size)) {
  }
}

void OnFree(const volatile void*) {}

bool WatchAllocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

using Target = std::function<ftest::FuzzOutcome(const uint8_t*, size_t)>;

struct Seed {
  std::string name;
  std::string bytes;
  size_t headerBytes;  // where most damage goes
};

constexpr int kMutants = 2000;

void RunMutants(const Seed& seed, const Target& target, bool reportsRefusals, unsigned salt) {
  SCOPED_TRACE(seed.name);
  const ftest::FuzzOutcome clean =
      target(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
  EXPECT_FALSE(clean.refused) << "the undamaged fixture reads";
  const bool watch = WatchAllocations();
  ftest::FuzzMutator mutator(1234u + salt);
  int failures = 0;
  for (int i = 0; i < kMutants && failures < 5; i++) {
    const std::string m = mutator.Damage(seed.bytes, seed.headerBytes);
    g_Largest = 0;
    g_Armed = true;
    const auto start = std::chrono::steady_clock::now();
    const ftest::FuzzOutcome out = target(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    const auto spent = std::chrono::steady_clock::now() - start;
    g_Armed = false;
    bool bad = false;
    if (spent > std::chrono::seconds(1)) {
      ADD_FAILURE() << "mutant " << i << " took over a second";
      bad = true;
    }
    if (!out.coherent) {
      ADD_FAILURE() << "mutant " << i << " left a geometry outside its arrays";
      bad = true;
    }
    if (reportsRefusals && out.refused && out.reports == 0) {
      ADD_FAILURE() << "mutant " << i << " refused without a report";
      bad = true;
    }
    // The readers' own buffers, plus what the bytes could hold (a row takes up to 255
    // bytes per 32-byte descriptor).
    const size_t allowed = (size_t(2) << 20) + 8 * m.size();
    if (watch && g_Largest > allowed) {
      ADD_FAILURE() << "mutant " << i << " allocated " << g_Largest << " bytes from " << m.size();
      bad = true;
    }
    if (bad) {
      failures++;
      vtest::WriteFile(std::string(::testing::TempDir()) + "/mutant-" + seed.name, m);
    }
  }
}

std::vector<Seed> ShpSeeds() {
  using namespace ftest;
  std::vector<Seed> seeds;
  seeds.push_back(
      {"polygons",
       ShpFile(5, {ShpRecord(
                       1, LineContent(5, {0, 4}, {0, 0, 0, 1, 1, 1, 0, 0, 5, 5, 5, 6, 6, 6, 5, 5})),
                   ShpRecord(2, LineContent(5, {0}, {2, 2, 2, 3, 3, 3, 2, 2})),
                   ShpRecord(3, LineContent(5, {}, {}))}),
       160});
  seeds.push_back(
      {"lines Z",
       ShpFile(13, {ShpRecord(1, LineContent(13, {0, 2}, {0, 0, 1, 1, 2, 2, 3, 3}, {1, 2, 3, 4})),
                    ShpRecord(2, LineContent(13, {0}, {5, 5, 6, 6}, {7, 8}))}),
       200});
  seeds.push_back({"multipoints Z",
                   ShpFile(18, {ShpRecord(1, MultiPointContent(18, {1, 2, 3, 4, 5, 6}, {7, 8, 9})),
                                ShpRecord(2, MultiPointContent(18, {0, 0}, {1}))}),
                   180});
  std::string null;
  PutLE32(null, 0);
  seeds.push_back({"points Z",
                   ShpFile(11, {ShpRecord(1, PointContent(11, 1, 2, 3, 4)), ShpRecord(2, null),
                                ShpRecord(3, PointContent(11, 5, 6, 7, 8))}),
                   150});
  const std::string& dir = Fixtures();
  if (!dir.empty())
    for (const char* name : {"mline", "polyz", "mpointz", "linem", "pointm"})
      seeds.push_back(
          {std::string(name) + ".shp", vtest::ReadFile(dir + "/" + name + ".shp"), 240});
  return seeds;
}

TEST(ShapefileMutation, AllocationWatchSeesLargeBlocks) {
  if (!WatchAllocations()) GTEST_SKIP() << "no sanitizer runtime";
  g_Largest = 0;
  g_Armed = true;
  std::vector<char>* block = new std::vector<char>(size_t(10) << 20);
  g_Armed = false;
  delete block;
  EXPECT_GE(g_Largest.load(), size_t(10) << 20);
}

TEST(ShapefileMutation, MainFileReadAndEveryLoad) {
  unsigned salt = 0;
  for (const Seed& seed : ShpSeeds()) RunMutants(seed, ftest::FuzzShapefile, true, salt++);
}

TEST(ShapefileMutation, RecordsReadAndWrittenBack) {
  unsigned salt = 100;
  for (Seed seed : ShpSeeds()) {
    seed.bytes = seed.bytes.substr(100);  // the records without the main header
    seed.headerBytes = 120;
    RunMutants(seed, ftest::FuzzShapefileRecords, true, salt++);
  }
}

TEST(ShapefileMutation, MainHeader) {
  const std::string header = ftest::ShpHeader(15, 1000, 1, 2, 3, 4);
  RunMutants({"header", header, 100}, ftest::FuzzShapefileHeader, false, 200);
}

TEST(ShapefileMutation, TableReadAndEveryRow) {
  using ftest::DbfTable;
  std::vector<Seed> seeds;
  std::string b4, b8;
  ftest::PutLE32(b4, 42);
  ftest::PutDouble(b8, 1.5);
  seeds.push_back(
      {"all types",
       DbfTable({{"NOM", 'C', 10, 0},
                 {"NB", 'N', 6, 0},
                 {"V", 'F', 8, 2},
                 {"J", 'D', 8, 0},
                 {"L", 'L', 1, 0},
                 {"I4", '4', 4, 0},
                 {"D8", '8', 8, 0},
                 {"I2", '2', 2, 0}},
                {"Paris       12    1.25 20240101T" + b4 + b8 + "\x07\x00",
                 "Lyon        -4   -0.50 19991231F" + b4 + b8 + std::string("\xFF\xFF", 2)}),
       300});
  const std::string& dir = ftest::Fixtures();
  if (!dir.empty())
    for (const char* name : {"poly", "point"})
      seeds.push_back(
          {std::string(name) + ".dbf", vtest::ReadFile(dir + "/" + name + ".dbf"), 200});
  unsigned salt = 300;
  for (const Seed& seed : seeds) RunMutants(seed, ftest::FuzzDBase, true, salt++);
}

}  // namespace
