/*
 * Writes text records to streams owned by the caller. Open has to come first, because WritePoint
 * takes its number of decimals from the precision found on the .mif stream. Integers are turned
 * into strings before they are inserted, which keeps the stream's locale from grouping their
 * digits.
 */
#include "XMatchMif.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "XMifMidWriter.h"

bool XMatchMif::Open(const std::string& base, const std::vector<std::string>& columns,
                     std::ofstream& mif, std::ofstream& mid) {
  // The opening call takes a file name and replaces its extension.
  if (!XMifMidWriter::Open((base + "mif").c_str(), mif, mid)) return false;
  mif << "COLUMNS " << std::to_string(columns.size()) << "\n";
  for (const std::string& column : columns) mif << column << "\n";
  mif << "DATA\n";
  // Reports a failed header write as well.
  return mif.good();
}

void XMatchMif::WritePoint(std::ostream& mif, const XPt2D& p) {
  const int decimals = int(mif.precision());
  char text[128];
  char* end = text;
  for (const double v : {p.X, p.Y}) {
    if (end != text) *end++ = ' ';
    // Conversion ignores the locale; with precision 2, (1234.5, -7) becomes 1234.50 -7.00. The two
    // bytes held back are for the blank and the line break.
    const auto r =
        std::to_chars(end, text + sizeof(text) - 2, v, std::chars_format::fixed, decimals);
    end = r.ec == std::errc() ? r.ptr : end;
  }
  *end++ = '\n';
  mif.write(text, end - text);
}

void XMatchMif::WriteLink(std::ostream& mif, const XPt2D& from, const XPt2D& to) {
  mif << "PLINE\n2\n";
  WritePoint(mif, from);
  WritePoint(mif, to);
}

void XMatchMif::WriteRegion(std::ostream& mif, const std::vector<int>& sizes,
                            const std::vector<XPt2D>& points) {
  mif << "REGION " << std::to_string(sizes.size()) << "\n";
  size_t at = 0;
  for (const int size : sizes) {
    // A ring is never read past the points given.
    const size_t n =
        std::min(size > 0 ? size_t(size) : 0, points.size() - std::min(at, points.size()));
    mif << std::to_string(n) << "\n";
    for (size_t i = 0; i < n; i++) WritePoint(mif, points[at + i]);
    at += n;
  }
}

void XMatchMif::WriteRow(std::ostream& mid, const std::string& key,
                         const std::vector<long>& numbers) {
  std::string row = key;
  for (char& c : row)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  // The key A with 3 and -1 gives A, 3 and -1 between tabs.
  for (const long n : numbers) row += "\t" + std::to_string(n);
  row += "\n";
  mid << row;
}
