/*
 * Turns objects into lines of delimited text and writes them to files. WriteObjects assembles a
 * line in memory from the point, the optional Z and the attribute values, then sends it to the
 * stream at once. ConvertObjects calls it for a selection, ConvertClass for a class after
 * WriteTitle, and ConvertBase runs ConvertClass through the shared export loop. The options are
 * public fields read during these calls, so they must be set beforehand. Write errors stay
 * recorded in the stream and are judged once the file is closed.
 */
#include "XCsvConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "XClassExport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XGeoVector.h"

namespace {

// Fixed notation with the decimals, whatever the process locale.
std::string Fixed(double v, int decimals) {
  // The largest double has 309 digits before the point, so 400 bytes hold it with its sign and the
  // 2 or 6 decimals used here.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace

namespace {

std::string Blanked(const std::string& value) {
  std::string text = value;
  // Replaced one for one: a carriage return and line feed pair becomes two blanks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The extra quote goes before the original one, so a"b is written as "a""b".
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

std::string XDelimitedField(const std::string& value, char separator) {
  const std::string text = Blanked(value);
  // A quote alone also forces quoting, otherwise a reader could take it for the start of a quoted
  // field.
  if (text.find(separator) == std::string::npos && text.find('"') == std::string::npos) return text;
  return Quoted(text);
}

std::string XQuotedField(const std::string& value) { return Quoted(Blanked(value)); }

std::string XDmsText(double degrees) {
  // A degree holds 360000 hundredths of a second. For -1.2575 this gives 452700, cut below into 1
  // degree, 15 minutes and 2700 hundredths, written as -1, 15 and 27.00.
  const double hundredths = std::round(std::fabs(degrees) * 360000.0);
  // Written as a negated test so that NaN is caught too; the limit also keeps the cast to long
  // long in range.
  if (!(hundredths < 9e18)) return Fixed(degrees, 2);  // not a coordinate: no split
  const long long h = static_cast<long long>(hundredths);
  const long long d = h / 360000, m = (h / 6000) % 60, s = h % 6000;
  char buf[64];
  // The sign comes from the input, because -0.5 has 0 whole degrees and would lose it; a value
  // that rounds to zero gets none.
  const int n = std::snprintf(buf, sizeof(buf), "%s%lld\xB0%lld'%lld.%02lld\"",
                              degrees < 0 && h != 0 ? "-" : "", d, m, s / 100, s % 100);
  return std::string(buf, size_t(n > 0 ? n : 0));
}

//-----------------------------------------------------------------------------
// XCsvConverter
//-----------------------------------------------------------------------------
int XCsvConverter::Decimals() const {
  // In the degrees, minutes and seconds form the result serves only the Z, as XDmsText formats the
  // coordinates itself.
  if (CoordForm == XCsvDecimalDeg) return 6;
  if (CoordForm == XCsvAsHeld && XGeoPref::ProjDefault == ProjRGF93) return 6;
  return 2;
}

XPt2D XCsvConverter::RepresentativePoint(XGeoVector* object) const {
  const XFrame f = object->Frame();
  switch (PointChoice) {
    case XCsvCentroid:
      return object->Centroid();
    case XCsvInteriorPoint:
      // The argument follows the smaller side of the frame: a frame of 100 by 50 gives 20.
      if (object->IsClosed()) return object->LabelPoint(0.4 * std::min(f.Width(), f.Height()));
      return object->LabelPosition(nullptr);
    default:
      return XPt2D(0.5 * (f.Xmin + f.Xmax), 0.5 * (f.Ymin + f.Ymax));
  }
}

bool XCsvConverter::WriteObjects(std::ostream& out, XGeoVector* object) {
  // A null object writes no line and only reports the state of the stream.
  if (!object) return out.good();
  const std::string sep(1, Separator);
  std::string line;
  if (Names) {
    const XGeoClass* cls = object->OwnerClass;
    const XGeoLayer* layer = cls ? cls->OwnerLayer : nullptr;
    line += XDelimitedField(layer ? layer->Name() : std::string(), Separator) + sep;
    line += XDelimitedField(cls ? cls->Name() : std::string(), Separator) + sep;
  }
  const XPt2D p = RepresentativePoint(object);
  const int decimals = Decimals();
  if (CoordForm == XCsvDecimalDeg || CoordForm == XCsvDmsDeg) {
    // Starting from the point itself lets data already held in ProjRGF93 pass without conversion.
    double lon = p.X, lat = p.Y;
    if (XGeoPref::ProjDefault != ProjRGF93)
      XGeoPref().Convert(XGeoPref::ProjDefault, ProjRGF93, p.X, p.Y, &lon, &lat);
    if (CoordForm == XCsvDmsDeg)
      line += XDmsText(lon) + sep + XDmsText(lat);
    else
      line += Fixed(lon, decimals) + sep + Fixed(lat, decimals);
  } else {
    line += Fixed(p.X, decimals) + sep + Fixed(p.Y, decimals);
  }
  if (WriteZ) {
    // An object with its own Z uses its mean; the others ask the base at p, still in the data
    // projection and not in degrees. Without either, the value stays at the no-data mark.
    double z = XGEO_NO_DATA;
    if (object->Is3D())
      z = object->ZMean();
    else if (Base)
      z = Base->ZDtm(p);
    // NOZ fills the column when there is no height, so the attributes after it keep their place.
    line += sep + (z > XGEO_NO_DATA ? Fixed(z, decimals) : std::string("NOZ"));
  }
  // The list alternates names and values: the odd entries taken here are the values, the even ones
  // are the names WriteTitle uses.
  std::vector<std::string> list;
  if (object->ReadAttributes(list))
    for (size_t i = 1; i < list.size(); i += 2) line += sep + XDelimitedField(list[i], Separator);
  line.push_back('\n');
  out << line;
  return out.good();
}

void XCsvConverter::WriteTitle(std::ostream& out, XGeoVector* first) const {
  const std::string sep(1, Separator);
  const bool geographic = CoordForm == XCsvDecimalDeg || CoordForm == XCsvDmsDeg;
  std::string line = geographic ? "Longitude" + sep + "Latitude" : "X" + sep + "Y";
  if (WriteZ) line += sep + "Z";
  std::vector<std::string> list;
  if (first->ReadAttributes(list))
    for (size_t i = 0; i < list.size(); i += 2) line += sep + XDelimitedField(list[i], Separator);
  out << line << '\n';
}

bool XCsvConverter::ConvertObjects(const std::vector<XGeoVector*>& objects, const char* path) {
  if (!path) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  Names = true;
  for (XGeoVector* object : objects)
    if (!VisibleOnly || object->IsVisible()) WriteObjects(out, object);
  // Closing flushes the buffer, so a disk error may show only now; the test must come after it. It
  // also covers earlier failed lines, whose results are not checked one by one.
  out.close();
  return !out.fail();
}

bool XCsvConverter::ConvertClass(XGeoClass* cls, const std::string& folder) {
  if (!cls) return false;
  const std::string path = XClassExport::ClassStem(folder, cls) + ".csv";
  // The folder must exist already, since opening a stream creates no directories.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // The first object names the columns even when VisibleOnly leaves out its line; a class without
  // objects gives an empty file.
  if (!cls->Objects.empty()) WriteTitle(out, cls->Objects.front());
  for (XGeoVector* object : cls->Objects)
    if (!VisibleOnly || object->IsVisible()) WriteObjects(out, object);
  out.close();
  return !out.fail();
}

bool XCsvConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                std::vector<std::string>* failed) {
  // The base passed here is the one walked; the Base field serves only for heights and is not set
  // by this call.
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}
