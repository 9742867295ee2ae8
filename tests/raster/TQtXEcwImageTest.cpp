// The ECW reader and its library loader, through the tests' stand-in library (a
// container format of its own that records every view it is asked for).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EcwStandInFile.h"
#include "TEcwLibrary.h"
#include "TQtXEcwImage.h"
#include "TestTools.h"

namespace {

using rtest::StandInFile;

const std::string kStandIn = std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcw.so";
const std::string kNoBgr = std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcwNoBGR.so";

uint8_t Expected(uint32_t x, uint32_t y, uint32_t k) {
  return uint8_t((x * 3 + y * 7 + k * 50) & 255);
}

class EcwStandIn : public ::testing::Test {
 protected:
  void SetUp() override { TEcwLibrary::SetLibraryPath(QString::fromStdString(kStandIn)); }
  void TearDown() override { TEcwLibrary::SetLibraryPath(QString()); }
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("f" + std::to_string(count_++) + ".ecw");
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  // The views the stand-in recorded since the last call, read through the
  // loader's own handle (dlopen counts references, so the loader's stays).
  std::string Views() {
    void* handle = dlopen(kStandIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "not loaded";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "EcwStandInLog"));
    auto clear = reinterpret_cast<void (*)()>(dlsym(handle, "EcwStandInClearLog"));
    std::string text = log && clear ? log() : "?";
    if (clear) clear();
    dlclose(handle);
    return text;
  }
  vtest::TempDir dir_;
  int count_ = 0;
};

TEST_F(EcwStandIn, OpensWithSizeBandsGeoreferenceAndInfo) {
  TQtXEcwImage img(Write(StandInFile(40, 30, 3)).c_str());
  ASSERT_TRUE(img.IsOpened()) << TEcwLibrary::Reason().toStdString();
  EXPECT_EQ(TEcwLibrary::State(), TEcwLibrary::Loaded);
  EXPECT_EQ(img.Format(), "ECW");
  EXPECT_EQ(img.Width, 40u);
  EXPECT_EQ(img.Height, 30u);
  EXPECT_EQ(img.NbSample, 3);
  EXPECT_EQ(img.NbBits, 8);
  EXPECT_DOUBLE_EQ(img.Xmin, 650000.);
  EXPECT_DOUBLE_EQ(img.Ymax, 6860000.);
  EXPECT_DOUBLE_EQ(img.Gsd, 0.5);
  const std::string info = img.GetInfo();
  const std::string tail = "GSD:0.5;Datum:RGF93;Projection:LMFRAN93";
  ASSERT_GE(info.size(), tail.size());
  EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
  EXPECT_EQ(info.rfind("Largeur:40;Hauteur:30;", 0), 0u) << info;

  // A foreign file does not open.
  TQtXEcwImage other(
      Write("not an ecw file at all, not at all........................................").c_str());
  EXPECT_FALSE(other.IsOpened());
}

TEST_F(EcwStandIn, AreasLinesAndZoomWindows) {
  TQtXEcwImage img(Write(StandInFile(40, 30, 3)).c_str());
  ASSERT_TRUE(img.IsOpened());
  Views();
  std::vector<uint8_t> area(10 * 5 * 3);
  ASSERT_TRUE(img.GetArea(nullptr, 7, 11, 10, 5, area.data()));
  for (uint32_t j = 0; j < 5; j++)
    for (uint32_t i = 0; i < 10; i++)
      for (uint32_t k = 0; k < 3; k++)
        ASSERT_EQ(area[(j * 10 + i) * 3 + k], Expected(7 + i, 11 + j, k));
  std::vector<uint8_t> line(40 * 3);
  ASSERT_TRUE(img.GetLine(nullptr, 29, line.data()));
  EXPECT_EQ(line[3 * 39 + 2], Expected(39, 29, 2));
  EXPECT_FALSE(img.GetArea(nullptr, 35, 0, 10, 1, area.data()));
  EXPECT_EQ(Views(), "bands:0,1,2;7,11,16,15;10x5\nbands:0,1,2;0,29,39,29;40x1\n");

  // 20 x 8 at (30, 4), factor 2: cut at the right edge to 10 columns, reduced to
  // 5 x 4 by the library, delivered in rows of 10 pixels, white past the edge.
  std::vector<uint8_t> zoom(10 * 4 * 3, 0);
  ASSERT_TRUE(img.GetZoomArea(nullptr, 30, 4, 20, 8, zoom.data(), 2));
  EXPECT_EQ(Views(), "bands:0,1,2;30,4,39,11;5x4\n");
  for (uint32_t j = 0; j < 4; j++)
    for (uint32_t i = 0; i < 10; i++)
      for (uint32_t k = 0; k < 3; k++) {
        uint8_t want = i < 5 ? Expected(30 + 2 * i, 4 + 2 * j, k) : 255;
        ASSERT_EQ(zoom[(j * 10 + i) * 3 + k], want) << i << "," << j;
      }
  // Inside the image the library reduces the whole window.
  zoom.resize(10 * 7 * 3);
  ASSERT_TRUE(img.GetZoomArea(nullptr, 0, 0, 40, 30, zoom.data(), 4));
  EXPECT_EQ(Views(), "bands:0,1,2;0,0,39,29;10x7\n");
  EXPECT_FALSE(img.GetZoomArea(nullptr, 0, 0, 40, 30, zoom.data(), 0));
}

TEST_F(EcwStandIn, OneAndTwoBandFilesReadBandZeroAsGrey) {
  for (uint16_t bands : {1, 2}) {
    SCOPED_TRACE(bands);
    TQtXEcwImage img(Write(StandInFile(16, 8, bands)).c_str());
    ASSERT_TRUE(img.IsOpened());
    EXPECT_EQ(img.NbSample, 1);
    Views();
    std::vector<uint8_t> area(16 * 8);
    ASSERT_TRUE(img.GetArea(nullptr, 0, 0, 16, 8, area.data()));
    EXPECT_EQ(Views(), "bands:0;0,0,15,7;16x8\n");
    for (uint32_t j = 0; j < 8; j++)
      for (uint32_t i = 0; i < 16; i++) ASSERT_EQ(area[j * 16 + i], Expected(i, j, 0));
  }
}

TEST(EcwLibrary, AbsentOrIncompleteLibraryOpensNothing) {
  vtest::TempDir dir;
  std::string path = dir.File("f.ecw");
  ASSERT_TRUE(vtest::WriteFile(path, StandInFile(8, 8, 3)));

  // Absent: reported as not found, with the path tried.
  const std::string absent = dir.File("libNCSEcw.so");
  TEcwLibrary::SetLibraryPath(QString::fromStdString(absent));
  {
    TQtXEcwImage img(path.c_str());
    EXPECT_FALSE(img.IsOpened());
  }
  EXPECT_EQ(TEcwLibrary::State(), TEcwLibrary::NotFound);
  EXPECT_NE(TEcwLibrary::Reason().toStdString().find(absent), std::string::npos);

  // Without NCScbmReadViewLineBGR: nothing opens and the library is unloaded.
  TEcwLibrary::SetLibraryPath(QString::fromStdString(kNoBgr));
  {
    TQtXEcwImage img(path.c_str());
    EXPECT_FALSE(img.IsOpened());
  }
  EXPECT_EQ(TEcwLibrary::State(), TEcwLibrary::MissingFunction);
  EXPECT_NE(TEcwLibrary::Reason().toStdString().find("NCScbmReadViewLineBGR"), std::string::npos);
  EXPECT_EQ(dlopen(kNoBgr.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

  // By name, the dynamic linker finds no ECW library on this system, not even the
  // stand-in of the current folder.
  TEcwLibrary::SetLibraryPath(QString());
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(chdir(VELMOR_ECW_STANDIN_DIR), 0);
  {
    TQtXEcwImage img(path.c_str());
    EXPECT_FALSE(img.IsOpened());
  }
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(TEcwLibrary::State(), TEcwLibrary::NotFound);
  EXPECT_NE(TEcwLibrary::Reason().toStdString().find("NCSEcw"), std::string::npos);
  TEcwLibrary::Unload();
}

}  // namespace
