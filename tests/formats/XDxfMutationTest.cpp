// Robustness of the DXF reader and its reprojection (the shared mutation harness): cut
// and damaged copies of small drawings end in a result, never a crash, a write past
// an array, an input over a second, an allocation that the size of the file does not
// justify, or a loaded object outside its arrays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DxfFuzzTargets.h"
#include "DxfTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"

namespace {

// Every entity the reader takes, in every section the reprojection knows.
const std::string kDrawing = ftest::DxfLines(
    "0|SECTION|2|HEADER|9|$ACADVER|1|AC1021|9|$EXTMIN|10|0|20|0|30|0|0|ENDSEC|"
    "0|SECTION|2|TABLES|0|VPORT|10|0|20|0|11|1|21|1|12|651000|22|6862000|0|ENDSEC|"
    "0|SECTION|2|BLOCKS|0|BLOCK|2|B|10|0|20|0|0|LINE|10|1|20|1|11|2|21|2|0|ENDBLK|0|ENDSEC|"
    "0|SECTION|2|ENTITIES|0|POINT|8|a|10|651000|20|6862000|30|3|"
    "0|TEXT|8|t|10|651005|20|6862006|40|2.5|1|Gare|0|INSERT|8|a|2|B|10|651007|20|6862008|"
    "0|LINE|8|r|10|651001|20|6862002|30|3|11|651004|21|6862005|31|6|"
    "0|LWPOLYLINE|8|b|90|4|70|1|10|0|20|0|10|0|20|5|10|5|20|5|10|5|20|0|"
    "0|POLYLINE|8|p|66|1|70|1|10|0|20|0|30|0|0|VERTEX|10|651001|20|6862001|30|1|0|VERTEX|10|"
    "651002|20|6862002|30|2|0|VERTEX|10|651003|20|6862001|30|3|0|SEQEND|"
    "0|ELLIPSE|10|651001|20|6862001|11|5|21|0|40|0.5|0|HATCH|8|h|2|LINE|10|0|20|0|"
    "0|ENDSEC|0|EOF");

ftest::FuzzOutcome Feed(const std::string& bytes) {
  return ftest::FuzzDxf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The seeds: the hand-made drawing, and GDAL's one when ogr2ogr is there.
std::vector<std::string> Seeds(const vtest::TempDir& dir) {
  std::vector<std::string> seeds = {kDrawing};
  if (vtest::HaveOracle("ogr2ogr")) {
    const std::string gdal = ftest::DxfGdalFixture(dir);
    EXPECT_FALSE(gdal.empty());
    if (!gdal.empty()) seeds.push_back(vtest::ReadFile(gdal));
  }
  return seeds;
}

// Group codes and values dropped in at a line start: entity and section names where
// they do not belong, huge codes and counts, flags, numbers that are none.
std::vector<vtest::Mutator::Edit> DxfEdits() {
  static const char* const kTokens[] = {"0\nVERTEX\n",
                                        "0\nSEQEND\n",
                                        "0\nPOLYLINE\n",
                                        "0\nLWPOLYLINE\n",
                                        "0\nLINE\n",
                                        "0\nTEXT\n",
                                        "0\nPOINT\n",
                                        "0\nSECTION\n",
                                        "2\nENTITIES\n",
                                        "0\nENDSEC\n",
                                        "0\nELLIPSE\n",
                                        "90\n4294967295\n",
                                        "90\n0\n",
                                        "90\n1\n",
                                        "70\n1\n",
                                        "70\n-1\n",
                                        "4294967306\n",
                                        "-10\n",
                                        "99999999999999999999\n",
                                        "40\n1e300\n",
                                        "40\n-7\n",
                                        "10\n1e999\n",
                                        "20\nnan\n",
                                        "30\n-0\n",
                                        "10\n\n",
                                        "\r",
                                        "\n",
                                        "20\n0x1p9\n"};
  constexpr size_t kCount = sizeof(kTokens) / sizeof(kTokens[0]);
  return {[](std::string& s, vtest::Mutator& m) {
            const size_t lf = s.find('\n', m.Position(s.size()));
            s.insert(lf == std::string::npos ? s.size() : lf + 1, kTokens[m.Next() % kCount]);
          },
          [](std::string& s, vtest::Mutator& m) {
            // A pair repeated many times over: vertices and entities past their counts.
            size_t at = s.find('\n', m.Position(s.size()));
            if (at == std::string::npos) return;
            const size_t code = s.find('\n', at + 1);
            const size_t value = code == std::string::npos ? code : s.find('\n', code + 1);
            if (value == std::string::npos) return;
            const std::string pair = s.substr(at + 1, value - at);
            std::string run;
            for (uint32_t k = 1 + m.Next() % 200; k > 0; k--) run += pair;
            s.insert(value + 1, run);
          }};
}

class DxfRobustness : public ::testing::Test {
 protected:
  vtest::TempDir m_Dir{true};
};

TEST_F(DxfRobustness, CutDrawings) {
  for (const std::string& seed : Seeds(m_Dir)) {
    const ftest::FuzzOutcome whole = Feed(seed);
    ASSERT_FALSE(whole.refused);
    ASSERT_TRUE(whole.coherent);
    for (int tenth = 0; tenth < 10; tenth++) {
      SCOPED_TRACE(tenth);
      ftest::FuzzOutcome cut;
      EXPECT_LT(vtest::TimeSpent([&] { cut = Feed(seed.substr(0, seed.size() * tenth / 10)); }),
                std::chrono::seconds(1));
      EXPECT_TRUE(cut.coherent);
      EXPECT_LE(cut.reports, whole.reports);
    }
  }
}

TEST_F(DxfRobustness, Mutations) {
  const std::vector<std::string> seeds = Seeds(m_Dir);
  for (size_t i = 0; i < seeds.size(); i++) {
    vtest::MutationRun run;
    run.name = "dxf" + std::to_string(i);
    run.seed = 3030 + i;
    run.count = 3000;
    run.headerBytes = 512;
    run.edits = DxfEdits();
    // The reading and copying windows, then a few bytes of objects and vertices per
    // byte of the file.
    run.allocationLimit = [](size_t n) { return (size_t(3) << 20) + 64 * n; };
    const auto check = [](const uint8_t* data, size_t size) {
      return ftest::FuzzDxf(data, size).coherent ? std::string()
                                                 : std::string("an object left its arrays");
    };
    EXPECT_EQ(vtest::RunMutations({seeds[i]}, check, run), run.count);
  }
}

}  // namespace
