// Fixed-seed mutation runs over the Shapefile and dBASE readers (the shared mutation
// harness): damaged copies of small fixtures must end in a result or a report, never
// a crash, an out-of-bounds read, an input over a second, or an allocation that the
// file's size does not justify.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "MutationHarness.h"
#include "ShapefileFuzzTargets.h"
#include "TestTools.h"

namespace {

using Target = std::function<ftest::FuzzOutcome(const uint8_t*, size_t)>;

// One run's input: the undamaged bytes, the label shown in failures, and how far from the start
// the harness should concentrate its edits.
struct Seed {
  std::string name;
  std::string bytes;
  size_t headerBytes;  // where most damage goes
};

// Mutants made from each seed. RunMutants also compares it with the count the harness returns.
constexpr int kMutants = 2000;

// The edits of these readers beside the shared ones: a length or count field, aligned
// on four bytes in either byte order, set to an extreme; a run of bytes inserted or
// removed, which shifts every record after it.
std::vector<vtest::Mutator::Edit> ShapefileEdits() {
  return {
      [](std::string& s, vtest::Mutator& m) {
        // Read as signed counts, 0xFFFFFFFF is -1, 0xFFFFFFFC is -4 and 0x80000000 the lowest
        // negative. 0x40000000 times four wraps to 0 in 32 bits, which would defeat a size check
        // done in that width.
        static const uint32_t values[] = {0u,          0xFFFFFFFFu, 1u, 0x7FFFFFFFu, 0x80000000u,
                                          0x40000000u, 0xFFFFFFFCu, 2u, 0x00010000u};
        const uint32_t v = values[m.Next() % (sizeof(values) / sizeof(values[0]))];
        // Rounds down to a multiple of four, so 39 becomes 36 and the value lands on a whole field
        // rather than across two.
        const size_t pos = m.Position(s.size()) & ~size_t(3);
        const bool big = m.Next() % 2;
        // The second condition matters when the length is no multiple of four: with 10 bytes and
        // pos 8, two bytes are written.
        for (size_t k = 0; k < 4 && pos + k < s.size(); k++)
          s[pos + k] = char(big ? (v >> (24 - 8 * k)) & 0xFF : (v >> (8 * k)) & 0xFF);
      },
      [](std::string& s, vtest::Mutator& m) {
        // Insert and erase throw for a position beyond the end, so Position must stay within the
        // size it is given.
        const size_t at = m.Position(s.size());
        s.insert(at, std::string(1 + m.Next() % 8, char(m.Next() & 0xFF)));
      },
      [](std::string& s, vtest::Mutator& m) { s.erase(m.Position(s.size()), 1 + m.Next() % 8); },
  };
}

// Runs one seed through one target. The salt shifts the random seed, so seeds with different salts
// get different edits, and a failure can be replayed from the same pair.
void RunMutants(const Seed& seed, const Target& target, bool reportsRefusals, unsigned salt) {
  SCOPED_TRACE(seed.name);
  const ftest::FuzzOutcome clean =
      target(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
  // Checked before any damage: if the fixture itself were refused, its mutants would mostly
  // exercise the refusal path and prove little.
  EXPECT_FALSE(clean.refused) << "the undamaged fixture reads";
  vtest::MutationRun run;
  run.name = seed.name;
  run.seed = 1234u + salt;
  run.count = kMutants;
  run.headerBytes = seed.headerBytes;
  run.edits = ShapefileEdits();
  // The readers' own buffers, plus what the bytes could hold (a row takes up to 255
  // bytes per 32-byte descriptor).
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 8 * n; };
  // An empty string means the mutant passed; other text is the reason it failed. With
  // reportsRefusals false, a refusal without a report passes too.
  const auto check = [&target, reportsRefusals](const uint8_t* data, size_t size) {
    const ftest::FuzzOutcome out = target(data, size);
    if (!out.coherent) return std::string("a geometry left its arrays");
    if (reportsRefusals && out.refused && out.reports == 0)
      return std::string("refused without a report");
    return std::string();
  };
  EXPECT_EQ(vtest::RunMutations({seed.bytes}, check, run), uint64_t(kMutants));
}

// Four seeds are built in memory, so the tests have input even without ogr2ogr. In "polygons", 160
// is the 100-byte main header, 8 bytes of record header and 52 of content up to the end of the
// part starts (4 + 32 + 4 + 4 + 2 * 4).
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
  // A null shape's content is its type alone, 4 bytes. It sits between two points so that a short
  // record precedes a longer one.
  std::string null;
  PutLE32(null, 0);
  seeds.push_back({"points Z",
                   ShpFile(11, {ShpRecord(1, PointContent(11, 1, 2, 3, 4)), ShpRecord(2, null),
                                ShpRecord(3, PointContent(11, 5, 6, 7, 8))}),
                   150});
  // The tool is optional, but once it is present an empty fixture directory is a failure, not a
  // silent skip.
  if (vtest::HaveOracle("ogr2ogr")) {
    const std::string& dir = Fixtures();
    EXPECT_FALSE(dir.empty());
    if (!dir.empty())
      for (const char* name : {"mline", "polyz", "mpointz", "linem", "pointm"})
        seeds.push_back(
            {std::string(name) + ".shp", vtest::ReadFile(dir + "/" + name + ".shp"), 240});
  }
  return seeds;
}

TEST(ShapefileMutation, AllocationWatchSeesLargeBlocks) {
  if (!vtest::AllocationWatch::Available()) GTEST_SKIP() << "no sanitizer runtime";
  vtest::AllocationWatch watch;
  watch.Start();
  // 10 MiB is well above the 2 MiB base of the allocation limit in RunMutants. If the watch missed
  // such a block, that limit would hold for nothing.
  std::vector<char>* block = new std::vector<char>(size_t(10) << 20);
  const size_t largest = watch.Stop();
  delete block;
  EXPECT_GE(largest, size_t(10) << 20);
}

TEST(ShapefileMutation, MainFileReadAndEveryLoad) {
  unsigned salt = 0;
  for (const Seed& seed : ShpSeeds()) RunMutants(seed, ftest::FuzzShapefile, true, salt++);
}

TEST(ShapefileMutation, RecordsReadAndWrittenBack) {
  unsigned salt = 100;
  // Taken by value because the bytes and headerBytes are changed for this target. Each seed needs
  // at least 100 bytes, or substr throws.
  for (Seed seed : ShpSeeds()) {
    seed.bytes = seed.bytes.substr(100);  // the records without the main header
    seed.headerBytes = 120;
    RunMutants(seed, ftest::FuzzShapefileRecords, true, salt++);
  }
}

TEST(ShapefileMutation, MainHeader) {
  // The seed is the header alone, so headerBytes covers it whole.
  const std::string header = ftest::ShpHeader(15, 1000, 1, 2, 3, 4);
  RunMutants({"header", header, 100}, ftest::FuzzShapefileHeader, false, 200);
}

TEST(ShapefileMutation, TableReadAndEveryRow) {
  using ftest::DbfTable;
  std::vector<Seed> seeds;
  // Raw binary values, a 32-bit little-endian integer and a double, which both rows append after
  // their text columns.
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
  if (vtest::HaveOracle("ogr2ogr")) {
    const std::string& dir = ftest::Fixtures();
    EXPECT_FALSE(dir.empty());
    if (!dir.empty())
      for (const char* name : {"poly", "point"})
        seeds.push_back(
            {std::string(name) + ".dbf", vtest::ReadFile(dir + "/" + name + ".dbf"), 200});
  }
  unsigned salt = 300;
  for (const Seed& seed : seeds) RunMutants(seed, ftest::FuzzDBase, true, salt++);
}

}  // namespace
