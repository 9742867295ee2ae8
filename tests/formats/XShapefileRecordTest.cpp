/*
 * Checks the record and main header classes of the Shapefile reader against byte strings assembled
 * in memory, so each expected length, offset and value can be worked out by hand. Content builds a
 * well-formed record content, which the tests read whole, cut short or overwrite at a count field.
 * Reading is followed by writing in many tests, and the output is compared byte for byte with the
 * input. Records are also filled from geometry objects through SetObject, written, read back and
 * written again. Lengths handed to Read are in 16-bit words, hence the divisions by two, while
 * ContentLength of a record is in bytes.
 */
#include "XShapefileRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

using ftest::PutDouble;
using ftest::PutLE32;

namespace {

// Types whose content has a box, a part count, a point count, part starts and points. Multipatch
// (31) is left out because it adds an array of part types, so callers test for it separately.
bool IsPoly(int32_t t) { return t == 3 || t == 5 || t == 13 || t == 15 || t == 23 || t == 25; }
bool IsMulti(int32_t t) { return t == 8 || t == 18 || t == 28; }
// Types with a Z range followed by one Z per point. Point Z (11) is not among them: it holds a
// single Z and no range.
bool HasZ(int32_t t) { return t == 13 || t == 15 || t == 18 || t == 31; }

// A valid record content of the type, p parts, n points, with or without the M part;
// every value differs so a misplaced array shows.
std::string Content(int32_t type, int32_t p, int32_t n, bool withM) {
  std::string s;
  PutLE32(s, type);
  // The null shape and the single points return from the switch, since they have neither box nor
  // counts. withM has no effect on them: types 11 and 21 get their measure in any case.
  switch (type) {
    case 0:
      return s;
    case 1:
      PutDouble(s, 1.5);
      PutDouble(s, -2.5);
      return s;
    case 11:
      PutDouble(s, 1.5);
      PutDouble(s, -2.5);
      PutDouble(s, 7.25);
      PutDouble(s, 99.);
      return s;
    case 21:
      PutDouble(s, 1.5);
      PutDouble(s, -2.5);
      PutDouble(s, 99.);
      return s;
    default:
      break;
  }
  // The box is deliberately not the extent of the points: with 3 points the largest X is 12 while
  // Xmax says 30. A reader that recomputed the box would be noticed.
  for (double v : {-1., -2., 30., 40.}) PutDouble(s, v);
  if (IsPoly(type) || type == 31) PutLE32(s, p);
  PutLE32(s, n);
  if (IsPoly(type) || type == 31) {
    // Part starts are point indices, spaced by an integer division: 2 parts and 3 points give 0
    // and 1, 5 parts and 11 points give 0, 2, 4, 6, 8.
    for (int32_t i = 0; i < p; i++) PutLE32(s, i * (n / std::max(p, 1)));
  }
  if (type == 31)
    for (int32_t i = 0; i < p; i++) PutLE32(s, 5 - i);
  for (int32_t i = 0; i < n; i++) {
    PutDouble(s, 10. + i);
    PutDouble(s, 20. + i);
  }
  // The upper end of the range is one above the last value: 3 points give Z 100, 101, 102 and a
  // range of 100 to 103. This tells a range read from the bytes from one computed out of the
  // array.
  if (HasZ(type)) {
    PutDouble(s, 100.);
    PutDouble(s, 100. + n);
    for (int32_t i = 0; i < n; i++) PutDouble(s, 100. + i);
  }
  if (withM) {
    PutDouble(s, 500.);
    PutDouble(s, 500. + n);
    for (int32_t i = 0; i < n; i++) PutDouble(s, 500. + i);
  }
  return s;
}

// One row of the parameter table. For type 13 with M the length is 44 + 2 * 4 + 3 * 16 = 100
// bytes, plus 16 + 3 * 8 = 40 for Z and 40 again for M, so 180.
struct RecordCase {
  int32_t type;
  bool withM;
  int64_t length;  // for 2 parts and 3 points
};

class RecordRoundTrip : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordRoundTrip, ReadsTheLengthOfTheTableAndWritesTheSameBytes) {
  const RecordCase c = GetParam();
  const std::string content = Content(c.type, 2, 3, c.withM);
  ASSERT_EQ(int64_t(content.size()), c.length) << "fixture";
  // A leading record and a trailing sentinel check the positions.
  std::istringstream in(std::string(8, 'x') + content + "END!");
  // Read starts at the current position of the stream, so the filler has to be skipped first.
  in.seekg(8);
  XShapefileRecord record;
  ftest::XErrorLog log;
  ASSERT_TRUE(record.Read(&in, 7, int32_t(content.size() / 2), &log)) << log.Text();
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  // The stream must stop right after the content, with the sentinel still unread; the next record
  // header would be there in a real file.
  EXPECT_EQ(in.tellg(), std::streamoff(8 + content.size()));
  EXPECT_EQ(record.m_ShapeType, c.type);
  EXPECT_EQ(record.m_Number, 7);
  EXPECT_EQ(record.ContentLength(), c.length);
  // m_M is for the per-point measures. The single measure of a point goes to m_MRange, checked
  // further down.
  EXPECT_EQ(record.m_M != nullptr, c.withM && c.type != 21);
  if (IsPoly(c.type) || c.type == 31) {
    // m_GeomOffset counts from the start of the stream, so it includes the 8 filler bytes. For
    // lines and polygons it is where the part starts begin, 8 + 44 = 52. For a multipatch it lies
    // after two starts and two types, 16 bytes further, at 68.
    EXPECT_EQ(record.m_NbParts, 2);
    EXPECT_EQ(record.m_GeomOffset,
              c.type == 31 ? 8u + 44u + 16u : 8u + 44u);  // multipatch: the points
    ASSERT_NE(record.m_Parts, nullptr);
    EXPECT_EQ(record.m_Parts[1], 1);
  }
  if (c.type == 31) {
    // Content numbers the part types downwards from 5, so the second is 4 and cannot be mistaken
    // for a part start.
    ASSERT_NE(record.m_PartTypes, nullptr);
    EXPECT_EQ(record.m_PartTypes[1], 4);
  }
  if (IsMulti(c.type)) {
    EXPECT_EQ(record.m_GeomOffset, 8u + 40u);
  }
  if (IsPoly(c.type) || IsMulti(c.type) || c.type == 31) {
    // X and Y are interleaved, so the third point, (12, 22), is at indices 4 and 5.
    EXPECT_EQ(record.m_NbPoints, 3);
    ASSERT_NE(record.m_Pt, nullptr);
    EXPECT_EQ(record.m_Pt[4], 12.);
    EXPECT_EQ(record.m_Pt[5], 22.);
    EXPECT_EQ(record.Bounds.Xmax, 30.);
  }
  if (HasZ(c.type)) {
    ASSERT_NE(record.m_Z, nullptr);
    ASSERT_NE(record.m_ZRange, nullptr);
    EXPECT_EQ(record.m_Z[2], 102.);
    EXPECT_EQ(record.m_ZRange[1], 103.);
  }
  // A point Z has no Z array; its one value stands at both ends of the range.
  if (c.type == 11) {
    ASSERT_NE(record.m_ZRange, nullptr);
    EXPECT_EQ(record.m_ZRange[0], 7.25);
    EXPECT_EQ(record.m_ZRange[1], 7.25);
  }
  if (c.type == 11 || c.type == 21) {
    ASSERT_NE(record.m_MRange, nullptr);
    EXPECT_EQ(record.m_MRange[0], 99.);
  }
  // A point has no box in its content, so the bounds shrink to the point itself.
  if (c.type == 1 || c.type == 11 || c.type == 21) {
    EXPECT_EQ(record.Bounds.Xmin, 1.5);
    EXPECT_EQ(record.Bounds.Xmax, 1.5);
    EXPECT_EQ(record.Bounds.Ymin, -2.5);
    EXPECT_EQ(record.Bounds.Ymax, -2.5);
  }

  std::ostringstream out;
  ASSERT_TRUE(record.Write(&out, &log));
  EXPECT_EQ(out.str(), content);
}

// Types 13, 15, 18, 23, 25, 28 and 31 come with and without M, because their measure part is
// optional.
INSTANTIATE_TEST_SUITE_P(ShapeTypes, RecordRoundTrip,
                         ::testing::Values(RecordCase{0, false, 4}, RecordCase{1, false, 20},
                                           RecordCase{3, false, 100}, RecordCase{5, false, 100},
                                           RecordCase{8, false, 88}, RecordCase{11, false, 36},
                                           RecordCase{13, false, 140}, RecordCase{13, true, 180},
                                           RecordCase{15, false, 140}, RecordCase{15, true, 180},
                                           RecordCase{18, false, 128}, RecordCase{18, true, 168},
                                           RecordCase{21, false, 28}, RecordCase{23, false, 100},
                                           RecordCase{23, true, 140}, RecordCase{25, false, 100},
                                           RecordCase{25, true, 140}, RecordCase{28, false, 88},
                                           RecordCase{28, true, 128}, RecordCase{31, false, 148},
                                           RecordCase{31, true, 188}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           // GoogleTest wants unique names of letters and digits; the M suffix
                           // separates the two rows of one type.
                           return "type" + std::to_string(info.param.type) +
                                  (info.param.withM ? "M" : "");
                         });

TEST(XShapefileRecord, ContentLengthFollowsTheCountsOfTheTable) {
  // The lengths are linear in the counts: checked at 0 parts/points and at 5 parts,
  // 11 points against the formulas.
  struct F {
    // Each length is base + perPart * parts + perPoint * points, and the last two fields replace
    // base and perPoint once an M array is set. Type 13 with 5 parts and 11 points gives 60 + 20 +
    // 264 = 344 bytes, and 76 + 20 + 352 = 448 with M. For types 3, 5 and 8 both sets are equal:
    // an M array adds nothing to them.
    int32_t type;
    int64_t base, perPart, perPoint, baseM, perPointM;
  };
  const F formulas[] = {{3, 44, 4, 16, 44, 16},  {5, 44, 4, 16, 44, 16},  {8, 40, 0, 16, 40, 16},
                        {13, 60, 4, 24, 76, 32}, {15, 60, 4, 24, 76, 32}, {18, 56, 0, 24, 72, 32},
                        {23, 44, 4, 16, 60, 24}, {25, 44, 4, 16, 60, 24}, {28, 40, 0, 16, 56, 24},
                        {31, 60, 8, 24, 76, 32}};
  for (const F& f : formulas) {
    for (int32_t p : {0, 5}) {
      for (int32_t n : {0, 11}) {
        SCOPED_TRACE(f.type);
        // Multipoints have no parts, and Content would ignore the count, so it is set to zero to
        // keep the formula right.
        const int32_t parts = (IsPoly(f.type) || f.type == 31) ? p : 0;
        std::istringstream in(Content(f.type, parts, n, false));
        XShapefileRecord r;
        ASSERT_TRUE(r.Read(&in, 1, int32_t(in.str().size() / 2)));
        EXPECT_EQ(r.ContentLength(), f.base + f.perPart * parts + f.perPoint * n);
        // The values stay uninitialised, as the length may depend on the presence of the array but
        // not on what it holds. The record is left to release it.
        r.m_M = new double[size_t(std::max(n, 1))];
        EXPECT_EQ(r.ContentLength(), f.baseM + f.perPart * parts + f.perPointM * n);
      }
    }
  }
  XShapefileRecord unknown;
  unknown.m_ShapeType = 2;
  EXPECT_EQ(unknown.ContentLength(), 0);
}

TEST(XShapefileRecord, UnknownTypeRaisesAnAlertAndTheNextRecordStillReads) {
  std::string content2;
  // 4 bytes of type and 12 of filler make 16 bytes, the 8 words expected from the record header
  // below.
  PutLE32(content2, 2);
  content2 += std::string(12, '\x55');
  const std::string content1 = Content(1, 0, 0, false);
  std::istringstream in(ftest::ShpRecord(1, content2) + ftest::ShpRecord(2, content1));
  ftest::XErrorLog log;
  XShapefileRecordHeader header;
  XShapefileRecord first, second;
  ASSERT_TRUE(header.Read(&in));
  EXPECT_EQ(header.ContentLength, 8);
  // An unknown type is reported but is no failure: Read returns true so that a caller can go on
  // with the file.
  EXPECT_TRUE(first.Read(&in, header.Number, header.ContentLength, &log));
  EXPECT_TRUE(log.Has('A', "XShapefileRecord::Read", 7)) << log.Text();
  EXPECT_EQ(first.m_ShapeType, 2);
  EXPECT_EQ(first.m_Pt, nullptr);
  // This header is found only if the first Read consumed its whole content, filler included.
  ASSERT_TRUE(header.Read(&in));
  EXPECT_EQ(header.Number, 2);
  ASSERT_TRUE(second.Read(&in, header.Number, header.ContentLength, &log));
  EXPECT_EQ(second.m_ShapeType, 1);
  EXPECT_EQ(second.Bounds.Xmin, 1.5);

  // Written back, only the shape type goes out, with an Alert.
  std::ostringstream out;
  ftest::XErrorLog writeLog;
  EXPECT_TRUE(first.Write(&out, &writeLog));
  EXPECT_EQ(out.str().size(), 4u);
  EXPECT_TRUE(writeLog.Has('A', "XShapefileRecord::Write", 7));
}

TEST(XShapefileRecord, CountsTheContentCannotHoldAllocateNothing) {
  struct Case {
    const char* what;
    std::string content;
  };
  // The point count is at offset 40: 4 bytes of type, 32 of box and 4 of part count come first. At
  // 16 bytes per point, 2^30 points need 2^34 bytes, a product that becomes 0 in 32 bits and would
  // then seem to fit.
  std::string hugePoints = ftest::PolyContent(3, {0}, 0);
  ftest::SetLE32(hugePoints, 40, 1 << 30);  // NumPoints 2^30 in a 60-byte record
  hugePoints += std::string(60 - hugePoints.size(), '\0');
  // The part count is at offset 36, just after the box.
  std::string negativeParts = ftest::PolyContent(5, {0}, 2);
  ftest::SetLE32(negativeParts, 36, -1);
  std::string hugeParts = ftest::PolyContent(13, {0}, 2);
  ftest::SetLE32(hugeParts, 36, 0x7FFFFFFF);
  // Counts and points are consistent here, and the Z array alone is 8 bytes short. The whole
  // geometry is still dropped, unlike for a short M part.
  std::string shortZ = Content(13, 1, 4, false);
  shortZ.resize(shortZ.size() - 8);  // one Z value missing
  // 24 bytes hold the type but not the 32-byte box that should follow it.
  std::string cutBox;
  PutLE32(cutBox, 5);
  cutBox += std::string(20, '\0');
  const std::vector<Case> cases = {{"NumPoints 2^30", hugePoints},
                                   {"negative NumParts", negativeParts},
                                   {"NumParts 2^31-1", hugeParts},
                                   {"Z part cut", shortZ},
                                   {"box cut", cutBox}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.content + "NEXT");
    XShapefileRecord r;
    ftest::XErrorLog log;
    // The record is given up, not the file: Read returns true with an Alert, leaves the arrays
    // null and places the stream at the end of the declared content, before "NEXT".
    EXPECT_TRUE(r.Read(&in, 1, int32_t(c.content.size() / 2), &log));
    EXPECT_TRUE(log.Has('A', "XShapefileRecord::Read", 7)) << log.Text();
    EXPECT_EQ(r.m_Pt, nullptr);
    EXPECT_EQ(r.m_Parts, nullptr);
    EXPECT_EQ(r.m_Z, nullptr);
    EXPECT_EQ(in.tellg(), std::streamoff(c.content.size()));
    // Such a record is not written back with a wrong length.
    std::ostringstream out;
    // The counts may keep their values while the arrays are null, and Write must then refuse
    // instead of following them.
    if (r.m_NbPoints > 0 || r.m_NbParts > 0) {
      EXPECT_FALSE(r.Write(&out));
    }
  }
}

TEST(XShapefileRecord, ContentWithoutRoomForItsTypeOrCutByTheFileFails) {
  const std::string content = Content(3, 1, 2, false);
  // None of these lengths leaves room for the 4-byte type: 0 words, 1 word (2 bytes) and a
  // negative count. Read returns false here, in contrast to content that is merely inconsistent.
  for (int32_t words : {0, 1, -4}) {
    SCOPED_TRACE(words);
    std::istringstream in(content);
    XShapefileRecord r;
    ftest::XErrorLog log;
    EXPECT_FALSE(r.Read(&in, 1, words, &log));
    EXPECT_TRUE(log.Has('A', "XShapefileRecord::Read", 7));
  }
  // The content length runs past the end of the stream.
  std::istringstream cut(content.substr(0, content.size() - 10));
  XShapefileRecord r;
  EXPECT_FALSE(r.Read(&cut, 1, int32_t(content.size() / 2)));
}

TEST(XShapefileRecord, MeasurePartIsReadOnlyWhenWhole) {
  // A polyline M whose content goes on for less than its M part: no M, the rest kept.
  std::string content = Content(23, 1, 3, true);
  // Removes the last of the three measures, leaving the M range and two values.
  content.resize(content.size() - 8);
  std::istringstream in(content);
  XShapefileRecord r;
  ftest::XErrorLog log;
  EXPECT_TRUE(r.Read(&in, 1, int32_t(content.size() / 2), &log));
  EXPECT_TRUE(log.Has('A', "XShapefileRecord::Read", 7));
  EXPECT_EQ(r.m_M, nullptr);
  ASSERT_NE(r.m_Pt, nullptr);
  EXPECT_EQ(r.m_Pt[5], 22.);
  // A point Z given without its measure keeps X, Y and Z and is written with M -1e38.
  std::string pointZ = Content(11, 0, 0, false).substr(0, 28);
  std::istringstream pin(pointZ);
  XShapefileRecord p;
  EXPECT_TRUE(p.Read(&pin, 1, 14));
  ASSERT_NE(p.m_ZRange, nullptr);
  EXPECT_EQ(p.m_MRange, nullptr);
  std::ostringstream out;
  ASSERT_TRUE(p.Write(&out));
  std::string expected = pointZ;
  PutDouble(expected, -1e38);
  EXPECT_EQ(out.str(), expected);
}

// An object playing a raster: only its frame counts.
class RasterLike : public XGeoVector {
 public:
  int TypeVector() const override { return XGeoVectorRaster; }
};

// Copies the bytes because a double at offset 4 or 20 of the content is not aligned. The string
// must reach at least 8 bytes past the offset.
double ReadDoubleAt(const std::string& s, size_t at) {
  double v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

template <class T>
void FillXY(T& o, const std::vector<double>& xy) {
  // Needs at least one point and an even number of values. The array comes from new[] and is not
  // released here, so it is left to the object.
  o.PtCount = uint32_t(xy.size() / 2);
  o.XYArray = new double[xy.size()];
  std::memcpy(o.XYArray, xy.data(), xy.size() * sizeof(double));
  // The frame starts at the first point, so the origin does not slip into the bounds of points
  // that lie elsewhere.
  XFrame f(xy[0], xy[1], xy[0], xy[1]);
  for (size_t i = 0; i < xy.size(); i += 2) f.AddPoint(XPt2D(xy[i], xy[i + 1]));
  o.Bounds = f;
}

TEST(XShapefileRecord, SetObjectGivesTheTypeAndLengthOfEachKind) {
  XGeoMPoint2D mp2;
  FillXY(mp2, {1, 2, 3, 4, 5, 6});
  XGeoMPoint3D mp3;
  FillXY(mp3, {1, 2, 3, 4});
  mp3.ZArray = new double[2]{7, 8};
  mp3.ZRangeArray = new double[2]{7, 8};
  RasterLike raster;
  raster.Bounds = XFrame(0, 0, 10, 20);
  // A point object has no coordinate array here: X and Y come from its bounds, which are reduced
  // to one position, and Z from PointZ.
  XGeoPoint3D pz;
  pz.Bounds = XFrame(3, 4, 3, 4);
  pz.PointZ = 12.5;
  XGeoLine2D line;
  FillXY(line, {0, 0, 1, 1});
  // Three points with the part count forced to zero: the record must keep zero parts and not
  // invent one, giving 44 + 48 = 92 bytes.
  XGeoMLine2D noPart;
  FillXY(noPart, {0, 0, 1, 1, 2, 2});
  noPart.PartCount = 0;
  XGeoMPoly2D twoParts;
  FillXY(twoParts, {0, 0, 0, 1, 1, 0, 0, 0, 5, 5, 5, 6, 6, 5, 5, 5});
  twoParts.PartCount = 2;
  // Part starts count points, not doubles: the second ring begins at point 4, which is index 8 of
  // the coordinates.
  twoParts.PartArray = new int32_t[2]{0, 4};

  struct Case {
    const char* what;
    XGeoVector* object;
    int32_t type;
    int64_t length;
    int32_t parts;
  };
  // A raster is written as a polygon of its frame: 44 bytes, one part start of 4 and a closed ring
  // of five points, 80 bytes, make 128.
  const Case cases[] = {{"multipoint 2D", &mp2, 8, 40 + 16 * 3, 0},
                        {"multipoint 3D", &mp3, 18, 56 + 24 * 2, 0},
                        {"raster", &raster, 5, 128, 1},
                        {"point Z", &pz, 11, 36, 0},
                        {"line", &line, 3, 44 + 4 + 32, 1},
                        {"multiline without part", &noPart, 3, 44 + 48, 0},
                        {"two-part polygon", &twoParts, 5, 44 + 8 + 128, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XShapefileRecord r;
    ASSERT_TRUE(r.SetObject(c.object));
    EXPECT_EQ(r.m_ShapeType, c.type);
    EXPECT_EQ(r.ContentLength(), c.length);
    EXPECT_EQ(r.m_NbParts, c.parts);
    // A record filled from an object has no place in a file yet, so its number and offset are
    // zero.
    EXPECT_EQ(r.m_Number, 0);
    EXPECT_EQ(r.m_GeomOffset, 0u);
    std::ostringstream out;
    ASSERT_TRUE(r.Write(&out));
    ASSERT_EQ(int64_t(out.str().size()), c.length);
    // What was written reads back as the same record.
    std::istringstream in(out.str());
    XShapefileRecord back;
    ASSERT_TRUE(back.Read(&in, 1, int32_t(c.length / 2)));
    std::ostringstream again;
    ASSERT_TRUE(back.Write(&again));
    EXPECT_EQ(again.str(), out.str());
  }

  XShapefileRecord r;
  ASSERT_TRUE(r.SetObject(&raster));
  std::ostringstream out;
  ASSERT_TRUE(r.Write(&out));
  // The ring starts at the top left corner, runs clockwise as Shapefile outer rings do, and
  // repeats its first point. Its coordinates begin at byte 48, after the 44 fixed bytes and one
  // part start.
  const double ring[10] = {0, 20, 10, 20, 10, 0, 0, 0, 0, 20};
  for (int i = 0; i < 10; i++) EXPECT_EQ(ReadDoubleAt(out.str(), 48 + 8 * size_t(i)), ring[i]) << i;

  // The same record is filled again, so nothing of the raster may survive. In a point Z, X is at
  // byte 4, Y at 12, Z at 20 and the measure at 28; the object gives no measure, so -1e38 goes
  // out.
  ASSERT_TRUE(r.SetObject(&pz));
  std::ostringstream pout;
  ASSERT_TRUE(r.Write(&pout));
  EXPECT_EQ(ReadDoubleAt(pout.str(), 4), 3.);
  EXPECT_EQ(ReadDoubleAt(pout.str(), 20), 12.5);
  EXPECT_EQ(ReadDoubleAt(pout.str(), 28), -1e38);

  ASSERT_TRUE(r.SetObject(&twoParts));
  ASSERT_NE(r.m_Parts, nullptr);
  EXPECT_EQ(r.m_Parts[1], 4);
  // A simple line has no part array of its own; the record supplies a single part starting at 0 in
  // place of the polygon's two.
  ASSERT_TRUE(r.SetObject(&line));
  EXPECT_EQ(r.m_Parts[0], 0);

  // An object whose geometry is not loaded cannot fill a record.
  XGeoLine2D unloaded;
  // A point count without an XYArray. SetObject must refuse it and also drop the points of the
  // previous line, or a later Write could output stale geometry.
  unloaded.PtCount = 4;
  EXPECT_FALSE(r.SetObject(&unloaded));
  EXPECT_EQ(r.m_Pt, nullptr);
}

TEST(XShapefileHeader, CodeAndVersionInTheirByteOrders) {
  const std::string good = ftest::ShpHeader(5, 1000, 1, 2, 3, 4);
  std::istringstream in(good);
  XShapefileHeader h;
  ASSERT_TRUE(h.Read(&in));
  // The header counts its file length in 16-bit words, so the 1000 bytes given to ShpHeader read
  // as 500.
  EXPECT_EQ(h.FileLength, 500);
  EXPECT_EQ(h.ShapeType, 5);
  EXPECT_EQ(h.Ymax, 4.);
  std::ostringstream out;
  ASSERT_TRUE(h.Write(&out));
  EXPECT_EQ(out.str(), good);
  // 9994 is 0x270A with the high byte first, 1000 is 0x3E8 with the low byte first. The explicit
  // length of 4 is needed because the literals contain zero bytes, where a plain conversion would
  // stop.
  EXPECT_EQ(good.substr(0, 4), std::string("\x00\x00\x27\x0A", 4));
  EXPECT_EQ(good.substr(28, 4), std::string("\xE8\x03\x00\x00", 4));

  std::string littleCode = good;
  littleCode.replace(0, 4, std::string("\x0A\x27\x00\x00", 4));
  std::string bigVersion = good;
  bigVersion.replace(28, 4, std::string("\x00\x00\x03\xE8", 4));
  // Each variant has one defect: the code in little-endian order, the version in big-endian order,
  // or a header one byte short of 100.
  for (const std::string& bad : {littleCode, bigVersion, good.substr(0, 99)}) {
    std::istringstream bin(bad);
    XShapefileHeader b;
    EXPECT_FALSE(b.Read(&bin));
  }
  // A new header.
  XShapefileHeader n;
  EXPECT_EQ(n.FileCode, 9994);
  EXPECT_EQ(n.Version, 1000);
  EXPECT_EQ(n.FileLength, 0);
}

}  // namespace
