// The shared mutation harness itself: reproducible mutants, and failures that name the
// seed and the mutation index so that a later run finds the same mutant.
#include "MutationHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Mutants(uint64_t seed, int count,
                                 std::vector<vtest::Mutator::Edit> edits) {
  vtest::Mutator m(seed, 8, std::move(edits));
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) {
    std::string s = "0123456789abcdefghijklmnopqrstuvwxyz";
    m.Mutate(s);
    out.push_back(s);
  }
  return out;
}

// The failing mutants these tests make on purpose are saved like real ones: removed
// at the end of each test.
class MutationHarness : public ::testing::Test {
 protected:
  void TearDown() override {
    std::string folder = ::testing::TempDir();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (int i = 0; i < 10; i++)
      std::filesystem::remove(folder + "mutant-harness-" + std::to_string(i));
  }
};

vtest::MutationRun SmallRun(uint64_t count) {
  vtest::MutationRun run;
  run.name = "harness";
  run.seed = 77;
  run.count = count;
  return run;
}

}  // namespace

TEST_F(MutationHarness, SameSeedSameMutantsAndOwnEditsDrawn) {
  EXPECT_EQ(Mutants(5, 200, {}), Mutants(5, 200, {}));
  EXPECT_NE(Mutants(5, 200, {}), Mutants(6, 200, {}));
  const std::vector<std::string> plain = Mutants(5, 200, {});
  std::set<std::string> distinct(plain.begin(), plain.end());
  EXPECT_GT(distinct.size(), 150u);
  // A reader's own edit takes its share of the draws.
  int own = 0;
  Mutants(5, 200, {[&own](std::string& s, vtest::Mutator&) {
            own++;
            s += "#";
          }});
  EXPECT_GT(own, 50);
}

TEST_F(MutationHarness, FailureNamesSeedAndIndex) {
  // The target fails on the fourth mutant only; the run goes on to the end.
  int calls = 0;
  const vtest::MutationTarget target = [&calls](const uint8_t*, size_t) {
    return ++calls == 4 ? std::string("broken") : std::string();
  };
  uint64_t ran = 0;
  EXPECT_NONFATAL_FAILURE(ran = vtest::RunMutations({"abcdef"}, target, SmallRun(10)),
                          "harness: mutation 3 of seed 77: broken");
  EXPECT_EQ(ran, 10u);
  // Five failing mutants end the run.
  const vtest::MutationTarget always = [](const uint8_t*, size_t) { return std::string("no"); };
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    ran = vtest::RunMutations({"abcdef"}, always, SmallRun(10));
  }
  EXPECT_EQ(ran, 5u);
  ASSERT_EQ(results.size(), 5);
  EXPECT_NE(std::string(results.GetTestPartResult(4).message()).find("mutation 4 of seed 77"),
            std::string::npos);
}

TEST_F(MutationHarness, BoundsTimeAndAllocation) {
  vtest::MutationRun run = SmallRun(1);
  run.timeLimit = std::chrono::milliseconds(5);
  // A reader that loops keeps the processor busy: spin for 30 ms of wall time.
  const vtest::MutationTarget slow = [](const uint8_t*, size_t) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    volatile uint64_t spins = 0;
    while (std::chrono::steady_clock::now() < end) spins = spins + 1;
    return std::string();
  };
  EXPECT_NONFATAL_FAILURE(vtest::RunMutations({"abcdef"}, slow, run), "ms");
  if (!vtest::AllocationWatch::Available()) GTEST_SKIP() << "no sanitizer runtime";
  run = SmallRun(1);
  run.allocationLimit = [](size_t n) { return 1000 * n; };
  const vtest::MutationTarget greedy = [](const uint8_t*, size_t) {
    std::unique_ptr<char[]> block(new char[size_t(1) << 20]);
    block[0] = 1;
    return std::string();
  };
  EXPECT_NONFATAL_FAILURE(vtest::RunMutations({"abcdef"}, greedy, run), "allocated a block of");
}
