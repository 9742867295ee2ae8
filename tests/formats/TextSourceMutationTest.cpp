// Fixed-seed mutation runs over the GeoJSON and delimited-text readers (the shared
// mutation harness): damaged copies of small documents must end in a result, never a
// crash, an out-of-bounds read, an input over a second, or an allocation that the
// file's size does not justify; every on-demand read of what was read must stay
// inside its object's arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"
#include "XCsvFile.h"
#include "XGeoJson.h"
#include "XGeoPref.h"

namespace {

// Passed as the run's count and compared with what RunMutations returns, so a run that reports
// fewer inputs fails the test.
constexpr uint64_t kMutants = 3000;

// The mutants of a test go through one file in the fixture's temporary folder. Each source object
// is local to the call that reads it, so it is gone before the next mutant is written.
class TextSourceMutation : public ::testing::Test {
 protected:
  // The text is built from pointer and size, so zero bytes inside a mutant reach the file instead
  // of ending it early.
  std::string WriteInput(const uint8_t* data, size_t size) {
    const std::string path = m_Dir.File("input");
    vtest::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    return path;
  }

  vtest::TempDir m_Dir{true};
  ftest::DataProjection m_Projection;
};

// Every object loaded, walked, read and unloaded as drawing and the information page
// do; what is wrong, or "".
std::string WalkObjects(XGeoMap& source) {
  for (XGeoObject* o : source.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    std::vector<std::string> list;
    v->ReadAttributes(list);
    // The list alternates names and values, so an odd length means that a pair has lost one half.
    if (list.size() % 2 != 0) return "an odd attribute list";
    // A geometry that will not load is an accepted result for a damaged file; only what did load
    // has to be consistent.
    if (!v->LoadGeom()) continue;
    const uint32_t n = v->NbPt();
    const double* xy = v->Pts();
    // The sum is never used; volatile keeps the compiler from removing the reads, which are the
    // point of the loop.
    volatile double sum = 0;
    // Point types are exempt: for them a null vertex array is no error and no vertex is read.
    if (v->TypeVector() != XGeoVectorPoint2D && v->TypeVector() != XGeoVectorPoint3D) {
      if (!xy) return "loaded without vertices";
      // X and Y alternate in the array, so n vertices mean 2 * n doubles.
      for (uint32_t i = 0; i < 2 * n; i++) sum = sum + xy[i];
    }
    // Part starts must not fall below 0, go past n or descend. With n = 7, starts 0 and 4 pass,
    // while 4 and then 0 fail. A start equal to n, or to the start before it, is accepted.
    for (uint32_t p = 0; v->Parts() && p < v->NbPart(); p++) {
      const int start = v->Part(int(p));
      if (start < 0 || uint32_t(start) > n || (p > 0 && start < v->Part(int(p) - 1)))
        return "a part start outside the vertices";
    }
    v->Unload();
  }
  return std::string();
}

// Edits of JSON text besides the shared byte edits: a structural character put in or
// taken out, and a number turned into a long or odd one.
std::vector<vtest::Mutator::Edit> JsonEdits() {
  // Eleven characters; sizeof also counts the closing zero, hence the - 1 where an index is drawn.
  static const char kMarks[] = "{}[],:\"\\-.e";
  return {
      [](std::string& s, vtest::Mutator& m) {
        s.insert(m.Position(s.size()), 1, kMarks[m.Next() % (sizeof(kMarks) - 1)]);
      },
      [](std::string& s, vtest::Mutator& m) {
        // The search runs forward from a random place, so the text stays as it is when no mark
        // follows.
        const size_t at = s.find_first_of("{}[],:\"", m.Position(s.size()));
        if (at != std::string::npos) s.erase(at, 1);
      },
      [](std::string& s, vtest::Mutator& m) {
        static const char* const kNumbers[] = {
            "1e999", "-0",    "1e-400", "123456789012345678901234567890e5", "nan", "0x10",
            "--1",   "1.2.3", "\\u00"};
        // The 9 is the length of kNumbers and must change with it. The text is inserted, not
        // swapped in, so 2.35 can become 2.1e99935.
        s.insert(m.Position(s.size()), kNumbers[m.Next() % 9]);
      },
  };
}

// One feature for each of six geometry types and one with a null geometry. The variations are
// deliberate: an escaped quote, a brace inside a string, coordinates placed before the type, a
// polygon with a hole, and properties that are empty, null or absent.
std::string GeoJsonSeed() {
  return "{\"type\": \"FeatureCollection\", \"name\": \"t\", \"features\": [\n"
         "{\"type\": \"Feature\", \"id\": \"\", \"properties\": {\"a\": \"x\\\"\\u00e9\", \"b\": "
         "12, \"c\": null, \"d\": [1, {\"e\": \"}\"}]}, \"geometry\": {\"type\": \"Point\", "
         "\"coordinates\": [2.35, 48.85, 10]}},\n"
         "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": {\"coordinates\": [[2, 48], "
         "[2.1, 48.1]], \"type\": \"LineString\"}},\n"
         "{\"type\": \"Feature\", \"properties\": {\"n\": \"\"}, \"geometry\": {\"type\": "
         "\"Polygon\", \"coordinates\": [[[1, 46], [1.1, 46], [1.1, 46.1], [1, 46]], [[1.02, "
         "46.02], [1.05, 46.02], [1.05, 46.05], [1.02, 46.02]]]}},\n"
         "{\"type\": \"Feature\", \"properties\": null, \"geometry\": {\"type\": \"MultiPolygon\", "
         "\"coordinates\": [[[[4, 44], [4.1, 44], [4.1, 44.1], [4, 44]]], [[[4.2, 44], [4.3, 44], "
         "[4.3, 44.1], [4.2, 44]]]]}},\n"
         "{\"type\": \"Feature\", \"properties\": {\"m\": 1}, \"geometry\": {\"type\": "
         "\"MultiLineString\", \"coordinates\": [[[2, 47], [2.1, 47.1]], [[2.3, 47.3], [2.4, "
         "47.4]]]}},\n"
         "{\"type\": \"Feature\", \"geometry\": {\"type\": \"MultiPoint\", \"coordinates\": [[2, "
         "48], [3, 49]]}},\n"
         "{\"type\": \"Feature\", \"geometry\": null}\n"
         "]}\n";
}

TEST_F(TextSourceMutation, GeoJsonReadAndEveryOnDemandRead) {
  std::vector<std::string> seeds = {GeoJsonSeed()};
  // The second seed, a document written by GDAL, is optional: without the tool, or when the
  // conversion fails, the test runs on the handwritten seed alone.
  if (vtest::HaveOracle("ogr2ogr")) {
    const std::string csv = m_Dir.File("s.csv");
    vtest::WriteFile(csv,
                     "name,WKT\n\"a \"\"b\"\"\",\"POLYGON ((1 46,1.1 46,1.1 46.1,1 46))\"\n"
                     "c,\"MULTILINESTRING ((2 47,2.1 47.1),(2.3 47.3,2.4 47.4))\"\n");
    if (vtest::RunProgram({"ogr2ogr", "-f", "GeoJSON", "-lco", "RFC7946=YES", "-a_srs", "EPSG:4171",
                           m_Dir.File("s.json"), csv, "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo",
                           "KEEP_GEOM_COLUMNS=NO"})
            .status == 0)
      seeds.push_back(vtest::ReadFile(m_Dir.File("s.json")));
  }
  vtest::MutationRun run;
  run.name = "geojson";
  run.seed = 2610;
  run.count = kMutants;
  run.headerBytes = 128;
  run.edits = JsonEdits();
  // The windows of the source, plus the arrays the bytes could describe.
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 16 * n; };
  const auto target = [this](const uint8_t* data, size_t size) {
    const std::string path = WriteInput(data, size);
    XGeoJson source;
    // The result is ignored because refusing a mutant is fine; whatever objects the reader kept
    // are walked all the same.
    source.Read(path.c_str());
    return WalkObjects(source);
  };
  for (const std::string& seed : seeds) {
    // The undamaged seed must read and give objects first. Otherwise the mutants could all be
    // refused at once and the run would pass without testing anything.
    XGeoJson clean;
    ASSERT_TRUE(
        clean.Read(WriteInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()).c_str()));
    EXPECT_FALSE(clean.Objects.empty());
    EXPECT_EQ(vtest::RunMutations({seed}, target, run), kMutants);
    // The next document gets another mutation sequence: 2610 for the first, 2611 for the second.
    run.seed++;
  }
}

TEST_F(TextSourceMutation, CsvReadAndEveryRow) {
  // Holds a byte order mark, a quoted separator, doubled quotes, a decimal comma, an empty row and
  // a last row without a line end. The degree sign appears both as the single byte B0 and as the
  // UTF-8 pair C2 B0. The literals are split after \xB0 because a hex escape takes in every hex
  // digit that follows, so "\xB021" would be read as one escape.
  const std::string seed =
      "\xEF\xBB\xBFnom;lon;lat;z\n"
      "\"a;b\";2\xB0"
      "21'0E;48\xC2\xB0"
      "51'0N;12,5\n"
      "\"x \"\"y\"\"\";-0\xB0"
      "30';45\xB0"
      "12'34.5\" S;\n"
      "c;0;1;2\n"
      "d;1e5;-1e400;nan\n"
      "\n"
      "e;3\xB0;4\xB0"
      "5';6";
  vtest::MutationRun run;
  run.name = "csv";
  run.seed = 2611;
  run.count = kMutants;
  run.headerBytes = 64;
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 16 * n; };
  // Both angle settings run over the same seed text, with run seeds 2611 and 2612.
  for (const int unit : {XCsvDmsText, XCsvDmsDecimal}) {
    const auto target = [this, unit](const uint8_t* data, size_t size) {
      const std::string path = WriteInput(data, size);
      XCsvFile csv;
      csv.FindColumns(path.c_str(), 0, ';');
      csv.Read(path.c_str(), 1, 1, 2, true, ';', unit, 3, true);
      // Only the lookup by name matters, not its value; a mutant may well have lost the "nom"
      // column. The cast relies on XCsvFile holding XCsvPoint2D objects.
      for (XGeoObject* o : csv.Objects) static_cast<XCsvPoint2D*>(o)->AttributeValue("nom");
      return WalkObjects(csv);
    };
    EXPECT_EQ(vtest::RunMutations({seed}, target, run), kMutants);
    run.seed++;
  }
}

}  // namespace
