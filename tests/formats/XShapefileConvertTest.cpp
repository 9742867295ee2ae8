// Reprojection of a .shp: every record read whole, converted and written at once.
// The coordinates move while heights, measures, parts and part types stay byte for
// byte; null shapes, undecodable records, cut files and refused points keep a readable
// output; a real Lambert 93 conversion agrees with PROJ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XGeodConverter.h"
#include "XLambert.h"
#include "XShapefile.h"
#include "XShapefileRecord.h"

using ftest::PutDouble;
using ftest::PutLE32;
using ftest::ShpFile;
using ftest::ShpRecord;

namespace {

// x + 1000, y + 2000; refuses the points whose x is 666.
class Shift : public XGeodConverter {
 public:
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double) override {
    *xOut = x + 1000;
    *yOut = y + 2000;
    return x != 666;
  }
};

struct ShpRecords {
  XShapefileHeader header;
  std::vector<std::unique_ptr<XShapefileRecord>> records;
  std::vector<int32_t> contentWords;
};

// Every record of the file, read whole.
ShpRecords ReadRecords(const std::string& path) {
  ShpRecords out;
  std::ifstream in(path, std::ios::binary);
  if (!out.header.Read(&in)) return out;
  while (in.good() && uint64_t(in.tellg()) < 2 * uint64_t(out.header.FileLength)) {
    XShapefileRecordHeader rh;
    if (!rh.Read(&in)) break;
    auto record = std::make_unique<XShapefileRecord>();
    record->Read(&in, rh.Number, rh.ContentLength);
    out.contentWords.push_back(rh.ContentLength);
    out.records.push_back(std::move(record));
  }
  return out;
}

bool SameBytes(const double* a, const double* b, size_t n) {
  if (!a || !b) return a == b;
  return std::memcmp(a, b, 8 * n) == 0;
}

class ShapefileConvertTest : public ::testing::Test {
 protected:
  // Converts the input into out.shp; the output path.
  std::string Convert(const std::string& input, XGeodConverter* converter, bool expected = true) {
    const std::string out = m_Dir.File("out.shp");
    XShapefile source;
    EXPECT_EQ(source.Convert(input.c_str(), out.c_str(), converter, &m_Log), expected)
        << m_Log.Text();
    return out;
  }
  // A .shp of these records in the folder.
  std::string Input(int32_t type, const std::vector<std::string>& records,
                    const std::string& name = "in.shp") {
    const std::string path = m_Dir.File(name);
    vtest::WriteFile(path, ShpFile(type, records));
    return path;
  }
  // GDAL reads the output (with a copy of the input's table beside it, as the
  // reprojection dialog makes) without a word on standard error.
  void ExpectGdalReadsClean(const std::string& shp, const std::string& dbf = {}) {
    if (!vtest::HaveOracle("ogrinfo")) return;
    const std::string stem = shp.substr(0, shp.size() - 4);
    if (!dbf.empty()) {
      vtest::WriteFile(stem + ".dbf", vtest::ReadFile(dbf));
    } else {
      // A table of one empty field, one row per record.
      std::vector<std::string> rows(ReadRecords(shp).records.size(), " ");
      vtest::WriteFile(stem + ".dbf", ftest::DbfTable({{"F", 'C', 1, 0}}, rows));
    }
    const ftest::OgrSummary s = ftest::OgrSummarize(shp);
    EXPECT_TRUE(s.clean) << s.err;
  }

  vtest::TempDir m_Dir;
  ftest::XErrorLog m_Log;
};

std::string NullContent() {
  std::string s;
  PutLE32(s, 0);
  return s;
}

// Every fixture: X and Y move by the shift, everything else stays byte for byte.
TEST_F(ShapefileConvertTest, FixturesMoveTheirPointsOnly) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  const std::string& fixtures = ftest::Fixtures();
  ASSERT_FALSE(fixtures.empty());
  Shift shift;
  for (const char* name : {"point", "pointz", "pointm", "mpoint", "mpointz", "line", "mline",
                           "linez", "linem", "poly", "polyz"}) {
    SCOPED_TRACE(name);
    const std::string in = fixtures + "/" + std::string(name) + ".shp";
    const std::string out = Convert(in, &shift);
    const ShpRecords a = ReadRecords(in), b = ReadRecords(out);
    ASSERT_EQ(a.records.size(), 4u);
    ASSERT_EQ(b.records.size(), 4u);
    EXPECT_EQ(b.header.ShapeType, a.header.ShapeType);
    EXPECT_EQ(b.header.Xmin, a.header.Xmin + 1000);
    EXPECT_EQ(b.header.Ymax, a.header.Ymax + 2000);
    // The Z range comes from the records' own ranges.
    double zmin = 1e300;
    for (const auto& r : a.records)
      if (r->m_ZRange) zmin = std::min(zmin, r->m_ZRange[0]);
    EXPECT_EQ(b.header.Zmin, zmin == 1e300 ? -1e38 : zmin);
    // A point Z always goes out with its measure, -1e38 when it was read without.
    const bool pointZWithoutM = a.header.ShapeType == XShapePointZ && a.contentWords[0] == 14;
    std::vector<int32_t> words = a.contentWords;
    if (pointZWithoutM)
      for (int32_t& w : words) w = w == 14 ? 18 : w;
    EXPECT_EQ(b.contentWords, words);
    for (size_t r = 0; r < 4; r++) {
      const XShapefileRecord &x = *a.records[r], &y = *b.records[r];
      ASSERT_EQ(y.m_ShapeType, x.m_ShapeType) << r;
      EXPECT_EQ(y.m_Number, int32_t(r + 1));
      EXPECT_EQ(y.Frame().Xmin, x.Frame().Xmin + (x.m_ShapeType ? 1000 : 0));
      EXPECT_EQ(y.Frame().Ymin, x.Frame().Ymin + (x.m_ShapeType ? 2000 : 0));
      ASSERT_EQ(y.NbPt(), x.NbPt());
      for (uint32_t i = 0; i < x.NbPt(); i++) {
        EXPECT_EQ(y.Pt(i).X, x.Pt(i).X + 1000);
        EXPECT_EQ(y.Pt(i).Y, x.Pt(i).Y + 2000);
      }
      EXPECT_TRUE(SameBytes(y.m_Z, x.m_Z, x.NbPt()));
      EXPECT_TRUE(SameBytes(y.m_M, x.m_M, x.NbPt()));
      EXPECT_TRUE(SameBytes(y.m_ZRange, x.m_ZRange, 2));
      if (pointZWithoutM && x.m_ShapeType != XShapeNull) {
        ASSERT_NE(y.m_MRange, nullptr);
        EXPECT_EQ(y.m_MRange[0], -1e38);
      } else {
        EXPECT_TRUE(SameBytes(y.m_MRange, x.m_MRange, 2));
      }
      ASSERT_EQ(y.NbPart(), x.NbPart());
      for (uint32_t p = 0; p < x.NbPart(); p++) EXPECT_EQ(y.Part(int(p)), x.Part(int(p)));
    }
    ExpectGdalReadsClean(out, fixtures + "/" + std::string(name) + ".dbf");
  }
}

// A multipatch keeps its part types and its measures.
TEST_F(ShapefileConvertTest, MultiPatchKeepsItsPartTypes) {
  std::string c;
  PutLE32(c, XShapeMultiPatch);
  for (double v : {0., 0., 1., 1.}) PutDouble(c, v);
  PutLE32(c, 2);  // parts
  PutLE32(c, 4);  // points
  for (int32_t v : {0, 3}) PutLE32(c, v);
  for (int32_t v : {0, 5}) PutLE32(c, v);  // triangle strip, ring
  for (double v : {0., 0., 1., 0., 0., 1., 1., 1.}) PutDouble(c, v);
  for (double v : {1., 4., 1., 2., 3., 4.}) PutDouble(c, v);  // Z range and values
  for (double v : {7., 8., 7., 7., 8., 8.}) PutDouble(c, v);  // M range and values
  Shift shift;
  const std::string out = Convert(Input(XShapeMultiPatch, {ShpRecord(1, c)}), &shift);
  const ShpRecords b = ReadRecords(out);
  ASSERT_EQ(b.records.size(), 1u);
  const XShapefileRecord& r = *b.records[0];
  ASSERT_EQ(r.m_ShapeType, XShapeMultiPatch);
  ASSERT_NE(r.m_PartTypes, nullptr);
  EXPECT_EQ(r.m_PartTypes[0], 0);
  EXPECT_EQ(r.m_PartTypes[1], 5);
  EXPECT_EQ(r.Pt(3).X, 1001.);
  ASSERT_NE(r.m_M, nullptr);
  EXPECT_EQ(r.m_M[3], 8.);
  EXPECT_EQ(b.contentWords[0], int32_t(c.size() / 2));
  ExpectGdalReadsClean(out);
}

// Null shapes, undecodable records and unknown types all go out as null shapes that
// keep their rows; the header takes its type and box from the other records.
TEST_F(ShapefileConvertTest, RecordsThatCannotGoOutAsTheyAreBecomeNullShapes) {
  std::string unknown;
  PutLE32(unknown, 2);
  for (int i = 0; i < 4; i++) PutLE32(unknown, 0);
  // A line whose point count is larger than its content holds.
  std::string cut = ftest::LineContent(XShapePolyLine, {0}, {5, 5, 6, 6});
  ftest::SetLE32(cut, 40, 50);
  const std::string in =
      Input(XShapePolyLine,
            {ShpRecord(1, NullContent()), ShpRecord(2, ftest::LineContent(3, {0}, {1, 2, 3, 4})),
             ShpRecord(3, unknown), ShpRecord(4, cut),
             ShpRecord(5, ftest::LineContent(3, {0}, {-1, -2, 3, 5}))});
  Shift shift;
  const std::string out = Convert(in, &shift);
  const ShpRecords b = ReadRecords(out);
  ASSERT_EQ(b.records.size(), 5u);
  EXPECT_EQ(b.header.ShapeType, XShapePolyLine);
  const int32_t types[] = {0, 3, 0, 0, 3};
  const int32_t words[] = {2, 40, 2, 2, 40};
  for (size_t r = 0; r < 5; r++) {
    EXPECT_EQ(b.records[r]->m_ShapeType, types[r]) << r;
    EXPECT_EQ(b.contentWords[r], words[r]) << r;
  }
  // The box of the lines only.
  EXPECT_EQ(b.header.Xmin, 999.);
  EXPECT_EQ(b.header.Ymin, 1998.);
  EXPECT_EQ(b.header.Xmax, 1003.);
  EXPECT_EQ(b.header.Ymax, 2005.);
  ExpectGdalReadsClean(out);
  if (vtest::HaveOracle("ogrinfo")) {
    EXPECT_EQ(ftest::OgrSummarize(out).extent,
              "(999.000000, 1998.000000) - (1003.000000, 2005.000000)");
  }
}

TEST_F(ShapefileConvertTest, AFileLengthPastTheDataKeepsTheRecordsRead) {
  std::string file = ShpFile(3, {ShpRecord(1, ftest::LineContent(3, {0}, {1, 2, 3, 4})),
                                 ShpRecord(2, ftest::LineContent(3, {0}, {5, 6, 7, 8}))});
  ftest::SetBE32(file, 24, int32_t(file.size() / 2 + 100));
  const std::string in = m_Dir.File("long.shp");
  vtest::WriteFile(in, file);
  Shift shift;
  const std::string out = Convert(in, &shift);
  EXPECT_TRUE(m_Log.Has('E', "XShapefile::Read", 7)) << m_Log.Text();
  const ShpRecords b = ReadRecords(out);
  ASSERT_EQ(b.records.size(), 2u);
  EXPECT_EQ(b.records[1]->Pt(1).X, 1007.);
  EXPECT_EQ(b.header.FileLength, int32_t(file.size() / 2));
  ExpectGdalReadsClean(out);
}

TEST_F(ShapefileConvertTest, RefusedPointsGiveNullShapesAndFalse) {
  std::string point;
  PutLE32(point, XShapePoint);
  PutDouble(point, 666);
  PutDouble(point, 1);
  std::string good;
  PutLE32(good, XShapePoint);
  PutDouble(good, 10);
  PutDouble(good, 20);
  const std::string in = Input(XShapePoint, {ShpRecord(1, point), ShpRecord(2, good)});
  Shift shift;
  const std::string out = Convert(in, &shift, false);
  EXPECT_TRUE(m_Log.Has('A', "XShapefileRecord::Convert", 2)) << m_Log.Text();
  const ShpRecords b = ReadRecords(out);
  ASSERT_EQ(b.records.size(), 2u);
  EXPECT_EQ(b.records[0]->m_ShapeType, XShapeNull);
  EXPECT_EQ(b.records[1]->Frame().Xmin, 1010.);
  // The refused point widens nothing.
  EXPECT_EQ(b.header.Xmin, 1010.);
  EXPECT_EQ(b.header.Ymin, 2020.);
  ExpectGdalReadsClean(out);

  // A line with one refused vertex among others becomes a null shape as a whole.
  const std::string line = Input(
      XShapePolyLine, {ShpRecord(1, ftest::LineContent(3, {0}, {1, 1, 666, 2, 3, 3}))}, "l.shp");
  XShapefile source;
  EXPECT_FALSE(source.Convert(line.c_str(), m_Dir.File("l2.shp").c_str(), &shift));
  EXPECT_EQ(ReadRecords(m_Dir.File("l2.shp")).records.at(0)->m_ShapeType, XShapeNull);
}

TEST_F(ShapefileConvertTest, OpenAndHeaderFailuresWriteNothing) {
  Shift shift;
  const std::string out = m_Dir.File("out.shp");
  XShapefile a;
  EXPECT_FALSE(a.Convert(m_Dir.File("absent.shp").c_str(), out.c_str(), &shift, &m_Log));
  EXPECT_TRUE(m_Log.Has('E', "XShapefile::Read", 3));
  std::string bad = ShpFile(3, {});
  ftest::SetBE32(bad, 0, 1234);
  const std::string in = m_Dir.File("bad.shp");
  vtest::WriteFile(in, bad);
  XShapefile b;
  EXPECT_FALSE(b.Convert(in.c_str(), out.c_str(), &shift, &m_Log));
  EXPECT_TRUE(m_Log.Has('E', "XShapefile::Read (m_Header)", 5));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(m_Dir.File("out.shx")));
}

// Lambert 93 to longitude and latitude with the real converter, against PROJ.
TEST_F(ShapefileConvertTest, Lambert93ToDegreesAgreesWithProj) {
  VTEST_REQUIRE_TOOL("cs2cs");
  const std::vector<double> xy = {652000.5, 6862000.25, 842000,  6519000,
                                  145000,   6837000,    1200000, 6100000};
  const std::string in = Input(XShapePolyLine, {ShpRecord(1, ftest::LineContent(3, {0}, xy))});
  XLambert lambert;
  ASSERT_TRUE(lambert.SetProjection(6, 0));
  const std::string out = Convert(in, &lambert);
  const ShpRecords b = ReadRecords(out);
  ASSERT_EQ(b.records.size(), 1u);
  std::vector<std::pair<double, double>> points;
  for (size_t i = 0; i < xy.size(); i += 2) points.emplace_back(xy[i], xy[i + 1]);
  // The target without its '+' signs, which cs2cs would take for its older syntax.
  const auto proj = ftest::Cs2cs("EPSG:2154", "proj=longlat datum=WGS84", points);
  ASSERT_EQ(proj.size(), points.size());
  for (size_t i = 0; i < proj.size(); i++) {
    EXPECT_NEAR(b.records[0]->Pt(uint32_t(i)).X, proj[i].first, 1e-8) << i;
    EXPECT_NEAR(b.records[0]->Pt(uint32_t(i)).Y, proj[i].second, 1e-8) << i;
  }
  ExpectGdalReadsClean(out);
}

}  // namespace
