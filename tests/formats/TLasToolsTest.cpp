// The LAS tools: the elevation grid (read back by GDAL), the extraction by frames
// (read back by the tests' own parser) and the statistics report.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "FormatsTestTools.h"
#include "LasTestTools.h"

namespace {

using lasfix::Point;

// Coordinates become whole hundredths, which matches a file of scale 0.01 and offset 0 and no
// other. Rounding matters: 0.29 * 100 is slightly below 29 in floating point, and a plain cast
// would store 28.
Point At(double x, double y, double z, uint8_t cls = 2) {
  Point p;
  p.x = int32_t(std::lround(x * 100));
  p.y = int32_t(std::lround(y * 100));
  p.z = int32_t(std::lround(z * 100));
  p.classification = cls;
  return p;
}

// A file of scale 0.01 and offset 0 holding the points.
lasfix::File Cloud(const std::vector<Point>& points, uint8_t minor = 2, uint8_t format = 1) {
  lasfix::File f;
  f.minor = minor;
  f.format = format;
  f.points = points;
  return f;
}

class LasTools : public ltest::LasTest {
 protected:
  // gdallocationinfo's value of the pixel (column, row).
  static std::string Value(const std::string& tif, int col, int row) {
    const vtest::ProgramResult r = vtest::RunProgram(
        {"gdallocationinfo", "-valonly", tif, std::to_string(col), std::to_string(row)});
    std::string v = r.out;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
};

// A point goes to the nearest node: column = round(x - 0), row = round(10 - y), with halves going
// up. So (5.5, 5.5) gives 5.5 and 4.5, hence column 6, row 5, while (5.49, 5.51) gives 5.49 and
// 4.49, hence column 5, row 4.
TEST_F(LasTools, ElevationGridAsGdalReadsIt) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  VTEST_REQUIRE_TOOL("gdallocationinfo");
  // The frame runs from (0.4, 0.4) to (9.6, 9.6): a grid of 11 x 11 nodes from (0, 10).
  const std::vector<Point> points = {At(0.4, 0.4, 1), At(9.6, 9.6, 2),  At(2.5, 7.5, 5),
                                     At(2.6, 7.4, 3), At(3.4, 7.1, 4),  At(6, 2, 8.25),
                                     At(5.5, 5.5, 6), At(5.49, 5.51, 7)};
  auto source = ReadSource(Cloud(points));
  ASSERT_TRUE(source);
  // Three points share the cell at column 3, row 3, with elevations 5, 3 and 4. Type 0 gives their
  // mean, 4; type 1 the lowest, 3; type 2 the highest, 5.
  const struct {
    int type;
    const char* cell33;
  } types[] = {{0, "4"}, {1, "3"}, {2, "5"}};
  for (const auto& t : types) {
    SCOPED_TRACE("type " + std::to_string(t.type));
    const std::string tif = dir_.File("mnt" + std::to_string(t.type) + ".tif");
    ASSERT_TRUE(source->ComputeDtm(tif.c_str(), 1.0, t.type));
    EXPECT_EQ(Value(tif, 3, 3), t.cell33) << "(2.5, 7.5) lies in column 3, row 3";
    EXPECT_EQ(Value(tif, 0, 10), "1");
    EXPECT_EQ(Value(tif, 10, 0), "2");
    EXPECT_EQ(Value(tif, 6, 8), "8.25");
    EXPECT_EQ(Value(tif, 6, 5), "6") << "halves round up: (5.5, 5.5) in column 6, row 5";
    EXPECT_EQ(Value(tif, 5, 4), "7");
    // A cell without points holds -9999, not 0, which could be a real elevation.
    EXPECT_EQ(Value(tif, 1, 1), "-9999");
    // The size and position of the grid do not depend on the type, so they are checked once.
    if (t.type != 0) continue;
    const vtest::ProgramResult info = vtest::RunProgram({"gdalinfo", tif});
    EXPECT_NE(info.out.find("Size is 11, 11"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Type=Float32"), std::string::npos) << info.out;
    // The tie point is the corner of the first pixel, half a step outside its node.
    EXPECT_NE(info.out.find("Origin = (-0.500000000000000,10.500000000000000)"), std::string::npos)
        << info.out;
    // The negative height means that rows run from north to south, starting at the highest Y.
    EXPECT_NE(info.out.find("Pixel Size = (1.000000000000000,-1.000000000000000)"),
              std::string::npos)
        << info.out;
    // The grid must not claim a coordinate system; these words would show in the gdalinfo text if
    // it had one.
    for (const char* crs : {"PROJCRS", "GEOGCRS", "LOCAL_CS", "ENGCRS", "EPSG"})
      EXPECT_EQ(info.out.find(crs), std::string::npos) << crs << "\n" << info.out;
  }
}

TEST_F(LasTools, GridFrameClassFilterAndFailures) {
  VTEST_REQUIRE_TOOL("gdallocationinfo");
  // With nodes every 2 units from (0, 4), the class 6 point falls at column round(0.6) = 1, row
  // round(1.45) = 1. The class 2 points fall in (1, 2) and (2, 1), so those cells stay empty only
  // if the filter works.
  auto source = ReadSource(Cloud({At(1, 1, 10, 2), At(1.2, 1.1, 20, 6), At(3, 3, 30, 2)}));
  ASSERT_TRUE(source);
  // A given frame is used as it stands: nodes every 2 units from (0, 4).
  const XFrame frame(0, 0, 4, 4);
  const std::string tif = dir_.File("cadre.tif");
  // The filter is a static setting shared by every block, so it is put back to -1 right after the
  // grid, before the later calls.
  TLasVector::SetClassif(6);
  ASSERT_TRUE(source->ComputeDtm(tif.c_str(), 2.0, 0, &frame));
  TLasVector::SetClassif(-1);
  const vtest::ProgramResult info = vtest::RunProgram({"gdalinfo", tif});
  EXPECT_NE(info.out.find("Size is 3, 3"), std::string::npos) << info.out;
  EXPECT_EQ(Value(tif, 1, 1), "20");
  EXPECT_EQ(Value(tif, 1, 2), "-9999") << "the filter keeps the class 6 point only";
  EXPECT_EQ(Value(tif, 2, 1), "-9999");

  ftest::XErrorLog log;
  EXPECT_FALSE(source->ComputeDtm(dir_.File("absent/mnt.tif").c_str(), 1.0, 0, nullptr, &log))
      << "an unwritable output reports failure";
  EXPECT_GT(log.errors, 0);
  // NaN is tried as well as zero because comparisons with it are false: a check written as step <=
  // 0 would let it through.
  EXPECT_FALSE(source->ComputeDtm(dir_.File("zero.tif").c_str(), 0.0, 0));
  EXPECT_FALSE(source->ComputeDtm(dir_.File("nan.tif").c_str(), std::nan(""), 0));
  // The arguments are Xmin, Ymin, Xmax, Ymax, so both minimums here exceed their maximums.
  const XFrame inverted(4, 4, 0, 0);
  EXPECT_FALSE(source->ComputeDtm(dir_.File("inverse.tif").c_str(), 1.0, 0, &inverted));
}

// More points in one cell than a 16-bit count holds: the mean stays the mean.
TEST_F(LasTools, CrowdedCellKeepsItsMean) {
  VTEST_REQUIRE_TOOL("gdallocationinfo");
  std::vector<Point> points;
  // The cell gets 35000 points at 1.0 and 35000 at 3.5: a sum of 157500 over 70000 points, or
  // 2.25. A 16-bit count would wrap to 70000 - 65536 = 4464 and give a mean above 35.
  for (int i = 0; i < 70000; i++) points.push_back(At(5.0, 5.0, i % 2 == 0 ? 1.0 : 3.5));
  // The two corner points stretch the frame to 0..10, which puts the crowded cell at column 5, row
  // 5.
  points.push_back(At(0, 0, 0));
  points.push_back(At(10, 10, 0));
  auto source = ReadSource(Cloud(points));
  ASSERT_TRUE(source);
  const std::string tif = dir_.File("foule.tif");
  ASSERT_TRUE(source->ComputeDtm(tif.c_str(), 1.0, 0));
  EXPECT_EQ(Value(tif, 5, 5), "2.25");
}

// The extraction of a source over two overlapping frames, run twice (appending), then
// with a second input of another scale and offset.
TEST_F(LasTools, ExtractionByFramesAppendsAndReencodes) {
  std::vector<Point> points;
  // The points form a 10 x 10 lattice of unit spacing, so how many fall in a frame can be counted
  // by hand.
  for (int i = 0; i < 100; i++) points.push_back(At(i % 10, i / 10, i, uint8_t(i % 7)));
  lasfix::File f = lasfix::SampleFile(2, 3, 0);
  // The file must have this scale and offset because the raw x and y copied below come from At,
  // which counts in hundredths from zero.
  f.scale[0] = f.scale[1] = f.scale[2] = 0.01;
  f.offset[0] = f.offset[1] = f.offset[2] = 0;
  for (int i = 0; i < 100; i++) {
    // Sample fills the other fields of the record; only the position is replaced. The comparison
    // of raw records below thus covers more than the coordinates.
    Point p = lasfix::Sample(uint32_t(i), 3, 2);
    p.x = points[i].x;
    p.y = points[i].y;
    f.points.push_back(p);
  }
  const std::string input = Write(lasfix::Bytes(f), "entree.las");
  // The expected records come from the tests' own parser reading the input, so the extraction is
  // not checked against its own reading code.
  const lasfix::Parsed source = lasfix::Parse(vtest::ReadFile(input));
  ASSERT_TRUE(source.ok);
  const std::string out = dir_.File("sorties");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
  // Edges count as inside, so the lattice points with X and Y in 4..5 belong to both frames and
  // must be written to both outputs.
  const std::vector<XFrame> frames = {XFrame(0, 0, 5, 5), XFrame(4, 4, 9, 9)};
  const std::vector<std::string> names = {"sud", "nord"};
  // The records of the source inside a frame, in file order.
  const auto inside = [&source](const XFrame& fr) {
    std::vector<std::string> r;
    for (size_t i = 0; i < source.records.size(); i++)
      if (fr.IsIn(XPt2D(source.Coord(i, 0), source.Coord(i, 1)))) r.push_back(source.records[i]);
    return r;
  };
  const std::string tmp = dir_.File("tmp");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp)));
  {
    // The temporary folder of the process, to see what the extraction leaves there.
    ltest::ScopedEnv env("TMPDIR", tmp);
    for (int run = 1; run <= 2; run++) {
      SCOPED_TRACE("run " + std::to_string(run));
      // Each run uses a new source object, so the second can append only by finding the first
      // run's output on disk.
      TLasFile las;
      ASSERT_TRUE(las.Open(input.c_str()));
      ASSERT_TRUE(las.Extract(out.c_str(), frames, names));
      EXPECT_NE(las.Reader(), nullptr) << "the source stays open";
      for (size_t k = 0; k < 2; k++) {
        const lasfix::Parsed got = lasfix::Parse(vtest::ReadFile(out + "/" + names[k] + ".las"));
        ASSERT_TRUE(got.ok) << names[k];
        std::vector<std::string> expected;
        // Run 2 expects the frame's records twice over, one full set after the other.
        for (int r = 0; r < run; r++)
          for (const std::string& rec : inside(frames[k])) expected.push_back(rec);
        EXPECT_EQ(got.records, expected) << names[k] << ": records as the source's, appended";
        EXPECT_EQ(got.vlrBytes, source.vlrBytes);
        // Lattice points lie on the edges of both frames, so the bounds in the header coincide
        // with the frame.
        EXPECT_EQ(got.lo[0], frames[k].Xmin);
        EXPECT_EQ(got.hi[1], frames[k].Ymax);
      }
    }
    EXPECT_TRUE(QDir(QString::fromStdString(tmp))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty())
        << "a copy stays in the temporary folder";
  }
  // Both frames hold the overlap (4..5, 4..5): four points.
  const lasfix::Parsed sud = lasfix::Parse(vtest::ReadFile(out + "/sud.las"));
  // A frame from 0 to 5 with its edges holds 6 x 6 = 36 lattice points, written once by each run.
  EXPECT_EQ(sud.records.size(), 2 * 36u);
  // The folder and the name must be joined as a path. A backslash here would be an ordinary
  // character and leave a file named "sorties\sud.las" beside the folder.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.File("sorties\\sud.las"))));

  // A delivery of another scale and offset, appended: its points keep their place.
  lasfix::File other = Cloud({});
  other.format = 3;
  other.scale[0] = other.scale[1] = other.scale[2] = 0.001;
  // This offset is not a whole number of hundredths, so the raw integers cannot be copied: each
  // coordinate has to be decoded, then encoded again in the output's scale. X = 1.2344 is stored
  // here as -1766, which decodes to 1.2347 and becomes 1.23 in the output.
  other.offset[0] = 3.0007;
  other.offset[1] = -2.0;
  other.offset[2] = 50;
  const double truth[][3] = {{1.2344, 2.5, 1}, {4.0052, 4.0049, -3}, {-0.5, 4.9996, 7.25}};
  for (const auto& t : truth) {
    Point p;
    p.x = int32_t(std::lround((t[0] - other.offset[0]) / 0.001));
    p.y = int32_t(std::lround((t[1] - other.offset[1]) / 0.001));
    p.z = int32_t(std::lround((t[2] - other.offset[2]) / 0.001));
    other.points.push_back(p);
  }
  TLasFile second;
  ASSERT_TRUE(second.Open(Write(lasfix::Bytes(other), "autre.las").c_str()));
  // The frame takes in all three points. The last Y, 4.9996, is stored as 7000 and decodes to 5.0,
  // right on the edge, which still counts as inside.
  ASSERT_TRUE(second.Extract(out.c_str(), {XFrame(-1, -1, 5, 5)}, {"sud"}));
  const lasfix::Parsed got = lasfix::Parse(vtest::ReadFile(out + "/sud.las"));
  ASSERT_TRUE(got.ok);
  ASSERT_EQ(got.records.size(), 2 * 36u + 3);
  EXPECT_EQ(got.scale[0], 0.01) << "the output keeps its header";
  // Appending must leave the 72 records already there unchanged, byte for byte.
  for (size_t k = 0; k < 72; k++) ASSERT_EQ(got.records[k], sud.records[k]);
  for (int i = 0; i < 3; i++) {
    const lasfix::Parsed& g = got;
    for (int axis = 0; axis < 3; axis++) {
      const double v = g.Coord(72 + size_t(i), axis);
      const int32_t raw[3] = {other.points[i].x, other.points[i].y, other.points[i].z};
      // The reference is the position the input file really holds, already rounded to its 0.001
      // scale, not the figure in truth. The output may then differ by half of its own 0.01 step;
      // the 1e-9 absorbs floating-point error.
      const double want = raw[axis] * 0.001 + other.offset[axis];
      EXPECT_NEAR(v, want, 0.005 + 1e-9) << "point " << i << " axis " << axis;
      EXPECT_LE(g.lo[axis], v);
      EXPECT_GE(g.hi[axis], v);
    }
  }
  // The bound follows the coordinate as stored in the output: -0.5 becomes -3501 in the input,
  // decodes to -0.5003 and is written back as -0.50.
  EXPECT_EQ(got.lo[0], -0.5) << "the bounds grow to hold the new points";
}

TEST_F(LasTools, ExtractionFailures) {
  TLasFile closed;
  ftest::XErrorLog log;
  EXPECT_FALSE(closed.Extract(dir_.Path().c_str(), {XFrame(0, 0, 1, 1)}, {"a"}, &log));
  EXPECT_TRUE(log.Has('E', "TLasFile::Extract", XErrOpen)) << log.Text();
  TLasFile las;
  ASSERT_TRUE(las.Open(Write(lasfix::Bytes(Cloud({At(1, 1, 1)}))).c_str()));
  // One frame without a name is refused, since the names are what the output files are called.
  EXPECT_FALSE(las.Extract(dir_.Path().c_str(), {XFrame(0, 0, 1, 1)}, {}));
  ftest::XErrorLog log2;
  // The extraction does not create its output folder; an absent one is an open error.
  EXPECT_FALSE(las.Extract(dir_.File("absent").c_str(), {XFrame(0, 0, 2, 2)}, {"a"}, &log2));
  EXPECT_TRUE(log2.Has('E', "TLasFile::Extract", XErrOpen)) << log2.Text();
  // A failed extraction leaves the source open, and the calls below go on using it.
  EXPECT_NE(las.Reader(), nullptr);
  // A name from the data stays one file of the folder.
  ASSERT_TRUE(las.Extract(dir_.Path().c_str(), {XFrame(0, 0, 2, 2)}, {"../x/y"}));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir_.File(".._x_y.las"))));
  // The single-frame form.
  const std::string one = dir_.File("un.las");
  // This form takes the path of the output file itself, not a folder and a name.
  ASSERT_TRUE(las.Extract(one.c_str(), XFrame(0, 0, 2, 2)));
  EXPECT_EQ(lasfix::Parse(vtest::ReadFile(one)).records.size(), 1u);
}

class LasReport : public ltest::LasTest {
 protected:
  // Runs the statistics with a new source and returns the report's text. The text is returned even
  // when StatLas fails, because a refused file still leaves a report to check; the outcome goes to
  // ok when the caller passes one.
  std::string Report(const std::string& las, std::ostream* region = nullptr,
                     std::ostream* attributes = nullptr, bool* ok = nullptr,
                     ftest::XErrorLog* log = nullptr) {
    const std::string path = dir_.File("rapport.txt");
    TLasFile source;
    const bool result = source.StatLas(las.c_str(), path.c_str(), log, region, attributes);
    if (ok) *ok = result;
    return vtest::ReadFile(path);
  }
  // The system identifier and the global encoding are fixed here, so this suits only files that
  // carry those two values.
  static std::string Header(const std::string& path, const std::string& software,
                            const std::string& version, int format, const std::string& date,
                            const std::string& bounds) {
    const std::string sep = "===================================================================\n";
    return "Statistiques fichier : " + path + "\n" + sep + "\nDonnees d'entete : \n" +
           "Software : " + software +
           "\nSystemID : TEST\nGlobal encoding : 0\nVersion : " + version +
           "\nFormat des points : " + std::to_string(format) + "\nDate : " + date + "\n" + bounds +
           "\nLecture du fichier : " + path + "\n" + sep;
  }
  // Classes 0 to 22 have a line each, even at zero, so counts needs at least 23 entries. The \x96
  // is a single byte, the dash of Windows-1252, and not UTF-8.
  static std::string Classes(const std::vector<int>& counts) {
    static const char* labels[23] = {"0 : Created, Never Classified : ",
                                     "1 : Unclassified : ",
                                     "2 : Ground : ",
                                     "3 : Low Vegetation : ",
                                     "4 : Medium Vegetation : ",
                                     "5 : High Vegetation : ",
                                     "6 : Building : ",
                                     "7 : Low Point (Noise) : ",
                                     "8 : Reserved : ",
                                     "9 : Water : ",
                                     "10 : Rail : ",
                                     "11 : Road Surface : ",
                                     "12 : ",
                                     "13 : Wire \x96 Guard (Shield) : ",
                                     "14 : Wire \x96 Conductor (Phase) : ",
                                     "15 : Transmission Tower : ",
                                     "16 : Wire-Structure Connector : ",
                                     "17 : Bridge Deck : ",
                                     "18 : High Noise : ",
                                     "19 : Overhead Structure : ",
                                     "20 : Ignored Ground : ",
                                     "21 : Snow : ",
                                     "22 : Temporal Exclusion : "};
    std::string s = "Classifications : \n";
    for (int c = 0; c < 23; c++) s += labels[c] + std::to_string(counts[size_t(c)]) + "\n";
    return s;
  }
};

TEST_F(LasReport, FormatOneReport) {
  // The report prints dates as text, so the time zone is fixed to keep the expected strings the
  // same on every machine.
  ltest::ScopedEnv utc("TZ", "UTC");
  lasfix::File f;
  f.minor = 2;
  f.format = 1;
  // With a scale of 0.01, the raw X of 150 becomes 1000 + 1.50 = 1001.5, the Xmax of the report.
  f.offset[0] = 1000;
  f.offset[1] = 2000;
  f.software = "lasfix";
  const struct {
    int32_t x, y, z;
    double gps;
    int8_t rank;
    uint8_t cls;
  } pts[] = {{0, 0, 10000, 262000000, -10, 2},
             {150, 250, 12050, 262000010.5, 15, 2},
             {50, 100, 9000, 262000005, 0, 9}};
  for (const auto& p : pts) {
    Point q;
    q.x = p.x;
    q.y = p.y;
    q.z = p.z;
    q.gps = p.gps;
    q.scanAngleRank = p.rank;
    // If the report read this field by mistake, the value would show up in the angle range, which
    // must stay -10 to 15.
    q.scanAngle = 9999;  // not a field of format 1
    q.classification = p.cls;
    f.points.push_back(q);
  }
  const std::string las = Write(lasfix::Bytes(f), "un.las");
  std::ostringstream region, attributes;
  // The number format of these two outputs belongs to the caller: one decimal for the region, two
  // for the attributes, while the report itself keeps three.
  region << std::fixed << std::setprecision(1);
  attributes << std::fixed << std::setprecision(2);
  bool ok = false;
  const std::string report = Report(las, &region, &attributes, &ok);
  EXPECT_TRUE(ok);
  std::vector<int> counts(23, 0);
  counts[2] = 2;
  counts[9] = 1;
  const std::string sep = "===================================================================\n";
  const std::string expected =
      Header(las, "lasfix", "1.2", 1, "1/2024",
             "XMin entete : 1000.000\nXMax entete : 1001.500\nYMin entete : 2000.000\n"
             "YMax entete : 2002.500\nZMin entete : 90.000\nZMax entete : 120.500\n") +
      "Nombre de points dans le fichier : 3\nNombre de points lus: 3\n" + sep +
      "Xmin = 1000.000\nXmax = 1001.500\nYmin = 2000.000\nYmax = 2002.500\nZmin = 90.000\n"
      "Zmax = 120.500\nGPS Time Min = 262000000.000\nGPS Time Max = 262000010.500\n"
      "Date Min = Thu Jan  2 11:33:02 2020\nDate Max = Thu Jan  2 11:33:12 2020\n"
      "Angle Min = -10.000\nAngle Max = 15.000\n" +
      sep + Classes(counts) + sep + "Classifications inconnues : \n";
  EXPECT_EQ(report, expected);
  // The region is a closed ring: five points for four corners, the last repeating the first.
  EXPECT_EQ(region.str(),
            "REGION 1\n5\n1000.0 2000.0\n1000.0 2002.5\n1001.5 2002.5\n1001.5 2000.0\n"
            "1000.0 2000.0\n");
  EXPECT_EQ(attributes.str(),
            "un.las\t90.00\t120.50\t262000000.00\t262000010.50\t\"Thu Jan  2 11:33:02 2020\"\t"
            "\"Thu Jan  2 11:33:12 2020\"\t-10.00\t15.00\t0\t0\t2\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0"
            "\t0\n");
}

// Format 6: the 8-bit class (the lines 23 to 255 only when counted) and the angle in
// 0.006-degree units.
TEST_F(LasReport, FormatSixReport) {
  ltest::ScopedEnv utc("TZ", "UTC");
  lasfix::File f;
  f.minor = 4;
  f.format = 6;
  f.software = "lasfix";
  const struct {
    uint8_t cls;
    // Angles count in units of 0.006 degree: 1000 is 6 degrees and -500 is -3, the two ends of the
    // range in the report.
    int16_t angle;
  } pts[] = {{2, 1000}, {64, -500}, {65, 0}, {64, 250}, {200, 0}, {23, 0}, {67, 0}, {17, 0}};
  int i = 0;
  for (const auto& p : pts) {
    Point q;
    q.x = 100 * i;
    q.y = 50 * i;
    q.z = 10 * i;
    q.gps = 1000 + i;
    q.classification = p.cls;
    q.scanAngle = p.angle;
    q.scanAngleRank = 99;  // not a field of format 6
    f.points.push_back(q);
    i++;
  }
  const std::string las = Write(lasfix::Bytes(f), "six.las");
  std::ostringstream region, attributes;
  const std::string report = Report(las, &region, &attributes);
  std::vector<int> counts(23, 0);
  // Among these points, classes 2 and 17 have a line of their own in the fixed list. Classes 23,
  // 64, 65, 67 and 200 lie beyond it and go to the list of unknown classes.
  counts[2] = 1;
  counts[17] = 1;
  const std::string sep = "===================================================================\n";
  // GpsDate ends its text with a newline, which the report and the attributes must not repeat;
  // hence the last character dropped below.
  const std::string date0 = TLasFile::GpsDate(1000), date7 = TLasFile::GpsDate(1007);
  const std::string expected =
      Header(las, "lasfix", "1.4", 6, "1/2024",
             "XMin entete : 0.000\nXMax entete : 7.000\nYMin entete : 0.000\n"
             "YMax entete : 3.500\nZMin entete : 0.000\nZMax entete : 0.700\n") +
      "Nombre de points dans le fichier : 8\nNombre de points lus: 8\n" + sep +
      "Xmin = 0.000\nXmax = 7.000\nYmin = 0.000\nYmax = 3.500\nZmin = 0.000\nZmax = 0.700\n"
      "GPS Time Min = 1000.000\nGPS Time Max = 1007.000\n" +
      "Date Min = " + date0.substr(0, date0.size() - 1) +
      "\nDate Max = " + date7.substr(0, date7.size() - 1) +
      "\nAngle Min = -3.000\nAngle Max = 6.000\n" + sep + Classes(counts) + sep +
      "Classifications inconnues : \n23 : 1\n64 : 2\n65 : 1\n67 : 1\n"
      "200 : 1\n";
  EXPECT_EQ(report, expected);
  // With no format set on the stream, 0.70 prints as 0.7. After the angles come counts for
  // selected classes: the 1 of class 2, then further on the 1 of class 17, the 2 of class 64 and
  // the 1 of class 65.
  EXPECT_EQ(attributes.str(), "six.las\t0\t0.7\t1000\t1007\t\"" +
                                  date0.substr(0, date0.size() - 1) + "\"\t\"" +
                                  date7.substr(0, date7.size() - 1) +
                                  "\"\t-3\t6\t0\t0\t1\t0\t0\t0\t0\t0\t1\t2\t1\t0\t1\t2\n")
      << "23 values; the last sums the classes 23 and 200";
}

TEST_F(LasReport, EmptyAndUnreadableFiles) {
  bool ok = false;
  std::ostringstream region, attributes;
  const std::string empty =
      Report(Write(lasfix::Bytes(Cloud({})), "vide.las"), &region, &attributes, &ok);
  EXPECT_TRUE(ok);
  // Without points the coordinates and times print as zero, but the angles keep their starting
  // values, 200 and -200, which no point has narrowed.
  for (const char* line :
       {"Xmin = 0.000\n", "Zmax = 0.000\n", "GPS Time Max = 0.000\n", "Angle Min = 200.000\n",
        "Angle Max = -200.000\n", "Nombre de points lus: 0\n"})
    EXPECT_NE(empty.find(line), std::string::npos) << line << "\n" << empty;
  EXPECT_EQ(region.str(), "REGION 1\n5\n0 0\n0 0\n0 0\n0 0\n0 0\n");

  ftest::XErrorLog log;
  const std::string text = Write("x,y,z\n1,2,3\n", "texte.las");
  const std::string bad = Report(text, nullptr, nullptr, &ok, &log);
  EXPECT_FALSE(ok);
  // The title and the separator are already in the report when the input is refused, so the
  // message follows them.
  EXPECT_EQ(bad, "Statistiques fichier : " + text +
                     "\n===================================================================\n"
                     "impossible d'analyser le fichier ! Format LAS / LAZ incorrect !\n");
  EXPECT_TRUE(log.Has('E', "TLasFile::Read", XErrOpen)) << log.Text();

  TLasFile source;
  ftest::XErrorLog log2;
  // The input is unreadable too, yet the error expected is that of the report file, whose folder
  // does not exist: the report is opened before the input is read.
  EXPECT_FALSE(source.StatLas(text.c_str(), dir_.File("absent/r.txt").c_str(), &log2));
  EXPECT_TRUE(log2.Has('E', "TLasFile::StatLas", XErrOpen)) << log2.Text();
}

}  // namespace
