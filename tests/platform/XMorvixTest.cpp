// Morvix, the TIFF tool of the program folder: which command lines it takes, and that
// it runs nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTools.h"
#include "XMorvix.h"

namespace {

using Args = std::vector<std::string>;

TEST(XMorvix, OnlyTheFourToolsAfterTheWord) {
  Args tool;
  for (const char* name : {"tiffcp", "tiffmedian", "tiff2bw", "tiffdither"}) {
    ASSERT_TRUE(XMorvixToolArgs({"velmor", name, "-c", "lzw", "a b.tif", "c.tif"}, tool)) << name;
    EXPECT_EQ(tool, (Args{name, "-c", "lzw", "a b.tif", "c.tif"}));
  }
  const std::vector<Args> refused = {{},
                                     {"velmor"},
                                     {"tiffcp", "a.tif", "b.tif"},
                                     {"Velmor", "tiffcp", "a.tif", "b.tif"},
                                     {"velmor", "rm", "a.tif"},
                                     {"velmor", "/usr/bin/tiffcp", "a.tif", "b.tif"},
                                     {"velmor", "tiffcp;rm", "a.tif"}};
  for (const Args& args : refused) {
    EXPECT_FALSE(XMorvixToolArgs(args, tool)) << args.size();
    EXPECT_TRUE(tool.empty());
  }
}

TEST(Morvix, RefusedCommandsExitTwoAndRunNothing) {
  vtest::TempDir dir;
  const std::string victim = dir.File("keep.tif");
  ASSERT_TRUE(vtest::WriteFile(victim, "data"));
  const std::string morvix = VELMOR_BIN_DIR "/Morvix";
  EXPECT_EQ(vtest::RunProgram({morvix, "velmor", "rm", victim}).status, 2);
  EXPECT_EQ(vtest::RunProgram({morvix, "tiffcp", victim, dir.File("copy.tif")}).status, 2);
  EXPECT_EQ(vtest::ReadFile(victim), "data");
  EXPECT_EQ(vtest::ReadFile(dir.File("copy.tif")), "");
  // The tool's own status comes back: tiffcp fails on a file that is not a TIFF.
  EXPECT_NE(vtest::RunProgram({morvix, "velmor", "tiffcp", victim, dir.File("copy.tif")}).status,
            0);
}

}  // namespace
