// Whole runs of xuv_transcode on damaged JP2 and raw inputs (fixed seed), packet
// headers in the data or packed in PPM and PPT segments, blocks copied or coded
// again: every run ends by itself with status 0 or 255, never by a crash, a
// sanitizer report or a hang, and a run that fails leaves no output file nor any
// temporary file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "../platform/J2kCodingTable.h"
#include "../platform/J2kFixtures.h"
#include "../platform/J2kMutator.h"
#include "TestTools.h"

namespace {

const std::string kProgram = VELMOR_BIN_DIR "/xuv_transcode";

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

TEST(XuvTranscodeMutationTest, DamagedInputsEndCleanly) {
  VTEST_REQUIRE_TOOL("opj_compress");
  VTEST_REQUIRE_TOOL("timeout");
  vtest::TempDir fixtures, work;
  std::string jp2 =
      j2kfix::Make(fixtures, "m.jp2", 48, 40, 3, {"-t", "24,24", "-n", "3", "-TP", "R", "-PLT"});
  std::string j2k = j2kfix::Make(fixtures, "m.j2k", 40, 32, 1,
                                 {"-t", "16,16", "-n", "2", "-r", "6,2", "-SOP", "-EPH"});
  std::string modes =
      j2kfix::Make(fixtures, "modes.j2k", 40, 32, 3, {"-n", "3", "-M", "63", "-r", "8,2"});
  std::string eph =
      j2kfix::Make(fixtures, "eph.j2k", 40, 32, 1, {"-n", "3", "-EPH", "-PLT", "-r", "4,1"});
  ASSERT_FALSE(jp2.empty());
  ASSERT_FALSE(j2k.empty());
  ASSERT_FALSE(modes.empty());
  ASSERT_FALSE(eph.empty());
  // Packet headers packed in the main header's PPM segment, and in a PPT segment.
  std::string ppm = j2kfix::PackHeaders(vtest::ReadFile(eph), true);
  std::string ppt = j2kfix::PackHeaders(vtest::ReadFile(eph), false);
  ASSERT_FALSE(ppm.empty());
  ASSERT_FALSE(ppt.empty());
  const std::string sources[] = {vtest::ReadFile(jp2), vtest::ReadFile(j2k), vtest::ReadFile(modes),
                                 ppm, ppt};
  const size_t headers[] = {j2kfix::Boxes(sources[0]).back().offset + 200,
                            j2kfix::FirstTilePart(sources[1]) + 80,
                            j2kfix::FirstTilePart(sources[2]) + 80, j2kfix::FirstTilePart(ppm) + 20,
                            j2kfix::FirstTilePart(ppt) + 80};
  const std::vector<std::vector<std::string>> options = {
      {},
      {"-reduce", "1"},
      {"-resilient"},
      {"-fussy", "Clayers=2"},
      {"-components", "1", "Corder=RPCL"},
      {"-skip_components", "1", "-resilient_sop"},
      {"-rate", "0.5", "ORGgen_plt=yes"},
      {"Cmodes=BYPASS|CAUSAL"},
      {"-rotate", "90"}};

  j2kfix::Mutator mutator(16);
  std::string in = work.File("in.jp2");
  int succeeded = 0, failed = 0;
  for (int i = 0; i < 250; i++) {
    int kind = i % 5;
    ASSERT_TRUE(vtest::WriteFile(in, mutator.Damage(sources[kind], headers[kind])));
    std::string out = work.File(kind == 0 ? "out.jp2" : "out.j2c");
    std::vector<std::string> args = {"timeout", "60", kProgram, "-i", in, "-o", out, "-quiet"};
    const auto& extra = options[size_t(i / 5 + i) % options.size()];
    args.insert(args.end(), extra.begin(), extra.end());
    vtest::ProgramResult r = vtest::RunProgram(args);
    ASSERT_TRUE(r.status == 0 || r.status == 255)
        << "run " << i << " ended with " << r.status << "\n"
        << r.err;
    if (r.status == 255) {
      failed++;
      EXPECT_NE(r.err.find(":\n"), std::string::npos) << r.err;  // a lead-in line, then the text
      EXPECT_EQ(Files(work.Path()), std::set<std::string>{"in.jp2"}) << "run " << i;
    } else {
      succeeded++;
      EXPECT_EQ(Files(work.Path()),
                (std::set<std::string>{"in.jp2", kind == 0 ? "out.jp2" : "out.j2c"}));
      std::filesystem::remove(out);
    }
  }
  std::printf("mutants: %d transcoded, %d refused\n", succeeded, failed);
  // Both outcomes occur, so that the damage is neither always fatal nor harmless.
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
