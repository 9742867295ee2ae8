// Helpers of the MIF/MID tests: hand-made pairs, a text dump of what a source read,
// and the pairs that ogr2ogr writes, with what GDAL reads in them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTools.h"

class XMifMid;

namespace ftest {

// A temporary folder for the pairs.
class MifMidFixture : public ::testing::Test {
 protected:
  vtest::TempDir m_Dir;
};

// A .mif holding every kind of object (point, line, polyline, two sections, region
// with a center, arc, ellipse, rectangle, rounded rectangle, text with a doubled quote,
// multipoint, none, collection) with style clauses, a ";" delimiter and a "Neutral"
// character set: thirteen objects that take a row.
extern const char* const kMifEveryKind;
// The object section of eight objects of every kind that takes a row (point, arc,
// none, text, collection of a region and a polyline, region, multipoint, point): five
// objects are read, with rows 0, 4, 4, 5 and 7.
extern const char* const kMifEightObjects;
// Eight .mid rows "row i",i for the columns name Char(20), n Integer.
std::string MifEightRows();

// A WKT CSV and its .csvt for ogr2ogr: a point, lines of 2 and 3 points, a null
// geometry third, a two-part multiline and a polygon with a hole; the columns
// String(40), Integer, Real(10.2) and Date; the first value is Caf\xE9, "Le Port".
extern const char* const kMifGdalCsv;
extern const char* const kMifGdalCsvt;

// A .mif header: version 300, the delimiter clause when given, the column lines
// ("name Char(20)", ...) and DATA.
std::string MifHeader(const std::vector<std::string>& columns, const std::string& delimiter = ",");
// Writes dir/name.mif and, unless mid is null, dir/name.mid; the .mif path.
std::string WriteMifPair(const std::string& dir, const std::string& name, const std::string& mif,
                         const char* mid);
// One line per object, after LoadGeom: "<kind> r<row> <part starts> x y,x y,..." with
// kind P, L, ML or MP ("-" for the part starts of P and L); "<kind> r<row> unloadable" when
// LoadGeom fails. Numbers in %.17g.
std::string DumpMifObjects(XMifMid& source);
// The bytes of a Latin-1 text in UTF-8.
std::string Latin1ToUtf8(const std::string& text);
// Writes dir/name.csv and .csvt (UTF-8), then dir/name.mif and .mid with
//   ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF -lco ENCODING=CP1252
// plus the extra arguments; the .mif path, "" when ogr2ogr failed.
std::string OgrMifFromCsv(const std::string& dir, const std::string& name, const std::string& csv,
                          const std::string& csvt, const std::vector<std::string>& extra = {});

}  // namespace ftest
