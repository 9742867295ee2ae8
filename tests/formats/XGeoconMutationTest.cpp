// Robustness of the Geoconcept line parser and its reprojection (the shared mutation
// harness): cut and damaged copies of small files end in a result, never a crash, an
// access outside the work buffers, an input over a second, an allocation that the size
// of the file does not justify, or a loaded object outside its arrays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GeoconFuzzTargets.h"
#include "GeoconTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"

namespace {

// Every kind of line the parser takes: headers, points, 3D lines, polygons with and
// without rings, western coordinates.
const std::string kFile = ftest::GeoconTabs(
    "//$DELIMITER \"tab\"\n"
    "//$FIELDS Class=c;Subclass=s;Kind=3;Fields=Private#Identifier|nom|valeur|\n"
    "1|c|s|n|2|A|1|651000.5|6862000.25|0\n"
    "2|c|s|n|0|0|0|3|0|10|10|0|0|-10|1|2|2|2|1|0|0|1\n"
    "//$3DOBJECT\n"
    "3|c|l|n|1|v|-4.49|48.39|NOZ|-4.46|48.41|2|-4.47|48.40|5|-4.46|48.41|6\n"
    "4|c|s|n|0|0|0|2|0|5|5|0|0\n"
    "5|c|l|n|0|100.5|100|110.5|110|1|1|1|1|9.5|9|1|1|1\n"
    "//$3DOBJECT\n"
    "6|c|s|z|0|0|0|1|1|0|5|2|1|1|1|NOZ|1|1|1|3\n");

ftest::FuzzOutcome Feed(const std::string& bytes) {
  return ftest::FuzzGeoconcept(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Fields and numbers dropped in where they do not belong: separators, markers, counts at
// and past the format's limits, numbers that are none, and runs of offsets.
std::vector<vtest::Mutator::Edit> GeoconEdits() {
  static const char* const kTokens[] = {
      "\t",     "\n",     "\r",         "//$3DOBJECT\n",     "NOZ",   "-5",  "200", "199",
      "119999", "120000", "4294967295", "5000.00",           "1e308", "nan", "-0",  "\t\t",
      "0x1p4",  "-4.47",  "65535",      "//$FIELDS Class=c;"};
  constexpr size_t kCount = sizeof(kTokens) / sizeof(kTokens[0]);
  return {[](std::string& s, vtest::Mutator& m) {
            s.insert(m.Position(s.size()), kTokens[m.Next() % kCount]);
          },
          [](std::string& s, vtest::Mutator& m) {
            // A field after a tab repeated many times over: vertices past their counts.
            const size_t tab = s.find('\t', m.Position(s.size()));
            if (tab == std::string::npos) return;
            const size_t end = s.find_first_of("\t\n", tab + 1);
            const std::string field =
                s.substr(tab, (end == std::string::npos ? s.size() : end) - tab);
            std::string run;
            for (uint32_t k = 1 + m.Next() % 300; k > 0; k--) run += field;
            s.insert(tab, run);
          }};
}

class GeoconRobustness : public ::testing::Test {
 protected:
  vtest::TempDir m_Dir{true};
};

TEST_F(GeoconRobustness, CutFiles) {
  const ftest::FuzzOutcome whole = Feed(kFile);
  ASSERT_FALSE(whole.refused);
  ASSERT_TRUE(whole.coherent);
  ASSERT_EQ(whole.reports, 6);
  for (int tenth = 0; tenth < 10; tenth++) {
    SCOPED_TRACE(tenth);
    ftest::FuzzOutcome cut;
    EXPECT_LT(vtest::TimeSpent([&] { cut = Feed(kFile.substr(0, kFile.size() * tenth / 10)); }),
              std::chrono::seconds(1));
    EXPECT_TRUE(cut.coherent);
    EXPECT_LE(cut.reports, whole.reports);
  }
}

TEST_F(GeoconRobustness, Mutations) {
  vtest::MutationRun run;
  run.name = "geoconcept";
  run.seed = 2929;
  run.count = 3000;
  run.headerBytes = 256;
  run.edits = GeoconEdits();
  // The reading and copying windows, the work buffers, then a few bytes per byte of the
  // file for the line and the objects.
  run.allocationLimit = [](size_t n) { return (size_t(4) << 20) + 64 * n; };
  const auto check = [](const uint8_t* data, size_t size) {
    return ftest::FuzzGeoconcept(data, size).coherent ? std::string()
                                                      : std::string("an object left its arrays");
  };
  EXPECT_EQ(vtest::RunMutations({kFile}, check, run), run.count);
}

}  // namespace
