// Fixed-seed mutation runs over the WKB decoder, the blob header and whole GeoPackage
// files (the shared mutation harness): damaged copies of the fixtures' geometries and
// of small files must end in a result or a refusal, never a crash, an out-of-bounds
// read, an input over a second, or an allocation that the bytes do not justify.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GpkgFuzzTargets.h"
#include "GpkgTestTools.h"
#include "MutationHarness.h"

namespace {

using Target = dtest::GpkgFuzzOutcome (*)(const uint8_t*, size_t);

// Our edits beside the shared ones: a count set to an extreme, a type code set to an
// accepted or a refused one, and the envelope indicator of a blob header changed.
std::vector<vtest::Mutator::Edit> GpkgEdits() {
  return {
      [](std::string& s, vtest::Mutator& m) {
        static const uint32_t values[] = {0u,          1u,          2u,          0xFFFFFFFFu,
                                          0x7FFFFFFFu, 0x80000000u, 0x10000000u, 0x0FFFFFFFu};
        const uint32_t v = values[m.Next() % (sizeof(values) / sizeof(values[0]))];
        const size_t at = m.Position(s.size());
        for (size_t k = 0; k < 4 && at + k < s.size(); k++) s[at + k] = char((v >> (8 * k)) & 0xFF);
      },
      [](std::string& s, vtest::Mutator& m) {
        static const uint32_t codes[] = {1,    2,    3,    4,    5,           6,          7,
                                         1001, 1002, 1003, 1004, 1005,        1006,       2001,
                                         3001, 3002, 3005, 3006, 0x80000002u, 0x20000001u};
        const uint32_t v = codes[m.Next() % (sizeof(codes) / sizeof(codes[0]))];
        const size_t at = m.Position(s.size());
        for (size_t k = 0; k < 4 && at + k < s.size(); k++) s[at + k] = char((v >> (8 * k)) & 0xFF);
      },
      [](std::string& s, vtest::Mutator& m) {
        // The flags byte of a "GP" header found from a random place (the blob's own at 0).
        size_t at = s.find("GP", m.Position(s.size()));
        if (at == std::string::npos) at = s.find("GP");
        if (at != std::string::npos && at + 3 < s.size())
          s[at + 3] = char(((m.Next() % 8) << 1) | (m.Next() % 2) | (m.Next() % 2 ? 0x10 : 0));
      },
  };
}

void RunMutants(const std::string& name, const std::vector<std::string>& seeds, Target target,
                uint64_t count, size_t headerBytes, uint64_t salt,
                std::function<size_t(size_t)> limit) {
  ASSERT_FALSE(seeds.empty());
  vtest::MutationRun run;
  run.name = name;
  run.seed = 4300 + salt;
  run.count = count;
  run.headerBytes = headerBytes;
  run.edits = GpkgEdits();
  run.allocationLimit = std::move(limit);
  const auto check = [target](const uint8_t* data, size_t size) {
    return target(data, size).coherent ? std::string() : std::string("a geometry left its arrays");
  };
  EXPECT_EQ(vtest::RunMutations(seeds, check, run), count);
}

// The blobs of every fixture table.
std::vector<std::string> FixtureBlobs() {
  std::vector<std::string> blobs;
  for (const char* table :
       {"roads", "roads_z", "peaks", "parcels", "parcels_z", "networks", "mixed"}) {
    std::istringstream in(
        dtest::Sqlite(dtest::Gpkg(table), std::string("SELECT hex(geom) FROM ") + table + ";"));
    for (std::string hex; std::getline(in, hex);) {
      std::string bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
      if (!bytes.empty()) blobs.push_back(bytes);
    }
  }
  // Envelopes the fixtures do not hold: Z and M (4), M only (3).
  const std::string line = dtest::LineWkb(3002, 4, {0, 0, 1, 2, 5, 5, 3, 4});
  blobs.push_back(dtest::Blob(4, {0, 5, 0, 5, 1, 3, 2, 4}, line));
  blobs.push_back(dtest::Blob(3, {0, 5, 0, 5, 2, 4}, line));
  return blobs;
}

class XGpkgMutationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("sqlite3");
    if (dtest::GpkgFixtures().empty()) {
      VTEST_REQUIRE_TOOL("ogr2ogr");
      FAIL() << "the GeoPackage fixtures could not be written";
    }
  }
  vtest::TempDir dir_;
};

// A decode allocates at most as many bytes as the geometry holds, and a blob no more.
size_t DecodeLimit(size_t n) { return 1024 + 2 * n; }

TEST_F(XGpkgMutationTest, WkbOfEveryFixtureGeometry) {
  std::vector<std::string> seeds;
  for (const std::string& blob : FixtureBlobs()) {
    const int header = XGpkgMap::BlobHeaderSize(dtest::Bytes(blob), blob.size());
    ASSERT_GT(header, 0);
    seeds.push_back(blob.substr(size_t(header)));
  }
  for (const std::string& seed : seeds)
    EXPECT_FALSE(dtest::FuzzWkb(dtest::Bytes(seed), seed.size()).refused);
  RunMutants("wkb", seeds, dtest::FuzzWkb, 3000 * seeds.size(), 64, 0, DecodeLimit);
}

TEST_F(XGpkgMutationTest, BlobHeaderAndDecode) {
  const std::vector<std::string> seeds = FixtureBlobs();
  for (const std::string& seed : seeds)
    EXPECT_FALSE(dtest::FuzzGpkgBlob(dtest::Bytes(seed), seed.size()).refused);
  RunMutants("blob", seeds, dtest::FuzzGpkgBlob, 3000 * seeds.size(), 80, 1, DecodeLimit);
}

// Small files of the GeoPackage layout (512-byte pages): SQLite's own caches plus what
// the bytes could hold.
TEST_F(XGpkgMutationTest, WholeFiles) {
  std::vector<std::string> seeds;
  for (const char* table : {"roads", "mixed", "parcels_z"}) {
    const std::string copy = dtest::EditedCopy(
        dtest::Gpkg(table), dir_.File(std::string(table) + ".gpkg"),
        "DROP TABLE IF EXISTS \"rtree_" + std::string(table) +
            "_geom\"; DELETE FROM gpkg_spatial_ref_sys WHERE srs_id > 0 AND srs_id <> 2154;"
            "UPDATE gpkg_spatial_ref_sys SET definition = 'undefined', description = NULL;"
            "PRAGMA page_size = 512; VACUUM;");
    seeds.push_back(vtest::ReadFile(copy));
    EXPECT_FALSE(dtest::FuzzGpkgFile(dtest::Bytes(seeds.back()), seeds.back().size()).refused);
  }
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed.size());
    RunMutants("gpkg", {seed}, dtest::FuzzGpkgFile, 2000, seed.size(), 2 + seed.size(),
               [](size_t n) { return (size_t(4) << 20) + 16 * n; });
  }
}

}  // namespace
