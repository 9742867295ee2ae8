/*
 * Supplies the MIF/MID tests with fixed texts, builders for headers and rows, and a text dump of
 * what a source holds. A pair comes either from strings through WriteMifPair or from ogr2ogr
 * through OgrMifFromCsv, and both give back the .mif path to read. DumpMifObjects then turns the
 * objects of the source into lines that a test can compare.
 */
#include "MifMidTestTools.h"

#include <cstdio>

#include "TestTools.h"
#include "XGeoVector.h"
#include "XMifMid.h"
#include "XMifMidVector.h"

namespace ftest {

// Keywords come as both Pline and PLINE, and counts stand on the keyword's line or on the next, so
// a reader must depend on neither case nor line layout. The quoted text holds a comma as well as
// doubled quotes.
const char* const kMifEveryKind =
    "Version 450\n"
    "Charset \"Neutral\"\n"
    "Delimiter \";\"\n"
    "CoordSys Earth Projection 1, 104\n"
    "Columns 2\n"
    "  name Char(20)\n"
    "  value Decimal (10,2)\n"
    "Index 1\n"
    "Data\n"
    "\n"
    "Point 1 2\n"
    "    Symbol (35,0,12)\n"
    "Line 0 0 1 1\n"
    "    Pen (1,2,0)\n"
    "Pline 3\n1 2\n3 4\n5 6\n"
    "PLINE MULTIPLE 2\n  2\n0 0\n1 1\n  1\n2 2\n"
    "Region 1\n  4\n0 0\n0 1\n1 1\n0 0\n"
    "    Brush (2,16777215,16777215)\n"
    "    Center 0.5 0.5\n"
    "Arc 0 0 10 10\n    0 90\n"
    "Ellipse 0 0 4 2\n"
    "Rect 1 1 2 2\n"
    "Roundrect 1 1 3 3\n    0.5\n"
    "Text\n    \"Say \"\"hi\"\", then go\"\n    1 1 5 2\n    Font (\"Arial\",0,12,0)\n"
    "Multipoint 3\n 20 20\n 21 21\n 22 22\n"
    "NONE\n"
    "Collection 2\n  Region 1\n    3\n0 0\n0 1\n0 0\n  Pline 2\n2 2\n3 3\n";

// Has no header, so one ending in Data must come before it. Rows count the objects of the text
// whether they are read or not: arc, none and text use up rows 1 to 3, both members of the
// collection share row 4, and the multipoint uses up row 6. Moving an object changes the rows the
// tests expect.
const char* const kMifEightObjects =
    "Point 1 2\n    Symbol (35,0,12)\n"
    "Arc 0 0 10 10\n    0 90\n    Pen (1,2,0)\n"
    "NONE\n"
    "Text\n    \"Hello\"\n    1 1 5 2\n    Font (\"Arial\",0,12,0)\n"
    "Collection 2\n  Region 1\n    4\n0 0\n0 1\n1 1\n0 0\n  Pline 2\n2 2\n3 3\n"
    "Region 1\n  4\n10 10\n10 11\n11 11\n10 10\n"
    "Multipoint 3\n 20 20\n 21 21\n 22 22\n"
    "Point 7 8\n";

// The comma after \xA9 ends that escape; a hexadecimal digit in its place would become part of it.
// The first name holds a comma and doubled quotes, so it also exercises CSV quoting.
const char* const kMifGdalCsv =
    "name,count,value,day,WKT\n"
    "\"Caf\xC3\xA9, \"\"Le Port\"\"\",12,3.25,2024-01-15,\"POINT (1 2)\"\n"
    "Lyon,7,1.5,2023-12-31,\"LINESTRING (0 0,1 1)\"\n"
    "Nice,-4,12345.67,2020-02-29,\n"
    "Brest,0,-0.12,1999-07-04,\"LINESTRING (5 5,6 7,8 9.5)\"\n"
    "Rennes,3,2,2000-01-01,\"MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))\"\n"
    "Nantes,5,7.5,2001-02-03,\"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))\"\n";
// One type for each column of kMifGdalCsv, in the same order; the two must change together.
const char* const kMifGdalCsvt = "\"String(40)\",\"Integer\",\"Real(10.2)\",\"Date\",\"WKT\"\n";

// Rows 0 to 7, from "row 0",0 to "row 7",7, one for each object of kMifEightObjects, with the
// comma that MifHeader takes by default.
std::string MifEightRows() {
  std::string mid;
  for (int i = 0; i < 8; i++)
    mid += "\"row " + std::to_string(i) + "\"," + std::to_string(i) + "\n";
  return mid;
}

// The count in the Columns clause comes from the list, so it agrees with the lines below it. An
// empty delimiter leaves the clause out. The text ends after Data and a blank line, ready for
// objects to be appended.
std::string MifHeader(const std::vector<std::string>& columns, const std::string& delimiter) {
  std::string s = "Version 300\nCharset \"WindowsLatin1\"\n";
  if (!delimiter.empty()) s += "Delimiter \"" + delimiter + "\"\n";
  s += "CoordSys Earth Projection 1, 104\nColumns " + std::to_string(columns.size()) + "\n";
  for (const std::string& c : columns) s += "  " + c + "\n";
  return s + "Data\n\n";
}

std::string WriteMifPair(const std::string& dir, const std::string& name, const std::string& mif,
                         const char* mid) {
  const std::string path = dir + "/" + name + ".mif";
  vtest::WriteFile(path, mif);
  if (mid) vtest::WriteFile(dir + "/" + name + ".mid", mid);
  return path;
}

std::string DumpMifObjects(XMifMid& source) {
  std::string out;
  char number[64];
  for (XGeoObject* o : source.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    // An object of another class has no row to show and prints "r?".
    const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(v);
    switch (v->TypeVector()) {
      case XGeoVectorPoint2D:
        out += "P";
        break;
      case XGeoVectorLine2D:
        out += "L";
        break;
      case XGeoVectorMLine2D:
        out += "ML";
        break;
      case XGeoVectorMPoly2D:
        out += "MP";
        break;
      default:
        out += "?";
    }
    out += " r" + (m ? std::to_string(m->m_Row) : std::string("?"));
    // A failed load still ends its line, so the dump keeps one line per object.
    if (!v->LoadGeom()) {
      out += " unloadable\n";
      continue;
    }
    out += " ";
    // An ML object of row 5 with parts starting at 0 and 2 begins "ML r5 0,2"; without a part
    // array a "-" keeps the field in place.
    if (v->Parts()) {
      for (uint32_t p = 0; p < v->NbPart(); p++)
        out += (p ? "," : "") + std::to_string(v->Parts()[p]);
    } else {
      out += "-";
    }
    out += " ";
    for (uint32_t i = 0; i < v->NbPt(); i++) {
      const XPt2D pt = v->Pt(i);
      // Seventeen digits tell any two doubles apart, so 0.1 prints as 0.10000000000000001. Two
      // such numbers with their separators take at most 50 characters and fit the buffer.
      std::snprintf(number, sizeof number, "%s%.17g %.17g", i ? "," : "", pt.X, pt.Y);
      out += number;
    }
    out += "\n";
    v->Unload();
  }
  return out;
}

// Byte 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte, the low six into the
// second. Bytes 0x80 to 0x9F become control characters, not the signs CP1252 has there.
std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string OgrMifFromCsv(const std::string& dir, const std::string& name, const std::string& csv,
                          const std::string& csvt, const std::vector<std::string>& extra) {
  vtest::WriteFile(dir + "/" + name + ".csv", csv);
  // GDAL takes the column types from the .csvt of the same base name; without it the columns would
  // be read as strings.
  vtest::WriteFile(dir + "/" + name + ".csvt", csvt);
  const std::string mif = dir + "/" + name + ".mif";
  std::vector<std::string> args = {"ogr2ogr",
                                   "-f",
                                   "MapInfo File",
                                   "-dsco",
                                   "FORMAT=MIF",
                                   "-lco",
                                   "ENCODING=CP1252",
                                   mif,
                                   dir + "/" + name + ".csv",
                                   "-oo",
                                   "GEOM_POSSIBLE_NAMES=WKT",
                                   "-oo",
                                   "KEEP_GEOM_COLUMNS=NO"};
  args.insert(args.end(), extra.begin(), extra.end());
  const vtest::ProgramResult run = vtest::RunProgram(args);
  if (run.status != 0) {
    // The caller only sees an empty path, so the reason goes to the test log.
    std::fprintf(stderr, "ogr2ogr: %s\n", run.err.c_str());
    return "";
  }
  return mif;
}

}  // namespace ftest
