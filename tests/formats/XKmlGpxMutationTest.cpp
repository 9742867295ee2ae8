// Robustness of the KML and GPX readers (the shared mutation harness): cut, deeply
// nested and damaged copies of small documents end in a result or a refusal, never a
// crash, an out-of-bounds read, an input over a second, an allocation that the size of
// the file does not justify, or objects outside their arrays.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "KmlGpxFuzzTargets.h"
#include "MutationHarness.h"
#include "XGeoPref.h"

namespace {

// Read whole, this gives five objects: the point, the line string, the point and the polygon of
// the MultiGeometry, and the last polygon. The test on cut documents relies on that count, so a
// placemark added here changes it too. The text also mixes entities, a semicolon separator, a
// height on some tuples only, and a Document inside a Folder, which gives the edits varied ground
// to damage.
const char* const kKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document><name>d</name>
<Placemark><name>R&amp;D &#233;</name><description>a &lt;b&gt;</description>
<Point><coordinates>2.35,48.85,35</coordinates></Point></Placemark>
<Folder><Document>
<Placemark><name>l</name><LineString><coordinates>2.3,48.8 2.31,48.81,5 2.32;48.8</coordinates>
</LineString></Placemark></Document>
<Placemark><MultiGeometry><Point><coordinates>1,2</coordinates></Point>
<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,9 9,9 9,0 0,0</coordinates></LinearRing>
</outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>1,1 1,2 2,2 1,1</coordinates>
</LinearRing></innerBoundaryIs></Polygon></MultiGeometry></Placemark>
</Folder></Document>
<Placemark><address>x</address><Polygon><outerBoundaryIs><LinearRing>
<coordinates>3,3 3,4 4,4 3,3</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
</kml>
)";

// Counts as four objects: two waypoints, one route and one track, whose three segments, one of
// them empty, make a single object. The byte E9 stands in an ordinary literal between two raw ones
// because a raw string does not interpret escapes. That byte agrees with the ISO-8859-1
// declaration and would be invalid as UTF-8 at this place.
const char* const kGpx = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="48.85" lon="2.35"><ele>35</ele><name>Caf)"
                         "\xE9"
                         R"(</name><sym>s</sym><sat>4</sat></wpt>
<wpt lat="48.86" lon="2.36"><time>2024-01-01T00:00:00Z</time><desc>R&amp;D</desc></wpt>
<rte><name>r</name><number>3</number><rtept lat="48.8" lon="2.3"/><rtept lat="48.81" lon="2.31">
<ele>2</ele></rtept><rtept lat="48.8" lon="2.32"/></rte>
<trk><name>t</name><trkseg><trkpt lat="48.1" lon="2.1"><ele>1</ele></trkpt>
<trkpt lat="48.11" lon="2.11"/></trkseg><trkseg></trkseg><trkseg><trkpt lat="48.2" lon="2.2"/>
</trkseg></trk>
</gpx>
)";

using Target = ftest::FuzzOutcome (*)(const uint8_t*, size_t);

// The size goes along with the pointer, so an input may hold zero bytes or be empty. The bytes
// belong to the caller's string and are lent for the length of the call only.
ftest::FuzzOutcome Feed(Target target, const std::string& bytes) {
  return target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The markup of these formats, dropped into the bytes: tags opened and closed where
// they do not belong, references, comments and sections cut anywhere.
std::vector<vtest::Mutator::Edit> XmlEdits() {
  // Static storage lets the lambdas below use the table without capturing it, and keeps it alive
  // after this function has returned them.
  static const char* const kTokens[] = {"<Folder>",
                                        "</Folder>",
                                        "<Document>",
                                        "<Placemark>",
                                        "</Placemark>",
                                        "<MultiGeometry>",
                                        "<Point>",
                                        "<trkseg>",
                                        "</trk>",
                                        "<rtept lat=\"1\" lon=\"2\">",
                                        "<coordinates>",
                                        "&#",
                                        "&#x10FFFF;",
                                        "&#xD800;",
                                        "&amp;",
                                        "&",
                                        "<!--",
                                        "-->",
                                        "<![CDATA[",
                                        "]]>",
                                        "<?",
                                        "?>",
                                        "\"",
                                        ",",
                                        " 1e308,1e308",
                                        "nan",
                                        "-",
                                        "<",
                                        ">"};
  // Taken from the table itself, so a token added above is drawn without any other change.
  constexpr size_t kCount = sizeof(kTokens) / sizeof(kTokens[0]);
  // The first edit inserts one token at a drawn position, which may fall inside a tag, a number or
  // an entity.
  return {[](std::string& s, vtest::Mutator& m) {
            s.insert(m.Position(s.size()), kTokens[m.Next() % kCount]);
          },
          [](std::string& s, vtest::Mutator& m) {
            // An element repeated many times over: lists that grow with the input.
            const size_t at = m.Position(s.size());
            // The copied run goes from the last '<' at or before the position to the first '>' at
            // or after it. In "<a><b>" with position 4, start is 3 and end is 5, which gives
            // "<b>". In "<a>xx<b>" with position 4 it is the whole text, so a run may hold more
            // than one tag.
            const size_t end = s.find('>', at);
            if (end == std::string::npos) return;
            const size_t start = s.rfind('<', at);
            if (start == std::string::npos || start >= end) return;
            const std::string element = s.substr(start, end + 1 - start);
            std::string run;
            // Adds 1 to 64 copies right after the original, so 2 to 65 stand in a row. The copies
            // are gathered first and inserted once, which moves the tail of the document a single
            // time.
            for (uint32_t k = 1 + m.Next() % 64; k > 0; k--) run += element;
            s.insert(end + 1, run);
          }};
}

// The undamaged document has to be accepted and coherent first; otherwise the damaged copies would
// be refused for a reason that has nothing to do with the damage. The ASSERT lines leave this
// function only, so a test that calls it should do nothing after it that depends on its success.
void Mutations(Target target, const std::string& name, const std::string& seed, uint64_t salt) {
  const ftest::FuzzOutcome clean = Feed(target, seed);
  ASSERT_FALSE(clean.refused);
  ASSERT_TRUE(clean.coherent);
  vtest::MutationRun run;
  run.name = name;
  // The salt gives each format its own sequence: 5150 for KML and 5151 for GPX. Fixed values make
  // a failing run repeatable.
  run.seed = 5150 + salt;
  run.count = 3000;
  run.headerBytes = 128;
  run.edits = XmlEdits();
  // The document in memory and its tree: a few bytes of nodes per byte of markup.
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 64 * n; };
  // An empty string means the input passed, and any other text is the failure message. A refusal
  // passes as well, since a damaged document may be rejected.
  const auto check = [target](const uint8_t* data, size_t size) {
    const ftest::FuzzOutcome out = target(data, size);
    return out.coherent ? std::string() : std::string("an object left its arrays");
  };
  EXPECT_EQ(vtest::RunMutations({seed}, check, run), run.count);
}

// The default projection is a static setting shared by the whole test program, so it is put back
// after each test whatever the test's outcome.
class KmlGpxRobustness : public ::testing::Test {
 protected:
  // Lambert 93, so that every position goes through a real conversion.
  void SetUp() override {
    // Saved before the assignment below, or TearDown would restore Lambert 93 instead of the
    // earlier setting.
    m_SavedProj = XGeoPref::ProjDefault;
    XGeoPref::ProjDefault = ProjLambert93;
  }
  void TearDown() override { XGeoPref::ProjDefault = m_SavedProj; }

 private:
  int32_t m_SavedProj = ProjLambert93;
};

}  // namespace

TEST_F(KmlGpxRobustness, CutDocumentsGiveFewerObjects) {
  // Both tuples must have the same type for the braced list to be deduced. The texts are made
  // std::string so that substr can cut them.
  for (const auto& [target, text, objects] :
       {std::make_tuple(&ftest::FuzzKml, std::string(kKml), 5),
        std::make_tuple(&ftest::FuzzGpx, std::string(kGpx), 4)}) {
    const ftest::FuzzOutcome whole = Feed(target, text);
    ASSERT_FALSE(whole.refused);
    EXPECT_EQ(whole.reports, objects);
    // Cuts run from the empty input at 0 to nine tenths of the text. The product comes before the
    // division: 1234 bytes at tenth 3 give 3702 / 10 = 370, where dividing first would give 369.
    for (int tenth = 0; tenth < 10; tenth++) {
      SCOPED_TRACE(tenth);
      // Declared outside the timed lambda, which fills it by reference, so that the outcome can be
      // checked afterwards.
      ftest::FuzzOutcome cut;
      EXPECT_LT(
          vtest::TimeSpent([&] { cut = Feed(target, text.substr(0, text.size() * tenth / 10)); }),
          std::chrono::seconds(1));
      EXPECT_TRUE(cut.coherent);
      // A cut may be refused or keep the objects completed before it, but it must not report more
      // than the whole document does.
      EXPECT_LE(cut.reports, objects);
    }
  }
}

TEST_F(KmlGpxRobustness, DeeplyNestedFolders) {
  // A reader that calls itself once per level would need 100000 stack frames here. At 17 bytes for
  // each pair of tags the text is about 1.7 MB, and it still has to be handled within a second.
  const int depth = 100000;
  std::string text = "<kml>";
  for (int i = 0; i < depth; i++) text += "<Folder>";
  text += "<Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>";
  for (int i = 0; i < depth; i++) text += "</Folder>";
  text += "</kml>";
  ftest::FuzzOutcome out;
  EXPECT_LT(vtest::TimeSpent([&] { out = Feed(&ftest::FuzzKml, text); }), std::chrono::seconds(1));
  // Both ends are accepted: the reader may refuse such a depth, or go through it and find at most
  // the one placemark at the bottom.
  EXPECT_TRUE(out.refused || out.reports <= 1);
  EXPECT_TRUE(out.coherent);
  // The same depth of track segments in a GPX document.
  std::string gpx = "<gpx><trk>";
  for (int i = 0; i < depth; i++) gpx += "<trkseg>";
  for (int i = 0; i < depth; i++) gpx += "</trkseg>";
  gpx += "</trk></gpx>";
  const ftest::FuzzOutcome deep = Feed(&ftest::FuzzGpx, gpx);
  EXPECT_TRUE(deep.refused || deep.reports <= 1);
}

TEST_F(KmlGpxRobustness, KmlMutations) { Mutations(&ftest::FuzzKml, "kml", kKml, 0); }

TEST_F(KmlGpxRobustness, GpxMutations) { Mutations(&ftest::FuzzGpx, "gpx", kGpx, 1); }
