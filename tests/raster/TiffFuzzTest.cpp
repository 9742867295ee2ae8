// Replays the seed corpus of the TIFF fuzz harness and a fixed number of mutations of
// it with a fixed seed (the shared mutation harness). Run under the sanitizers, any
// out-of-bounds access, leak or undefined behaviour fails the test, and so does an
// input that takes over a second. A failing mutation is reproduced by its printed
// index.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "MutationHarness.h"
#include "TestTools.h"
#include "TiffFuzzTargets.h"
#include "XBlockCache.h"

namespace {

std::vector<std::string> Corpus(const std::string& kind) {
  return vtest::CorpusFiles(std::string(VELMOR_TEST_DATA) + "/tiff_fuzz/" + kind);
}

vtest::MutationTarget Target(int (*entry)(const uint8_t*, size_t)) {
  return [entry](const uint8_t* data, size_t size) {
    entry(data, size);
    return std::string();
  };
}

// Runs a fixed number of mutations of the corpus, so that a failure names a mutation
// that the next run reproduces; returns how many ran. Long runs belong to the libFuzzer
// programs (tools/fuzz_tiff.sh).
uint64_t Mutations(int (*entry)(const uint8_t*, size_t), const std::string& kind, uint64_t seed,
                   uint64_t count) {
  std::vector<std::string> seeds;
  for (const std::string& path : Corpus(kind)) seeds.push_back(vtest::ReadFile(path));
  vtest::MutationRun run;
  run.name = "tiff-" + kind;
  run.seed = seed;
  run.count = count;
  return vtest::RunMutations(seeds, Target(entry), run);
}

class TiffFuzz : public testing::Test {
 protected:
  void TearDown() override { XBlockCache::Shared().SetSettings(XBlockCacheSettings()); }
};

}  // namespace

TEST_F(TiffFuzz, ReplayCorpus) {
  const std::vector<std::string> images = Corpus("image"), blocks = Corpus("block");
  ASSERT_GE(images.size(), 10u);
  ASSERT_GE(blocks.size(), 10u);
  vtest::ReplayCorpus(images, Target(rtest::FuzzTiffImage));
  vtest::ReplayCorpus(blocks, Target(rtest::FuzzTiffBlock));
}

// About a minute of mutations in all under the sanitizers, split in two so that CTest
// runs them side by side.
TEST_F(TiffFuzz, FixedSeedImageMutations) {
  EXPECT_EQ(Mutations(rtest::FuzzTiffImage, "image", 20240611, 180000), 180000u);
}

TEST_F(TiffFuzz, FixedSeedBlockMutations) {
  EXPECT_EQ(Mutations(rtest::FuzzTiffBlock, "block", 19790321, 650000), 650000u);
}
