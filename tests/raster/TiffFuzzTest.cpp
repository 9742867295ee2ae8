// Replays the seed corpus of the TIFF fuzz harness and a fixed number of mutations of
// it with a fixed seed. Run under the sanitizers, any out-of-bounds access, leak or
// undefined behaviour fails the test; a hang hits the CTest time-out. A failing
// mutation is reproduced by its printed index.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "TestTools.h"
#include "TiffFuzzTargets.h"
#include "XTiffImage.h"

namespace {

std::vector<std::string> Corpus(const std::string& kind) {
  std::vector<std::string> files;
  const std::string folder = std::string(VELMOR_TEST_DATA) + "/tiff_fuzz/" + kind;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : m_State(seed) {}
  uint32_t Next() {
    m_State = m_State * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(m_State >> 33);
  }
  // One to six edits: bit flips, boundary values of 1, 2 and 4 bytes in either byte
  // order, truncations, repeated and moved chunks.
  void Mutate(std::string& d) {
    static const uint32_t kValues[] = {0,       1,          2,           8,           16,
                                       255,     256,        0x7fff,      0x8000,      0xffff,
                                       0x10000, 0x7fffffff, 0x80000000u, 0xfffffff0u, 0xffffffffu};
    const uint32_t edits = 1 + Next() % 6;
    for (uint32_t e = 0; e < edits && !d.empty(); e++) {
      // Half of the edits hit the first 256 bytes, where headers and directories are.
      const size_t span = Next() % 2 ? std::min<size_t>(d.size(), 256) : d.size();
      const size_t pos = Next() % span;
      switch (Next() % 7) {
        case 0:
          d[pos] = char(d[pos] ^ (1 << (Next() % 8)));
          break;
        case 1:
          d[pos] = char(kValues[Next() % 15]);
          break;
        case 2:
        case 3: {
          const int width = Next() % 2 ? 2 : 4;
          const uint32_t v = kValues[Next() % 15];
          const bool little = Next() % 2;
          for (int i = 0; i < width && pos + size_t(i) < d.size(); i++)
            d[pos + size_t(i)] = char(v >> (8 * (little ? i : width - 1 - i)));
          break;
        }
        case 4:
          d.resize(pos);
          break;
        case 5: {
          const size_t len = std::min<size_t>(Next() % 64 + 1, d.size() - pos);
          d.insert(Next() % d.size(), d.substr(pos, len));
          break;
        }
        default: {
          const size_t len = std::min<size_t>(Next() % 32 + 1, d.size() - pos);
          const std::string chunk = d.substr(pos, len);
          const size_t to = Next() % d.size();
          d.replace(to, std::min(len, d.size() - to),
                    chunk.substr(0, std::min(len, d.size() - to)));
          break;
        }
      }
    }
  }

 private:
  uint64_t m_State;
};

using Target = int (*)(const uint8_t*, size_t);

void Replay(Target target, const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = vtest::ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

// Runs a fixed number of mutations of the corpus, so that a failure names a mutation
// that the next run reproduces; returns how many ran. Long runs belong to the libFuzzer
// programs (tools/fuzz_tiff.sh).
uint64_t Mutations(Target target, const std::vector<std::string>& files, uint64_t seed,
                   uint64_t count) {
  std::vector<std::string> seeds;
  for (const std::string& path : files) seeds.push_back(vtest::ReadFile(path));
  Mutator mutator(seed);
  uint64_t n = 0;
  for (; n < count; n++) {
    std::string input = seeds[mutator.Next() % seeds.size()];
    mutator.Mutate(input);
    SCOPED_TRACE(testing::Message() << "mutation " << n << " of seed " << seed);
    target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    if (testing::Test::HasFatalFailure()) break;
  }
  return n;
}

class TiffFuzz : public testing::Test {
 protected:
  void TearDown() override { XTiffImage::BlockLimit = uint64_t(INT_MAX); }
};

}  // namespace

TEST_F(TiffFuzz, ReplayCorpus) {
  const std::vector<std::string> images = Corpus("image"), blocks = Corpus("block");
  ASSERT_GE(images.size(), 10u);
  ASSERT_GE(blocks.size(), 10u);
  Replay(rtest::FuzzTiffImage, images);
  Replay(rtest::FuzzTiffBlock, blocks);
}

// About a minute of mutations in all under the sanitizers, split in two so that CTest
// runs them side by side.
TEST_F(TiffFuzz, FixedSeedImageMutations) {
  EXPECT_EQ(Mutations(rtest::FuzzTiffImage, Corpus("image"), 20240611, 180000), 180000u);
}

TEST_F(TiffFuzz, FixedSeedBlockMutations) {
  EXPECT_EQ(Mutations(rtest::FuzzTiffBlock, Corpus("block"), 19790321, 650000), 650000u);
}
