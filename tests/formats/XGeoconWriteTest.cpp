// The Geoconcept writers, checked through our reader (GDAL refuses files without
// "//$FIELDS", as the export writes them): the class export of every kind of object, and
// the reprojected copy through a converter that shifts every point and through the
// Lambert converter against cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "FormatsTestTools.h"
#include "GeoconTestTools.h"
#include "ShiftConverter.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XGeocon.h"
#include "XGeoconConverter.h"
#include "XLambert.h"

namespace {

using ftest::GeoconDescribe;
using ftest::GeoconDescribeAll;
using ftest::GeoconTabs;

// The name under which the reader hands back a record's identifier. \xE9 is é as a single Latin-1
// byte, and the escape ends there because the following "o" is not a hex digit.
const char* const kIdentifier = "Identifiant G\xE9oConcept";

// An object with a name and an importance, and no attributes.
class NamedPoint : public XGeoPoint2D {
 public:
  // The frame collapses to the point itself; it is the only position the object has, so the
  // export's 10.00 and 20.00 for "Seul" come from here.
  NamedPoint(double x, double y, const std::string& name) : m_Name(name) {
    Bounds = XFrame(x, y, x, y);
  }
  std::string Name() const override { return m_Name; }
  // Written as a second value after the name when there are no attributes: "Seul" gives the count
  // 2, then Seul and 7. With an empty name the count is 0 and the 7 is left out too.
  uint16_t Importance() const override { return 7; }
  // False with an empty list tells the export that there are no attributes, which is what brings
  // the name and importance into the record instead.
  bool ReadAttributes(std::vector<std::string>& list) const override {
    list.clear();
    return false;
  }
  std::string m_Name;
};

// A raster's footprint: a frame and a vertex count, no vertex array.
class Footprint : public XGeoVector {
 public:
  // Only the frame is set. The export has to build the outline from it: for (100, 200, 400, 600)
  // it starts at 100 200 and goes up 400, right 300, down 400 and left 300.
  explicit Footprint(const XFrame& f) { Bounds = f; }
  int TypeVector() const override { return XGeoVectorRaster; }
  // Five vertices make a closed rectangle, the first one repeated, which the record writes as a
  // start and 4 offsets.
  uint32_t NbPt() const override { return 5; }
  bool LoadGeom() override { return true; }
  bool IsLoaded() const override { return true; }
};

class GeoconWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { m_Base.reset(); }

  // A class "objets" of the layer "couche" holding the objects (the base owns them
  // through a source).
  XGeoClass* Class(const std::vector<XGeoVector*>& objects) {
    // A second call within a test would destroy the earlier base, so class and object pointers
    // taken from it must not be used afterwards.
    m_Base = std::make_unique<XGeoBase>();
    XGeoClass* cls = m_Base->AddClass("couche", "objets");
    XGeoMap* map = new XGeoMap("m");
    for (XGeoVector* o : objects) {
      // The link from object to class is set by hand here, next to AddVector, which puts the
      // object in the class. The same object also goes into the map.
      o->OwnerClass = cls;
      cls->AddVector(o);
      map->AddObject(o);
    }
    m_Base->AddMap(map);
    return cls;
  }
  // The export of the class, and its text.
  std::string Export(XGeoClass* cls) {
    XGeoconConverter converter;
    EXPECT_TRUE(converter.ConvertClass(cls, m_Dir.Path()));
    // The file is named after the class, so this path holds only as long as Class() calls it
    // "objets".
    return vtest::ReadFile(m_Dir.File("objets.gxt"));
  }

  vtest::TempDir m_Dir;
  std::unique_ptr<XGeoBase> m_Base;
};

// Returns only lines ended by a line feed: "a\nb" gives just "a". A last record without its line
// end would therefore show up as a wrong line count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(text.substr(start, lf - start));
  return lines;
}

TEST_F(GeoconWriteTest, ExportReadsBack) {
  // The projection of the data sets the precision of the export: two decimals in Lambert 93, six
  // for degrees in DegreesAndLongRings.
  ftest::DataProjection lambert(ProjLambert93);
  // The coordinates have a third decimal to show the rounding, to 651000.12 and 6862000.46. The
  // tab inside the value would split the field if written as it is, since tabs separate the
  // fields.
  auto* a = new XAttrPoint<>(651000.123, 6862000.456, {"nom", "A", "valeur", "a\tb"});
  auto* b = new XAttrPoint<>(651001, 6862001, {"nom", "B", "valeur", "2"});
  // The middle vertex has no height: it is written as NOZ and comes back as -1e+38. X and Y after
  // the first vertex are offsets, while each Z stays absolute.
  auto* line3d =
      new XTestLine3D({XPt3D(651000, 6862000, 10), XPt3D(651010.5, 6862005, XGEO_NO_DATA),
                       XPt3D(651020, 6862000, 30)});
  line3d->attributes = {"nom", "L"};
  // The second list holds the index of the first vertex of each ring: the outer ring is vertices 0
  // to 4, the hole 5 to 8.
  auto* holed = new XTestMPoly2D({P2(0, 0), P2(0, 100), P2(100, 100), P2(100, 0), P2(0, 0),
                                  P2(10, 10), P2(20, 10), P2(20, 20), P2(10, 10)},
                                 {0, 5});
  holed->attributes = {"nom", "H"};
  // Ends of lines are whole numbers from 120000 on: below, the reader would take a whole
  // end X for the vertex count of a polygon.
  auto* twoParts = new XTestMLine2D({P2(651001, 6862001), P2(651002, 6862002), P2(651005, 6862005),
                                     P2(651006, 6862005), P2(651007, 6862007)},
                                    {0, 2});
  twoParts->attributes = {"nom", "P", "valeur", "9"};
  auto* multipoint = new XCountingGeom<XGeoMPoint2D>({P2(1, 2), P2(3, 4), P2(5, 6)});
  multipoint->attributes = {"nom", "M"};
  // An object whose geometry cannot be loaded is skipped, yet ConvertClass still returns true, as
  // Export() expects.
  auto* failing = new XTestLine2D({P2(1, 1), P2(2, 2)});
  failing->failLoad = true;
  auto* named = new NamedPoint(10, 20, "Seul");
  auto* bare = new NamedPoint(30, 40, "");
  auto* raster = new Footprint(XFrame(100, 200, 400, 600));
  // The position in this list becomes the identifier in the file, from 0 for a to 9 for raster.
  // The skipped object keeps its number, so 6 is missing between the multipoint and "Seul".
  XGeoClass* cls = Class({a, b, line3d, holed, twoParts, multipoint, failing, named, bare, raster});
  const std::string text = Export(cls);

  // Every record follows its marker; the failed object writes neither.
  const std::vector<std::string> lines = Lines(text);
  // Markers and records must pair up before the loop reads lines[i + 1].
  ASSERT_EQ(lines.size() % 2, 0u) << text;
  for (size_t i = 0; i < lines.size(); i += 2) {
    const bool is3D = lines[i + 1].rfind("2\t", 0) == 0;  // the 3D line is object 2
    EXPECT_EQ(lines[i], is3D ? "//$3DOBJECT" : "//$2DOBJECT") << i;
  }
  // Twelve records from ten objects: the two-part line gives 2, the multipoint 3, the failing line
  // none, and the seven others one each.
  EXPECT_EQ(lines.size(), 2u * 12);
  EXPECT_EQ(text.find("\n6\t"), std::string::npos);
  // The fields are identifier, class, subclass, an empty name, the number of values, the values,
  // then X, Y and a closing 0. Record n of the file is at lines[2n + 1], counting from 0.
  EXPECT_EQ(lines[1], GeoconTabs("0|couche|objets||2|A|a b|651000.12|6862000.46|0"));
  EXPECT_EQ(lines[5], GeoconTabs("2|couche|objets||1|L|651000.00|6862000.00|10.00|651020.00|"
                                 "6862000.00|2|10.50|5.00|NOZ|9.50|-5.00|30.00"));
  EXPECT_EQ(lines[19], GeoconTabs("7|couche|objets||2|Seul|7|10.00|20.00|0"));
  EXPECT_EQ(lines[21], GeoconTabs("8|couche|objets||0|30.00|40.00|0"));
  EXPECT_EQ(lines[23], GeoconTabs("9|couche|objets||0|100.00|200.00|4|0.00|400.00|300.00|0.00|"
                                  "0.00|-400.00|-300.00|0.00"));

  XGeoBase base;
  XGeocon source;
  ftest::XErrorLog log;
  ASSERT_TRUE(source.Read(m_Dir.File("objets.gxt").c_str(), &base, &log));
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  const std::string c = "couche/objets: ";
  // Twelve objects come back, not ten: parts and multipoint members stay separate, and the raster
  // footprint returns as an ordinary polygon.
  EXPECT_EQ(GeoconDescribeAll(source),
            "Point2D " + c + "651000.12 6862000.46 / Point2D " + c + "651001 6862001 / Line3D " +
                c + "651000 6862000 10,651010.5 6862005 -1e+38,651020 6862000 30 / MPoly2D " + c +
                "0 0,0 100,100 100,100 0,0 0,10 10,20 10,20 20,10 10 rings 0,5 / Line2D " + c +
                "651001 6862001,651002 6862002 / Line2D " + c +
                "651005 6862005,651006 6862005,651007 6862007 / Point2D " + c + "1 2 / Point2D " +
                c + "3 4 / Point2D " + c + "5 6 / Point2D " + c + "10 20 / Point2D " + c +
                "30 40 / Poly2D " + c + "100 200,100 600,400 600,400 200,100 200");
  // The parts of a line keep the object's identifier and values; the tab is a blank.
  auto attributes = [&source](size_t i) {
    std::vector<std::string> list;
    static_cast<XGeoVector*>(source.Objects[i])->ReadAttributes(list);
    return list;
  };
  // The file has no field names, so the reader numbers the values Att00, Att01. The list
  // alternates names and values, and the identifier comes last.
  EXPECT_EQ(attributes(0),
            (std::vector<std::string>{"Nom", "", "Att00", "A", "Att01", "a b", kIdentifier, "0"}));
  EXPECT_EQ(attributes(4), attributes(5));
  EXPECT_EQ(attributes(5).back(), "4");
  // Object 9 of the reread file is "Seul", but its identifier is still 7, its place in the
  // exported class.
  EXPECT_EQ(attributes(9),
            (std::vector<std::string>{"Nom", "", "Att00", "Seul", "Att01", "7", kIdentifier, "7"}));
}

// Data held in degrees get 6 decimals, also west of Greenwich, and the offsets do not
// drift along a long ring.
TEST_F(GeoconWriteTest, DegreesAndLongRings) {
  ftest::DataProjection degrees(ProjRGF93);
  std::vector<XPt3D> ring;
  for (int i = 0; i <= 2000; i++) {
    const double t = 2 * M_PI * i / 2000;
    // The small drift in X, about 1.2e-7 degrees per step, keeps the offsets from being round at
    // six decimals, so that errors would add up if each offset were rounded on its own.
    ring.push_back(P2(-4.49 + 0.01 * std::cos(t) + 1.23456789e-7 * i, 48.39 + 0.01 * std::sin(t)));
  }
  // The drift leaves the last vertex about 2.5e-4 degrees east of the first, so the ring has to be
  // closed by copying.
  ring.back() = ring.front();
  auto* polygon = new XTestPoly2D(ring);
  XGeoClass* cls = Class({polygon, new XAttrPoint<>(-4.4912346, 48.3912344, {"nom", "W"})});
  Export(cls);
  XGeoBase base;
  XGeocon source;
  ASSERT_TRUE(source.Read(m_Dir.File("objets.gxt").c_str(), &base));
  ASSERT_EQ(source.Objects.size(), 2u);
  XGeoVector* back = static_cast<XGeoVector*>(source.Objects[0]);
  ASSERT_TRUE(back->LoadGeom());
  ASSERT_EQ(back->NbPt(), ring.size());
  for (uint32_t i = 0; i < back->NbPt(); i++) {
    // Half a unit of the sixth decimal plus a little slack: each vertex may carry its own rounding
    // but none from those before it. Over 2000 offsets, separate roundings could reach 1e-3.
    EXPECT_NEAR(back->Pt(i).X, ring[i].X, 5.0001e-7) << i;
    EXPECT_NEAR(back->Pt(i).Y, ring[i].Y, 5.0001e-7) << i;
  }
  back->Unload();
  const XFrame point = source.Objects[1]->Frame();
  // Rounded to the nearest also for negative values: -4.4912346 becomes -4.491235, where cutting
  // off would give -4.491234.
  EXPECT_NEAR(point.Xmin, -4.491235, 1e-9);
  EXPECT_NEAR(point.Ymin, 48.391234, 1e-9);
}

TEST_F(GeoconWriteTest, EveryDrawnClassInItsLayerFolder) {
  ftest::DataProjection lambert(ProjLambert93);
  XGeoClass* cls = Class({new XAttrPoint<>(1, 2, {"nom", "x"})});
  // A slash cannot stand in a file name. The file becomes a_b.gxt, while the record inside keeps
  // the class name a/b.
  cls->SetName("a/b");
  XGeoClass* hidden = m_Base->AddClass("couche", "cachee");
  hidden->SetVisible(false);
  m_Base->SortClass();
  std::filesystem::create_directories(m_Dir.File("couche"));
  XGeoconConverter converter;
  converter.VisibleOnly = true;
  std::vector<std::string> failed;
  EXPECT_TRUE(converter.ConvertBase(m_Base.get(), m_Dir.Path(), nullptr, &failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("couche/a_b.gxt")),
            "//$2DOBJECT\n" + GeoconTabs("0|couche|a/b||1|x|1.00|2.00|0\n"));
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("couche/cachee.gxt")), "");
}

//-----------------------------------------------------------------------------
// Reprojection
//-----------------------------------------------------------------------------

using ftest::ShiftConverter;

// After the values come the start, the number of offsets and the offsets, then the number of inner
// rings, each built the same way. Record 1 starts at 0 0, has 3 offsets, then one inner ring from
// 2 2 with 2 offsets. A line has its end point between start and count. The 3D marker holds for
// the next record only, so record 3 is 2D.
const std::vector<std::string> kSource = {
    "//$DELIMITER \"tab\"",
    "//$FIELDS Class=c;Subclass=s;Kind=3;Fields=Private#Identifier|nom|valeur",
    "1|c|s|trou|2|A|1|0|0|3|0|10|10|0|0|-10|1|2|2|2|1|0|0|1",
    "//$3DOBJECT",
    "2|c|l|ligne|0|0|0|5|20.5|0|1|20.5|0|7",
    "3|c|l|point|0|5|6|0",
    "4|c|s|anneau|1|B|0|0|2|0|5|5|0|0",
    "5|c|l|anneaux|0|100.5|100|110.5|110|1|1|1|1|9.5|9|1|1|1",
    "//$3DOBJECT",
    "6|c|s|z|0|0|0|1|1|0|5|2|1|1|1|NOZ|1|1|1|3"};

std::string SourceFile() {
  std::string text;
  for (const std::string& line : kSource) text += GeoconTabs(line) + "\n";
  return text;
}

TEST_F(GeoconWriteTest, ReprojectionWithAShift) {
  const std::string in = m_Dir.File("in.gxt"), out = m_Dir.File("out.gxt");
  ASSERT_TRUE(vtest::WriteFile(in, SourceFile()));
  ShiftConverter converter;
  XGeocon copy;
  ftest::XErrorLog log;
  ASSERT_TRUE(copy.Convert(in.c_str(), out.c_str(), &converter, &log)) << log.Text();
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  const std::string z = "-99999999999999997748809823456034029568.000";  // -1e38, exactly
  // Starts and ends move by 1000 and 2000, while offsets keep their values under a pure shift. In
  // record 5 the ring sections are joined: from 101.5 to 9.5 is the offset -92, and the stated end
  // 110.5 gives way to the real last vertex, 10.5, written as 1010.500.
  EXPECT_EQ(
      vtest::ReadFile(out),
      GeoconTabs("//$FIELDS Class=c;Subclass=s;Kind=3;Fields=Private#Identifier|nom|valeur\n"
                 "//$2DOBJECT\n"
                 "1|c|s|trou|2|A|1|1000.000|2000.000|3|0.000|10.000|10.000|0.000|0.000|-10.000|1|"
                 "1002.000|2002.000|2|1.000|0.000|0.000|1.000\n"
                 "//$3DOBJECT\n"
                 "2|c|l|ligne|0|1000.000|2000.000|5.000|1020.500|2000.000|1|20.500|0.000|7.000\n"
                 "//$2DOBJECT\n"
                 "3|c|l|point|0|1005.000|2006.000|0\n"
                 // One ring, stated.
                 "//$2DOBJECT\n"
                 "4|c|s|anneau|1|B|1000.000|2000.000|2|0.000|5.000|5.000|0.000|0\n"
                 // A line over every vertex of its ring section.
                 "//$2DOBJECT\n"
                 "5|c|l|anneaux|0|1100.500|2100.000|1010.500|2010.000|3|1.000|1.000|-92.000|-92."
                 "000|1.000|1.000\n"
                 // An inner ring's first Z is written as a number.
                 "//$3DOBJECT\n"
                 "6|c|s|z|0|1000.000|2000.000|1.000|1|0.000|5.000|2.000|1|1001.000|2001.000|" +
                 z + "|1|1.000|1.000|3.000\n"));
  // The height of each conversion: the Z under the marker, 0 for none.
  EXPECT_EQ(converter.heights,
            (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 3}));

  // Read back: the values under their "//$FIELDS" names, the rings kept, the inner
  // ring's first Z none.
  XGeoBase base;
  XGeocon source;
  ASSERT_TRUE(source.Read(out.c_str(), &base));
  EXPECT_EQ(
      GeoconDescribeAll(source),
      "MPoly2D c/s: 1000 2000,1000 2010,1010 2010,1010 2000,1002 2002,1003 2002,1003 2003 "
      "rings 0,4 / Line3D c/l: 1000 2000 5,1020.5 2000 7 / Point2D c/l: 1005 2006 / MPoly2D "
      "c/s: 1000 2000,1000 2005,1005 2005 rings 0 / Line2D c/l: 1100.5 2100,1101.5 2101,1009.5 "
      "2009,1010.5 2010 / MPoly3D c/s: 1000 2000 1,1000 2005 2,1001 2001 -1e+38,1002 2002 3 "
      "rings 0,2");
  std::vector<std::string> list;
  static_cast<XGeoVector*>(source.Objects[0])->ReadAttributes(list);
  EXPECT_EQ(list,
            (std::vector<std::string>{"Nom", "trou", "nom", "A", "valeur", "1", kIdentifier, "1"}));
}

TEST_F(GeoconWriteTest, ReprojectionFailures) {
  const std::string in = m_Dir.File("in.gxt"), out = m_Dir.File("out.gxt");
  ASSERT_TRUE(vtest::WriteFile(
      in, GeoconTabs("1|c|s|a|0|651000|6862000|0\n2|c|s|b|0|651000|6862000|1.5|0|1|800000|0\n"
                     "bad line\n3|c|s|c|0|5|6|0\n")));
  // A refused point drops its object, reported; the copy goes on.
  ShiftConverter refusing(0, 700000);
  ftest::XErrorLog log;
  XGeocon copy;
  // False reports that something was lost, although the output file is complete for the other
  // objects, including record 3 after the malformed line.
  EXPECT_FALSE(copy.Convert(in.c_str(), out.c_str(), &refusing, &log));
  EXPECT_TRUE(log.Has('E', "XGeocon::Convert", 2)) << log.Text();
  EXPECT_TRUE(log.Has('E', "XGeocon::Convert", 7)) << log.Text();
  EXPECT_EQ(vtest::ReadFile(out),
            GeoconTabs("//$2DOBJECT\n1|c|s|a|0|652000.000000000|6864000.000000000|0\n"
                       "//$2DOBJECT\n3|c|s|c|0|1005.000000000|2006.000000000|0\n"));
  // A source that does not exist and a target in a folder that does not exist are reported with
  // the same code.
  for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
           {m_Dir.File("absent.gxt"), out}, {in, m_Dir.File("no/folder/out.gxt")}}) {
    ftest::XErrorLog errors;
    XGeocon other;
    EXPECT_FALSE(other.Convert(source.c_str(), target.c_str(), &refusing, &errors));
    EXPECT_TRUE(errors.Has('E', "XGeocon::Convert", 3)) << errors.Text();
  }
}

// From Lambert 93 to degrees: every vertex of every ring as cs2cs converts it.
TEST_F(GeoconWriteTest, LambertToDegreesAgainstCs2cs) {
  VTEST_REQUIRE_TOOL("cs2cs");
  const std::string in = m_Dir.File("l93.gxt"), out = m_Dir.File("deg.gxt");
  ASSERT_TRUE(vtest::WriteFile(
      in, GeoconTabs("1|c|s|p|0|651000|6862000|4|0|1000|1000|0|0|-1000|-1000.25|0.25|1|651100|"
                     "6862100|2|100|0|0|100\n2|c|l|l|0|700000.5|6600000.25|700300.5|6600300.25|3|"
                     "100|100|100|100|100|100\n")));
  XLambert lambert;
  ASSERT_TRUE(lambert.SetProjection(ProjLambert93, ProjRGF93));
  XGeocon copy;
  ASSERT_TRUE(copy.Convert(in.c_str(), out.c_str(), &lambert));
  XGeoBase base, projected;
  XGeocon source, original;
  ASSERT_TRUE(source.Read(out.c_str(), &base));
  ASSERT_TRUE(original.Read(in.c_str(), &projected));
  ASSERT_EQ(source.Objects.size(), 2u);
  std::vector<std::pair<double, double>> points, ours;
  for (size_t i = 0; i < 2; i++) {
    XGeoVector* a = static_cast<XGeoVector*>(original.Objects[i]);
    XGeoVector* b = static_cast<XGeoVector*>(source.Objects[i]);
    // Keeps both geometries loaded for as long as their vertices are read in this pass of the
    // loop.
    XGeoLoad la(a), lb(b);
    ASSERT_TRUE(la.Ok() && lb.Ok());
    ASSERT_EQ(a->NbPt(), b->NbPt());
    for (uint32_t k = 0; k < a->NbPt(); k++) {
      points.emplace_back(a->Pt(k).X, a->Pt(k).Y);
      ours.emplace_back(b->Pt(k).X, b->Pt(k).Y);
    }
  }
  // 5 outer and 3 inner vertices of the polygon, and 4 of the line.
  EXPECT_EQ(points.size(), 12u);
  const auto reference = ftest::Cs2cs("EPSG:2154", "EPSG:4326", points);
  ASSERT_EQ(reference.size(), points.size());
  for (size_t i = 0; i < points.size(); i++) {
    // cs2cs follows the axis order of EPSG:4326, latitude first, while our X is the longitude,
    // hence the crossed members. 1e-8 degrees is about a millimetre on the ground.
    EXPECT_NEAR(ours[i].first, reference[i].second, 1e-8) << i;
    EXPECT_NEAR(ours[i].second, reference[i].first, 1e-8) << i;
  }
}

}  // namespace
