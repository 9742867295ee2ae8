// Fixed-seed mutation runs over the MIF/MID reader and reprojection (the shared
// mutation harness): damaged copies of small pairs must end in a result or a report,
// never a crash, an out-of-bounds read, an input over a second, or an allocation that
// the pair's size does not justify.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MifMidFuzzTargets.h"
#include "MifMidTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"

namespace {

constexpr uint64_t kMutants = 3000;

struct Seed {
  std::string name;
  std::string bytes;  // .mif, NUL, .mid
};

// The edits of a text format beside the shared byte edits: a number replaced by an
// extreme count or value, a keyword clause put in the middle of the objects, a line
// end, a blank or a quote added or taken away.
std::vector<vtest::Mutator::Edit> TextEdits() {
  return {
      [](std::string& s, vtest::Mutator& m) {
        static const char* const values[] = {"-1",         "0",     "4294967295",  "4294967296",
                                             "2147483648", "1e400", "-2147483649", "nan",
                                             "65536",      "+7",    "1e-400",      "99999999999"};
        size_t at = m.Position(s.size());
        while (at < s.size() && !(s[at] >= '0' && s[at] <= '9')) at++;
        size_t end = at;
        while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) end++;
        s.replace(at, end - at, values[m.Next() % (sizeof(values) / sizeof(values[0]))]);
      },
      [](std::string& s, vtest::Mutator& m) {
        static const char* const clauses[] = {"\nRegion 2000000000\n",
                                              "\nPline Multiple 4294967295\n",
                                              "\nCollection 3\n",
                                              "\nNONE\n",
                                              "\nText\n",
                                              "\nPline\n",
                                              "\nMultipoint 9\n",
                                              "\nColumns 65535\n",
                                              "\nData\n"};
        s.insert(m.Position(s.size()), clauses[m.Next() % (sizeof(clauses) / sizeof(clauses[0]))]);
      },
      [](std::string& s, vtest::Mutator& m) {
        static const char marks[] = {'\n', '\r', ' ', '"', ',', '\t', '\0'};
        const size_t at = m.Position(s.size());
        if (m.Next() % 2)
          s.insert(at, 1, marks[m.Next() % sizeof(marks)]);
        else
          s.erase(at, 1);
      },
  };
}

void RunMutants(const Seed& seed, ftest::FuzzOutcome (*target)(const uint8_t*, size_t),
                uint64_t salt) {
  SCOPED_TRACE(seed.name);
  const ftest::FuzzOutcome clean =
      target(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
  EXPECT_FALSE(clean.refused) << "the undamaged pair reads";
  EXPECT_TRUE(clean.coherent);
  vtest::MutationRun run;
  run.name = seed.name;
  run.seed = 2700 + salt;
  run.count = kMutants;
  run.headerBytes = 200;
  run.edits = TextEdits();
  // The reader's window and buffers, plus what the bytes could hold: a vertex takes at
  // least four bytes of the file and sixteen in memory.
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 8 * n; };
  const auto check = [target](const uint8_t* data, size_t size) {
    const ftest::FuzzOutcome out = target(data, size);
    if (!out.coherent) return std::string("a geometry left its arrays, or a row its columns");
    if (out.refused && out.reports == 0) return std::string("refused without a report");
    return std::string();
  };
  EXPECT_EQ(vtest::RunMutations({seed.bytes}, check, run), kMutants);
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  std::string rows;
  for (int i = 0; i < 13; i++) rows += "\"r" + std::to_string(i) + ", \"\"q\"\"\";" + "1.5\n";
  seeds.push_back({"every kind", ftest::MifMidFuzzInput(ftest::kMifEveryKind, rows)});
  seeds.push_back(
      {"eight rows", ftest::MifMidFuzzInput(
                         ftest::MifHeader({"name Char(20)", "n Integer"}) + ftest::kMifEightObjects,
                         ftest::MifEightRows())});
  if (vtest::HaveOracle("ogr2ogr")) {
    vtest::TempDir dir;
    const std::string mif =
        ftest::OgrMifFromCsv(dir.Path(), "gdal", ftest::kMifGdalCsv, ftest::kMifGdalCsvt);
    if (!mif.empty())
      seeds.push_back(
          {"ogr2ogr pair",
           ftest::MifMidFuzzInput(vtest::ReadFile(mif), vtest::ReadFile(dir.File("gdal.mid")))});
  }
  return seeds;
}

TEST(MifMidMutation, ReadEveryLoadAndEveryRow) {
  uint64_t salt = 0;
  for (const Seed& seed : Seeds()) RunMutants(seed, ftest::FuzzMifMid, salt++);
}

TEST(MifMidMutation, ReprojectionAndItsCopy) {
  uint64_t salt = 100;
  for (const Seed& seed : Seeds()) RunMutants(seed, ftest::FuzzMifMidConvert, salt++);
}

}  // namespace
