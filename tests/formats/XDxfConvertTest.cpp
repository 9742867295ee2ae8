// The reprojected copy of a DXF file: hand-made drawings through a converter that
// shifts every point, and GDAL's drawing through the Lambert converter against cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "DxfTestTools.h"
#include "FormatsTestTools.h"
#include "ShiftConverter.h"
#include "TestTools.h"
#include "XDxf.h"
#include "XLambert.h"

namespace {

using ftest::DxfEntities;
using ftest::DxfLines;

using ftest::ShiftConverter;

class DxfConvertTest : public ::testing::Test {
 protected:
  // The copy of the text through the converter; ok tells what Convert answered.
  std::string Convert(const std::string& text, XGeodConverter& converter, bool* ok = nullptr,
                      XError* error = nullptr) {
    const std::string in = m_Dir.File("in.dxf"), out = m_Dir.File("out.dxf");
    EXPECT_TRUE(vtest::WriteFile(in, text));
    XDxf dxf;
    const bool done = dxf.Convert(in.c_str(), out.c_str(), &converter, error);
    if (ok) *ok = done;
    return vtest::ReadFile(out);
  }

  vtest::TempDir m_Dir;
};

// The text of the section of that name, from its "SECTION" line to its "ENDSEC".
std::string Section(const std::string& text, const std::string& name) {
  const size_t at = text.find("\n" + name + "\n");
  if (at == std::string::npos) return "";
  const size_t end = text.find("ENDSEC", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every section of a drawing; converted code lines are written " 10", so the input
// writes them "10" and keeps GDAL's "  0" for the copied ones.
const std::string kDrawing = DxfLines(
    "  0|SECTION|  2|HEADER|  9|$EXTMIN|10|651000.0|20|6862000.0|30|0.0|  9|$EXTMAX|10|1e20|20|"
    "6862100|  0|ENDSEC|"
    "  0|SECTION|  2|CLASSES|  0|CLASS|  1|ACDBDICTIONARYWDFLT|10|651000|20|6862000|  0|ENDSEC|"
    "  0|SECTION|  2|TABLES|  0|TABLE|  2|VPORT|  0|VPORT|10|0.0|20|0.0|11|1.0|21|1.0|12|651000|"
    "22|6862000|16|1|26|0|36|1|  0|ENDTAB|  0|ENDSEC|"
    "  0|SECTION|  2|BLOCKS|  0|BLOCK|  2|B|10|651000|20|6862000|  0|LINE|10|1|20|1|11|2|21|2|"
    "  0|ENDBLK|  0|ENDSEC|"
    "  0|SECTION|  2|ENTITIES|"
    "  0|LINE|  8|r|10|651000|20|6862000|30|5.5|11|651100|21|6862100|31|6.5|"
    "  0|CIRCLE|10|651000|20|6862000|30|0|40|25.0|"
    "  0|ELLIPSE|10|651000|20|6862000|30|0|11|100|21|50|31|0|40|0.5|"
    "  0|POINT|10|651000|40|2.5|10|651000|20|6862000|"
    "  0|POINT|10|1|20|0|  0|POINT|10|1e20|20|5|"
    "  0|ENDSEC|"
    "  0|SECTION|  2|OBJECTS|  0|DICTIONARY|10|651000|20|6862000|  0|ENDSEC|  0|EOF");

TEST_F(DxfConvertTest, PointsOfTheConvertedSections) {
  ShiftConverter converter;
  bool ok = false;
  const std::string out = Convert(kDrawing, converter, &ok);
  EXPECT_TRUE(ok);
  const std::string expected = DxfLines(
      "  0|SECTION|  2|HEADER|  9|$EXTMIN| 10|652000.000| 20|6864000.000|30|0.0|  9|$EXTMAX| 10|"
      "100000000000000000000.000| 20|6862100.000|  0|ENDSEC|"
      "  0|SECTION|  2|CLASSES|  0|CLASS|  1|ACDBDICTIONARYWDFLT|10|651000|20|6862000|  0|ENDSEC|"
      // The viewport's (1, 1) corner is the first X under 360: 6 decimals from there on.
      "  0|SECTION|  2|TABLES|  0|TABLE|  2|VPORT|  0|VPORT| 10|0.000| 20|0.000| 11|1.000000| 21|"
      "1.000000| 12|652000.000000| 22|6864000.000000|16|1|26|0|36|1|  0|ENDTAB|  0|ENDSEC|"
      "  0|SECTION|  2|BLOCKS|  0|BLOCK|  2|B|10|651000|20|6862000|  0|LINE|10|1|20|1|11|2|21|2|"
      "  0|ENDBLK|  0|ENDSEC|"
      "  0|SECTION|  2|ENTITIES|"
      "  0|LINE|  8|r| 10|652000.000000| 20|6864000.000000|30|5.5| 11|652100.000000| 21|"
      "6864100.000000|31|6.5|"
      "  0|CIRCLE| 10|652000.000000| 20|6864000.000000|30|0|40|25.0|"
      "  0|ELLIPSE| 10|652000.000000| 20|6864000.000000|30|0|11|100|21|50|31|0|40|0.5|"
      // An X without its Y is written back, and the pair after it copied.
      "  0|POINT| 10|651000.000000|40|2.5| 10|652000.000000| 20|6864000.000000|"
      "  0|POINT| 10|1.000000| 20|0.000000|  0|POINT| 10|100000000000000000000.000000| 20|"
      "5.000000|"
      "  0|ENDSEC|"
      "  0|SECTION|  2|OBJECTS|  0|DICTIONARY|10|651000|20|6862000|  0|ENDSEC|  0|EOF");
  EXPECT_EQ(out, expected);
  for (const char* name : {"BLOCKS", "CLASSES", "OBJECTS"})
    EXPECT_EQ(Section(out, name), Section(kDrawing, name)) << name;
  // Kept points never reach the converter.
  EXPECT_EQ(converter.heights.size(), 7u);
}

TEST_F(DxfConvertTest, NumberFormats) {
  const std::string point = DxfEntities("0|POINT|10|651000.5|20|6862000.25|30|12");
  for (const auto& [target, xy] : std::vector<std::pair<int32_t, std::string>>{
           {6, " 10|652000.500| 20|6864000.250"},
           {0, " 10|652000.500000000| 20|6864000.250000000"}}) {
    SCOPED_TRACE(target);
    ShiftConverter converter(target);
    EXPECT_EQ(Convert(point, converter),
              DxfLines("0|SECTION|2|ENTITIES|0|POINT|" + xy + "|30|12|0|ENDSEC|0|EOF"));
  }
  // Degrees in: 6 decimals from the first X in (-360, 360) that is not 0, also for a
  // projected target.
  ShiftConverter converter(6);
  EXPECT_EQ(Convert(DxfEntities("0|POINT|10|0|20|5|0|POINT|10|-2.5|20|48|0|POINT|10|-3|20|47"),
                    converter),
            DxfLines("0|SECTION|2|ENTITIES|0|POINT| 10|0.000| 20|5.000|0|POINT| 10|997.500000| 20|"
                     "2048.000000|0|POINT| 10|997.000000| 20|2047.000000|0|ENDSEC|0|EOF"));
}

// A refused point keeps its own values and makes the copy report it; the copy goes on.
TEST_F(DxfConvertTest, RefusedPointIsReported) {
  ShiftConverter converter(6, 700000);
  ftest::XErrorLog log;
  bool ok = true;
  const std::string out =
      Convert(DxfEntities("0|POINT|10|651000|20|6862000|0|POINT|10|800000|20|6862000|0|POINT|10|"
                          "652000|20|6862000"),
              converter, &ok, &log);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Has('E', "XDxf::Convert", 2)) << log.Text();
  EXPECT_EQ(out, DxfLines("0|SECTION|2|ENTITIES|0|POINT| 10|652000.000| 20|6864000.000|0|POINT| "
                          "10|800000.000| 20|6862000.000|0|POINT| 10|653000.000| 20|6864000.000|0|"
                          "ENDSEC|0|EOF"));
}

TEST_F(DxfConvertTest, FilesThatCannotBeOpened) {
  ShiftConverter converter;
  XDxf dxf;
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {m_Dir.File("absent.dxf"), m_Dir.File("out.dxf")},
           {m_Dir.File("in.dxf"), m_Dir.File("no/such/folder/out.dxf")}}) {
    SCOPED_TRACE(in + " -> " + out);
    ASSERT_TRUE(vtest::WriteFile(m_Dir.File("in.dxf"), DxfEntities("0|POINT|10|1|20|2")));
    ftest::XErrorLog log;
    EXPECT_FALSE(dxf.Convert(in.c_str(), out.c_str(), &converter, &log));
    EXPECT_TRUE(log.Has('E', "XDxf::Convert", 3)) << log.Text();
  }
  EXPECT_EQ(dxf.Name(), "in.dxf");
}

// CRLF line ends are read as LF ones; the copy writes LF.
TEST_F(DxfConvertTest, CarriageReturnsAreDropped) {
  ShiftConverter converter;
  EXPECT_EQ(Convert(DxfEntities("  0|POINT|10|651000|20|6862000|  8|a", "\r\n"), converter),
            DxfLines("0|SECTION|2|ENTITIES|  0|POINT| 10|652000.000| 20|6864000.000|  8|a|0|ENDSEC|"
                     "0|EOF"));
}

// GDAL's drawing from Lambert 93 to degrees: every vertex off the axes as cs2cs
// converts it, the two on an axis kept as they are.
TEST_F(DxfConvertTest, LambertToDegreesAgainstCs2cs) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::string in = ftest::DxfGdalFixture(m_Dir);
  ASSERT_FALSE(in.empty());
  XLambert lambert;
  ASSERT_TRUE(lambert.SetProjection(6, 0));
  const std::string out = m_Dir.File("degres.dxf");
  XDxf dxf;
  ASSERT_TRUE(dxf.Convert(in.c_str(), out.c_str(), &lambert));

  const auto before = ftest::DxfGdalByLayer(in);
  const auto after = ftest::DxfGdalByLayer(out);
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::pair<double, double>> projected;
  std::vector<std::pair<double, double>> converted;
  size_t onAxis = 0;
  for (const auto& [layer, features] : before) {
    SCOPED_TRACE(layer);
    ASSERT_EQ(after.count(layer), 1u);
    ASSERT_EQ(after.at(layer).size(), features.size());
    for (size_t i = 0; i < features.size(); i++) {
      const auto a = ftest::ParseVertices(features[i]);
      const auto b = ftest::ParseVertices(after.at(layer)[i]);
      ASSERT_EQ(a.size(), b.size());
      for (size_t k = 0; k < a.size(); k++) {
        EXPECT_EQ(a[k][2], b[k][2]);  // heights are copied
        if (a[k][0] == 0 || a[k][1] == 0) {
          EXPECT_EQ(a[k], b[k]);
          onAxis++;
          continue;
        }
        projected.emplace_back(a[k][0], a[k][1]);
        converted.emplace_back(b[k][0], b[k][1]);
      }
    }
  }
  EXPECT_EQ(onAxis, 2u);
  const auto reference = ftest::Cs2cs("EPSG:2154", "EPSG:4171", projected);
  ASSERT_EQ(reference.size(), projected.size());
  for (size_t i = 0; i < reference.size(); i++) {
    EXPECT_NEAR(converted[i].first, reference[i].second, 1e-6) << i;
    EXPECT_NEAR(converted[i].second, reference[i].first, 1e-6) << i;
  }
}

}  // namespace
