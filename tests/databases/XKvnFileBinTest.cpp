/*
 * Exercises binary reading and writing of XKvnFile against bytes that Python's struct packs or
 * unpacks independently. Before each test the fixture fills a temporary folder with small files,
 * some valid and some malformed, which the reading tests open by name. The writing test goes the
 * other way: objects built in memory are written, decoded by Python, then read back through
 * ReadBin and compared. Failures are checked through both the return value and what reaches the
 * error sink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "XKvn.h"
#include "XKvnFile.h"

namespace {

// An index past the end throws, while an object of another type gives null, which the callers
// dereference without a check.
const XKvn* At(const XKvnFile& file, size_t i) {
  return dynamic_cast<const XKvn*>(file.Objects.at(i));
}

// Writes the binary fixtures into the folder with python3's struct, one file per name.
void WriteFixtures(const std::string& folder) {
  // The "<" in the formats turns padding off, so a record is 15 fixed bytes followed by the name.
  // The length byte counts the terminating zero: "Paris" gives 6. Passing n overrides that byte
  // without touching the name, and corner appends the second point that only version 2 records
  // carry.
  dtest::Python(R"(
import struct, sys, os
folder = sys.argv[1]
H1 = b"__KVNBIN__\0" + bytes(9)
H2 = b"__KVNBIN2_\0" + bytes(9)
def count(n):
    return struct.pack("<i", n)
def rec(x, y, commune, dep, canton, status, arr, name, n=None, corner=None):
    data = name.encode("latin-1") + b"\0"
    if n is None:
        n = len(data)
    r = struct.pack("<iiHBBBBB", x, y, commune, dep, canton, status, arr, n) + data
    if corner is not None:
        r += struct.pack("<ii", *corner)
    return r
paris = rec(23522, 488566, 56, 75, 99, 1, 1, "Paris")
pitre = rec(-615340, 162411, 20, 171, 10, 3, 1, "Pointe-\u00e0-Pitre")
files = {
    "v1": H1 + count(2) + paris + pitre + b"bytes after the last record",
    "v2": H2 + count(1) + rec(23522, 488150, 56, 75, 99, 1, 1, "Paris", corner=(24698, 489022)),
    "name1": H1 + count(1) + rec(10, 20, 1, 1, 1, 6, 1, ""),
    "name64": H1 + count(1) + rec(10, 20, 1, 1, 1, 6, 1, "N" * 63),
    "signature": b"__KVNBIX__\0" + bytes(9) + count(1) + paris,
    "signature01": b"__KVNBIN__\x01" + bytes(9) + count(1) + paris,
    "count0": H1 + count(0) + paris,
    "count-1": H1 + count(-1) + paris,
    "short22": H1 + b"\x01\0",
    "cut": H1 + count(2) + paris + pitre[:9],
    "name0": H1 + count(1) + rec(10, 20, 1, 1, 1, 6, 1, "", n=0),
    "name65": H1 + count(1) + rec(10, 20, 1, 1, 1, 6, 1, "N" * 64),
    "huge": H1 + count(2**31 - 1) + paris,
}
for name, data in files.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
)",
                {folder});
}

// GoogleTest builds a new fixture object for each test, so the files a test writes into dir_ are
// not seen by another.
class XKvnFileBinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("python3");
    WriteFixtures(dir_.Path());
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  vtest::TempDir dir_;
};

TEST_F(XKvnFileBinTest, ReadsBothVersions) {
  XKvnFile v1;
  ASSERT_TRUE(v1.ReadBin(File("v1").c_str()));
  EXPECT_EQ(v1.Name(), "");  // neither name nor path from a binary file
  EXPECT_EQ(v1.FilePath, "");
  ASSERT_EQ(v1.Objects.size(), 2u);  // the bytes after the last record are ignored
  const XKvn* paris = At(v1, 0);
  EXPECT_EQ(paris->Name(), "75056 Paris");
  EXPECT_EQ(paris->Canton, 99);
  EXPECT_EQ(paris->Status, 1);
  EXPECT_EQ(paris->Arrondissement, 1);
  // Coordinates are stored as integers in steps of 0.0001. The comparison is exact, so it expects
  // the same product as here; dividing by 10000 could differ in the last bit. A version 1 record
  // holds one point, hence equal minimum and maximum.
  EXPECT_EQ(paris->Frame().Xmin, 23522 * 0.0001);
  EXPECT_EQ(paris->Frame().Xmax, 23522 * 0.0001);
  EXPECT_EQ(paris->Frame().Ymin, 488566 * 0.0001);
  EXPECT_EQ(paris->Frame().Ymax, 488566 * 0.0001);
  EXPECT_EQ(paris->Detail, nullptr);
  const XKvn* pitre = At(v1, 1);
  EXPECT_EQ(pitre->Name(), "97120 Pointe-\xE0-Pitre");
  // Department 171 with commune 20 gives 97120, not 171020: the department is a single byte and
  // cannot hold 971.
  EXPECT_EQ(pitre->InseeCode(), 97120u);
  EXPECT_EQ(pitre->Frame().Xmin, -615340 * 0.0001);
  // The file's frame spans both records: its Xmin comes from the second, its Ymax from the first.
  EXPECT_EQ(v1.Frame().Xmin, -615340 * 0.0001);
  EXPECT_EQ(v1.Frame().Ymax, 488566 * 0.0001);

  XKvnFile v2;
  ASSERT_TRUE(v2.ReadBin(File("v2").c_str()));
  ASSERT_EQ(v2.Objects.size(), 1u);
  const XFrame f = At(v2, 0)->Frame();
  EXPECT_EQ(f.Xmin, 23522 * 0.0001);
  EXPECT_EQ(f.Ymin, 488150 * 0.0001);
  EXPECT_EQ(f.Xmax, 24698 * 0.0001);
  EXPECT_EQ(f.Ymax, 489022 * 0.0001);
  EXPECT_EQ(At(v2, 0)->Pt(0).Y, 489022 * 0.0001);  // the vertex is (XMin, YMax)

  XKvnFile names;
  // Lengths 1 and 64, terminator included, are the accepted extremes; 0 and 65 are refused in
  // FormatErrors.
  ASSERT_TRUE(names.ReadBin(File("name1").c_str()));
  ASSERT_TRUE(names.ReadBin(File("name64").c_str()));  // appended
  ASSERT_EQ(names.Objects.size(), 2u);
  EXPECT_EQ(At(names, 0)->MunicipalityName, "");
  EXPECT_EQ(At(names, 1)->MunicipalityName, std::string(63, 'N'));
}

TEST_F(XKvnFileBinTest, FormatErrors) {
  VTEST_REQUIRE_TOOL("xmllint");
  struct Case {
    const char* file;
    size_t kept;  // records read before the failure
  };
  // "signature01" differs only in the eleventh byte, so the terminator must be compared too. "cut"
  // ends nine bytes into its second record and "huge" announces 2147483647 records but holds one;
  // both keep the record already read.
  const Case cases[] = {
      {"signature", 0}, {"signature01", 0}, {"count0", 0}, {"count-1", 0}, {"short22", 0},
      {"cut", 1},       {"name0", 0},       {"name65", 0}, {"huge", 1},
  };
  for (const Case& c : cases) {
    // A new log and file for each case, since ReadBin appends and earlier records would spoil the
    // kept count.
    dtest::ErrorLog log;
    XKvnFile file;
    EXPECT_FALSE(file.ReadBin(File(c.file).c_str(), log.Sink())) << c.file;
    EXPECT_EQ(log.Errors(), dtest::ErrorLog::One("XKvnFile::ReadBin", 7)) << c.file;
    EXPECT_EQ(file.Objects.size(), c.kept) << c.file;
  }
  dtest::ErrorLog log;
  XKvnFile file;
  EXPECT_FALSE(file.ReadBin(File("absent").c_str(), log.Sink()));
  EXPECT_EQ(log.Errors(), dtest::ErrorLog::One("XKvnFile::ReadBin", 3));
  EXPECT_FALSE(file.ReadBin(File("absent").c_str()));  // without a sink: false alone
}

// Adds a record at a geographic position.
void Add(XKvnFile& file, uint8_t department, uint16_t commune, const std::string& name, double x,
         double y) {
  XKvn* r = new XKvn;
  r->Department = department;
  r->Commune = commune;
  r->Canton = 7;
  r->Status = 3;
  r->Arrondissement = 2;
  r->MunicipalityName = name;
  // Both corners are the same point, as a version 1 record can store only one.
  r->Bounds = XFrame(x, y, x, y);
  file.AddObject(r);
}

TEST_F(XKvnFileBinTest, WritesVersionOne) {
  XKvnFile file;
  Add(file, 75, 56, "Paris", 2.3522, 48.8566);
  Add(file, 171, 20, "Pointe-\xE0-Pitre", -61.5340, 16.2411);
  // The coordinates are 0.4 of a step from zero. Rounding down would turn -0.00004 into -1 step,
  // an error of 0.00006, above the 0.00005 allowed below. The 63 characters kept plus the
  // terminator reach the longest length ReadBin accepts.
  Add(file, 1, 1, std::string(70, 'Z'), 0.00004, -0.00004);  // a name cut to 63
  const std::string path = File("written.bin");
  ASSERT_TRUE(file.WriteBin(path.c_str()));

  // Decoding outside the class keeps matching mistakes in WriteBin and ReadBin from cancelling
  // out. The header takes 11 + 9 + 4 = 24 bytes, and the 15 fixed bytes of the first record put
  // its name at 39.
  std::istringstream fields(dtest::Python(R"(
import struct, sys
data = open(sys.argv[1], "rb").read()
signature, reserved, count = struct.unpack_from("<11s9si", data, 0)
x, y, commune, dep, canton, status, arr, n = struct.unpack_from("<iiHBBBBB", data, 24)
print(signature == b"__KVNBIN__\0", reserved == bytes(9), count)
print(x, y, commune, dep, canton, status, arr, n, data[39:39 + n] == b"Paris\0")
)",
                                          {path}));
  std::string signatureOk, reservedOk, nameOk;
  int count, x, y, commune, dep, canton, status, arr, n;
  fields >> signatureOk >> reservedOk >> count >> x >> y >> commune >> dep >> canton >> status >>
      arr >> n >> nameOk;
  EXPECT_EQ(signatureOk, "True");
  EXPECT_EQ(reservedOk, "True");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(x, 23522);
  EXPECT_EQ(y, 488566);
  // These small fields are adjacent and hold different values, so swapping two of them would show.
  EXPECT_EQ(commune, 56);
  EXPECT_EQ(dep, 75);
  EXPECT_EQ(canton, 7);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(arr, 2);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(nameOk, "True");

  XKvnFile back;
  ASSERT_TRUE(back.ReadBin(path.c_str()));
  ASSERT_EQ(back.Objects.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const XKvn* a = At(file, i);
    const XKvn* b = At(back, i);
    EXPECT_EQ(b->MunicipalityName, a->MunicipalityName.substr(0, 63));
    EXPECT_EQ(b->InseeCode(), a->InseeCode());
    EXPECT_EQ(b->Canton, a->Canton);
    // Half a storage step is the largest error that rounding to the nearest step can leave.
    EXPECT_LE(std::fabs(b->Frame().Xmin - a->Frame().Xmin), 0.00005) << i;
    EXPECT_LE(std::fabs(b->Frame().Ymax - a->Frame().Ymax), 0.00005) << i;
  }
  EXPECT_EQ(At(back, 1)->Name(), "97120 Pointe-\xE0-Pitre");
}

TEST_F(XKvnFileBinTest, UnwritablePath) {
  VTEST_REQUIRE_TOOL("xmllint");
  dtest::ErrorLog log;
  XKvnFile file;
  Add(file, 75, 56, "Paris", 2.3522, 48.8566);
  // The parent folders do not exist, and WriteBin is expected to fail rather than create them.
  EXPECT_FALSE(file.WriteBin(File("no/such/folder/kvn.bin").c_str(), log.Sink()));
  EXPECT_EQ(log.Errors(), dtest::ErrorLog::One("XKvnFile::WriteBin", 3));
}

}  // namespace
