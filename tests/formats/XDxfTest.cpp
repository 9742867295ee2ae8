// The DXF source: files written by GDAL against its own reading, hand-made drawings of
// a few group codes, on-demand loads (also from two threads) and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "DxfTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XDxf.h"
#include "XDxfVector.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeodConverter.h"
#include "XPath.h"

namespace {

using ftest::DxfEntities;
using ftest::DxfLines;

// Ten significant digits with trailing zeros dropped: 651000.5 prints as "651000.5", 6862000.25 as
// "6862000.25" and 3.0 as "3". The expected strings of the tests rely on this form.
std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Compares the exact dynamic type, so an object of a class derived from one of these gives
// "other". The pointer must not be null: typeid on a null dereference throws.
std::string Kind(const XGeoObject* o) {
  const std::type_info& t = typeid(*o);
  if (t == typeid(XDxfPoint2D)) return "Point2D";
  if (t == typeid(XDxfPoint3D)) return "Point3D";
  if (t == typeid(XDxfText2D)) return "Text2D";
  if (t == typeid(XDxfText3D)) return "Text3D";
  if (t == typeid(XDxfLine2D)) return "Line2D";
  if (t == typeid(XDxfLine3D)) return "Line3D";
  if (t == typeid(XDxfPoly2D)) return "Poly2D";
  if (t == typeid(XDxfPoly3D)) return "Poly3D";
  return "other";
}

// One object as "kind class: x y [z],x y [z]...", texts with their name and
// importance; "load failed" when its vertices cannot be read.
std::string Describe(XGeoVector* v) {
  // The kind and class come before the load, so a failed one still says which object it was, as in
  // "Line2D LAYER0: load failed".
  std::string s = Kind(v) + " " + (v->OwnerClass ? v->OwnerClass->Name() : "?") + ":";
  if (!v->LoadGeom()) return s + " load failed";
  for (uint32_t i = 0; i < v->NbPt(); i++) {
    // The first vertex follows the colon after a space, the others a comma: two vertices give ": 1
    // 2,3 4".
    s += (i ? "," : " ") + Number(v->Pt(i).X) + " " + Number(v->Pt(i).Y);
    if (v->Is3D()) s += " " + Number(v->Z(i));
  }
  // rfind from position 0 is a prefix test, true for Text2D and Text3D alike.
  if (Kind(v).rfind("Text", 0) == 0) s += " '" + v->Name() + "' " + std::to_string(v->Importance());
  // Pairs with the successful LoadGeom above; the early return has nothing loaded to release.
  v->Unload();
  return s;
}

// Objects in the order the source holds them, joined by " / "; a source without objects gives "",
// which the cases expecting nothing compare with. The cast needs every object to be an XGeoVector.
std::string DescribeAll(const XGeoMap& source) {
  std::string s;
  for (XGeoObject* o : source.Objects)
    s += (s.empty() ? "" : " / ") + Describe(static_cast<XGeoVector*>(o));
  return s;
}

// Drawings are written to a folder of the test's own and read from there. A later LoadGeom goes
// back to the file, so a drawing has to stay in place, unchanged, for as long as its objects are
// loaded.
class DxfTest : public ::testing::Test {
 protected:
  // A second write under the same name replaces the first drawing. The returned path is what Read
  // and ImportDxf take.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return path;
  }

  // Reads the text into the source and the base; the objects described.
  std::string ReadText(const std::string& text, XDxf& source, XGeoBase& base) {
    // Always writes "t.dxf", so a second call in one test replaces the file under the objects of
    // the first. A failed read is recorded but does not stop the test, and whatever objects exist
    // are still described.
    EXPECT_TRUE(source.Read(Write("t.dxf", text).c_str(), &base));
    return DescribeAll(source);
  }

  vtest::TempDir m_Dir;
};

// text has LF line ends, and objects is what DescribeAll must return for it.
struct Case {
  const char* name;
  std::string text;
  std::string objects;
};

// Each case read with LF and with CRLF line ends.
void RunCases(DxfTest& test, const std::vector<Case>& cases,
              const std::function<std::string(const std::string&, XDxf&, XGeoBase&)>& read) {
  // Reading goes through a callback because ReadText is a protected member: the lambda made inside
  // a test can reach it, this free function cannot.
  for (const Case& c : cases)
    for (const char* eol : {"\n", "\r\n"}) {
      // eol[1] is the terminating zero for "\n" and the line feed for "\r\n", so it tells the two
      // forms apart here and below.
      SCOPED_TRACE(std::string(c.name) + (eol[1] ? " (CRLF)" : " (LF)"));
      std::string text = c.text;
      if (eol[1]) {
        std::string crlf;
        for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        text = crlf;
      }
      // New for each run, so that no object, class or vertex count of one case can carry over into
      // the next.
      XGeoBase base;
      XDxf source;
      EXPECT_EQ(read(text, source, base), c.objects);
    }
  (void)test;
}

// A closed polyline gets its first vertex again at the end unless it already ends there: the
// LWPOLYLINE of four vertices gives five, while the POLYLINE whose fourth vertex equals its first
// stays at four. One vertex gives no line, and a text's height becomes its importance cut to an
// integer, 2.5 to 2.
TEST_F(DxfTest, HandMadeDrawings) {
  // A coordinate that an entity leaves out keeps the value of the entity before: after the point
  // (5, 6), one with only X 7 is (7, 6), and an INSERT with only Y 9 is then (7, 9). What makes an
  // object 3D is a Z read in time: a LINE whose codes 30 and 31 both follow its two ends stays 2D,
  // and so does an LWPOLYLINE with only a code 38.
  const std::vector<Case> cases = {
      {"closed LWPOLYLINE of four vertices",
       DxfEntities("0|LWPOLYLINE|8|bati|90|4|70|1|10|1|20|1|10|1|20|2|10|2|20|2|10|2|20|1"),
       "Poly2D bati: 1 1,1 2,2 2,2 1,1 1"},
      {"closed POLYLINE repeating its first vertex",
       DxfEntities("0|POLYLINE|8|bati|66|1|10|0|20|0|30|0|70|1|0|VERTEX|8|bati|10|1|20|1|0|VERTEX|"
                   "10|1|20|2|0|VERTEX|10|2|20|2|0|VERTEX|10|1|20|1|0|SEQEND"),
       "Poly2D bati: 1 1,1 2,2 2,1 1"},
      {"TEXT", DxfEntities("0|TEXT|8|noms|10|5|20|6|40|2.5|1|Gare du Nord"),
       "Text2D noms: 5 6 'Gare du Nord' 2"},
      {"3D TEXT", DxfEntities("0|TEXT|10|5|20|6|30|7|40|12|1|x"), "Text3D LAYER0: 5 6 7 'x' 12"},
      {"INSERT", DxfEntities("0|INSERT|8|bati|2|BLK|10|651000.5|20|6862000.25"),
       "Point2D bati: 651000.5 6862000.25"},
      {"no ENTITIES section",
       DxfLines("0|SECTION|2|HEADER|9|$EXTMIN|10|1|20|2|0|ENDSEC|0|SECTION|2|BLOCKS|0|BLOCK|2|B|0|"
                "POINT|10|1|20|1|0|ENDBLK|0|ENDSEC|0|EOF"),
       ""},
      {"names in any case", DxfLines("0|section|2|Entities|0|Point|8|a|10|1|20|2|0|EndSec|0|eof"),
       "Point2D a: 1 2"},
      {"a lower-case vertex is no vertex",
       DxfEntities(
           "0|POLYLINE|8|p|0|VERTEX|10|1|20|1|0|VERTEX|10|2|20|2|0|vertex|10|5|20|5|0|VERTEX|"
           "10|3|20|3|0|SEQEND"),
       "Line2D p: 1 1,2 2"},
      {"3D LINE after both its Z", DxfEntities("0|LINE|8|r|10|1|20|2|30|3|11|4|21|5|31|6"),
       "Line3D r: 1 2 3,4 5 6"},
      {"LINE with its Z after its ends", DxfEntities("0|LINE|10|1|20|2|11|4|21|5|30|3|31|6"),
       "Line2D LAYER0: 1 2,4 5"},
      {"POINT with a Z of 0", DxfEntities("0|POINT|10|1|20|2|30|0"), "Point3D LAYER0: 1 2 0"},
      {"LWPOLYLINE without Z", DxfEntities("0|LWPOLYLINE|90|2|38|5|10|1|20|2|10|3|20|4"),
       "Line2D LAYER0: 1 2,3 4"},
      {"3D LWPOLYLINE", DxfEntities("0|LWPOLYLINE|90|2|10|1|20|2|30|7|10|3|20|4|30|8"),
       "Line3D LAYER0: 1 2 7,3 4 8"},
      {"points missing a coordinate",
       DxfEntities("0|POINT|20|2|0|POINT|10|5|20|6|0|POINT|8|b|10|7|0|INSERT|20|9"),
       "Point2D LAYER0: 0 2 / Point2D LAYER0: 5 6 / Point2D b: 7 6 / Point2D LAYER0: 7 9"},
      {"LWPOLYLINE without a count ends at the next entity",
       DxfEntities("0|LWPOLYLINE|10|1|20|1|10|2|20|2|0|POINT|10|3|20|3"),
       "Line2D LAYER0: 1 1,2 2 / Point2D LAYER0: 3 3"},
      {"LWPOLYLINE taking the count of the one before",
       DxfEntities("0|LWPOLYLINE|90|2|10|1|20|1|10|2|20|2|0|LWPOLYLINE|10|3|20|3|10|4|20|4"),
       "Line2D LAYER0: 1 1,2 2 / Line2D LAYER0: 3 3,4 4"},
      {"entities outside their section",
       DxfLines("0|POINT|10|1|20|1|0|SECTION|2|TABLES|0|LINE|10|1|20|1|11|2|21|2|0|ENDSEC|0|EOF"),
       ""},
  };
  RunCases(*this, cases,
           [this](const std::string& t, XDxf& s, XGeoBase& b) { return ReadText(t, s, b); });
}

// Each case checks that something looking like an entity, a gap or a closing flag is not taken for
// one. The HATCH has the pattern name LINE and line-like pairs 10/20 and 11/21, yet only the POINT
// after it may come out.
TEST_F(DxfTest, MendedFaults) {
  // A vertex with X or Y 0 must be kept, while the 0, 0, 0 point in the header of a POLYLINE is no
  // vertex. Flag 70 with value 1 closes the line when it stands before the first VERTEX, as in the
  // last case, where two vertices give three; inside the vertices it changes nothing.
  const std::vector<Case> cases = {
      // Code 2 values name blocks, patterns and tags, never entities.
      {"HATCH with the LINE pattern",
       DxfEntities("0|HATCH|8|h|2|LINE|70|0|91|1|92|1|93|2|72|1|10|1|20|1|11|2|21|2|72|1|10|2|20|2|"
                   "11|1|21|1|0|POINT|10|9|20|9"),
       "Point2D LAYER0: 9 9"},
      {"ATTDEF tagged TEXT", DxfEntities("0|ATTDEF|8|a|10|1|20|1|40|2|1|val|3|invite|2|TEXT|70|0"),
       ""},
      {"INSERT of a block named LINE",
       DxfEntities("0|INSERT|8|i|2|LINE|10|3|20|4|0|POINT|10|5|20|6"),
       "Point2D i: 3 4 / Point2D LAYER0: 5 6"},
      // Vertices on an axis are vertices like the others.
      {"LWPOLYLINE through the axes",
       DxfEntities("0|LWPOLYLINE|90|3|10|0|20|5|10|5|20|0|10|6|20|6"),
       "Line2D LAYER0: 0 5,5 0,6 6"},
      {"3D POLYLINE through the axes",
       DxfEntities("0|POLYLINE|8|0|66|1|10|0|20|0|30|0|70|8|0|VERTEX|10|0|20|6862000|30|10|70|32|"
                   "0|VERTEX|10|651100|20|0|30|20|70|32|0|VERTEX|10|651200|20|6862100|30|30|70|32|"
                   "0|SEQEND"),
       "Line3D 0: 0 6862000 10,651100 0 20,651200 6862100 30"},
      // Only the polyline's own flags close it.
      {"curve-fit vertices of an open POLYLINE",
       DxfEntities("0|POLYLINE|8|p|66|1|70|0|0|VERTEX|10|1|20|1|70|1|0|VERTEX|10|2|20|2|70|1|0|"
                   "VERTEX|10|3|20|1|70|1|0|SEQEND"),
       "Line2D p: 1 1,2 2,3 1"},
      {"closed POLYLINE",
       DxfEntities("0|POLYLINE|70|1|0|VERTEX|10|1|20|1|0|VERTEX|10|2|20|2|0|SEQEND"),
       "Poly2D LAYER0: 1 1,2 2,1 1"},
  };
  RunCases(*this, cases,
           [this](const std::string& t, XDxf& s, XGeoBase& b) { return ReadText(t, s, b); });
}

// Layers a and b alternate in the file, so the counts show that objects are grouped by layer name
// and not by runs of neighbours.
TEST_F(DxfTest, ClassesPerLayer) {
  XPathSeparator = '/';
  XGeoBase base;
  const std::string path =
      Write("plan.dxf", DxfEntities("0|POINT|8|a|10|1|20|1|0|POINT|8|b|10|2|20|2|0|"
                                    "POINT|8|a|10|3|20|3|0|POINT|10|4|20|4"));
  ASSERT_TRUE(ImportDxf(&base, path));
  ASSERT_EQ(base.Maps.size(), 1u);
  // One import adds one map, named after the file without its folder; the layer looked up next has
  // the same name.
  const XGeoMap* source = base.Maps[0];
  EXPECT_EQ(source->Name(), "plan.dxf");
  XGeoLayer* layer = base.FindLayer("plan.dxf");
  ASSERT_NE(layer, nullptr);
  std::vector<std::string> names;
  for (XGeoClass* cls : layer->Classes)
    names.push_back(cls->Name() + "=" + std::to_string(cls->Objects.size()));
  // LAYER0 takes the point without a code 8 and is listed first, although that point is the last
  // of the file.
  EXPECT_EQ(names, (std::vector<std::string>{"LAYER0=1", "a=2", "b=1"}));
  // The frame spans all the classes: Xmin comes from the point (1, 1) on layer a, Ymax from (4, 4)
  // on none.
  EXPECT_EQ(source->Frame().Xmin, 1);
  EXPECT_EQ(source->Frame().Ymax, 4);

  // Without an ENTITIES section the class of entities without a layer is there, empty.
  XGeoBase empty;
  ASSERT_TRUE(ImportDxf(&empty, Write("vide.dxf", DxfLines("0|SECTION|2|HEADER|0|ENDSEC|0|EOF"))));
  XGeoClass* layer0 = empty.FindClass("vide.dxf", "LAYER0");
  ASSERT_NE(layer0, nullptr);
  EXPECT_TRUE(layer0->Objects.empty());
  EXPECT_TRUE(empty.Maps[0]->Objects.empty());
}

// A file that cannot be opened must leave no trace in the base: neither the LAYER0 class, which a
// successful read creates even for an empty drawing, nor a map.
TEST_F(DxfTest, OpenFailures) {
  ftest::XErrorLog log;
  XGeoBase base;
  XDxf source;
  // The path a source answers before any Read.
  EXPECT_EQ(source.Path(), "Inconnu");
  EXPECT_FALSE(source.Read(m_Dir.File("absent.dxf").c_str(), &base, &log));
  EXPECT_TRUE(log.Has('E', "XDxf::Read", 3)) << log.Text();
  EXPECT_EQ(base.FindClass("absent.dxf", "LAYER0"), nullptr);
  EXPECT_FALSE(ImportDxf(&base, m_Dir.File("absent.dxf")));
  // Checked after both attempts, so neither the direct Read nor ImportDxf may have added a map.
  EXPECT_TRUE(base.Maps.empty());
}

// Drawings of AC1021 on store UTF-8 texts; older ones 8-bit texts.
TEST_F(DxfTest, VersionSetsTheTextEncoding) {
  for (const auto& [version, utf8] : std::vector<std::pair<std::string, bool>>{
           {"AC1018", false}, {"AC1021", true}, {"AC1032", true}, {"", false}}) {
    SCOPED_TRACE(version);
    XGeoBase base;
    XDxf source;
    // An empty version leaves out the whole HEADER section, which covers drawings that do not
    // state theirs.
    const std::string header =
        version.empty() ? "" : "0|SECTION|2|HEADER|9|$ACADVER|1|" + version + "|0|ENDSEC|";
    ASSERT_TRUE(source.Read(
        Write("v.dxf", DxfLines(header + "0|SECTION|2|ENTITIES|0|TEXT|10|1|20|1|1|Caf\xC3\xA9|0|"
                                         "ENDSEC|0|EOF"))
            .c_str(),
        &base));
    // Only the flag depends on the version.
    EXPECT_EQ(source.Utf8, utf8);
    ASSERT_EQ(source.Objects.size(), 1u);
    // The name holds the bytes of the file unchanged in all the cases, also where Utf8 is false:
    // the reader records the encoding and does not convert the text.
    EXPECT_EQ(source.Objects[0]->Name(), "Caf\xC3\xA9");
  }
}

// A TEXT value longer than any line buffer, then more entities: all of them read, and
// the copy holds the whole file.
TEST_F(DxfTest, LinesOfAnyLength) {
  // The LINE and POINT after the text matter as much as the text: if the long line were read in
  // pieces, codes and values would fall out of step and the later entities would be lost or wrong.
  const std::string text(5000, 'x');
  const std::string file =
      DxfEntities("0|TEXT|10|1|20|2|1|" + text + "|0|LINE|10|1|20|1|11|2|21|2|0|POINT|10|3|20|4");
  XGeoBase base;
  XDxf source;
  // The importance is 0 because this TEXT has no code 40.
  EXPECT_EQ(ReadText(file, source, base),
            "Text2D LAYER0: 1 2 '" + text + "' 0 / Line2D LAYER0: 1 1,2 2 / Point2D LAYER0: 3 4");
  XDxf copy;
  XGeodConverter identity;  // copies every point
  const std::string out = m_Dir.File("copie.dxf");
  // Converts the "t.dxf" that ReadText wrote above, so that call has to come first.
  ASSERT_TRUE(copy.Convert(m_Dir.File("t.dxf").c_str(), out.c_str(), &identity));
  const std::string written = vtest::ReadFile(out);
  // The line feeds on both sides show that the text is one whole line in the copy, neither cut nor
  // split.
  EXPECT_NE(written.find("\n" + text + "\n"), std::string::npos);
  // The last point, converted (6 decimals since the first X under 360).
  const std::string end = "POINT\n 10\n3.000000\n 20\n4.000000\n0\nENDSEC\n0\nEOF\n";
  // Stops the test if the copy is too short; the unsigned subtraction below would otherwise wrap
  // round.
  ASSERT_GT(written.size(), end.size());
  EXPECT_EQ(written.substr(written.size() - end.size()), end);
}

// A load that reaches the end of the file leaves the source able to load again.
TEST_F(DxfTest, LoadsAfterTheEndOfTheFile) {
  XGeoBase base;
  XDxf source;
  // The last entity's vertices end the file: its load reads to the end.
  const std::string file = DxfLines(
      "0|SECTION|2|ENTITIES|0|LWPOLYLINE|90|2|10|1|20|1|10|2|20|2|0|LWPOLYLINE|90|2|10|5|20|5|10|"
      "6|20|6");
  // Describing the objects already loads each of them once, the last one up to the end of the
  // file.
  ASSERT_EQ(ReadText(file, source, base), "Line2D LAYER0: 1 1,2 2 / Line2D LAYER0: 5 5,6 6");
  XGeoVector* first = static_cast<XGeoVector*>(source.Objects[0]);
  XGeoVector* last = static_cast<XGeoVector*>(source.Objects[1]);
  // Alternates so that each load of the first object follows one that ran into the end of the
  // file, and the last object is loaded again after that.
  for (XGeoVector* v : {last, first, last, first}) {
    ASSERT_TRUE(v->LoadGeom());
    // The second vertex tells the two lines apart: X is 6 in the last and 2 in the first.
    EXPECT_EQ(v->Pt(1).X, v == last ? 6 : 2);
    // Released each time, so that the next turn has to go back to the file.
    v->Unload();
  }
}

// Files whose vertices no longer match the counts taken at reading: the load fails,
// and nothing is written past the arrays (the sanitizer build watches).
TEST_F(DxfTest, VertexCountMismatchFailsTheLoad) {
  XGeoBase base;
  XDxf source;
  // The count says two vertices but four follow. Reading still makes an object from the count; the
  // mismatch shows only when the vertices are loaded.
  const std::string more = DxfEntities("0|LWPOLYLINE|90|2|10|1|20|1|10|2|20|2|10|3|20|3|10|4|20|4");
  EXPECT_EQ(ReadText(more, source, base), "Line2D LAYER0: load failed");
  // A failed load must leave the object unloaded, not half filled.
  EXPECT_FALSE(static_cast<XGeoVector*>(source.Objects[0])->IsLoaded());

  // The same drawing rewritten after reading with more or fewer vertices.
  const std::string polyline =
      "0|POLYLINE|66|1|0|VERTEX|10|1|20|1|30|1|0|VERTEX|10|2|20|2|30|2|0|VERTEX|10|3|20|3|30|3";
  // The first ending adds two vertices to the three counted at reading, making five; the second
  // only closes the polyline and goes with the one-vertex text below.
  for (const char* changed :
       {"|0|VERTEX|10|4|20|4|30|4|0|VERTEX|10|5|20|5|30|5|0|SEQEND", "|0|SEQEND"}) {
    SCOPED_TRACE(changed);
    XGeoBase b;
    XDxf s;
    const std::string path = Write("grew.dxf", DxfEntities(polyline + "|0|SEQEND"));
    ASSERT_TRUE(s.Read(path.c_str(), &b));
    ASSERT_EQ(s.Objects.size(), 1u);
    XGeoVector* v = static_cast<XGeoVector*>(s.Objects[0]);
    // The count taken at reading, which sizes what the load may fill.
    EXPECT_EQ(v->NbPt(), 3u);
    const std::string fewer = "0|POLYLINE|66|1|0|VERTEX|10|1|20|1|30|1";
    // Character 3 of the ending is 'S' in "|0|SEQEND" and 'V' in the other, which picks the text
    // to write. Both texts begin exactly like the drawing that was read, so the position the
    // object remembers still falls on its first vertex and only the number of vertices differs.
    ASSERT_TRUE(vtest::WriteFile(
        path, DxfEntities((changed[3] == 'S' ? fewer : polyline) + std::string(changed))));
    EXPECT_FALSE(v->LoadGeom());
    EXPECT_FALSE(v->IsLoaded());
  }
}

//-----------------------------------------------------------------------------
// Against GDAL
//-----------------------------------------------------------------------------

// Our object's vertices in the form of GdalGeometries (2D objects with Z 0).
std::vector<std::array<double, 3>> Vertices(XGeoVector* v) {
  // Stays empty when the load fails, so the comparison of sizes in the caller catches it.
  std::vector<std::array<double, 3>> out;
  XGeoLoad load(v);
  if (!load.Ok()) return out;
  for (uint32_t i = 0; i < v->NbPt(); i++)
    out.push_back({v->Pt(i).X, v->Pt(i).Y, v->Is3D() ? v->Z(i) : 0.0});
  return out;
}

TEST_F(DxfTest, FileWrittenByGdal) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::string path = ftest::DxfGdalFixture(m_Dir);
  ASSERT_FALSE(path.empty());
  XGeoBase base;
  ASSERT_TRUE(ImportDxf(&base, path));
  XGeoLayer* layer = base.FindLayer("fixture.dxf");
  ASSERT_NE(layer, nullptr);
  const auto gdal = ftest::DxfGdalByLayer(path);
  std::vector<std::string> classes;
  for (XGeoClass* cls : layer->Classes) classes.push_back(cls->Name());
  // Sorted because only the set of classes is checked here, not their order.
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ(classes, (std::vector<std::string>{"0", "LAYER0", "bati", "routes"}));
  // Layer "0" of the drawing and LAYER0, the class for entities without a layer, are two classes.
  // Every entity here names its layer, so LAYER0 stays empty.
  EXPECT_TRUE(base.FindClass("fixture.dxf", "LAYER0")->Objects.empty());

  // The kinds, in file order within each class.
  const std::map<std::string, std::vector<std::string>> kinds = {
      {"bati", {"Point2D", "Point3D", "Poly2D"}},
      {"routes", {"Line2D", "Line2D", "Poly2D"}},
      {"0", {"Line3D"}}};
  for (const auto& [name, expected] : kinds) {
    SCOPED_TRACE(name);
    XGeoClass* cls = base.FindClass("fixture.dxf", name);
    ASSERT_NE(cls, nullptr);
    // Checked first, because at() throws for a layer that GDAL does not list.
    ASSERT_EQ(gdal.count(name), 1u);
    const std::vector<std::string>& features = gdal.at(name);
    ASSERT_EQ(cls->Objects.size(), features.size());
    for (size_t i = 0; i < features.size(); i++) {
      SCOPED_TRACE(i);
      XGeoVector* v = cls->Objects[i];
      EXPECT_EQ(Kind(v), expected[i]);
      // Compared without a tolerance: both sides start from the same decimal text and must reach
      // the same doubles.
      const auto ours = Vertices(v);
      const auto theirs = ftest::ParseVertices(features[i]);
      ASSERT_EQ(ours.size(), theirs.size());
      for (size_t k = 0; k < ours.size(); k++) EXPECT_EQ(ours[k], theirs[k]) << "vertex " << k;
    }
  }
  // The 3D line through both axes keeps exactly its three vertices.
  XGeoVector* line3d = base.FindClass("fixture.dxf", "0")->Objects[0];
  EXPECT_EQ(Describe(line3d), "Line3D 0: 0 6862000 10,651100 0 20,651200 6862100 30");
}

// An INSERT is the point GDAL shows when it does not expand blocks.
TEST_F(DxfTest, InsertAsGdalShowsIt) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string path =
      Write("insert.dxf", DxfEntities("0|INSERT|8|bati|2|BLK|10|651000.5|20|6862000.25|30|0"));
  const auto run =
      vtest::RunProgram({"ogrinfo", "--config", "DXF_INLINE_BLOCKS", "FALSE", "-al", "-q", path});
  // GDAL's answer is checked first, so that the last line compares our reading with a point GDAL
  // really shows.
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("Layer (String) = bati"), std::string::npos) << run.out;
  ASSERT_NE(run.out.find("POINT Z (651000.5 6862000.25 0)"), std::string::npos) << run.out;
  XGeoBase base;
  XDxf source;
  // Reads the same bytes again through "t.dxf". The code 30 makes the point 3D even with a height
  // of 0.
  EXPECT_EQ(ReadText(vtest::ReadFile(path), source, base), "Point3D bati: 651000.5 6862000.25 0");
}

//-----------------------------------------------------------------------------
// Threads
//-----------------------------------------------------------------------------

// Drawing loads and unloads every object while the main thread reads them through the
// same source in reverse order; the objects' own arrays serve one caller at a time,
// so the second thread reads into arrays of its own.
TEST_F(DxfTest, TwoThreadsReadOneSource) {
  // Two forms in turn, so that both ways of reading vertices mix. For i = 4, a closed LWPOLYLINE
  // (4, 5), (5, 4), (5, 5), loaded as four vertices with the first repeated; for i = 3, a 3D
  // POLYLINE (3, 0, 4), (0, 4, 3), both ends on an axis.
  std::string body;
  for (int i = 0; i < 300; i++) {
    const std::string a = std::to_string(i), b = std::to_string(i + 1);
    if (i % 2 == 0)
      body += "0|LWPOLYLINE|8|l|90|3|70|1|10|" + a + "|20|" + b + "|10|" + b + "|20|" + a + "|10|" +
              b + "|20|" + b + "|";
    else
      body += "0|POLYLINE|8|p|66|1|10|0|20|0|30|0|0|VERTEX|10|" + a + "|20|0|30|" + b +
              "|0|VERTEX|10|0|20|" + b + "|30|" + a + "|0|SEQEND|";
  }
  XGeoBase base;
  XDxf source;
  ASSERT_TRUE(source.Read(Write("m.dxf", DxfEntities(body + "0|POINT|10|1|20|1")).c_str(), &base));
  ASSERT_EQ(source.Objects.size(), 301u);
  // What ReadVertices needs to find the vertices again, the offset in the file and which of the
  // two forms stands there, with the values they must give. z stays empty for a 2D object.
  struct Expected {
    uint64_t offset;
    bool polyline;
    std::vector<double> xy, z;
  };
  std::vector<Expected> expected;
  // The reference is taken on one thread, before the others start. The bound leaves out the last
  // object, the POINT, which has no vertex list.
  for (size_t i = 0; i + 1 < source.Objects.size(); i++) {
    XGeoVector* v = static_cast<XGeoVector*>(source.Objects[i]);
    ASSERT_TRUE(v->LoadGeom());
    Expected e;
    if (auto* poly = dynamic_cast<XDxfPoly2D*>(v)) {
      e.offset = poly->m_Offset;
      e.polyline = poly->m_bPolyline;
    } else {
      auto* line = dynamic_cast<XDxfLine3D*>(v);
      ASSERT_NE(line, nullptr);
      e.offset = line->m_Offset;
      e.polyline = line->m_bPolyline;
      e.z.assign(line->ZArray, line->ZArray + v->NbPt());
    }
    // Pts gives X and Y in turn in one flat array, hence two doubles per vertex.
    e.xy.assign(v->Pts(), v->Pts() + 2 * v->NbPt());
    expected.push_back(e);
    v->Unload();
  }
  // Each flag is written by one thread only and read after both joins, so neither needs to be
  // atomic.
  bool drawOk = true, readOk = true;
  // The only thread that touches the objects and their arrays. The other shares nothing with it
  // but the source and the reference, which both only read.
  std::thread draw([&] {
    for (int round = 0; round < 5; round++)
      for (size_t i = 0; i < expected.size(); i++) {
        XGeoVector* v = static_cast<XGeoVector*>(source.Objects[i]);
        // The vertices are looked at only when the load succeeded.
        if (!v->LoadGeom() ||
            std::vector<double>(v->Pts(), v->Pts() + 2 * v->NbPt()) != expected[i].xy)
          drawOk = false;
        v->Unload();
      }
  });
  std::thread reverse([&] {
    for (int round = 0; round < 5; round++)
      for (size_t i = expected.size(); i-- > 0;) {
        const Expected& e = expected[i];
        // Includes the repeated first vertex of a closed line: eight doubles for a triangle give n
        // = 4, the count the object itself has.
        const uint32_t n = uint32_t(e.xy.size() / 2);
        std::vector<double> xy(2 * n), z(n), range(2);
        // A 2D object passes null for both the heights and the range; a 3D one passes arrays for
        // both.
        if (!source.ReadVertices(e.offset, e.polyline, xy.data(), n,
                                 e.z.empty() ? nullptr : z.data(),
                                 e.z.empty() ? nullptr : range.data()) ||
            xy != e.xy || (!e.z.empty() && z != e.z))
          readOk = false;
      }
  });
  // Both threads must be joined before the flags are read, and before source, base and expected go
  // out of scope.
  draw.join();
  reverse.join();
  EXPECT_TRUE(drawOk);
  EXPECT_TRUE(readOk);
}

}  // namespace
