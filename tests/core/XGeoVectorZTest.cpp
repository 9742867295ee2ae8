// The data tests of vertices and heights and the height tools of the vector interface:
// results, output arguments and the load state each leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XGeoFixtures.h"

namespace {

// FindZAberrant is expected to write this into its output argument when it has no position to
// report, on success as well as on failure.
const XPt3D kUnset(XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA);

// A 3D line along X at unit spacing with the given heights.
std::unique_ptr<XTestLine3D> LineZ(const std::vector<double>& z, double spacing = 1.0) {
  // Vertex i lands at X = spacing * i with Y = 0, so at unit spacing the X of a reported position
  // is also the index of the vertex: a spike at index 4 is expected at X = 4.
  std::vector<XPt3D> v;
  for (size_t i = 0; i < z.size(); ++i) v.emplace_back(spacing * i, 0.0, z[i]);
  return std::make_unique<XTestLine3D>(v);
}

// Turns X, Y tables into the XPt3D lists handed to the fixtures, so that the case tables can leave
// heights out.
std::vector<XPt3D> Flat(const std::vector<XPt2D>& points) {
  std::vector<XPt3D> v;
  for (const XPt2D& p : points) v.push_back(P2(p.X, p.Y));
  return v;
}

// The repeated-vertex test compared pair by pair in (i, j) order.
bool PairwiseAutoIntersection(XGeoVector& v, XPt2D& where, bool adjacent) {
  // Quadratic reference for FindAutoIntersection. It has to keep the same side effect as well as
  // the same answer, since the random test compares both the result and the content of where.
  const uint32_t n = v.NbPt();
  // This return comes before LoadGeom, so there is nothing to unload. Two equal vertices alone
  // therefore do not count as a contact.
  if (n < 3) return false;
  if (!v.LoadGeom()) return false;
  bool found = false;
  // Both indices stop at n - 2, so the last vertex is never compared. In a closed ring of 5
  // vertices the pair (0, 4) is not visited, which is why closing a single part is no contact. The
  // loops end through found rather than a return, so that Unload is reached.
  for (uint32_t i = 0; i + 2 <= n && !found; ++i) {
    // Without adjacent the search starts two vertices further on, so equal consecutive vertices
    // are ignored; with it, j starts at i + 1 and they count.
    for (uint32_t j = i + (adjacent ? 1 : 2); j + 2 <= n && !found; ++j) {
      if (!(v.Pt(i) == v.Pt(j))) continue;
      where = v.Pt(i);
      // A pair made of the first and last vertex of one part merely closes that ring. With parts
      // {0, 4} this is the pair (0, 3). The last part needs no such test because its final vertex
      // is outside the loops.
      bool closing = false;
      if (v.NbPart() >= 2)
        for (uint32_t p = 0; p + 1 < v.NbPart(); ++p)
          if (static_cast<int64_t>(i) == v.Part(static_cast<int>(p)) &&
              static_cast<int64_t>(j) == v.Part(static_cast<int>(p + 1)) - 1)
            closing = true;
      // A closing pair lets the search go on, but where has already been written. A false answer
      // can thus come with a changed where, and later matches overwrite it.
      found = !closing;
    }
  }
  // Balances the LoadGeom above, whichever answer was found.
  v.Unload();
  return found;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Load state

TEST(XGeoVectorZ, EveryTestLeavesTheLoadStateAsFound) {
  // The lambdas drop the results because only the load state matters here. InterpolateZ is absent
  // from the list: it leaves the geometry loaded, which the next test checks.
  const std::vector<XGeoOperation> ops = {
      {"FindZAberrant",
       [](XGeoVector& v) {
         XPt3D w;
         v.FindZAberrant(w, -999);
       }},
      {"CheckNoZ",
       [](XGeoVector& v) {
         std::string s;
         v.CheckNoZ(s);
       }},
      {"FindAutoIntersection",
       [](XGeoVector& v) {
         XPt2D w;
         v.FindAutoIntersection(w, false);
       }},
      {"FindAutoIntersection adjacent",
       [](XGeoVector& v) {
         XPt2D w;
         v.FindAutoIntersection(w, true);
       }},
      {"FindDoublon",
       [](XGeoVector& v) {
         XPt2D w;
         v.FindDoublon(w);
       }},
      {"SampleZ",
       [](XGeoVector& v) {
         std::vector<double> out;
         v.SampleZ(out, 0.5);
       }},
      {"Densify3D",
       [](XGeoVector& v) {
         std::vector<XPt3D> out;
         v.Densify3D(out, 0.5);
       }},
      {"ZMean", [](XGeoVector& v) { v.ZMean(); }},
      {"ZInFrame",
       [](XGeoVector& v) {
         double a, b, c;
         v.ZInFrame(XFrame(0, 0, 5, 5), a, b, c);
       }},
  };
  const std::vector<XGeoMaker> objects = {
      // Every early return of the tests is taken by one of these.
      {"even line",
       [] {
         return LineZ({10, 12, 14, 16, 18, 20});
       }},
      {"line with -999",
       [] {
         return LineZ({10, -999, 12});
       }},
      {"line with a 0 and a spike",
       [] {
         // The 0 stands for a missing height and the 60 for a spike, so the line gives both the
         // missing-height and the aberrant-height checks something to find.
         return LineZ({10, 0, 10, 10, 60, 10, 10, 10, 10, 10});
       }},
      {"figure eight",
       [] {
         // The point (2, 2) occurs at indices 1 and 4, so the line meets itself at a vertex that
         // is neither its first nor its last.
         return std::make_unique<XTestLine3D>(std::vector<XPt3D>{XPt3D(0, 0, 1), XPt3D(2, 2, 1),
                                                                 XPt3D(4, 0, 1), XPt3D(4, 4, 1),
                                                                 XPt3D(2, 2, 1), XPt3D(0, 4, 1)});
       }},
      {"two rings",
       [] {
         // The second ring starts at index 4 on (2, 2), a vertex of the first ring, so the parts
         // touch while each of them is also closed.
         return std::make_unique<XTestMPoly3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 5), XPt3D(0, 2, 5), XPt3D(2, 2, 5), XPt3D(0, 0, 5),
                                XPt3D(2, 2, 6), XPt3D(3, 2, 6), XPt3D(3, 3, 6), XPt3D(2, 2, 6)},
             std::vector<int32_t>{0, 4});
       }},
      {"2D line with a doublon",
       [] {
         return std::make_unique<XTestLine2D>(
             Flat({XPt2D(0, 0), XPt2D(1, 1), XPt2D(1, 1), XPt2D(3, 0)}));
       }},
      {"multipoint",
       [] {
         // The first and third points share X and Y but differ in Z.
         return std::make_unique<XTestMPoint3D>(
             std::vector<XPt3D>{XPt3D(0, 0, 1), XPt3D(1, 1, 2), XPt3D(0, 0, 3)});
       }},
  };
  ExpectLoadStateKept(objects, ops, true);
}

TEST(XGeoVectorZ, InterpolateZLeavesTheGeometryLoadedAndKeepsTheCallersArrays) {
  // Starting unloaded, the call must load once and not unload, since the filled heights live in
  // the loaded arrays and would otherwise be lost to the caller.
  auto v = LineZ({0, 10, 0, 0, 40});
  ASSERT_TRUE(v->InterpolateZ());
  EXPECT_TRUE(v->IsLoaded());
  EXPECT_EQ(v->loads, 1);
  EXPECT_EQ(v->unloads, 0);

  auto w = LineZ({0, 10, 0, 0, 40});
  ASSERT_TRUE(w->LoadGeom());
  // This pointer is kept across the call to show that the heights are filled in place, without a
  // reload or a new array.
  const double* zs = w->Zs();
  // Clears the count of the explicit LoadGeom above, so that the zero expected below concerns
  // InterpolateZ alone.
  w->ResetCounts();
  ASSERT_TRUE(w->InterpolateZ());
  EXPECT_EQ(w->loads, 0);
  EXPECT_EQ(w->Zs(), zs);
  // Read through the pointer taken before the call. The vertex at X = 2 lies one third of the way
  // from 10 at X = 1 to 40 at X = 4, hence 10 + 30 / 3 = 20.
  EXPECT_EQ(zs[2], 20);
}

TEST(XGeoVectorZ, FailedLoadsGiveNeutralResults) {
  auto v = LineZ({10, 0, 30});
  // From here each LoadGeom of this object fails, so the calls below show what is returned and
  // what happens to output arguments that already hold something.
  v->failLoad = true;
  XPt3D w3;
  XPt2D w2(7, 7);
  std::string source = "avant";
  std::vector<double> samples;
  // Densify3D must empty this list even when it fails, whereas CheckNoZ and the two vertex
  // searches leave their outputs as they were.
  std::vector<XPt3D> points = {XPt3D(1, 1, 1)};
  double a = 1, b = 1, c = 1;
  EXPECT_FALSE(v->FindZAberrant(w3, -999));
  EXPECT_FALSE(v->CheckNoZ(source));
  EXPECT_EQ(source, "avant");
  EXPECT_FALSE(v->InterpolateZ());
  EXPECT_FALSE(v->FindAutoIntersection(w2, true));
  EXPECT_FALSE(v->FindDoublon(w2));
  EXPECT_EQ(w2, XPt2D(7, 7));
  EXPECT_FALSE(v->SampleZ(samples, 0.5));
  EXPECT_TRUE(samples.empty());
  EXPECT_FALSE(v->Densify3D(points, 0.5));
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(v->ZMean(), XGEO_NO_DATA);
  // The three outputs started at 1, so finding XGEO_NO_DATA in them shows that they are reset even
  // though no vertex could be read.
  EXPECT_EQ(v->ZInFrame(XFrame(-1, -1, 5, 5), a, b, c), 0u);
  EXPECT_EQ(a, XGEO_NO_DATA);
  EXPECT_EQ(b, XGEO_NO_DATA);
  EXPECT_EQ(c, XGEO_NO_DATA);
}

// ---------------------------------------------------------------------------------
// Height tests

TEST(XGeoVectorZ, FindZAberrantCases) {
  // The result reads the opposite way to the name: true means that no aberrant height was met. A
  // 2D line and a single vertex therefore give true.
  struct Case {
    std::string name;
    std::vector<double> z;
    bool is3D;
    bool expected;
    XPt3D where;
  };
  // A height at or below the limit passed in, here -999, gives false with no position. A spike
  // gives false with its position, whose Z is the jump and not the height: 60 among 10s is
  // reported as 50. A regular climb of 10 per vertex is accepted.
  const std::vector<Case> cases = {
      {"flat line with a step of 0.9", {100, 100, 100, 100.9, 100.9, 100.9}, true, true, kUnset},
      {"height at the limit", {100, 200, -999, 150}, true, false, kUnset},
      {"height under the limit", {100, -1000, 150}, true, false, kUnset},
      {"spike of 50 m", {10, 10, 10, 10, 60, 10, 10, 10, 10, 10}, true, false, XPt3D(4, 0, 50)},
      {"even climb", {0, 10, 20, 30, 40, 50}, true, true, kUnset},
      {"2D line", {0, 0, 0}, false, true, kUnset},
      {"single vertex", {5}, true, true, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XGeoVector> v;
    if (c.is3D) {
      v = LineZ(c.z);
    } else {
      // The heights of the case are not used here; the vertices only repeat the layout that LineZ
      // would give.
      v = std::make_unique<XTestLine2D>(Flat({XPt2D(0, 0), XPt2D(1, 0), XPt2D(2, 0)}));
    }
    // A start value different from kUnset proves that the method itself writes the unset position.
    XPt3D where(1, 2, 3);
    EXPECT_EQ(v->FindZAberrant(where, -999), c.expected);
    EXPECT_EQ(where, c.where);
  }
}

// The attributes are a flat list of alternating names and values.
TEST(XGeoVectorZ, CheckNoZNamesTheSource) {
  struct Case {
    std::string name;
    std::vector<double> z;
    std::vector<std::string> attributes;
    bool readable;
    bool expected;
    std::string source;
  };
  // A height of 0.001 is present while 0.0005, 0 and negative values are missing. On a missing
  // height the source is the value after the first SOURCE, so X wins over Y. Names are case
  // sensitive: "source" is not recognised and gives "inconnue", as do unreadable attributes.
  const std::vector<Case> cases = {
      {"all present", {0.001, 5, 10}, {"SOURCE", "X"}, true, true, "avant"},
      {"0.0005 with SOURCE",
       {10, 0.0005, 12},
       {"Nom", "a", "SOURCE", "X", "SOURCE", "Y"},
       true,
       false,
       "X"},
      {"0 without SOURCE", {0, 10}, {"source", "X"}, true, false, "inconnue"},
      {"negative, unreadable attributes", {10, -3}, {}, false, false, "inconnue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = LineZ(c.z);
    v->attributes = c.attributes;
    v->hasAttributes = c.readable;
    // Stays untouched when all heights are present, so the source is only meaningful after a false
    // result.
    std::string source = "avant";
    EXPECT_EQ(v->CheckNoZ(source), c.expected);
    EXPECT_EQ(source, c.source);
  }
  XTestLine2D flat(Flat({XPt2D(0, 0), XPt2D(1, 0)}));
  std::string source;
  // A 2D line has no heights to miss, so it passes the check.
  EXPECT_TRUE(flat.CheckNoZ(source));
}

TEST(XGeoVectorZ, FindDoublonInsideParts) {
  // No vertex used below lies at (-1, -1), so this value still being there means that nothing was
  // written.
  XPt2D where(-1, -1);
  XTestLine2D repeated(Flat({XPt2D(0, 0), XPt2D(1, 1), XPt2D(1, 1), XPt2D(2, 0)}));
  EXPECT_TRUE(repeated.FindDoublon(where));
  EXPECT_EQ(where, XPt2D(1, 1));

  // The end of one part and the start of the next are not consecutive within a part.
  XTestMLine2D parts(Flat({XPt2D(0, 0), XPt2D(1, 1), XPt2D(1, 1), XPt2D(2, 0)}), {0, 2});
  where = XPt2D(-1, -1);
  EXPECT_FALSE(parts.FindDoublon(where));
  EXPECT_EQ(where, XPt2D(-1, -1));

  // The parts start at 0 and 2, and the repeat sits at indices 3 and 4. The search has to carry on
  // into the second part, with its own start, to find it.
  XTestMLine2D second(Flat({XPt2D(0, 0), XPt2D(1, 1), XPt2D(5, 5), XPt2D(6, 6), XPt2D(6, 6)}),
                      {0, 2});
  EXPECT_TRUE(second.FindDoublon(where));
  EXPECT_EQ(where, XPt2D(6, 6));
}

TEST(XGeoVectorZ, FindAutoIntersectionCases) {
  struct Case {
    std::string name;
    std::vector<XPt2D> points;
    std::vector<int32_t> parts;
    bool adjacent;
    bool expected;
    XPt2D where;
  };
  // No case has a vertex at (-5, -5), so expecting it means that where must not be written at all.
  const XPt2D none(-5, -5);
  // In the touching rings, (0, 3) closes the first ring and is passed over, then (2, 4) is a real
  // contact on (2, 2). The ring-closing exception does not cover a single line whose start is met
  // again before its last vertex. The minus zero case guards searches that hash or sort
  // coordinates: -0.0 equals 0.0 although their bits differ.
  const std::vector<Case> cases = {
      {"closed ring", {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {0}, false, false, none},
      {"figure eight", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}, {0}, false, true, {2, 2}},
      {"rings touching at a vertex",
       {{0, 0}, {0, 2}, {2, 2}, {0, 0}, {2, 2}, {3, 2}, {3, 3}, {2, 2}},
       {0, 4},
       false,
       true,
       {2, 2}},
      // The closing vertex of the first ring is met as a pair that does not count.
      {"separate rings",
       {{0, 0}, {0, 2}, {2, 2}, {0, 0}, {5, 5}, {5, 6}, {6, 6}, {5, 5}},
       {0, 4},
       false,
       false,
       {0, 0}},
      {"equal consecutive vertices", {{0, 0}, {1, 1}, {1, 1}, {2, 0}}, {0}, false, false, none},
      {"equal consecutive vertices, adjacent",
       {{0, 0}, {1, 1}, {1, 1}, {2, 0}},
       {0},
       true,
       true,
       {1, 1}},
      {"last vertex on the first", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {0}, true, false, none},
      {"start touched by a middle vertex",
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {-1, 0}},
       {0},
       false,
       true,
       {0, 0}},
      {"zero and minus zero",
       {{0, 1}, {1, 1}, {2, 2}, {-0.0, 1}, {5, 5}},
       {0},
       false,
       true,
       {0, 1}},
      {"two vertices", {{0, 0}, {0, 0}}, {0}, true, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XGeoVector> v;
    // A single-part case is built as a plain line and its parts list is then unused, so both kinds
    // of object go through the method.
    if (c.parts.size() > 1)
      v = std::make_unique<XTestMLine2D>(Flat(c.points), c.parts);
    else
      v = std::make_unique<XTestLine2D>(Flat(c.points));
    XPt2D where = none;
    EXPECT_EQ(v->FindAutoIntersection(where, c.adjacent), c.expected);
    EXPECT_EQ(where, c.where);
  }
}

// Random lines and multi-part lines over a few positions, so that vertices repeat,
// rings close and parts share vertices: the answer and where match the pairwise
// comparison of every pair in order.
TEST(XGeoVectorZ, FindAutoIntersectionAgreesWithThePairwiseComparison) {
  // The engine sequence is fixed by the seed, but the distributions may map it differently from
  // one standard library to another. The final checks are therefore loose lower bounds and not
  // exact counts.
  std::mt19937 random(20240611);
  int positive = 0, negative = 0, whereOnFalse = 0;
  for (int round = 0; round < 3000; ++round) {
    // Coordinates run from 0 to spread, so there are 9 to 36 positions for parts of 3 to 14
    // vertices, which makes repeats frequent. Even rounds get a spread of 2 or 4 and closed parts,
    // odd rounds a spread of 3 or 5 and parts closed only by chance.
    const int spread = 2 + round % 4;
    std::uniform_int_distribution<int> coord(0, spread);
    std::uniform_int_distribution<int> count(3, 14);
    std::vector<XPt3D> points;
    std::vector<int32_t> parts;
    const int nbParts = 1 + round % 3;
    for (int p = 0; p < nbParts; ++p) {
      // The start index must be taken before the vertices of this part are appended.
      parts.push_back(static_cast<int32_t>(points.size()));
      const int n = count(random);
      const size_t first = points.size();
      for (int k = 0; k < n; ++k) points.push_back(P2(coord(random), coord(random)));
      if (round % 2 == 0) points.back() = points[first];  // close the ring
    }
    // Two objects on the same data keep the load state of one search from influencing the other.
    XTestMLine2D fast(points, parts), slow(points, parts);
    for (bool adjacent : {false, true}) {
      // Negative coordinates are never drawn, so a changed value can only come from a write by the
      // search.
      XPt2D w1(-9, -9), w2(-9, -9);
      const bool r1 = fast.FindAutoIntersection(w1, adjacent);
      const bool r2 = PairwiseAutoIntersection(slow, w2, adjacent);
      ASSERT_EQ(r1, r2) << "round " << round << " adjacent " << adjacent;
      ASSERT_EQ(w1, w2) << "round " << round << " adjacent " << adjacent;
      (r1 ? positive : negative)++;
      // Counts the false answers that still wrote a position, which happens when a ring-closing
      // pair was met.
      if (!r1 && w1 != XPt2D(-9, -9)) ++whereOnFalse;
    }
  }
  // These bounds keep the comparison from passing on one-sided data: contacts, absences of contact
  // and positions written on a false answer must all have occurred.
  EXPECT_GT(positive, 100);
  EXPECT_GT(negative, 100);
  EXPECT_GT(whereOnFalse, 10);
}

// Lattice walks of unit steps that never reuse an edge and end on a fresh vertex: their
// only self-contacts are shared vertices other than the last. GEOS calls such a line
// simple exactly when no vertex repeats.
TEST(XGeoVectorZ, FindAutoIntersectionMatchesOgrSimplicity) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  // Taking the raw engine output modulo 4, without a distribution, gives the same walks with any
  // standard library.
  std::mt19937 random(77);
  std::vector<std::vector<XPt2D>> lines;
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  while (lines.size() < 60) {
    std::vector<XPt2D> line = {XPt2D(0, 0)};
    // Edges are stored with their smaller end first, so walking back along one counts as using it
    // again.
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> edges;
    // Holds the vertices reached before the last one. The last is left out so that it can be
    // tested against the others: the search never compares the final vertex, while OGR would see
    // an end lying on the middle of the line as a contact.
    std::set<std::pair<int, int>> seen = {{0, 0}};
    int x = 0, y = 0;
    // From 4 to 23 steps, set by the number of lines accepted so far. A rejected walk is retried
    // at the same length.
    const int steps = 4 + static_cast<int>(lines.size() % 20);
    bool ok = true;
    for (int s = 0; s < steps && ok; ++s) {
      // Up to 20 directions are drawn for a step. A walk can get trapped where all four edges are
      // used, and the limit then gives it up instead of looping forever.
      int tries = 0;
      for (; tries < 20; ++tries) {
        int d = static_cast<int>(random() % 4);
        int nx = x + dx[d], ny = y + dy[d];
        const std::pair<int, int> a(x, y), b(nx, ny);
        const auto e = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        if (edges.count(e)) continue;
        edges.insert(e);
        x = nx;
        y = ny;
        break;
      }
      // The counter reaches 20 only when no draw gave a free edge. The point added next repeats
      // the previous one, but the whole line is discarded after the loop.
      if (tries == 20) ok = false;
      line.push_back(XPt2D(x, y));
      if (s + 1 < steps) seen.insert({x, y});
    }
    // The last vertex must be new.
    if (!ok || seen.count({x, y})) continue;
    lines.push_back(line);
  }

  vtest::TempDir dir;
  std::ostringstream json;
  json << "{\"type\":\"FeatureCollection\",\"features\":[";
  for (size_t i = 0; i < lines.size(); ++i) {
    json << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"id\":" << i
         << "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (size_t k = 0; k < lines[i].size(); ++k)
      json << (k ? "," : "") << "[" << lines[i][k].X << "," << lines[i][k].Y << "]";
    json << "]}}";
  }
  json << "]}";
  // The base name t becomes the layer name and must match the table in the SELECT below.
  const std::string path = dir.File("t.geojson");
  ASSERT_TRUE(vtest::WriteFile(path, json.str()));
  vtest::ProgramResult r =
      vtest::RunProgram({"ogrinfo", "-q", "-dialect", "sqlite", "-sql",
                         "SELECT id, ST_IsSimple(geometry) AS s FROM t", path});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<int> simple;
  std::istringstream text(r.out);
  std::string row;
  while (std::getline(text, row)) {
    // Matches the field line that ogrinfo prints for s, such as "s (Integer) = 1". The id lines do
    // not contain this text, so they are skipped.
    const std::string key = "s (Integer) = ";
    size_t at = row.find(key);
    if (at != std::string::npos) simple.push_back(std::stoi(row.substr(at + key.size())));
  }
  // Answers are paired with lines by position, so a missing or extra row would shift the
  // comparison and must stop the test here.
  ASSERT_EQ(simple.size(), lines.size()) << r.out;
  int repeated = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    XTestLine2D v(Flat(lines[i]));
    XPt2D where;
    const bool met = v.FindAutoIntersection(where, false);
    // ST_IsSimple gives 0 for a line that touches itself, so a contact is expected exactly where
    // the value is 0.
    EXPECT_EQ(met, simple[i] == 0) << "line " << i;
    repeated += met;
  }
  // Of the 60 lines, 6 to 54 must repeat a vertex, so that both answers are really compared.
  EXPECT_GT(repeated, 5);
  EXPECT_LT(repeated, static_cast<int>(lines.size()) - 5);
}

// ---------------------------------------------------------------------------------
// Height tools

TEST(XGeoVectorZ, InterpolateZCases) {
  struct Case {
    std::string name;
    std::vector<double> z;
    bool expected;
    std::vector<double> filled;
    double zmin, zmax;
  };
  // A leading run takes the first present height and a trailing run the last one, while inner runs
  // are interpolated. Here 0.05 counts as missing, although CheckNoZ accepts 0.001. With no height
  // present the call fails and changes nothing.
  const std::vector<Case> cases = {
      {"leading and inner runs", {0, 10, 0, 0, 40}, true, {10, 10, 20, 30, 40}, 10, 40},
      {"trailing run", {5, 15, 0.05, -3}, true, {5, 15, 15, 15}, 5, 15},
      {"nothing missing", {1, 2, 3}, true, {1, 2, 3}, 1, 3},
      {"all zero", {0, 0, 0}, false, {0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = LineZ(c.z);
    EXPECT_EQ(v->InterpolateZ(), c.expected);
    // Holds after a failed fill too, and the heights can only be read below while the arrays are
    // loaded.
    ASSERT_TRUE(v->IsLoaded());
    for (size_t i = 0; i < c.z.size(); ++i) EXPECT_DOUBLE_EQ(v->Z(i), c.filled[i]) << i;
    if (c.expected) {
      // The range must be recomputed from the filled heights: in the first case the minimum
      // becomes 10, not 0.
      EXPECT_EQ(v->ZMin(), c.zmin);
      EXPECT_EQ(v->ZMax(), c.zmax);
    }
  }
  // Unequal spacing: the height follows the path length between the present ones.
  XTestLine3D bent({XPt3D(0, 0, 10), XPt3D(3, 0, 0), XPt3D(3, 4, 0), XPt3D(3, 6, 30)});
  ASSERT_TRUE(bent.InterpolateZ());
  // The segments measure 3, 4 and 2, so vertex 1 lies at 3/9 of the path from height 10 to height
  // 30 and vertex 2 at 7/9.
  EXPECT_DOUBLE_EQ(bent.Z(1), 10 + 20 * 3.0 / 9.0);
  EXPECT_DOUBLE_EQ(bent.Z(2), 10 + 20 * 7.0 / 9.0);
  // A 2D line and a single vertex cannot be filled.
  XTestLine2D flat(Flat({XPt2D(0, 0), XPt2D(1, 0)}));
  EXPECT_FALSE(flat.InterpolateZ());
  EXPECT_FALSE(LineZ({0})->InterpolateZ());
}

TEST(XGeoVectorZ, SampleZCases) {
  struct Case {
    std::string name;
    std::vector<XPt3D> points;
    double step;
    bool expected;
    std::vector<double> samples;
  };
  // Samples fall on multiples of the step along the path, and the end counts only if it is one: 5
  // m by 2 gives 0, 2 and 4, thus 1, 3, 5. The distance runs on across vertices: at 4.5 m the
  // second segment is 1.5 m in and climbs 2 per metre, giving 4 + 3 = 7. A line needs at least two
  // steps of length, so 3 m by 2 is refused.
  const std::vector<Case> cases = {
      {"1 to 11", {XPt3D(0, 0, 1), XPt3D(10, 0, 11)}, 2, true, {1, 3, 5, 7, 9, 11}},
      {"0 to 10: the 0 is filled first",
       {XPt3D(0, 0, 0), XPt3D(10, 0, 10)},
       2,
       true,
       {10, 10, 10, 10, 10, 10}},
      {"end between two multiples", {XPt3D(0, 0, 1), XPt3D(5, 0, 6)}, 2, true, {1, 3, 5}},
      {"through a vertex",
       {XPt3D(0, 0, 1), XPt3D(3, 0, 4), XPt3D(3, 3, 10)},
       1.5,
       true,
       {1, 2.5, 4, 7, 10}},
      {"step of 0.1", {XPt3D(0, 0, 1), XPt3D(10, 0, 11)}, 0.1, false, {}},
      {"line shorter than two steps", {XPt3D(0, 0, 1), XPt3D(3, 0, 4)}, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XTestLine3D v(c.points);
    std::vector<double> out = {-7};  // values are appended after those held
    EXPECT_EQ(v.SampleZ(out, c.step), c.expected);
    // A refused call must leave just the -7. Stopping here on a wrong size also protects the
    // indexing below.
    ASSERT_EQ(out.size(), c.samples.size() + 1);
    EXPECT_EQ(out[0], -7);
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_DOUBLE_EQ(out[i + 1], c.samples[i]) << i;
  }
}

TEST(XGeoVectorZ, Densify3DCases) {
  struct Case {
    std::string name;
    std::vector<XPt3D> points;
    double step;
    bool expected;
    std::vector<XPt2D> out;
  };
  // Each segment restarts its steps at its own first vertex, and the last vertex is added at the
  // end in any case. In the second case the 4 m segment from X = 1 gives 1, 3 and 5, then the
  // final vertex repeats (5, 0).
  const std::vector<Case> cases = {
      {"5 m with step 2",
       {XPt3D(0, 0, 7), XPt3D(0, 5, 9)},
       2,
       true,
       {{0, 0}, {0, 2}, {0, 4}, {0, 5}}},
      {"short segment contributes its start",
       {XPt3D(0, 0, 1), XPt3D(1, 0, 1), XPt3D(5, 0, 1)},
       2,
       true,
       {{0, 0}, {1, 0}, {3, 0}, {5, 0}, {5, 0}}},
      {"step of 0.1", {XPt3D(0, 0, 7), XPt3D(0, 5, 9)}, 0.1, false, {}},
      {"one vertex", {XPt3D(0, 0, 7)}, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XTestLine3D v(c.points);
    // Unlike SampleZ, the method replaces the content: this point must be gone after a success and
    // after a refusal.
    std::vector<XPt3D> out = {XPt3D(9, 9, 9)};
    EXPECT_EQ(v.Densify3D(out, c.step), c.expected);
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_DOUBLE_EQ(out[i].X, c.out[i].X) << i;
      EXPECT_DOUBLE_EQ(out[i].Y, c.out[i].Y) << i;
      // The heights of the source, such as 7 and 9, are not carried over to the new points.
      EXPECT_EQ(out[i].Z, 0.0) << i;
    }
  }
}

TEST(XGeoVectorZ, ZMeanAndZInFrame) {
  XTestLine3D v({XPt3D(0, 0, 10), XPt3D(5, 5, XGEO_NO_DATA), XPt3D(10, 10, 30), XPt3D(20, 0, 50)});
  // The missing height is left out of both the sum and the count: (10 + 30 + 50) / 3 = 30.
  EXPECT_DOUBLE_EQ(v.ZMean(), 30);
  XTestLine3D missing({XPt3D(0, 0, XGEO_NO_DATA), XPt3D(1, 1, XGEO_NO_DATA)});
  EXPECT_EQ(missing.ZMean(), XGEO_NO_DATA);
  XTestLine2D flat(Flat({XPt2D(0, 0), XPt2D(1, 0)}));
  EXPECT_EQ(flat.ZMean(), XGEO_NO_DATA);

  struct Case {
    std::string name;
    XFrame frame;
    uint32_t count;
    double zmax, zmin, zmean;
  };
  // Only vertices with a height count, and those on the border are inside: the frame from 0 to 10
  // takes the corners with 10 and 30 but not (5, 5). The segment from (10, 10) to (20, 0) crosses
  // the fourth frame without a vertex in it, which counts as nothing.
  const std::vector<Case> cases = {
      {"bounds included", XFrame(0, 0, 10, 10), 2, 30, 10, 20},
      {"all", XFrame(-1, -1, 21, 11), 3, 50, 10, 30},
      {"only the missing Z", XFrame(4, 4, 6, 6), 0, XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA},
      {"crossed without a vertex", XFrame(14, 4, 16, 7), 0, XGEO_NO_DATA, XGEO_NO_DATA,
       XGEO_NO_DATA},
      {"away", XFrame(100, 100, 110, 110), 0, XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double zmax = 1, zmin = 1, zmean = 1;
    // The maximum comes before the minimum in the argument order, and swapping them would compile
    // without complaint.
    EXPECT_EQ(v.ZInFrame(c.frame, zmax, zmin, zmean), c.count);
    EXPECT_DOUBLE_EQ(zmax, c.zmax);
    EXPECT_DOUBLE_EQ(zmin, c.zmin);
    EXPECT_DOUBLE_EQ(zmean, c.zmean);
  }
}

// Coordinates out of all measure: the sampling tools give up instead of trying to hold
// an endless list.
TEST(XGeoVectorZ, SamplingRefusesEndlessLists) {
  // At a step of 1 this segment would need about 1e300 points, so the refusal has to come before
  // any attempt to store them.
  XTestLine3D far({XPt3D(0, 0, 1), XPt3D(1e300, 0, 2)});
  std::vector<double> samples = {5};
  EXPECT_FALSE(far.SampleZ(samples, 1));
  // What the caller already held survives the refusal.
  EXPECT_EQ(samples, std::vector<double>{5});
  std::vector<XPt3D> points;
  EXPECT_FALSE(far.Densify3D(points, 1));
  EXPECT_TRUE(points.empty());
  // Giving up must still release the geometry that was loaded to measure the line.
  EXPECT_FALSE(far.IsLoaded());
}
