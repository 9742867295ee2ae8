// In-memory vector objects: building, copying, their <xgeovector> round trip, the
// ownership of their representation, and the data tests run on them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XGeoClass.h"
#include "XGeoFixtures.h"
#include "XGeoMap.h"
#include "XGeoMem.h"
#include "XParserXML.h"

#if defined(__SANITIZE_ADDRESS__)
// Only builds with the address sanitizer can see the size of single allocations. In the others
// nothing is recorded, g_nLargest stays 0, and a check that it is below a limit holds by itself.
#define VTEST_HAVE_ASAN 1
// Allocation hooks of the sanitizer run time (its header is not shipped with every
// compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// The largest block allocated while recording is on (sanitizer builds only).
std::atomic<bool> g_bRecord{false};
std::atomic<size_t> g_nLargest{0};

#if defined(VTEST_HAVE_ASAN)
// Runs inside every allocation of the process, perhaps on several threads, so it must not allocate
// itself. When the exchange fails it loads the current value into seen: with a size of 100 against
// 40, if another thread stores 200 first, seen becomes 200 and the loop ends without lowering the
// maximum.
void RecordMalloc(const volatile void*, size_t size) {
  if (!g_bRecord) return;
  size_t seen = g_nLargest;
  while (size > seen && !g_nLargest.compare_exchange_weak(seen, size)) {
  }
}
void IgnoreFree(const volatile void*) {}
#endif

void StartRecording() {
#if defined(VTEST_HAVE_ASAN)
  // A function static is set up once, so later calls do not install the hooks again. They stay in
  // place for the rest of the run, and g_bRecord decides whether a block is looked at.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(RecordMalloc, IgnoreFree);
  (void)installed;
#endif
  g_nLargest = 0;
  g_bRecord = true;
}

// Representations that count the live ones.
struct XCountedRepres : XGeoRepres {
  // One count for the whole program, so a test that compares it with 0 relies on the earlier tests
  // having released theirs. The destructor is virtual, which lets the count go down when an object
  // deletes its style as a plain XGeoRepres.
  static int alive;
  XCountedRepres() { ++alive; }
  ~XCountedRepres() override { --alive; }
};
int XCountedRepres::alive = 0;

std::vector<XPt3D> Flat(const std::vector<XPt2D>& points) {
  std::vector<XPt3D> v;
  for (const XPt2D& p : points) v.push_back(P2(p.X, p.Y));
  return v;
}

// The element is read only if the text parses, and the vector comes back in either case, so that a
// caller can look at what a refused reading left. The parser is gone by then: the vector must hold
// nothing that points into it. The ok pointer is always written and may not be null.
std::unique_ptr<XGeoMemVector> ReadXml(const std::string& text, bool* ok) {
  auto v = std::make_unique<XGeoMemVector>();
  XParserXML parser;
  *ok = parser.ParseBuffer(text) && v->XmlRead(parser, 0, nullptr);
  return v;
}

// The element of a small object; fields replace its lines by tag.
std::string Element(const std::string& nbPt, const std::string& nbPart, const std::string& parts,
                    const std::string& pt) {
  // The counts are taken as text so that a case can give a negative, huge or broken one. An empty
  // nbPart leaves its line out altogether, and parts goes in as it stands before the vertices,
  // which also lets a caller put a "z" element there.
  std::string s = "<xgeovector>\n<type> 6 </type>\n";
  if (!nbPart.empty()) s += "<nb_part> " + nbPart + " </nb_part>\n";
  s += "<nb_pt> " + nbPt + " </nb_pt>\n" + parts + "<pt> " + pt + " </pt>\n</xgeovector>\n";
  return s;
}

void ExpectEmpty(XGeoMemVector& v) {
  EXPECT_EQ(v.NbPt(), 0u);
  EXPECT_EQ(v.NbPart(), 0u);
  EXPECT_EQ(v.TypeVector(), 0);
  EXPECT_EQ(v.Pts(), nullptr);
  EXPECT_EQ(v.Parts(), nullptr);
  EXPECT_EQ(v.Zs(), nullptr);
  EXPECT_EQ(v.OwnRepres, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Building in memory

TEST(XGeoMem, AddPtFrameAndZRange) {
  // The origin case matters because a frame of zeros must not be taken for "not set yet", nor a
  // first vertex at (0, 0) be skipped. The single vertex at height -2 does the same for the
  // heights: a maximum that began at 0 would stay there and be wrong.
  struct Case {
    std::string name;
    std::vector<XPt3D> points;
    XFrame frame;
    double zmin, zmax;
  };
  const std::vector<Case> cases = {
      {"two vertices", {XPt3D(1, 2, 5), XPt3D(10, 20, 1)}, XFrame(1, 2, 10, 20), 1, 5},
      {"first vertex at the origin",
       {XPt3D(0, 0, 3), XPt3D(10, 20, 4)},
       XFrame(0, 0, 10, 20),
       3,
       4},
      {"one vertex", {XPt3D(-4, 7, -2)}, XFrame(-4, 7, -4, 7), -2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XGeoMemLine3D line;
    XGeoMemPoly3D poly;
    for (const XPt3D& p : c.points) {
      ASSERT_TRUE(line.AddPt(p.X, p.Y, p.Z));
      ASSERT_TRUE(poly.AddPt(p.X, p.Y, p.Z));
    }
    for (XGeoVector* v : std::vector<XGeoVector*>{&line, &poly}) {
      EXPECT_EQ(v->NbPt(), c.points.size());
      EXPECT_TRUE(v->Frame().Equal(c.frame));
      EXPECT_EQ(v->ZMin(), c.zmin);
      EXPECT_EQ(v->ZMax(), c.zmax);
      for (size_t i = 0; i < c.points.size(); ++i) {
        EXPECT_EQ(v->Pt(static_cast<uint32_t>(i)), ToXPt2D(c.points[i]));
        EXPECT_EQ(v->Z(static_cast<uint32_t>(i)), c.points[i].Z);
      }
    }
  }
  // Growing through many reallocations keeps every vertex and stays loaded.
  XGeoMemLine3D long_line;
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(long_line.AddPt(i, -i, i % 7));
  ASSERT_EQ(long_line.NbPt(), 5000u);
  for (uint32_t i = 0; i < 5000; ++i) {
    // The index is unsigned, so it is converted before the sign changes: for i = 1, negating it
    // directly would give 4294967295 and not -1.
    ASSERT_EQ(long_line.Pt(i), XPt2D(i, -static_cast<double>(i)));
    ASSERT_EQ(long_line.Z(i), i % 7);
  }
  EXPECT_TRUE(long_line.Frame().Equal(XFrame(0, -4999, 4999, 0)));
  EXPECT_EQ(long_line.ZMin(), 0);
  EXPECT_EQ(long_line.ZMax(), 6);
  EXPECT_NEAR(long_line.Length(), 4999 * std::sqrt(2.0), 1e-6);
}

TEST(XGeoMem, UnloadKeepsTheGeometryAndClearGeomReleasesIt) {
  XGeoMemLine3D line;
  line.AddPt(0, 0, 1);
  line.AddPt(3, 4, 2);
  EXPECT_TRUE(line.LoadGeom());
  // For an object in memory Unload must do nothing, since there is no file to read the vertices
  // from again; the length of the 3-4-5 segment is still there afterwards. ClearGeom is the call
  // that really drops them, and it leaves KeepGeom set, so the object can be built again.
  line.Unload();
  EXPECT_TRUE(line.IsLoaded());
  EXPECT_EQ(line.Length(), 5);
  line.ClearGeom();
  EXPECT_EQ(line.NbPt(), 0u);
  EXPECT_FALSE(line.IsLoaded());
  EXPECT_TRUE(line.KeepGeom);
  // Building again after clearing starts afresh.
  ASSERT_TRUE(line.AddPt(7, 8, 9));
  EXPECT_EQ(line.NbPt(), 1u);
  EXPECT_TRUE(line.Frame().Equal(XFrame(7, 8, 7, 8)));

  XGeoMemMPoly2D poly2;
  ASSERT_TRUE(poly2.Alloc(1, 3));
  XGeoMemMPoly3D poly3;
  XGeoMemPoly3D poly;
  poly.AddPt(1, 1, 1);
  for (XGeoVector* v : std::vector<XGeoVector*>{&poly2, &poly}) {
    v->Unload();
    EXPECT_TRUE(v->IsLoaded());
  }
  EXPECT_TRUE(poly3.LoadGeom());
  for (XGeoVector* v : std::vector<XGeoVector*>{&line, &poly2, &poly3, &poly})
    EXPECT_NE(v->State & XGeoStateMarker, 0u);
}

TEST(XGeoMem, RemoveLastPt) {
  XGeoMemLine3D line;
  line.AddPt(0, 0, 10);
  line.AddPt(5, 5, 20);
  line.AddPt(9, 1, 30);
  line.RemoveLastPt();
  EXPECT_EQ(line.NbPt(), 2u);
  // The removed vertex was (9, 1, 30), yet the frame still reaches X = 9 and the height range 30.
  // Neither shrinks on removal, so they bound the vertices but may be wider than they are.
  EXPECT_TRUE(line.Frame().Equal(XFrame(0, 0, 9, 5)));
  EXPECT_EQ(line.ZMin(), 10);
  EXPECT_EQ(line.ZMax(), 30);
  // The next vertex takes the freed place.
  ASSERT_TRUE(line.AddPt(2, 2, 15));
  EXPECT_EQ(line.NbPt(), 3u);
  EXPECT_EQ(line.Pt(2), XPt2D(2, 2));

  XGeoMemLine3D single;
  single.AddPt(1, 1, 1);
  single.RemoveLastPt();
  EXPECT_EQ(single.NbPt(), 0u);
  // Taking away the only vertex leaves the same state as ClearGeom: not loaded, with KeepGeom
  // still set.
  EXPECT_FALSE(single.IsLoaded());
  EXPECT_TRUE(single.KeepGeom);
}

TEST(XGeoMem, NewPointAndRotation) {
  XGeoMemPoint3D point;
  std::vector<std::string> list = {"left over"};
  EXPECT_TRUE(point.ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"Nom", "", "Importance", "10"}));
  EXPECT_EQ(point.Z(0), XGEO_NO_DATA);
  EXPECT_NE(point.State & XGeoStateMarker, 0u);
  EXPECT_EQ(point.Importance(), 10);
  EXPECT_TRUE(point.SetPosition(3, 4, 5));
  EXPECT_EQ(point.Pt(0), XPt2D(3, 4));
  EXPECT_EQ(point.ZMax(), 5);

  struct Case {
    std::vector<std::string> attributes;
    uint16_t rotation;
  };
  const std::vector<Case> cases = {
      {{"rotation", "45"}, 45},   {{"Nom", "a"}, 0},        {{"rotation", "abc"}, 0},
      {{"rotation", ""}, 0},      {{"ROTATION", "90"}, 90}, {{"rotation", "30.7"}, 30},
      {{"rotation", "65537"}, 1},
  };
  // The same point goes through all the cases, so the order tells something too: after 45, a list
  // without a rotation brings it back to 0. The name matches in capitals, text that is not a
  // number gives 0, a fraction is cut off, and 65537 wraps in 16 bits to 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes.back());
    EXPECT_TRUE(point.WriteAttributes(c.attributes));
    EXPECT_EQ(point.Rotation(), c.rotation);
  }
}

TEST(XGeoMem, AllocSetPtAndSetPart) {
  XGeoMemMPoly2D poly;
  EXPECT_FALSE(poly.Alloc(-1, 4));
  EXPECT_FALSE(poly.Alloc(1, -4));
  EXPECT_EQ(poly.Pts(), nullptr);
  ASSERT_TRUE(poly.Alloc(2, 4));
  EXPECT_EQ(poly.NbPt(), 4u);
  EXPECT_EQ(poly.NbPart(), 2u);
  EXPECT_TRUE(poly.Frame().Equal(XFrame(0, 0, 0, 0)));
  // The last argument is the index, from 0 to 3 for the four vertices allocated, so 4 is refused.
  // The frame grows with each vertex set. SetPart works the same way, the start index first and
  // then the part number, which is why part 1 starts at vertex 2.
  EXPECT_TRUE(poly.SetPt(0, 0, 0));
  EXPECT_TRUE(poly.SetPt(10, 20, 1));
  EXPECT_TRUE(poly.SetPt(-5, 3, 3));
  EXPECT_TRUE(poly.Frame().Equal(XFrame(-5, 0, 10, 20)));
  EXPECT_FALSE(poly.SetPt(1, 1, 4));
  EXPECT_TRUE(poly.SetPart(0, 0));
  EXPECT_TRUE(poly.SetPart(2, 1));
  EXPECT_FALSE(poly.SetPart(3, 2));
  EXPECT_EQ(poly.Part(1), 2);
  // The object has vertices: a new allocation is refused and changes nothing.
  const double* pts = poly.Pts();
  EXPECT_FALSE(poly.Alloc(1, 10));
  EXPECT_EQ(poly.Pts(), pts);
  EXPECT_EQ(poly.NbPt(), 4u);
  EXPECT_EQ(poly.Pt(1), XPt2D(10, 20));
}

TEST(XGeoMem, PolygonCopiesCloseTheirRing) {
  struct Case {
    std::string name;
    std::vector<XPt3D> points;
    bool expected;
    // Expected number of vertices: an open line of 4 gets a copy of its first one at the end and
    // has 5, while a ring that is closed already stays at 4. Two vertices enclose no surface, so
    // the copy is refused and the object stays empty.
    uint32_t count;
  };
  const std::vector<Case> cases = {
      {"open 4-vertex line",
       {XPt3D(0, 0, 1), XPt3D(0, 4, 2), XPt3D(4, 4, 3), XPt3D(4, 0, 4)},
       true,
       5},
      {"closed 4-vertex ring",
       {XPt3D(0, 0, 1), XPt3D(0, 4, 2), XPt3D(4, 4, 3), XPt3D(0, 0, 1)},
       true,
       4},
      {"two vertices", {XPt3D(0, 0, 1), XPt3D(0, 4, 2)}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XTestLine3D source(c.points);
    ASSERT_TRUE(source.LoadGeom());
    XGeoMemPoly3D copy;
    EXPECT_EQ(copy.CopyGeom(&source), c.expected);
    ASSERT_EQ(copy.NbPt(), c.count);
    if (!c.expected) continue;
    EXPECT_EQ(copy.Pt(c.count - 1), copy.Pt(0));
    EXPECT_EQ(copy.Z(c.count - 1), copy.Z(0));
    EXPECT_EQ(copy.TypeVector(), XGeoVectorPoly3D);
    EXPECT_EQ(copy.ZMin(), source.ZMin());
    EXPECT_EQ(copy.ZMax(), source.ZMax());
    EXPECT_TRUE(copy.Frame().Equal(source.Frame()));
    // The copy keeps growing from its copied vertices.
    ASSERT_TRUE(copy.AddPt(9, 9, 9));
    EXPECT_EQ(copy.NbPt(), c.count + 1);
    EXPECT_EQ(copy.Pt(1), ToXPt2D(c.points[1]));
  }
}

// ---------------------------------------------------------------------------------
// Copies

TEST(XGeoMem, VectorCopies) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<XGeoVector>()> make;
    // A copy takes the 3D kind that matches its source, even from a 2D one, whose heights are then
    // 0 with a range of 0 to 0. Lines and polygons of a single part get one part starting at 0,
    // while points and multipoints have no part at all.
    int type;
    std::vector<double> z;
    double zmin, zmax;
    std::vector<int> parts;
  };
  const std::vector<Case> cases = {
      {"2D polygon",
       [] {
         return std::make_unique<XTestPoly2D>(Flat({{0, 0}, {0, 1}, {1, 1}, {0, 0}}));
       },
       XGeoVectorPoly3D,
       {0, 0, 0, 0},
       0,
       0,
       {0}},
      {"2D multipoint",
       [] {
         return std::make_unique<XCountingGeom<XGeoMPoint2D>>(Flat({{0, 0}, {2, 3}, {5, 1}}));
       },
       XGeoVectorMPoint3D,
       {0, 0, 0},
       0,
       0,
       {}},
      {"single 2D point",
       [] { return std::make_unique<XAttrPoint<>>(4, 5); },
       XGeoVectorPoint3D,
       {0},
       0,
       0,
       {}},
      {"single 3D point",
       [] {
         auto p = std::make_unique<XAttrPoint<XGeoPoint3D>>(4, 5);
         p->PointZ = 12;
         return p;
       },
       XGeoVectorPoint3D,
       {12},
       12,
       12,
       {}},
      {"3D line",
       [] {
         return std::make_unique<XTestLine3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 7), XPt3D(1, 0, -2), XPt3D(2, 1, 3)});
       },
       XGeoVectorLine3D,
       {7, -2, 3},
       -2,
       7,
       {0}},
      {"2D multi-part line",
       [] {
         return std::make_unique<XTestMLine2D>(Flat({{0, 0}, {1, 0}, {5, 5}, {6, 5}}),
                                               std::vector<int32_t>{0, 2});
       },
       XGeoVectorMLine3D,
       {0, 0, 0, 0},
       0,
       0,
       {0, 2}},
      {"3D multipolygon",
       [] {
         return std::make_unique<XTestMPoly3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 1), XPt3D(0, 2, 1), XPt3D(2, 2, 1), XPt3D(0, 0, 1),
                                XPt3D(5, 5, 2), XPt3D(5, 6, 2), XPt3D(6, 6, 2), XPt3D(5, 5, 2)},
             std::vector<int32_t>{0, 4});
       },
       XGeoVectorMPoly3D,
       {1, 1, 1, 1, 2, 2, 2, 2},
       1,
       2,
       {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XGeoVector> source = c.make();
    ASSERT_TRUE(source->LoadGeom());
    // The source gets a style of its own so that the null pointer expected on the copy means
    // something; without it the copy would have nothing to take.
    XGeoRepres* own = new XGeoRepres;
    own->owned = true;
    source->SetRepres(own);
    XGeoMemVector copy;
    copy.AttributList = {"old", "list"};
    ASSERT_TRUE(copy.CopyGeom(source.get()));
    EXPECT_EQ(copy.TypeVector(), c.type);
    ASSERT_EQ(copy.NbPt(), source->NbPt());
    EXPECT_TRUE(copy.Frame().Equal(source->Frame()));
    for (uint32_t i = 0; i < copy.NbPt(); ++i) {
      EXPECT_EQ(copy.Pt(i), source->Pt(i)) << i;
      EXPECT_EQ(copy.Z(i), c.z[i]) << i;
    }
    EXPECT_EQ(copy.ZMin(), c.zmin);
    EXPECT_EQ(copy.ZMax(), c.zmax);
    ASSERT_EQ(copy.NbPart(), c.parts.size());
    for (size_t p = 0; p < c.parts.size(); ++p)
      EXPECT_EQ(copy.Part(static_cast<int>(p)), c.parts[p]);
    std::vector<std::string> expected;
    if (!source->ReadAttributes(expected)) expected.clear();
    EXPECT_EQ(copy.AttributList, expected);
    EXPECT_TRUE(copy.Is3D());
    EXPECT_EQ(copy.OwnRepres, nullptr);  // this copy takes no representation
  }
}

TEST(XGeoMem, CopiesTakeAttributesAndTheirOwnRepresentation) {
  XGeoClass cls;
  cls.ClassRepres.color = 0x112233;
  struct Case {
    std::string name;
    bool inClass;
    int own;  // 0 none, 1 an own style, 2 the class's style set as own
    bool copied;
  };
  const std::vector<Case> cases = {
      {"own style in a class", true, 1, true}, {"own style without class", false, 1, true},
      {"class style", true, 0, false},         {"the class's style given as own", true, 2, false},
      {"no style at all", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XTestLine3D source({XPt3D(0, 0, 1), XPt3D(4, 0, 2), XPt3D(4, 4, 3)});
    source.attributes = {"NOM", "Pont", "SOURCE", "BD"};
    ASSERT_TRUE(source.LoadGeom());
    if (c.inClass) source.OwnerClass = &cls;
    XGeoRepres* own = nullptr;
    if (c.own == 1) {
      own = new XGeoRepres;
      own->name = "propre";
      own->color = 0x00FF00;
      own->min_scale = 5000;
      own->owned = true;
      source.SetRepres(own);
    } else if (c.own == 2) {
      // Set directly and not through SetRepres, because this style is a member of the class and
      // belongs to it. The copies must recognise it by its address and take no style.
      source.OwnRepres = &cls.ClassRepres;
    }
    XGeoMemLine3D line;
    XGeoMemPoly3D poly;
    XGeoMemPoint3D point;
    // The line already has a style before copying. In the cases where the source has none of its
    // own to give, the old one must go as well, and the pointer is expected to be null.
    line.SetRepres(new XGeoRepres);  // replaced by the copy
    ASSERT_TRUE(line.CopyGeom(&source));
    ASSERT_TRUE(poly.CopyGeom(&source));
    ASSERT_TRUE(point.CopyGeom(&source));
    for (XGeoVector* copy : std::vector<XGeoVector*>{&line, &poly, &point}) {
      std::vector<std::string> list;
      ASSERT_TRUE(copy->ReadAttributes(list));
      EXPECT_EQ(list, source.attributes);
      if (c.copied) {
        ASSERT_NE(copy->OwnRepres, nullptr);
        EXPECT_NE(copy->OwnRepres, own);
        EXPECT_TRUE(*copy->OwnRepres == *own);
        EXPECT_TRUE(copy->OwnRepres->owned);
      } else {
        EXPECT_EQ(copy->OwnRepres, nullptr);
      }
    }
    EXPECT_EQ(point.Pt(0), XPt2D(0, 0));
    EXPECT_EQ(point.Z(0), 1);
    EXPECT_EQ(line.NbPt(), 3u);
    EXPECT_EQ(poly.NbPt(), 4u);
    // The pointer is taken back before the source is destroyed, so that its destructor cannot take
    // the class's member for a style to delete.
    if (c.own == 2) source.OwnRepres = nullptr;
  }
  // Refused copies.
  XTestLine3D one({XPt3D(1, 1, 1)});
  XTestLine3D none({});
  ASSERT_TRUE(one.LoadGeom());
  XGeoMemLine3D line;
  XGeoMemPoint3D point;
  // A line needs two vertices and a point only one, so the same source is refused by the first and
  // accepted by the second. A null source gives false, too.
  EXPECT_FALSE(line.CopyGeom(&one));
  EXPECT_FALSE(point.CopyGeom(&none));
  EXPECT_TRUE(point.CopyGeom(&one));
  EXPECT_FALSE(line.CopyGeom(nullptr));
}

// ---------------------------------------------------------------------------------
// <xgeovector>

TEST(XGeoMem, XmlRoundTrip) {
  struct Case {
    std::string name;
    std::function<std::unique_ptr<XGeoVector>()> make;
  };
  const std::vector<Case> cases = {
      {"3D line",
       [] {
         return std::make_unique<XTestLine3D>(
             std::vector<XPt3D>{XPt3D(100.5, 200.25, 7.5), XPt3D(101, 203, -2), XPt3D(99, 201, 3)});
       }},
      {"2D line",
       [] {
         return std::make_unique<XTestLine2D>(Flat({{1, 2}, {3.5, 4}}));
       }},
      {"3D multipolygon of 3 parts",
       [] {
         return std::make_unique<XTestMPoly3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 1), XPt3D(0, 9, 1), XPt3D(9, 9, 1), XPt3D(0, 0, 1),
                                XPt3D(1, 1, 2), XPt3D(1, 2, 2), XPt3D(2, 2, 2), XPt3D(1, 1, 2),
                                XPt3D(5, 5, 3), XPt3D(5, 6, 4), XPt3D(6, 6, 5), XPt3D(5, 5, 3)},
             std::vector<int32_t>{0, 4, 8});
       }},
      {"2D multi-part line of 3 parts",
       [] {
         return std::make_unique<XTestMLine2D>(
             Flat({{0, 0}, {1, 0}, {5, 5}, {6, 5}, {7, 7}, {8, 8}, {9, 7}}),
             std::vector<int32_t>{0, 2, 4});
       }},
  };
  vtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XGeoVector> source = c.make();
    // The values hold what XML has to escape, a byte outside ASCII and an empty text, and all must
    // come back unchanged. The letter after \xE9 is no hexadecimal digit, so the escape ends there
    // and the literal needs no split.
    const std::vector<std::string> attributes = {
        "NOM", "Rue <de> l'\xE9glise & co", "Vide", "", "SOURCE", "BD"};
    ASSERT_TRUE(source->WriteAttributes(attributes));
    ASSERT_TRUE(source->LoadGeom());
    XGeoRepres* own = new XGeoRepres;
    own->name = "style & co";
    own->color = 0x123456;
    own->size = 4;
    own->zorder = 77;
    own->owned = true;
    source->SetRepres(own);
    std::ostringstream out;
    ASSERT_TRUE(source->XmlWrite(out));

    bool ok = false;
    std::unique_ptr<XGeoMemVector> read = ReadXml(out.str(), &ok);
    ASSERT_TRUE(ok) << out.str();
    EXPECT_EQ(read->TypeVector(), source->TypeVector());
    ASSERT_EQ(read->NbPt(), source->NbPt());
    ASSERT_EQ(read->NbPart(), source->NbPart());
    for (uint32_t i = 0; i < read->NbPt(); ++i) {
      EXPECT_EQ(read->Pt(i), source->Pt(i)) << i;
      EXPECT_EQ(read->Z(i), source->Z(i)) << i;
    }
    for (uint32_t p = 0; p < read->NbPart(); ++p)
      EXPECT_EQ(read->Part(static_cast<int>(p)), source->Part(static_cast<int>(p)));
    if (source->Is3D()) {
      EXPECT_EQ(read->ZMin(), source->ZMin());
      EXPECT_EQ(read->ZMax(), source->ZMax());
    } else {
      EXPECT_EQ(read->ZRange(), nullptr);  // no present height, no range
    }
    EXPECT_TRUE(read->Frame().Equal(source->Frame()));
    EXPECT_EQ(read->AttributList, attributes);
    ASSERT_NE(read->OwnRepres, nullptr);
    EXPECT_TRUE(*read->OwnRepres == *own);

    // Written again, the element is the same.
    std::ostringstream again;
    ASSERT_TRUE(read->XmlWrite(again));
    // Comparing the whole text catches what the checks above do not look at, such as a number
    // written with too few digits or a field lost in the reading.
    EXPECT_EQ(again.str(), out.str());

    if (vtest::HaveOracle("xmllint")) {
      const std::string path = dir.File("element.xml");
      // The element has no declaration and may not be alone in a file, so it is wrapped for
      // xmllint. The encoding is named because a lone byte E9 is not valid UTF-8, which a parser
      // assumes by default.
      ASSERT_TRUE(vtest::WriteFile(
          path,
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\n" + out.str() + "</root>\n"));
      vtest::ProgramResult r = vtest::RunProgram({"xmllint", "--noout", path});
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

TEST(XGeoMem, XmlReadCounts) {
  struct Case {
    std::string name;
    std::string text;
    bool expected;
    uint32_t nbPt, nbPart;
  };
  // The counts must be covered by what the element holds. Three vertices need 6 numbers: 5 are
  // refused, and so is a word among them, while an extra number after those needed is ignored.
  // Part starts may be spread over several elements or share one, but there must be as many as
  // nb_part says. A missing nb_part means no parts, and an empty element reads as an empty object.
  const std::vector<Case> cases = {
      {"without nb_part", Element("2", "", "", "1 2 3 4"), true, 2, 0},
      {"nb_part 2 over one integer", Element("2", "2", "<part> 0 </part>\n", "1 2 3 4"), false, 0,
       0},
      {"nb_part 2 over two elements",
       Element("3", "2", "<part> 0 </part>\n<part> 1 </part>\n", "1 2 3 4 5 6"), true, 3, 2},
      {"nb_part 2 in one element", Element("3", "2", "<part> 0 2 </part>\n", "1 2 3 4 5 6"), true,
       3, 2},
      {"part start that is not a number", Element("3", "2", "<part> 0 x </part>\n", "1 2 3 4 5 6"),
       false, 0, 0},
      {"negative nb_part", Element("2", "-2", "", "1 2 3 4"), false, 0, 0},
      {"negative nb_pt", Element("-3", "", "", "1 2 3 4"), false, 0, 0},
      {"fewer numbers than 2 x nb_pt", Element("3", "", "", "1 2 3 4 5"), false, 0, 0},
      {"a word in the numbers", Element("3", "", "", "1 2 3 abc 5 6"), false, 0, 0},
      {"more numbers than needed", Element("2", "", "", "1 2 3 4 5"), true, 2, 0},
      {"no element", "<autre> <nb_pt> 2 </nb_pt> </autre>", false, 0, 0},
      {"nothing in the element", "<xgeovector> </xgeovector>", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XGeoMemVector v;
    XParserXML parser;
    ASSERT_TRUE(parser.ParseBuffer(c.text));
    // Recording begins after the parsing and ends right after the reading, so that the blocks of
    // the parser and of the checks are not counted.
    StartRecording();
    EXPECT_EQ(v.XmlRead(parser, 0, nullptr), c.expected);
    g_bRecord = false;
    EXPECT_LT(g_nLargest.load(), 4096u);  // nothing sized by the counts alone
    EXPECT_EQ(v.NbPt(), c.nbPt);
    EXPECT_EQ(v.NbPart(), c.nbPart);
    EXPECT_TRUE(v.NbPt() == 0 || v.Pts() != nullptr);
    if (!c.expected) ExpectEmpty(v);
  }
}

TEST(XGeoMem, XmlReadRefusesAHugeCountWithoutAllocating) {
  XGeoMemVector v;
  v.AttributList = {"a", "b"};
  XParserXML parser;
  // A thousand million vertices would take 16 bytes each for X and Y alone, about 16 GB, while the
  // element holds 6 numbers. The count has to be compared with the numbers present before any
  // array is sized by it.
  ASSERT_TRUE(parser.ParseBuffer(Element("1000000000", "1", "<part> 0 </part>\n", "1 2 3 4 5 6")));
  StartRecording();
  EXPECT_FALSE(v.XmlRead(parser, 0, nullptr));
  g_bRecord = false;
#if defined(VTEST_HAVE_ASAN)
  EXPECT_LT(g_nLargest.load(), 4096u);
#endif
  ExpectEmpty(v);
  // This kind reports itself as loaded even with no vertices, unlike the line that was cleared in
  // an earlier test.
  EXPECT_TRUE(v.IsLoaded());
}

TEST(XGeoMem, XmlReadHeightsAndTexts) {
  const std::string text =
      "<xgeovector>\n<layer> Routes &#38; chemins </layer>\n<class> R&#60;1&#62; </class>\n"
      "<type> 6 </type>\n<nb_part> 1 </nb_part>\n<nb_pt> 3 </nb_pt>\n<part> 0 </part>\n"
      "<pt> 0 0 1 1 2 2 </pt>\n<z> -1e+38 5 2 </z>\n</xgeovector>\n";
  bool ok = false;
  auto v = ReadXml(text, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(v->LayerName, "Routes & chemins");
  EXPECT_EQ(v->ClassName, "R<1>");
  EXPECT_EQ(v->Z(0), XGEO_NO_DATA);
  EXPECT_EQ(v->Z(1), 5);
  // The first height, -1e38, is the no-data value and stays out of the range, which therefore runs
  // from 2 to 5 and not from -1e38.
  EXPECT_EQ(v->ZMin(), 2);
  EXPECT_EQ(v->ZMax(), 5);

  // A "z" short of nb_pt, or none, gives no heights.
  for (const std::string& z : {std::string("<z> 1 2 </z>\n"), std::string()}) {
    auto w = ReadXml(Element("3", "", z, "0 0 1 1 2 2"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(w->Zs(), nullptr);
    EXPECT_EQ(w->ZRange(), nullptr);
    EXPECT_EQ(w->Z(1), XGEO_NO_DATA);
  }
}

// ---------------------------------------------------------------------------------
// Ownership of the representation

TEST(XGeoMem, ObjectsDeleteTheirOwnRepresentation) {
  XGeoClass cls;
  XTestLine3D source({XPt3D(0, 0, 1), XPt3D(4, 0, 2), XPt3D(4, 4, 3)});
  ASSERT_TRUE(source.LoadGeom());
  source.OwnerClass = &cls;
  XGeoRepres* sourceStyle = new XGeoRepres;
  sourceStyle->owned = true;
  source.SetRepres(sourceStyle);
  std::string element;
  {
    // A vector without vertices still writes its style, which gives a small element that makes
    // each reading below allocate a representation.
    XGeoMemVector v;
    v.SetRepres(new XGeoRepres);
    std::ostringstream out;
    ASSERT_TRUE(v.XmlWrite(out));
    element = out.str();
  }

  using Make = std::function<XGeoVector*(int)>;
  const std::vector<std::pair<std::string, Make>> makers = {
      {"vector", [](int) { return new XGeoMemVector; }},
      {"point", [](int) { return new XGeoMemPoint3D; }},
      {"line", [](int) { return new XGeoMemLine3D; }},
      {"polygon", [](int) { return new XGeoMemPoly3D; }},
      {"multipolygon 2D", [](int) { return new XGeoMemMPoly2D; }},
      {"multipolygon 3D", [](int) { return new XGeoMemMPoly3D; }},
  };
  for (const auto& maker : makers) {
    SCOPED_TRACE(maker.first);
    for (int i = 0; i < 1000; ++i) {
      XGeoVector* v = maker.second(i);
      XCountedRepres* style = new XCountedRepres;
      // The flag alternates to show that these objects delete their style whatever it says. Every
      // third turn also replaces the style, so the first must be deleted by SetRepres and the
      // second by the destructor; one missed would leave the count above 0.
      style->owned = (i % 2) == 0;
      v->SetRepres(style);
      if (i % 3 == 1) v->SetRepres(new XCountedRepres);  // the first one goes at once
      EXPECT_EQ(v->OwnRepres != nullptr, true);
      delete v;
    }
    EXPECT_EQ(XCountedRepres::alive, 0);
  }
  // Representations made by the copies and by the reading.
  for (int i = 0; i < 1000; ++i) {
    XGeoMemLine3D* line = new XGeoMemLine3D;
    XGeoMemPoly3D* poly = new XGeoMemPoly3D;
    XGeoMemPoint3D* point = new XGeoMemPoint3D;
    ASSERT_TRUE(line->CopyGeom(&source));
    ASSERT_TRUE(poly->CopyGeom(&source));
    ASSERT_TRUE(point->CopyGeom(&source));
    // The copies just made have styles of their own, so the change reaches only those of the next
    // turn. Both values of the flag are thus copied and then deleted in the course of the loop.
    sourceStyle->owned = (i % 2) == 0;  // the copies' flag follows; they delete it anyway
    ASSERT_NE(line->OwnRepres, nullptr);
    delete line;
    delete poly;
    delete point;
    XGeoMemVector* read = new XGeoMemVector;
    XParserXML parser;
    ASSERT_TRUE(parser.ParseBuffer(element));
    ASSERT_TRUE(read->XmlRead(parser, 0, nullptr));
    ASSERT_NE(read->OwnRepres, nullptr);
    read->OwnRepres->owned = (i % 2) == 0;
    if (i % 2) {
      ASSERT_TRUE(read->XmlRead(parser, 0, nullptr));  // reading again replaces it
    }
    delete read;
  }
  // The last turn has an odd number and left the flag false; the source gets back the value it
  // began with before it is destroyed.
  sourceStyle->owned = true;
  // A representation left behind by a copy or a reading is reported by the leak
  // checker when the test ends.
}

// ---------------------------------------------------------------------------------
// Data tests on in-memory objects

TEST(XGeoMem, DataTestsKeepTheGeometryInMemory) {
  // The points are chosen to give each test something to find: the line passes (2, 2) twice at
  // different heights, its last vertex is repeated, and the heights of 0 are gaps, the first of
  // which is filled with 10 from its neighbour.
  const std::vector<XPt3D> points = {XPt3D(0, 0, 0), XPt3D(2, 2, 10), XPt3D(4, 0, 0),
                                     XPt3D(4, 4, 0), XPt3D(2, 2, 40), XPt3D(0, 4, 40),
                                     XPt3D(0, 4, 40)};
  XTestLine3D file(points);
  XGeoMemLine3D line;
  for (const XPt3D& p : points) line.AddPt(p.X, p.Y, p.Z);
  XGeoMemVector copy;
  ASSERT_TRUE(file.LoadGeom());
  ASSERT_TRUE(copy.CopyGeom(&file));
  file.Unload();
  XTestLine3D filled(points);
  ASSERT_TRUE(filled.InterpolateZ());

  for (XGeoVector* v : std::vector<XGeoVector*>{&line, &copy}) {
    // Kept to show at the end that the tests worked on the same array, neither releasing nor
    // moving it.
    const double* pts = v->Pts();
    XPt2D where, whereFile;
    EXPECT_EQ(v->FindAutoIntersection(where, false), file.FindAutoIntersection(whereFile, false));
    EXPECT_EQ(where, whereFile);
    EXPECT_EQ(v->FindDoublon(where), file.FindDoublon(whereFile));
    EXPECT_EQ(where, whereFile);
    XPt3D w3, w3File;
    EXPECT_EQ(v->FindZAberrant(w3, -999), file.FindZAberrant(w3File, -999));
    EXPECT_EQ(w3, w3File);
    std::string source, sourceFile;
    EXPECT_EQ(v->CheckNoZ(source), file.CheckNoZ(sourceFile));
    EXPECT_EQ(source, sourceFile);
    EXPECT_DOUBLE_EQ(v->ZMean(), file.ZMean());
    // The filled heights stay with an in-memory object.
    std::vector<double> samples;
    // Has to come after the comparisons with the file object: SampleZ fills the missing heights
    // for good in an in-memory object, and CheckNoZ, FindZAberrant and ZMean would then see other
    // values than the file gives.
    EXPECT_TRUE(v->SampleZ(samples, 1.0));
    for (uint32_t i = 0; i < v->NbPt(); ++i) EXPECT_EQ(v->Z(i), filled.Z(i)) << i;
    EXPECT_EQ(v->Z(0), 10);
    EXPECT_EQ(v->ZMin(), 10);
    std::vector<XPt3D> dense;
    EXPECT_TRUE(v->Densify3D(dense, 1.0));
    EXPECT_TRUE(v->IsLoaded());
    EXPECT_EQ(v->Pts(), pts);
  }
}

// A tool's source owns its in-memory objects: emptying it takes them out of their class
// and deletes them with their representations.
TEST(XGeoMem, SourceOwnsItsObjects) {
  // Declared before the source, so it is destroyed after it and the objects never outlive the
  // class they point to.
  XGeoClass cls;
  XGeoMap source("Ecoulement");
  for (int i = 0; i < 100; ++i) {
    XGeoMemLine3D* line = new XGeoMemLine3D;
    line->AddPt(i, 0, 10 + i);
    line->AddPt(i, 5, 20 + i);
    XGeoMemPoint3D* point = new XGeoMemPoint3D;
    point->SetPosition(i, -1, 5);
    for (XGeoVector* v : std::vector<XGeoVector*>{line, point}) {
      v->SetRepres(new XCountedRepres);  // not flagged as owned
      v->OwnerClass = &cls;
      ASSERT_TRUE(cls.AddVector(v));
      ASSERT_TRUE(source.AddObject(v));
    }
  }
  // The lowest height is that of the points, 5, and the highest is the second vertex of the last
  // line, 20 + 99 = 119.
  EXPECT_EQ(source.ZMin(), 5);
  EXPECT_EQ(source.ZMax(), 119);
  EXPECT_EQ(XCountedRepres::alive, 200);
  // Each object is listed both in the class and in the source, but only the source deletes it. It
  // must leave the class's list as well, which would otherwise keep pointers to deleted objects.
  ASSERT_TRUE(source.DeleteAll());
  EXPECT_TRUE(source.Objects.empty());
  EXPECT_TRUE(cls.Objects.empty());
  EXPECT_EQ(XCountedRepres::alive, 0);
}
