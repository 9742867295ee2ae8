/*
 * Encodes a small fixture, decodes its first tile and encodes that tile again, counting the
 * process's threads around each codec call. The parameters come from the input's own headers, and
 * the decoded samples go straight to the encoder. Each later count must equal the one taken before
 * the first codec is made.
 */
#include "XJ2kEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "J2kFixtures.h"
#include "TestTools.h"
#include "XJ2kCodestream.h"
#include "XJ2kDecoder.h"
#include "XJ2kParams.h"

namespace {

// Threads of this process.
size_t Threads() {
  size_t n = 0;
  // Linux lists one directory per live thread here, so the entry count is the thread count.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n++;
  return n;
}

// OpenJPEG starts the worker threads that OPJ_NUM_THREADS asks for when a codec is
// made; the layer's codecs must run on the calling thread alone.
TEST(XJ2kEncoderTest, DecodesAndEncodesOnTheCallingThreadWhateverOpjNumThreadsSays) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string in = j2kfix::Make(dir, "in.j2k", 64, 48, 3, {"-n", "3"});
  ASSERT_FALSE(in.empty());
  XJ2kFileSource src;
  ASSERT_TRUE(src.Open(in));
  XJ2kCodestreamInfo info;
  XJ2kError err;
  ASSERT_TRUE(XJ2kReadCodestream(src, 0, src.Size(), info, err)) << err.text;
  XJ2kCodingParams params;
  ASSERT_TRUE(params.CopyFrom(info, 0, 0, 0, err)) << err.text;
  ASSERT_TRUE(params.Finalize(info, 0, err)) << err.text;

  const char* previous = std::getenv("OPJ_NUM_THREADS");
  // Copied before setenv, which may invalidate the string that getenv returned.
  std::string saved = previous ? previous : "";
  setenv("OPJ_NUM_THREADS", "4", 1);
  // The baseline comes after the variable is set and before any codec exists, so a thread started
  // by either codec would raise a later count.
  size_t before = Threads();
  {
    XJ2kDecoder decoder(src, 0, src.Size(), XJ2kDecodeSettings(), nullptr);
    XJ2kTileData tile;
    ASSERT_TRUE(decoder.ReadNextTile(tile, err)) << err.text;
    EXPECT_EQ(Threads(), before);  // its codec is still open

    XJ2kOutputFile out;
    ASSERT_TRUE(out.Create(dir.File("out.j2c")));
    XJ2kEncoder encoder(nullptr);
    XJ2kLayerTargets targets;
    // One entry for each quality layer of the parameters.
    targets.bytes.assign(params.layers, 0.0);
    ASSERT_TRUE(encoder.Start(params, targets, out, 0, err)) << err.text;
    EXPECT_EQ(Threads(), before);
    ASSERT_TRUE(encoder.WriteTile(0, tile.bytes.data(), tile.bytes.size(), false, err)) << err.text;
    EXPECT_EQ(Threads(), before);
    ASSERT_TRUE(encoder.Finish(err)) << err.text;
  }
  if (previous)
    setenv("OPJ_NUM_THREADS", saved.c_str(), 1);
  else
    unsetenv("OPJ_NUM_THREADS");
}

}  // namespace
