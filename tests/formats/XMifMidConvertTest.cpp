// The reprojection of a .mif: every kind of object through a converter that shifts the
// points, the number formats, the header, refused points and cut files, and a real
// Lambert 93 to WGS 84 conversion checked against PROJ and read back by GDAL.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "MifMidTestTools.h"
#include "TestTools.h"
#include "XGeoPref.h"
#include "XGeodConverter.h"
#include "XLambert.h"
#include "XMifMid.h"

using ftest::MifHeader;
using ftest::WriteMifPair;

namespace {

// x + 1000, y + 2000; refuses the points whose x is 666.
class ShiftConverter : public XGeodConverter {
 public:
  // The target projection also decides the CoordSys clause and the number format of the copy:
  // these tests expect three decimals for 6 and nine for 0.
  explicit ShiftConverter(int target) {
    ProjIn = 6;
    ProjOut = target;
  }
  // Writes both results even when it refuses a point, so a caller must go by the return value and
  // not by the output.
  bool ConvertDeg(double x, double y, double* xOut, double* yOut, double) override {
    *xOut = x + 1000;
    *yOut = y + 2000;
    return x != 666;
  }
};

// The expected objects after the shift, with three decimals. Positions move, including both
// corners of arcs, rectangles and texts. The angles of ARC and the corner size of ROUNDRECT take
// the number format but not the shift, so 0.500 must not become 1000.500. Style clauses come
// through as text.
const char* const kEveryKindConverted =
    "POINT 1001.000 2002.000\n"
    "Symbol (35,0,12)\n"
    "LINE 1000.000 2000.000 1001.000 2001.000\n"
    "Pen (1,2,0)\n"
    "PLINE\n3\n1001.000 2002.000\n1003.000 2004.000\n1005.000 2006.000\n"
    "PLINE MULTIPLE 2\n2\n1000.000 2000.000\n1001.000 2001.000\n1\n1002.000 2002.000\n"
    "REGION 1\n4\n1000.000 2000.000\n1000.000 2001.000\n1001.000 2001.000\n1000.000 2000.000\n"
    "Brush (2,16777215,16777215)\n"
    "CENTER 1000.500 2000.500\n"
    "ARC 1000.000 2000.000 1010.000 2010.000\n0.000 90.000\n"
    "ELLIPSE 1000.000 2000.000 1004.000 2002.000\n"
    "RECT 1001.000 2001.000 1002.000 2002.000\n"
    "ROUNDRECT 1001.000 2001.000 1003.000 2003.000\n0.500\n"
    "TEXT \"Say \"\"hi\"\", then go\"\n1001.000 2001.000 1005.000 2002.000\n"
    "Font (\"Arial\",0,12,0)\n"
    "MULTIPOINT 3\n1020.000 2020.000\n1021.000 2021.000\n1022.000 2022.000\n"
    "NONE\n"
    "Collection 2\n"
    "REGION 1\n3\n1000.000 2000.000\n1000.000 2001.000\n1000.000 2000.000\n"
    "PLINE\n2\n1002.000 2002.000\n1003.000 2003.000\n";

using MifMidConvertTest = ftest::MifMidFixture;

// Compares whole files, so the header, the order of the objects and the line breaks are pinned
// along with the coordinates.
TEST_F(MifMidConvertTest, EveryCoordinateMovesAndTheRestIsCopied) {
  const std::string source = WriteMifPair(m_Dir.Path(), "kinds", ftest::kMifEveryKind, nullptr);
  const std::string target = m_Dir.File("out.mif");
  ShiftConverter shift(6);
  XMifMid map;
  ftest::XErrorLog log;
  ASSERT_TRUE(map.Convert(source.c_str(), target.c_str(), &shift, &log)) << log.Text();
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  EXPECT_EQ(map.Name(), "kinds.mif");
  // Convert copies from file to file and does not fill the map's object list, though it does set
  // the name.
  EXPECT_TRUE(map.Objects.empty());
  const std::string header = "VERSION 450\nCharset \"Neutral\"\nDELIMITER \";\"\n" +
                             XGeoPref::MifCoordSys(6) +
                             "\nCOLUMNS 2\nname Char(20)\nvalue Decimal (10,2)\nDATA\n";
  EXPECT_EQ(vtest::ReadFile(target), header + kEveryKindConverted);

  // Geographic degrees take 9 decimals, the copied values too; a source without a
  // character set gets WindowsLatin1, and the tab delimiter stays.
  const std::string plain = WriteMifPair(
      m_Dir.Path(), "plain",
      "Version 300\nColumns 1\n  a Char(5)\nData\nArc 0 0 1 1\n 0 90\nPoint -1 2.5\n", nullptr);
  ShiftConverter toDegrees(0);
  XMifMid second;
  // The log is optional: a null pointer is passed here. The target of the first conversion is
  // replaced as a whole.
  ASSERT_TRUE(second.Convert(plain.c_str(), target.c_str(), &toDegrees, nullptr));
  EXPECT_EQ(vtest::ReadFile(target),
            "VERSION 300\nCharset \"WindowsLatin1\"\nDELIMITER \"\t\"\n" +
                XGeoPref::MifCoordSys(0) +
                "\nCOLUMNS 1\na Char(5)\nDATA\n"
                "ARC 1000.000000000 2000.000000000 1001.000000000 2001.000000000\n"
                "0.000000000 90.000000000\n"
                "POINT 999.000000000 2002.500000000\n");
}

// Each failure has its own report number: 2 for a refused point, 3 for a source that cannot be
// opened, 7 for content that is cut or malformed.
TEST_F(MifMidConvertTest, RefusedPointsAndCutFilesFail) {
  const std::string h = MifHeader({"a Char(5)"});
  ShiftConverter shift(6);
  const std::string target = m_Dir.File("out.mif");
  {
    // The region with a refused point becomes NONE with its clauses, so that the .mid
    // rows stay with their objects; the copy goes on.
    const std::string source = WriteMifPair(
        m_Dir.Path(), "refused",
        h + "Point 1 1\nRegion 1\n 3\n0 0\n666 1\n0 0\n    Pen (1,2,0)\nPoint 2 2\n", nullptr);
    XMifMid map;
    ftest::XErrorLog log;
    // The result is false although the copy runs to its end, so false does not mean that the
    // target is missing.
    EXPECT_FALSE(map.Convert(source.c_str(), target.c_str(), &shift, &log));
    EXPECT_TRUE(log.Has('E', "XMifMid::Convert", 2)) << log.Text();
    const std::string out = vtest::ReadFile(target);
    // Three objects go in and three come out. The region's Pen clause goes with it, as nothing
    // stands between NONE and the next POINT.
    EXPECT_NE(out.find("DATA\nPOINT 1001.000 2001.000\nNONE\nPOINT 1002.000 2002.000\n"),
              std::string::npos)
        << out;
  }
  struct Cut {
    const char* name;
    const char* body;
  };
  // Each body starts with one good point, then breaks in its own way: the second ring announces
  // three points and holds one, the last vertex has x but no y, the Pen clause stands where the
  // arc's angles should be, and the quote is never closed.
  const Cut cuts[] = {
      {"inside a region", "Point 1 1\nRegion 2\n 3\n0 0\n1 1\n0 0\n 3\n5 5\n"},
      {"inside a pair", "Point 1 1\nPline 2\n0 0\n1"},
      {"a word for a number", "Point 1 1\nArc 0 0 1 1\n Pen (1,2,0)\n"},
      {"an unclosed text", "Point 1 1\nText \"never closed\n"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    const std::string source = WriteMifPair(m_Dir.Path(), "cut", h + c.body, nullptr);
    XMifMid map;
    ftest::XErrorLog log;
    EXPECT_FALSE(map.Convert(source.c_str(), target.c_str(), &shift, &log));
    EXPECT_TRUE(log.Has('E', "XMifMid::Convert", 7)) << log.Text();
    const std::string out = vtest::ReadFile(target);
    // What was converted before the damage is kept, and the damaged object is replaced by NONE
    // rather than left half written.
    EXPECT_NE(out.find("DATA\nPOINT 1001.000 2001.000\nNONE\n"), std::string::npos) << out;
  }
  XMifMid map;
  ftest::XErrorLog log;
  EXPECT_FALSE(map.Convert(m_Dir.File("absent.mif").c_str(), target.c_str(), &shift, &log));
  EXPECT_TRUE(log.Has('E', "XMifMid::Convert", 3)) << log.Text();
  const std::string source = WriteMifPair(m_Dir.Path(), "fine", h + "Point 1 1\n", nullptr);
  XMifMid other;
  EXPECT_FALSE(
      other.Convert(source.c_str(), m_Dir.File("no/such/folder.mif").c_str(), &shift, &log));
  // The log is shared by both runs, so two entries mean one report for the absent source and one
  // for the target that could not be created.
  EXPECT_EQ(log.entries.size(), 2u) << log.Text();
}

// Lambert 93 to WGS 84 degrees with the real converter: GDAL reads the copy with the
// source's .mid as the same features, at the positions PROJ gives.
TEST_F(MifMidConvertTest, Lambert93ToDegreesMatchesProjAndReadsInGdal) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  // The names hold a comma, doubled quotes and an accent, Nice has no geometry at all, and the
  // last three features cover several parts and a hole.
  const std::string csv =
      "name,count,WKT\n"
      "\"Caf\xC3\xA9, \"\"Le Port\"\"\",1,\"POINT (652000.5 6862000.25)\"\n"
      "Lyon,2,\"LINESTRING (842000 6519000,843000 6520000.75)\"\n"
      "Nice,3,\n"
      "Brest,4,\"LINESTRING (145000 6837000,146000 6838000,147000 6836000)\"\n"
      "Rennes,5,\"MULTILINESTRING ((351000 6789000,352000 6790000),(353000 6791000,354000 "
      "6792000,355000 6793000))\"\n"
      "Nantes,6,\"POLYGON ((355000 6690000,355000 6700000,365000 6700000,365000 6690000,355000 "
      "6690000),(357000 6692000,359000 6692000,359000 6694000,357000 6692000))\"\n";
  const std::string source = ftest::OgrMifFromCsv(
      m_Dir.Path(), "l93", csv, "\"String(40)\",\"Integer\",\"WKT\"\n", {"-a_srs", "EPSG:2154"});
  ASSERT_FALSE(source.empty());
  const std::string target = m_Dir.File("wgs84.mif");
  XLambert lambert;
  ASSERT_TRUE(lambert.SetProjection(6, 0));
  XMifMid map;
  ftest::XErrorLog log;
  ASSERT_TRUE(map.Convert(source.c_str(), target.c_str(), &lambert, &log)) << log.Text();
  // GDAL looks for the .mid beside the .mif under the same base name. Its rows need no conversion,
  // but they match the objects by position, so the copied .mif must keep the source's object order
  // and count.
  vtest::WriteFile(m_Dir.File("wgs84.mid"), vtest::ReadFile(m_Dir.File("l93.mid")));

  EXPECT_EQ(ftest::OgrinfoValues(target), ftest::OgrinfoValues(source));
  const std::vector<std::string> before = ftest::GdalGeometries(source);
  const std::vector<std::string> after = ftest::GdalGeometries(target);
  ASSERT_EQ(before.size(), after.size());
  ASSERT_EQ(before.size(), 6u);
  // Every vertex of the source through PROJ, in order.
  auto points = [](const std::string& line, std::string& head) {
    const size_t cut = line.rfind(';');
    head = line.substr(0, cut);
    std::vector<double> v;
    if (line.find(";NULL") != std::string::npos) return v;
    std::istringstream in(line.substr(cut + 1));
    std::string one;
    while (std::getline(in, one, '|')) {
      std::istringstream xyz(one);
      double x, y;
      xyz >> x >> y;
      v.push_back(x);
      v.push_back(y);
    }
    return v;
  };
  std::string headBefore, headAfter;
  std::vector<std::vector<double>> sourcePoints;
  std::vector<std::pair<double, double>> all;
  for (const std::string& line : before) {
    sourcePoints.push_back(points(line, headBefore));
    for (size_t i = 0; i < sourcePoints.back().size(); i += 2)
      all.emplace_back(sourcePoints.back()[i], sourcePoints.back()[i + 1]);
  }
  // The target as one argument without its '+' signs, which cs2cs would take for its
  // older syntax.
  const std::vector<std::pair<double, double>> proj =
      ftest::Cs2cs("EPSG:2154", "proj=longlat datum=WGS84", all);
  ASSERT_EQ(proj.size(), all.size());
  // Runs over the points of the whole file while i restarts with each feature. It stays in step
  // because all was filled feature by feature in the same order.
  size_t k = 0;
  for (size_t f = 0; f < before.size(); f++) {
    SCOPED_TRACE(after[f]);
    const std::vector<double> converted = points(after[f], headAfter);
    // Called again for the head alone, since headBefore still holds that of the last feature from
    // the loop above.
    points(before[f], headBefore);
    EXPECT_EQ(headAfter, headBefore) << "same feature, kind and part starts";
    // A different number of points would shift k for the features that follow, so the test stops
    // here.
    ASSERT_EQ(converted.size(), sourcePoints[f].size());
    for (size_t i = 0; i < converted.size(); i += 2, k++) {
      // Nine decimals round by at most 5e-10 degrees, well inside this tolerance, which is about a
      // millimetre on the ground.
      EXPECT_NEAR(converted[i], proj[k].first, 1e-8);
      EXPECT_NEAR(converted[i + 1], proj[k].second, 1e-8);
    }
  }
}

}  // namespace
