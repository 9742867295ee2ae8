// The MIF/MID output of the matching tools: a pair opened with its header and column
// list, displacement links as two-point polylines, regions of several rings, and MID
// rows of a key followed by integers.
//
// Every line ends with "\n" and every number is written in the classic form (a point
// before the decimals, no grouping) whatever the locale of the streams; coordinates
// carry the decimals the opening gave the .mif (6 in a geographic data projection, 2
// otherwise).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "XPt2D.h"

class XMatchMif {
 public:
  // Opens base + "mif" and base + "mid" (the base ends with the dot of the extension),
  // truncating, and writes the header: the first lines of every MIF (version, character
  // set, coordinate system of the data projection), "COLUMNS n", one line per column
  // (its name and type) and "DATA". False, nothing written, when a file cannot be
  // opened.
  static bool Open(const std::string& base, const std::vector<std::string>& columns,
                   std::ofstream& mif, std::ofstream& mid);
  // "PLINE", "2" and the two points, departure first.
  static void WriteLink(std::ostream& mif, const XPt2D& from, const XPt2D& to);
  // "REGION" and the ring count, then each ring's point count and points; the rings
  // follow one another in points, sizes[i] points each.
  static void WriteRegion(std::ostream& mif, const std::vector<int>& sizes,
                          const std::vector<XPt2D>& points);
  // The key, then each number, separated by tabs. Tabs and line breaks of the key are
  // written as blanks, so that it stays one field of one row.
  static void WriteRow(std::ostream& mid, const std::string& key, const std::vector<long>& numbers);

 private:
  static void WritePoint(std::ostream& mif, const XPt2D& p);
};
