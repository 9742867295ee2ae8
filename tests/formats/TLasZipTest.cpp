// The binding of the LAS library: which library it loads, what it refuses, and how a
// file that the library cannot decode is reported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>

#include "FormatsTestTools.h"
#include "LasTestTools.h"
#include "TFileTool.h"

namespace {

const std::string kNoInventory =
    std::string(VELMOR_LAS_STANDIN_DIR) + "/libvelmor_las_no_inventory.so";

class LasBinding : public ltest::LasTest {};

TEST_F(LasBinding, NoLibraryGivesFalse) {
  TLasZip::SetLibraryPath(QString::fromStdString(dir_.File("libabsent.so")));
  EXPECT_FALSE(LoadLasZip());
  EXPECT_TRUE(TLasZip::LibraryFileName().isEmpty());
  // Opening then fails without a handle and without a report: the caller reports.
  TLasFile source;
  ftest::XErrorLog log;
  EXPECT_FALSE(source.Open(Write(lasfix::Bytes(ltest::IndexedFile(3))).c_str(), &log));
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  EXPECT_EQ(source.Reader(), nullptr);
}

TEST_F(LasBinding, LibraryLackingAnEntryPointIsRefusedAndUnloaded) {
  ASSERT_TRUE(QFile::exists(QString::fromStdString(kNoInventory)));
  TLasZip::SetLibraryPath(QString::fromStdString(kNoInventory));
  EXPECT_FALSE(LoadLasZip());
  EXPECT_EQ(dlopen(kNoInventory.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the incomplete library stays loaded";
  // The complete library then binds.
  TLasZip::SetLibraryPath(QString::fromStdString(ltest::OwnLibrary()));
  EXPECT_TRUE(LoadLasZip());
  EXPECT_TRUE(LoadLasZip()) << "bound once, true at once";
}

// Without a test path the search ends at our own library in the program folder (the
// test programs sit there), unless the system has a LAS library of its own.
TEST_F(LasBinding, SearchEndsAtTheProgramFolderLibrary) {
  TLasZip::SetLibraryPath(QString());
  ASSERT_TRUE(LoadLasZip());
  void* system = dlopen("liblaszip.so.8", RTLD_NOW | RTLD_LOCAL);
  if (system == nullptr) system = dlopen("liblaszip.so", RTLD_NOW | RTLD_LOCAL);
  if (system != nullptr) {
    dlclose(system);
    GTEST_SKIP() << "the system's LAS library is bound first";
  }
  EXPECT_EQ(TLasZip::LibraryFileName(), TFileTool::AppDir() + "/libvelmor_las.so");
}

TEST_F(LasBinding, OpenReportsEachFailureByItsCode) {
  lasfix::File laz = ltest::IndexedFile(4);
  laz.compressedBit = true;
  lasfix::File record = ltest::IndexedFile(4, 4, 6);
  record.compressionRecord = true;
  struct Case {
    const char* what;
    std::string path;
    int code;
  };
  const Case cases[] = {
      {"compressed point format", Write(lasfix::Bytes(laz), "a.laz"), XErrUnsupported},
      {"compression record", Write(lasfix::Bytes(record), "b.laz"), XErrUnsupported},
      {"text file", Write("not a point cloud\n", "c.las"), XErrOpen},
      {"missing file", dir_.File("absent.las"), XErrOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLasFile source;
    ftest::XErrorLog log;
    EXPECT_FALSE(source.Open(c.path.c_str(), &log));
    EXPECT_TRUE(log.Has('E', "TLasFile::Open", c.code)) << log.Text();
    EXPECT_EQ(source.Reader(), nullptr) << "a failed opening leaves no handle";
    ftest::XErrorLog readLog;
    EXPECT_FALSE(source.Read(c.path.c_str(), &readLog));
    EXPECT_TRUE(readLog.Has('E', "TLasFile::Read", XErrOpen)) << readLog.Text();
  }
}

TEST_F(LasBinding, OpenTakesOverTheHeader) {
  lasfix::File f = lasfix::SampleFile(4, 6, 30);
  const std::string path = Write(lasfix::Bytes(f), "nuage.las");
  TLasFile source;
  ASSERT_TRUE(source.Open(path.c_str()));
  EXPECT_EQ(source.Name(), "nuage.las");
  EXPECT_EQ(source.Path(), path);
  EXPECT_FALSE(source.Compressed());
  EXPECT_EQ(source.PointCount(), 30u) << "the 64-bit count when the 32-bit one is 0";
  EXPECT_EQ(source.Bounds.Xmin, source.Header()->min_x);
  EXPECT_EQ(source.Bounds.Ymax, source.Header()->max_y);
  EXPECT_EQ(source.ZMin(), source.Header()->min_z);
  EXPECT_EQ(source.ZMax(), source.Header()->max_z);
  double zmin = 0, zmax = 0;
  TLasVector::ElevationRange(zmin, zmax);
  EXPECT_EQ(zmin, source.Header()->min_z);
  EXPECT_EQ(zmax, source.Header()->max_z);
  // A second file only widens the range.
  lasfix::File low = lasfix::SampleFile(2, 1, 3);
  low.offset[2] = -500;
  TLasFile other;
  ASSERT_TRUE(other.Open(Write(lasfix::Bytes(low)).c_str()));
  TLasVector::ElevationRange(zmin, zmax);
  EXPECT_EQ(zmin, other.Header()->min_z);
  EXPECT_EQ(zmax, source.Header()->max_z);
  EXPECT_TRUE(source.Close());
  EXPECT_EQ(source.Reader(), nullptr);
  EXPECT_EQ(source.Header(), nullptr);
}

}  // namespace
