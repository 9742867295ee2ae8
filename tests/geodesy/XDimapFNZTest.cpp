/*
 * Exercises the tie points of a cadastral sheet from the reading of its document to the
 * displacement lines drawn from them. A map gets its points either from the fixture, sometimes
 * edited first, or in memory through AddTiePoint. A point carries two places, its position and its
 * data position, and the steps under test move one, both or neither: the Helmert similarity
 * changes the data, the zone conversion changes both, the triangulation reads them. Triangulate
 * must succeed before displacements are asked for. The lines go to a target map and, if one is
 * given, a class that lists the same objects, so the tests delete them through the target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XDimapFNZ.h"
#include "XGeoClass.h"
#include "XGeoMem.h"

namespace {

const std::string kSheet = std::string(VELMOR_TEST_DATA) + "/dimap/290190000AB01.xgi";

// The sheet fixture, edited: each pair replaces its first text by its second.
std::string EditedSheet(const vtest::TempDir& dir,
                        const std::vector<std::pair<std::string, std::string>>& edits) {
  // Edits run in order, each on the result of the one before, and touch just the first occurrence
  // of their text. A text that is not found is skipped without a failure, so a misspelt edit
  // leaves the sheet as it was. The file name is fixed: a second call with the same directory
  // overwrites the first sheet, which must have been read by then.
  std::string text = vtest::ReadFile(kSheet);
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  const std::string path = dir.File("sheet.xgi");
  vtest::WriteFile(path, text);
  return path;
}

// Everything from the opening to the closing tag of the element, both included.
std::pair<std::string, std::string> Without(const std::string& document,
                                            const std::string& element) {
  // The result is an edit for EditedSheet: the element's whole text, to be replaced by nothing.
  // The opening tag is sought with its closing bracket, so it must carry no attributes. The
  // element has to be present, since substr throws std::out_of_range when begin is npos.
  const size_t begin = document.find("<" + element + ">");
  const std::string close = "</" + element + ">";
  const size_t end = document.find(close);
  return {document.substr(begin, end + close.size() - begin), ""};
}

// Builds a point in memory, without a document. The defaults, "CP" and "YES", are the values with
// which a point takes part in CheckTiePoints.
XDimapFNZTiePt* AddTiePoint(XDimapFNZ& map, double x, double y, double dataX, double dataY,
                            const std::string& type = "CP", const std::string& enabled = "YES") {
  XDimapFNZTiePt* point = new XDimapFNZTiePt(&map);
  point->SetPosition(x, y);
  point->DataX = dataX;
  point->DataY = dataY;
  point->PointType = type;
  point->Enabled = enabled;
  // The count is taken before AddObject, so the first point of an empty map is T1.
  point->Id = "T" + std::to_string(map.Objects.size() + 1);
  map.AddObject(point);
  return point;
}

// Three tie points whose triangle holds the frame (0, 0, 120, 80), data = position + shift.
void AddFrameTriangle(XDimapFNZ& map, double dx, double dy) {
  // The long side runs along x + y = 300, and the frame's far corner (120, 80) sums to 200, so the
  // whole frame lies well inside and no sample falls on an edge.
  for (const XPt2D& p : {XPt2D(-100, -100), XPt2D(400, -100), XPt2D(-100, 400)})
    AddTiePoint(map, p.X, p.Y, p.X + dx, p.Y + dy);
}

// The lines of a target map, as (start, end) pairs.
std::vector<std::pair<XPt2D, XPt2D>> Lines(const XGeoMap& target) {
  std::vector<std::pair<XPt2D, XPt2D>> lines;
  for (XGeoObject* object : target.Objects) {
    XGeoMemLine3D* line = dynamic_cast<XGeoMemLine3D*>(object);
    EXPECT_NE(line, nullptr);
    // An object of another type has already been reported by the expectation above, which does not
    // stop the test; skipping it avoids using a null pointer.
    if (line == nullptr) continue;
    EXPECT_EQ(line->NbPt(), 2u);
    EXPECT_EQ(line->Z(0), 0.0);
    EXPECT_EQ(line->Z(1), 0.0);
    EXPECT_NE(line->State & XGeoStateMarker, 0u);
    lines.emplace_back(line->Pt(0), line->Pt(1));
  }
  return lines;
}

// Drops the order in which the lines were made, and also repeated starts, so a caller that cares
// about duplicates must check the number of lines as well. The coordinates are compared exactly,
// which works because samples such as 50 and 100 have exact doubles.
std::set<std::pair<double, double>> Starts(const std::vector<std::pair<XPt2D, XPt2D>>& lines) {
  std::set<std::pair<double, double>> starts;
  for (const auto& line : lines) starts.insert({line.first.X, line.first.Y});
  return starts;
}

// Compares the fields with the fixture's values, point by point and in order, so TiePoints() must
// keep a fixed order. Sheet values are checked before any similarity or conversion has been
// applied.
TEST(XDimapFNZ, ReadFillsEveryField) {
  XDimapFNZ map;
  ASSERT_TRUE(map.Read(kSheet.c_str()));
  EXPECT_EQ(map.Insee, "29019");
  EXPECT_EQ(map.Section, "AB");
  EXPECT_EQ(map.NumFeuille, "01");
  EXPECT_EQ(map.HorizontalCsCode, "epsg:27592");
  EXPECT_DOUBLE_EQ(map.UlxMap, 145012.5);
  EXPECT_DOUBLE_EQ(map.UlyMap, 124980.25);
  EXPECT_DOUBLE_EQ(map.XDim, 0.2);
  EXPECT_DOUBLE_EQ(map.HelmertX0, 1000.0);
  EXPECT_DOUBLE_EQ(map.HelmertY0, 2000.0);
  EXPECT_DOUBLE_EQ(map.HelmertTheta, 0.0);
  EXPECT_DOUBLE_EQ(map.HelmertK, 1.0);
  EXPECT_EQ(map.Name(), "");

  const std::vector<XDimapFNZTiePt*> points = map.TiePoints();
  ASSERT_EQ(points.size(), 5u);
  ASSERT_EQ(map.Objects.size(), 5u);
  struct Expected {
    const char* id;
    const char* type;
    const char* enabled;
    double dataX, dataY, x, y;
    bool isEnabled;
  };
  // P2 and P3 separate the two notions: "yes" in lower case does not enable a CP point, while a
  // GCP point with "YES" is enabled. IsEnabled therefore looks at the Enabled text and not at the
  // type.
  const Expected expected[] = {
      {"P1", "CP", "YES", 10, 20, 145020.5, 124970.25, true},
      {"P2", "CP", "yes", 1510, 25.5, 145320.5, 124969.75, false},
      {"P3", "GCP", "YES", 1490, 1020, 145316.75, 124770, true},
      {"P4", "CP", "NO", 15, 1005, 145021.5, 124773, false},
      {"P5", "CP", "YES", 760, 512.25, 145170, 124872.5, true},
  };
  for (size_t i = 0; i < 5; i++) {
    const XDimapFNZTiePt* p = points[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p->Owner, &map);
    EXPECT_EQ(p->Map(), &map);
    EXPECT_EQ(p->Name(), e.id);
    EXPECT_EQ(p->Type(), e.type);
    EXPECT_EQ(p->Enabled, e.enabled);
    EXPECT_EQ(p->IsEnabled(), e.isEnabled) << e.id;
    EXPECT_DOUBLE_EQ(p->DataX, e.dataX);
    EXPECT_DOUBLE_EQ(p->DataY, e.dataY);
    EXPECT_DOUBLE_EQ(p->Bounds.Xmin, e.x);
    EXPECT_DOUBLE_EQ(p->Bounds.Xmax, e.x);
    EXPECT_DOUBLE_EQ(p->Bounds.Ymin, e.y);
    EXPECT_DOUBLE_EQ(p->Bounds.Ymax, e.y);
    EXPECT_TRUE(p->IsTiePoint());
    EXPECT_TRUE(p->IsLoaded());
  }
  // The map's frame covers the positions.
  EXPECT_DOUBLE_EQ(map.Bounds.Xmin, 145020.5);
  // P1 supplies both limits: its Y of 124970.25 is just above P2's 124969.75.
  EXPECT_DOUBLE_EQ(map.Bounds.Ymax, 124970.25);
}

TEST(XDimapFNZ, TiePointAttributesAndEnabledTexts) {
  XDimapFNZ map;
  ASSERT_TRUE(map.Read(kSheet.c_str()));
  // The stale entry must be gone afterwards: ReadAttributes replaces the list instead of appending
  // to it.
  std::vector<std::string> list{"left over"};
  ASSERT_TRUE(map.TiePoints()[0]->ReadAttributes(list));
  // Names and values alternate, ten pairs in all. The deltas are data minus position, with two
  // decimals: for P1, 10 - 145020.5 = -145010.50 and 20 - 124970.25 = -124950.25.
  const std::vector<std::string> expected{
      "Insee",  "29019", "Section", "AB",         "Feuille", "01",        "Id",
      "P1",     "Type",  "CP",      "Enabled",    "YES",     "DATA_X",    "10.00",
      "DATA_Y", "20.00", "DeltaX",  "-145010.50", "DeltaY",  "-124950.25"};
  EXPECT_EQ(list, expected);

  XDimapFNZTiePt point(&map);
  // The text must match exactly: neither another case nor a surrounding blank is accepted.
  const std::pair<const char*, bool> texts[] = {{"YES", true},   {"yes", false}, {"YES ", false},
                                                {" YES", false}, {"Yes", false}, {"", false}};
  for (const auto& [text, enabled] : texts) {
    point.Enabled = text;
    EXPECT_EQ(point.IsEnabled(), enabled) << "[" << text << "]";
  }
  // A point of no map still answers.
  XDimapFNZTiePt lone(nullptr);
  // Without a map the sheet values are empty, but their names stay, so the list keeps its twenty
  // entries and a reader can rely on the same places.
  ASSERT_TRUE(lone.ReadAttributes(list));
  EXPECT_EQ(list.size(), 20u);
  EXPECT_EQ(list[1], "");
}

// Separates a document that merely lacks points, which reads with true, from one that cannot be
// used, which answers false, reports code 7 and leaves the map without objects.
TEST(XDimapFNZ, DocumentsWithoutPointsOrWithFaults) {
  vtest::TempDir dir;
  const std::string sheet = vtest::ReadFile(kSheet);
  {
    XDimapFNZ map;
    EXPECT_TRUE(map.Read(EditedSheet(dir, {Without(sheet, "Geoposition_Points")}).c_str()));
    EXPECT_EQ(map.Objects.size(), 0u);
    EXPECT_EQ(map.Insee, "29019");
  }
  {
    XDimapFNZ map;
    // Only the first opening and the first closing tag are renamed, so the document stays well
    // formed and one of its five points is no longer recognised.
    EXPECT_TRUE(map.Read(
        EditedSheet(dir, {{"<Tie_Point", "<Other_Point"}, {"</Tie_Point>", "</Other_Point>"}})
            .c_str()));
    EXPECT_EQ(map.Objects.size(), 4u);
  }
  // Unparsable, empty, without Dimap_Document, missing.
  const std::string broken = dir.File("broken.xgi");
  vtest::WriteFile(broken, "INSEE 29019 SECTION AB");
  const std::string empty = dir.File("empty.xgi");
  vtest::WriteFile(empty, "");
  const std::string other = dir.File("other.xgi");
  vtest::WriteFile(other,
                   "<?xml version=\"1.0\"?>\n<Other_Document><INSEE>1</INSEE></Other_Document>\n");
  for (const std::string& path : {broken, empty, other, dir.File("missing.xgi")}) {
    XDimapFNZ map;
    gtest_geod::CodeSink sink;
    EXPECT_FALSE(map.Read(path.c_str(), &sink)) << path;
    EXPECT_EQ(sink.code, 7) << path;
    EXPECT_EQ(sink.where, "XDimapFNZ::Read");
    EXPECT_EQ(map.Objects.size(), 0u);
    // The sink is optional: a failure without one must still come back as false.
    EXPECT_FALSE(map.Read(path.c_str(), nullptr));
  }
  XDimapFNZ map;
  EXPECT_FALSE(map.Read(nullptr));

  // Cut anywhere, the document reads what it holds or fails, and never more points.
  const std::string cut = dir.File("cut.xgi");
  // The answer of Read is ignored on purpose, as a cut may fall before or after the data that it
  // needs. Size 0 repeats the empty file.
  for (size_t size = 0; size < sheet.size(); size += 23) {
    vtest::WriteFile(cut, sheet.substr(0, size));
    XDimapFNZ part;
    part.Read(cut.c_str());
    EXPECT_LE(part.Objects.size(), 5u) << size;
  }
}

TEST(XDimapFNZ, ApplyHelmert) {
  struct Case {
    double x0, y0, theta, k;
    double x, y;  // data position expected from (10, 20)
  };
  // The values follow X = x0 + k (x cos t - y sin t) and Y = y0 - k (x sin t + y cos t), so Y is
  // turned round. For the second case, a quarter turn with k = 2 gives X = 2 * (-20) = -40 and Y =
  // -(2 * 10) = -20. The third gives 5 + 0.5 * 10 = 10 and 7 - 0.5 * 20 = -3.
  const Case cases[] = {
      {1000, 2000, 0, 1, 1010, 1980},
      {0, 0, M_PI / 2, 2, -40, -20},
      {5, 7, 0, 0.5, 10, -3},
  };
  for (const Case& c : cases) {
    XDimapFNZ map;
    XDimapFNZTiePt* p = AddTiePoint(map, 145000, 125000, 10, 20);
    map.HelmertX0 = c.x0;
    map.HelmertY0 = c.y0;
    map.HelmertTheta = c.theta;
    map.HelmertK = c.k;
    EXPECT_TRUE(map.ApplyHelmert());
    EXPECT_NEAR(p->DataX, c.x, 1e-9);
    EXPECT_NEAR(p->DataY, c.y, 1e-9);
    // The similarity acts on the data alone; the position must come through bit for bit.
    EXPECT_EQ(p->Position().X, 145000);
    EXPECT_EQ(p->Position().Y, 125000);
  }

  // The fixture's similarity.
  XDimapFNZ sheet;
  ASSERT_TRUE(sheet.Read(kSheet.c_str()));
  sheet.ApplyHelmert();
  EXPECT_DOUBLE_EQ(sheet.TiePoints()[0]->DataX, 1010.0);
  EXPECT_DOUBLE_EQ(sheet.TiePoints()[0]->DataY, 1980.0);

  // Without the Helmert element, or without its scale, the identity's values stay.
  vtest::TempDir dir;
  const std::string text = vtest::ReadFile(kSheet);
  XDimapFNZ none;
  ASSERT_TRUE(none.Read(EditedSheet(dir, {Without(text, "Geoposition_Helmert")}).c_str()));
  EXPECT_EQ(none.HelmertK, 1.0);
  EXPECT_EQ(none.HelmertX0, 0.0);
  // Even with scale 1 and no shift the data do not stay as read: Y changes sign, here from 20 to
  // -20. Calling ApplyHelmert on a sheet without the element is thus not a no-op.
  none.ApplyHelmert();
  EXPECT_DOUBLE_EQ(none.TiePoints()[0]->DataX, 10.0);
  EXPECT_DOUBLE_EQ(none.TiePoints()[0]->DataY, -20.0);
  XDimapFNZ noScale;
  // This overwrites the sheet that `none` was read from, which has already been used. A missing
  // scale does not discard the rest of the element: the shift of 1000 is still taken.
  ASSERT_TRUE(noScale.Read(EditedSheet(dir, {Without(text, "HELMERT_K")}).c_str()));
  EXPECT_EQ(noScale.HelmertK, 1.0);
  EXPECT_EQ(noScale.HelmertX0, 1000.0);
}

// Zone II positions, data and positions apart.
XDimapFNZ* ZoneMap(const std::string& code) {
  // The caller owns the map and puts it in a unique_ptr. Data and positions differ, so a
  // conversion that wrote one over the other would show.
  XDimapFNZ* map = new XDimapFNZ;
  map->HorizontalCsCode = code;
  AddTiePoint(*map, 601234.5, 134567.25, 600010.75, 130001.5);
  AddTiePoint(*map, 95000.0, 110000.0, 95500.0, 109000.0);
  return map;
}

TEST(XDimapFNZ, ConvertTiePointsFromLambertIIZone) {
  for (const char* code : {"epsg:27592", "EPSG:27562", "Epsg:27562", "epsg:27562"}) {
    std::unique_ptr<XDimapFNZ> map(ZoneMap(code));
    const std::vector<XDimapFNZTiePt*> points = map->TiePoints();
    // The conversion changes the points in place, so the old values are copied first: the position
    // of point i at 2 * i, its data at 2 * i + 1.
    std::vector<XPt2D> before;
    for (const XDimapFNZTiePt* p : points) {
      before.push_back(p->Position());
      before.push_back(p->DataPosition());
    }
    EXPECT_TRUE(map->ConvertTiePoints()) << code;
    for (size_t i = 0; i < points.size(); i++) {
      EXPECT_NEAR(points[i]->Position().X, before[2 * i].X, 1e-6) << code;
      EXPECT_NEAR(points[i]->Position().Y, before[2 * i].Y + 2000000.0, 1e-6) << code;
      EXPECT_NEAR(points[i]->DataX, before[2 * i + 1].X, 1e-6) << code;
      EXPECT_NEAR(points[i]->DataY, before[2 * i + 1].Y + 2000000.0, 1e-6) << code;
      // The frame of a point must stay a single position, so both of its sides have to move
      // together.
      EXPECT_EQ(points[i]->Bounds.Xmin, points[i]->Bounds.Xmax);
      EXPECT_EQ(points[i]->Bounds.Ymin, points[i]->Bounds.Ymax);
    }
    EXPECT_EQ(map->Converter.ProjIn, 2);
    EXPECT_EQ(map->Converter.ProjOut, 5);
  }
}

TEST(XDimapFNZ, ConvertTiePointsLeavesOtherCodesAlone) {
  // True means that the coordinates are now in the extended grid, not that something was changed:
  // 27572 is that grid already. The last code begins like 27592 but has one digit more, so a match
  // on the beginning alone would be wrong.
  const std::pair<const char*, bool> cases[] = {{"epsg:27572", true},
                                                {"EPSG:27572", true},
                                                {"epsg:2154", false},
                                                {"", false},
                                                {"epsg:275920", false}};
  for (const auto& [code, answer] : cases) {
    std::unique_ptr<XDimapFNZ> map(ZoneMap(code));
    EXPECT_EQ(map->ConvertTiePoints(), answer) << code;
    const XDimapFNZTiePt* p = map->TiePoints()[0];
    EXPECT_EQ(p->Position().X, 601234.5) << code;
    EXPECT_EQ(p->Position().Y, 134567.25) << code;
    EXPECT_EQ(p->DataX, 600010.75) << code;
    EXPECT_EQ(p->DataY, 130001.5) << code;
  }
}

TEST(XDimapFNZ, ConvertTiePointsAgreesWithProj) {
  VTEST_REQUIRE_TOOL("cs2cs");
  // The left code goes to the map, the right one to cs2cs. In two pairs they differ, 27592 with
  // 27562 and 27594 with 27564, because both codes must lead to the same conversion.
  const std::pair<const char*, const char*> zones[] = {{"epsg:27561", "EPSG:27561"},
                                                       {"epsg:27592", "EPSG:27562"},
                                                       {"EPSG:27563", "EPSG:27563"},
                                                       {"epsg:27594", "EPSG:27564"}};
  const std::vector<gtest_geod::Pt> positions{{601234.5, 134567.25}, {580000.0, 190000.0}};
  for (const auto& [code, epsg] : zones) {
    const std::vector<gtest_geod::Pt> expected =
        gtest_geod::RunProjTool({"cs2cs", "-f", "%.6f", epsg, "EPSG:27572"}, positions);
    // Stops here if the tool printed too little, since expected[i] is read below without a check.
    ASSERT_EQ(expected.size(), positions.size()) << epsg;
    XDimapFNZ map;
    map.HorizontalCsCode = code;
    for (const gtest_geod::Pt& p : positions) AddTiePoint(map, p.x, p.y, p.x, p.y);
    ASSERT_TRUE(map.ConvertTiePoints()) << code;
    for (size_t i = 0; i < positions.size(); i++) {
      const XDimapFNZTiePt* p = map.TiePoints()[i];
      // The converter's zone constants agree with PROJ's to a few millimetres.
      EXPECT_NEAR(p->Position().X, expected[i].x, 0.01) << code;
      EXPECT_NEAR(p->Position().Y, expected[i].y, 0.01) << code;
      // Data and positions started equal and must end exactly equal, which shows that both go
      // through the same conversion.
      EXPECT_EQ(p->DataX, p->Position().X) << code;
      EXPECT_EQ(p->DataY, p->Position().Y) << code;
    }
  }
}

TEST(XDimapFNZ, SetClassListsEveryTiePoint) {
  XDimapFNZ map;
  ASSERT_TRUE(map.Read(kSheet.c_str()));
  XGeoClass cls;
  EXPECT_EQ(map.SetClass(&cls), 5);
  ASSERT_EQ(cls.Objects.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(cls.Objects[i], map.Objects[i]);
    EXPECT_EQ(cls.Objects[i]->OwnerClass, &cls);
  }
  // This X is P2's, a point that is not enabled: the class receives the points whatever their
  // state.
  EXPECT_DOUBLE_EQ(cls.Bounds.Xmax, 145320.5);
  map.DeleteAll();
}

// The three corners share one shift, so the interpolation must return that same shift at every
// sample. With the shift (0, 0) the lines have no length and are still added.
TEST(XDimapFNZ, DisplacementsInFrame) {
  const std::pair<double, double> shifts[] = {{0, 0}, {5, -3}};
  for (const auto& [dx, dy] : shifts) {
    XDimapFNZ map;
    AddFrameTriangle(map, dx, dy);
    ASSERT_TRUE(map.Triangulate());
    XGeoMap target;
    XGeoClass cls;
    // Samples start at the frame's lower corner: x = 0, 50, 100 and y = 0, 50, since 150 and 100
    // would lie beyond 120 and 80. That makes six lines.
    ASSERT_TRUE(map.ComputeDisplacementsInFrame(&target, &cls, XFrame(0, 0, 120, 80), 50));
    const auto lines = Lines(target);
    ASSERT_EQ(lines.size(), 6u);
    const std::set<std::pair<double, double>> samples{{0, 0},  {50, 0},  {100, 0},
                                                      {0, 50}, {50, 50}, {100, 50}};
    EXPECT_EQ(Starts(lines), samples);
    for (const auto& [from, to] : lines) {
      EXPECT_NEAR(to.X - from.X, dx, 1e-9);
      EXPECT_NEAR(to.Y - from.Y, dy, 1e-9);
    }
    ASSERT_EQ(cls.Objects.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
      EXPECT_EQ(cls.Objects[i], target.Objects[i]);
      EXPECT_EQ(cls.Objects[i]->OwnerClass, &cls);
    }
    // The tie-point map keeps only its tie points.
    EXPECT_EQ(map.Objects.size(), 3u);
    target.DeleteAll();
  }
}

// A diamond whose frame is (0, 0, 120, 80): of the six samples of step 50, only
// (50, 50) and (100, 50) lie inside.
std::unique_ptr<XGeoMemMPoly2D> Diamond() {
  // The ring is closed by repeating its first point, hence five points for four corners. Around
  // the centre (60, 40) a sample is inside if |x - 60| / 60 + |y - 40| / 40 is below 1: (100, 50)
  // gives 0.92 and (50, 0) gives 1.17.
  auto polygon = std::make_unique<XGeoMemMPoly2D>();
  const XPt2D ring[] = {{0, 40}, {60, 0}, {120, 40}, {60, 80}, {0, 40}};
  EXPECT_TRUE(polygon->Alloc(1, 5));
  for (uint32_t i = 0; i < 5; i++) EXPECT_TRUE(polygon->SetPt(ring[i].X, ring[i].Y, i));
  EXPECT_TRUE(polygon->SetPart(0, 0));
  return polygon;
}

TEST(XDimapFNZ, DisplacementsOverAPolygon) {
  XDimapFNZ map;
  AddFrameTriangle(map, 5, -3);
  ASSERT_TRUE(map.Triangulate());
  auto polygon = Diamond();
  XGeoMap target;
  XGeoClass cls;
  ASSERT_TRUE(map.ComputeDisplacements(&target, &cls, polygon.get(), 50));
  const auto lines = Lines(target);
  EXPECT_EQ(Starts(lines), (std::set<std::pair<double, double>>{{50, 50}, {100, 50}}));
  EXPECT_EQ(cls.Objects.size(), 2u);
  target.DeleteAll();

  // A triangle that holds only part of the frame: samples outside it give no line.
  XDimapFNZ small;
  // The long side here is x + y = 65, so (50, 0) is held and (50, 50) is not. The call still
  // answers true, and the class may be null.
  for (const XPt2D& p : {XPt2D(-10, -10), XPt2D(75, -10), XPt2D(-10, 75)})
    AddTiePoint(small, p.X, p.Y, p.X, p.Y);
  ASSERT_TRUE(small.Triangulate());
  XGeoMap partial;
  ASSERT_TRUE(small.ComputeDisplacementsInFrame(&partial, nullptr, XFrame(0, 0, 120, 80), 50));
  EXPECT_EQ(Starts(Lines(partial)),
            (std::set<std::pair<double, double>>{{0, 0}, {50, 0}, {0, 50}}));
  partial.DeleteAll();
}

TEST(XDimapFNZ, DisplacementFailures) {
  XDimapFNZ map;
  AddFrameTriangle(map, 0, 0);
  XGeoMap target;
  XGeoClass cls;
  const XFrame frame(0, 0, 120, 80);
  // Not triangulated yet.
  EXPECT_FALSE(map.ComputeDisplacementsInFrame(&target, &cls, frame, 50));
  ASSERT_TRUE(map.Triangulate());
  // NaN needs a case of its own, because a comparison such as step <= 0 is false for it.
  for (double step : {0.0, -50.0, std::nan("")}) {
    EXPECT_FALSE(map.ComputeDisplacementsInFrame(&target, &cls, frame, step)) << step;
    auto polygon = Diamond();
    EXPECT_FALSE(map.ComputeDisplacements(&target, &cls, polygon.get(), step)) << step;
  }
  EXPECT_FALSE(map.ComputeDisplacementsInFrame(nullptr, &cls, frame, 50));
  EXPECT_FALSE(map.ComputeDisplacements(&target, &cls, nullptr, 50));
  // The refused calls must not have left lines behind in the target or the class.
  EXPECT_TRUE(target.Objects.empty());
  EXPECT_TRUE(cls.Objects.empty());
  // Flat frames: true, nothing added.
  EXPECT_TRUE(map.ComputeDisplacementsInFrame(&target, &cls, XFrame(0, 10, 120, 10), 50));
  EXPECT_TRUE(map.ComputeDisplacementsInFrame(&target, &cls, XFrame(10, 0, 10, 80), 50));
  EXPECT_TRUE(target.Objects.empty());
}

TEST(XDimapFNZ, TriangulateNeedsThreeDistinctPositions) {
  struct Case {
    std::vector<XPt2D> positions;
    bool ok;
  };
  // Distinct positions count, not points: a repeated one is harmless when three others remain, as
  // in the last case. Points on one line are a failure for the map, whereas XDelaunay itself
  // answers true there with no triangle.
  const Case cases[] = {
      {{}, false},
      {{{0, 0}, {10, 0}}, false},
      {{{0, 0}, {10, 0}, {10, 0}}, false},
      {{{0, 0}, {10, 0}, {20, 0}}, false},  // collinear
      {{{0, 0}, {10, 0}, {0, 10}}, true},
      {{{0, 0}, {10, 0}, {10, 0}, {0, 10}}, true},
  };
  for (const Case& c : cases) {
    XDimapFNZ map;
    for (const XPt2D& p : c.positions) AddTiePoint(map, p.X, p.Y, p.X, p.Y);
    EXPECT_EQ(map.Triangulate(), c.ok) << c.positions.size();
    XGeoMap target;
    EXPECT_EQ(map.ComputeDisplacementsInFrame(&target, nullptr, XFrame(0, 0, 5, 5), 1), c.ok);
    auto polygon = Diamond();
    // True does not promise a line: the triangle reaches only to 10, while the diamond's samples
    // are at (50, 50) and (100, 50).
    EXPECT_EQ(map.ComputeDisplacements(&target, nullptr, polygon.get(), 50), c.ok);
    if (!c.ok) {
      // After a failure the Triangulation object still exists, but holds no points.
      EXPECT_EQ(map.Triangulation->Points().size(), 0u);
    }
    target.DeleteAll();
  }
  // A failed triangulation replaces a good one.
  XDimapFNZ map;
  AddFrameTriangle(map, 0, 0);
  ASSERT_TRUE(map.Triangulate());
  // All points now share one position, so the new triangulation fails, and the earlier triangles
  // must not go on serving displacements.
  for (XDimapFNZTiePt* p : map.TiePoints()) p->SetPosition(7, 7);
  EXPECT_FALSE(map.Triangulate());
  XGeoMap target;
  EXPECT_FALSE(map.ComputeDisplacementsInFrame(&target, nullptr, XFrame(0, 0, 120, 80), 50));
}

TEST(XDimapFNZ, CheckTiePointsFindsNoResidualWhereNeighboursAgree) {
  XDimapFNZ map;
  // Five checked points, data = position + (5, -3): four corners and the centre.
  for (const XPt2D& p : {XPt2D(0, 0), XPt2D(100, 0), XPt2D(100, 100), XPt2D(0, 100), XPt2D(50, 50)})
    AddTiePoint(map, p.X, p.Y, p.X + 5, p.Y - 3);
  // Neither a control point nor a disabled point takes part, though both disagree.
  XDimapFNZTiePt* gcp = AddTiePoint(map, 60, 40, 160, 140, "GCP", "YES");
  // These two lie near the centre with shifts of +100 and -100 on both axes. If either were used
  // as a neighbour, the centre's residual would no longer be zero.
  XDimapFNZTiePt* off = AddTiePoint(map, 40, 60, -60, -40, "CP", "yes");
  std::vector<XPt2D> locations, residuals;
  EXPECT_TRUE(map.CheckTiePoints(locations, residuals));
  // Only the centre has a triangle of the others around its data position.
  ASSERT_EQ(locations.size(), 1u);
  ASSERT_EQ(residuals.size(), 1u);
  EXPECT_DOUBLE_EQ(locations[0].X, 55.0);
  EXPECT_DOUBLE_EQ(locations[0].Y, 47.0);
  EXPECT_NEAR(residuals[0].X, 0.0, 1e-9);
  EXPECT_NEAR(residuals[0].Y, 0.0, 1e-9);
  const XDimapFNZTiePt* centre = map.TiePoints()[4];
  EXPECT_NEAR(centre->TiePoint().X, 0.0, 1e-9);
  EXPECT_NEAR(centre->TiePoint().Y, 0.0, 1e-9);
  EXPECT_EQ(gcp->Residual.X, 0.0);
  EXPECT_EQ(off->Residual.X, 0.0);

  // A centre that disagrees by (2, 1) gets that residual.
  map.TiePoints()[4]->DataX += 2;
  map.TiePoints()[4]->DataY += 1;
  locations.clear();
  residuals.clear();
  map.CheckTiePoints(locations, residuals);
  ASSERT_EQ(residuals.size(), 1u);
  EXPECT_NEAR(residuals[0].X, 2.0, 1e-9);
  EXPECT_NEAR(residuals[0].Y, 1.0, 1e-9);

  // Too few points: nothing, true.
  XDimapFNZ few;
  // With one of three points left out, two remain and form no triangle. Having nothing to check
  // counts as success, so a caller must look at the lists and not at the answer.
  for (const XPt2D& p : {XPt2D(0, 0), XPt2D(100, 0), XPt2D(0, 100)})
    AddTiePoint(few, p.X, p.Y, p.X, p.Y);
  locations.clear();
  residuals.clear();
  EXPECT_TRUE(few.CheckTiePoints(locations, residuals));
  EXPECT_TRUE(locations.empty());
}

}  // namespace
