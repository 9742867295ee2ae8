// Tests of the projection catalogue: the fixed values of every code, the neutral
// values of undefined codes, and the WKT and MapInfo texts as GDAL and PROJ read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XGeoPref.h"

namespace {

// Holds the projection catalogue against a table of expected values and checks that its WKT and
// MapInfo texts mean the same projection to GDAL. For the second part a text is written to a
// temporary file, gdalsrsinfo turns it into a PROJ string, and FromProj4 reduces that string to a
// Projection. FromWkt reduces our own text to the same form, so ExpectSameProjection can compare
// them key by key. Both parsers finish projected systems with FillDefaults, without which a value
// left out on one side would look like a difference. The catalogue functions are static, and only
// the comparison of projected points needs an XGeoPref object.
struct Entry {
  int code;
  // Zero where the catalogue has no EPSG number, as for codes 82, 92 and 93; an undefined code
  // also gives 0, so zero alone does not mean undefined.
  int32_t epsg;
  // In Latin-1, one byte per accented letter, so it must be compared as bytes and not as UTF-8.
  const char* name;
  // Empty where the catalogue has no such name; the two ECW fields are independent, as code 92 has
  // a projection but no datum.
  const char* ecwProjection;
  const char* ecwDatum;
};

// Must list every defined code, since other tests loop over it and EveryDefinedCode compares its
// size as the number 43. The name of code 111 is split in two literals because a hex escape takes
// in every hex digit after it: the final "a" would otherwise become part of \xE9.
const Entry kEntries[] = {{0, 4171, "WGS84 (RGF93)", "", "RGF93"},
                          {1, 27561, "Lambert 1", "LM1FRE1D", "NTF"},
                          {2, 27562, "Lambert 2", "LM1FRE2D", "NTF"},
                          {3, 27563, "Lambert 3", "LM1FRE3D", "NTF"},
                          {4, 27564, "Lambert 4", "LM1FRE4D", "NTF"},
                          {5, 27572, "Lambert 2E", "LM2FRANC", "NTF"},
                          {6, 2154, "Lambert 93", "LMFRAN93", "RGF93"},
                          {7, 3942, "Lambert CC42", "LM42Z1", "RGF93"},
                          {8, 3943, "Lambert CC43", "LM43Z2", "RGF93"},
                          {9, 3944, "Lambert CC44", "LM44Z3", "RGF93"},
                          {10, 3945, "Lambert CC45", "LM45Z4", "RGF93"},
                          {11, 3946, "Lambert CC46", "LM46Z5", "RGF93"},
                          {12, 3947, "Lambert CC47", "LM47Z6", "RGF93"},
                          {13, 3948, "Lambert CC48", "LM48Z7", "RGF93"},
                          {14, 3949, "Lambert CC49", "LM49Z8", "RGF93"},
                          {15, 3950, "Lambert CC50", "LM50Z9", "RGF93"},
                          {16, 3034, "ETRS89-LCC", "", ""},
                          {17, 3035, "ETRS89-LAEA", "", ""},
                          {18, 3042, "ETRS89TM 30 (UTM30)", "", ""},
                          {19, 3043, "ETRS89TM 31 (UTM31)", "", ""},
                          {20, 3044, "ETRS89TM 32 (UTM32)", "", ""},
                          {51, 2973, "Martinique - Fort Desaix", "NUTM20", "MART38"},
                          {52, 2970, "Guadeloupe - Sainte Anne", "NUTM20", "GUAD48"},
                          {53, 2969, "Guadeloupe - Fort Marigot", "NUTM20", "STMART"},
                          {54, 2989, "Antilles - RRAF UTM20", "NUTM20", "WGS84"},
                          {55, 5490, "Antilles - RGAF09 UTM20", "NUTM20", "WGS84"},
                          {61, 3312, "Guyane - CSG1967 UTM21", "NUTM21", "CSG67"},
                          {62, 2971, "Guyane - CSG1967 UTM22", "NUTM22", "CSG67"},
                          {63, 2972, "Guyane - RGFG95 UTM22", "NUTM22", "RGF95"},
                          {71, 3727, "R\xE9union - Piton des Neiges", "GLABREUN", "REUN47"},
                          {72, 2975, "R\xE9union - RGR92 UTM40", "SUTM40", "RGR92"},
                          {81, 2987, "Saint Pierre et Miquelon 1950", "NUTM21", "SPM50"},
                          {82, 0, "RGSPM06 UTM21", "NUTM21", "RGSPM06"},
                          {91, 2980, "Combani 1950", "SUTM38", "MCBN50"},
                          {92, 0, "Cadastre 1997", "SUTM38", ""},
                          {93, 0, "RGM04 UTM38", "SUTM38", "RGM04"},
                          {100, 3857, "Web Mercator", "", ""},
                          {110, 3060, "XUV72 Grande Terre", "", ""},
                          {111, 3166,
                           "NEA74 Noum\xE9"
                           "a",
                           "", ""},
                          {112, 3163, "RGNC1991 LambertNC", "", ""},
                          {113, 3169, "RGNC1991 UTM57", "", ""},
                          {114, 3170, "RGNC1991 UTM58", "", ""},
                          {115, 3171, "RGNC1991 UTM59", "", ""}};

// The clause returned both for undefined codes and for defined codes above 93, so it cannot serve
// to tell the two apart.
const char kNonEarth[] = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)";

// Exact comparison is right here because the frames are constants that are returned, not computed
// results.
void ExpectFrame(const XFrame& f, double xmin, double ymin, double xmax, double ymax, int code) {
  EXPECT_EQ(f.Xmin, xmin) << code;
  EXPECT_EQ(f.Ymin, ymin) << code;
  EXPECT_EQ(f.Xmax, xmax) << code;
  EXPECT_EQ(f.Ymax, ymax) << code;
}

// Meaningful for defined codes only: 21 also passes this test, yet it is undefined and gets the
// NonEarth clause.
bool HasMif(int code) { return code <= 93; }

// Projection parameters in PROJ's terms, with the defaults filled in.
using Params = std::map<std::string, double>;

// The common form of both parsers. Keys are PROJ's names, angles are degrees from Greenwich and
// lengths are metres.
struct Projection {
  std::string proj;
  Params params;
};

// Text that is not a number leaves NaN in place, and NaN fails any EXPECT_NEAR, so a bad parse
// shows up as a failed comparison. from_chars also ignores the locale, so the decimal point is
// read the same everywhere.
double Number(const std::string& text) {
  double v = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // Latin-1 letters are where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void FillDefaults(Projection& p) {
  // emplace leaves an existing key alone, so only parameters the text omitted get the neutral
  // value.
  for (const char* key : {"lat_0", "lon_0", "x_0", "y_0"}) p.params.emplace(key, 0.0);
  p.params.emplace("k_0", 1.0);
  // A conic with two standard parallels is the same in either order, so 49 and 44 become 44 and 49
  // before comparing. The count checks come first because operator[] would create a missing
  // parallel with the value 0.
  if (p.proj == "lcc" && p.params.count("lat_1") && p.params.count("lat_2") &&
      p.params["lat_1"] > p.params["lat_2"])
    std::swap(p.params["lat_1"], p.params["lat_2"]);
}

// Reads a PROJ string as GDAL writes it, UTM zones and prime meridians unfolded.
Projection FromProj4(const std::string& text) {
  Projection p;
  // South, zone, meridian and minor axis are only collected in the loop and applied after it, so
  // the result does not depend on the order of the words.
  bool south = false;
  int zone = 0;
  double pm = 0.0, b = 0.0;
  for (const std::string& word : gtest_geod::SplitWords(text)) {
    // Skips anything that is not a PROJ parameter.
    if (word.size() < 2 || word[0] != '+') continue;
    const size_t eq = word.find('=');
    // For "+lat_0=46.5" the sign is at index 6, giving the key "lat_0" and the value "46.5". A
    // word without a sign, such as "+south", becomes a key with an empty value.
    const std::string key = word.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
    const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    if (key == "proj")
      p.proj = value;
    else if (key == "south")
      south = true;
    else if (key == "zone")
      zone = static_cast<int>(Number(value));
    else if (key == "pm")
      pm = value == "paris" ? 2.337229166666667 : Number(value);
    else if (key == "k")
      p.params["k_0"] = Number(value);
    else if (key == "a")
      p.params["a"] = Number(value);
    else if (key == "rf")
      p.params["rf"] = Number(value);
    else if (key == "b")
      b = Number(value);
    else if (key == "ellps" || key == "datum") {
      // The ellipsoids GDAL names instead of giving their axis and flattening.
      const std::map<std::string, std::pair<double, double>> known = {
          {"GRS80", {6378137.0, 298.257222101}},
          {"WGS84", {6378137.0, 298.257223563}},
          {"intl", {6378388.0, 297.0}},
          {"clrk66", {6378206.4, 294.9786982}},
          {"clrk80ign", {6378249.2, 293.4660212936269}}};
      // An ellipsoid not in the map adds no axis or flattening, so a comparison that includes the
      // spheroid then fails on the missing key.
      auto it = known.find(value);
      if (it != known.end()) {
        p.params["a"] = it->second.first;
        p.params["rf"] = it->second.second;
      }
    } else if (key == "lat_0" || key == "lon_0" || key == "lat_1" || key == "lat_2" ||
               key == "x_0" || key == "y_0" || key == "k_0")
      p.params[key] = Number(value);
  }
  // Runs after the loop because b may come before a. With a = 6378137 and b = 6356752.3141 the
  // result is 6378137 / 21384.6859, about 298.257; equal axes would divide by zero, hence the
  // separate case. A flattening already given is kept.
  if (b != 0.0 && p.params.count("a") && !p.params.count("rf"))  // a sphere: 1/f written 0
    p.params["rf"] = b == p.params["a"] ? 0.0 : p.params["a"] / (p.params["a"] - b);
  // UTM is a transverse Mercator with fixed constants, and our WKT spells it out that way. Zone 20
  // gives the meridian 6 * 20 - 183 = -63, zone 38 gives 45; southern zones add 10000 km to the
  // northing.
  if (p.proj == "utm") {
    p.proj = "tmerc";
    for (auto [key, value] : std::map<std::string, double>{{"lon_0", 6.0 * zone - 183.0},
                                                           {"k_0", 0.9996},
                                                           {"x_0", 500000.0},
                                                           {"y_0", south ? 10000000.0 : 0.0}})
      p.params[key] = value;
  }
  // PROJ counts lon_0 from the prime meridian given, so a Paris longitude of 0 becomes 2.337229
  // from Greenwich, the reference our WKT texts use.
  if (pm != 0.0) p.params["lon_0"] += pm;
  FillDefaults(p);
  return p;
}

// The semi-major axis and inverse flattening of a WKT's SPHEROID element.
void SpheroidOf(const std::string& wkt, Params& params) {
  const size_t at = wkt.find("SPHEROID[\"");
  // Without a spheroid the parameters are left as they were.
  if (at == std::string::npos) return;
  // Looks for the quote and comma together, so a comma inside the name would not be taken for the
  // separator. The offset 10 is the length of the searched text.
  const size_t comma = wkt.find("\",", at + 10);
  const size_t second = wkt.find(',', comma + 2);
  const size_t close = wkt.find(']', second);
  // In SPHEROID["GRS_1980",6378137.0,298.257222101] the axis starts two characters after the
  // closing quote, and the inverse flattening lies between the second comma and the bracket.
  params["a"] = Number(wkt.substr(comma + 2, second - comma - 2));
  params["rf"] = Number(wkt.substr(second + 1, close - second - 1));
}

// The parameters written in one of our WKT texts, with its spheroid when asked.
Projection FromWkt(const std::string& wkt, bool withSpheroid = false) {
  Projection p;
  if (withSpheroid) SpheroidOf(wkt, p.params);
  // A purely geographic text has no projection parameters and returns before the defaults. With no
  // spheroid requested, its parameter map stays empty.
  if (wkt.rfind("GEOGCS", 0) == 0) {
    p.proj = "longlat";
    return p;
  }
  // Keys are lower case because the lookups below lower the names found in the text first.
  const std::map<std::string, std::string> projections = {{"lambert_conformal_conic", "lcc"},
                                                          {"transverse_mercator", "tmerc"},
                                                          {"lambert_azimuthal_equal_area", "laea"},
                                                          {"mercator", "merc"}};
  const std::map<std::string, std::string> names = {
      {"false_easting", "x_0"},         {"false_northing", "y_0"},
      {"central_meridian", "lon_0"},    {"standard_parallel_1", "lat_1"},
      {"standard_parallel_2", "lat_2"}, {"scale_factor", "k_0"},
      {"latitude_of_origin", "lat_0"}};
  const size_t at = wkt.find("PROJECTION[\"");
  if (at != std::string::npos) {
    const size_t end = wkt.find('"', at + 12);
    auto it = projections.find(Lower(wkt.substr(at + 12, end - at - 12)));
    // An unlisted projection leaves the name empty, which then differs from what GDAL reports
    // instead of passing unnoticed.
    if (it != projections.end()) p.proj = it->second;
  }
  // Each search restarts one character after the last match, so it visits the parameters in order
  // and ends when none is left.
  for (size_t pos = wkt.find("PARAMETER[\""); pos != std::string::npos;
       pos = wkt.find("PARAMETER[\"", pos + 1)) {
    const size_t q = wkt.find('"', pos + 11);
    const size_t close = wkt.find(']', q);
    auto it = names.find(Lower(wkt.substr(pos + 11, q - pos - 11)));
    // For PARAMETER["Central_Meridian",3.0] the value starts two characters after the closing
    // quote, past the comma, and lon_0 becomes 3. Names missing from the map are ignored.
    if (it != names.end()) p.params[it->second] = Number(wkt.substr(q + 2, close - q - 2));
  }
  FillDefaults(p);
  return p;
}

void ExpectSameProjection(const Projection& expected, const Projection& actual, int code,
                          bool withOrigin = true) {
  EXPECT_EQ(actual.proj, expected.proj) << code;
  // Stops at a different projection, whose parameters would only add misleading failures.
  if (actual.proj != expected.proj) return;
  // Only the expected keys are checked; extra ones in the actual set are ignored. That is how the
  // spheroid drops out when FromWkt was not asked for it.
  for (const auto& [key, value] : expected.params) {
    if (!withOrigin && (key == "x_0" || key == "y_0")) continue;
    auto it = actual.params.find(key);
    // Must hold before the value is read, as the iterator would otherwise point past the end.
    ASSERT_NE(it, actual.params.end()) << code << " " << key;
    // Lengths may differ by 1 mm and the inverse flattening by 1e-5. The 1e-7 left for the rest
    // covers angles in degrees and the scale factor.
    const double tolerance = key[0] == 'x' || key[0] == 'y' || key == "a" ? 1e-3
                             : key == "rf"                                ? 1e-5
                                                                          : 1e-7;
    EXPECT_NEAR(it->second, value, tolerance) << code << " " << key;
  }
}

std::string GdalProj4(const std::string& path) {
  // Only standard output of a successful run is kept; a failed run becomes an empty string, which
  // the callers assert against.
  const vtest::ProgramResult run = vtest::RunProgram({"gdalsrsinfo", "-o", "proj4", path});
  return run.status == 0 ? run.out : "";
}

// A point inside the territory of a metropolitan code or of Web Mercator.
gtest_geod::Pt TerritoryPoint(int code) {
  // The nine conic zones are centred on latitudes 42 to 50, code + 35, so the point lies 0.3
  // degrees north of the centre: code 7 gives 42.3 and code 15 gives 50.3.
  if (code >= 7 && code <= 15) return {2.2, code + 35.3};
  // Codes 18 and 20 need points inside UTM zones 30 (6 west to 0) and 32 (6 to 12 east). The
  // default point at 2.35 east lies in zone 31, which suits code 19.
  if (code == 18) return {-2.1, 47.4};
  if (code == 20) return {7.6, 48.6};
  return {2.35, 48.85};
}

}  // namespace

TEST(XGeoPrefCatalogue, EveryDefinedCode) {
  for (const Entry& e : kEntries) {
    EXPECT_EQ(XGeoPref::EpsgCode(e.code), e.epsg) << e.code;
    EXPECT_EQ(XGeoPref::ProjectionName(e.code), e.name) << e.code;
    EXPECT_EQ(XGeoPref::EcwProjection(e.code), e.ecwProjection) << e.code;
    EXPECT_EQ(XGeoPref::EcwDatum(e.code), e.ecwDatum) << e.code;
    EXPECT_FALSE(XGeoPref::ProjectionWkt(e.code).empty()) << e.code;
    // Ties the two ideas together: among defined codes, exactly those above 93 must fall back to
    // the NonEarth clause.
    const bool nonEarth = XGeoPref::MifCoordSys(e.code) == kNonEarth;
    EXPECT_EQ(nonEarth, !HasMif(e.code)) << e.code;
  }
  int defined = 0;
  // Scans past both ends of the catalogue, counting codes with a name. A total of 43, the number
  // of rows in the table, means that no code in this range is defined without being listed.
  for (int code = -5; code <= 130; ++code) defined += !XGeoPref::ProjectionName(code).empty();
  EXPECT_EQ(defined, 43);
}

TEST(XGeoPrefCatalogue, Extents) {
  const struct {
    // An inclusive range of codes that share one pair of frames, whatever their projection or
    // zone.
    int first, last;
    double geo[4], proj[4];
  } territories[] = {{0, 20, {-7, 40.5, 11.5, 51.54}, {-300000, 6100000, 1400000, 7250000}},
                     {51, 55, {-63.154, 14.0, -60.5, 18.125}, {450000, 1550000, 750000, 2010000}},
                     {61, 63, {-54.6, 2.111, -51.622, 5.8}, {100000, 200000, 500000, 700000}},
                     {71, 72, {55.2, -21.5, 55.9, -20.7}, {300000, 7630000, 400000, 7700000}},
                     {81, 82, {-56.5, 46.7, -56.0, 47.2}, {530000, 5172000, 575000, 5228000}},
                     {91, 93, {44.8, -13.1, 45.4, -12.5}, {495000, 8560000, 540000, 8612000}},
                     {100, 100, {-180, -80, 180, 80}, {-600000, 5000000, 1050000, 6640000}},
                     {110, 115, {163, -23, 169, -19}, {142750, 159000, 631000, 5155000}}};
  for (const auto& t : territories)
    for (int code = t.first; code <= t.last; ++code) {
      // The frames are ordered xmin, ymin, xmax, ymax: degrees for the geographic one, metres for
      // the projected one.
      ExpectFrame(XGeoPref::GeoFrame(code), t.geo[0], t.geo[1], t.geo[2], t.geo[3], code);
      ExpectFrame(XGeoPref::ProjFrame(code), t.proj[0], t.proj[1], t.proj[2], t.proj[3], code);
    }
}

TEST(XGeoPrefCatalogue, UndefinedCodesGiveNeutralValues) {
  // Takes the codes next to the gaps in the numbering, one far above the range, and negative ones.
  for (int code : {21, 50, 56, 99, 101, 109, 116, 1000, -1, -116}) {
    EXPECT_EQ(XGeoPref::EpsgCode(code), 0) << code;
    ExpectFrame(XGeoPref::GeoFrame(code), 0, 0, 0, 0, code);
    ExpectFrame(XGeoPref::ProjFrame(code), 0, 0, 0, 0, code);
    EXPECT_EQ(XGeoPref::ProjectionName(code), "") << code;
    EXPECT_EQ(XGeoPref::EcwProjection(code), "") << code;
    EXPECT_EQ(XGeoPref::EcwDatum(code), "") << code;
    EXPECT_EQ(XGeoPref::ProjectionWkt(code), "") << code;
    EXPECT_EQ(XGeoPref::MifCoordSys(code), kNonEarth) << code;
  }
}

// Pins some texts byte for byte and then checks rules of form on every WKT, so a change of spacing
// or number format is noticed even where GDAL would accept it.
TEST(XGeoPrefCatalogue, Texts) {
  EXPECT_EQ(XGeoPref::ProjectionWkt(0),
            "GEOGCS[\"RGF93\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],"
            "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]");
  EXPECT_EQ(XGeoPref::ProjectionWkt(6),
            "PROJCS[\"RGF93_Lambert_93\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID["
            "\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
            "0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_"
            "Easting\",700000.0],PARAMETER[\"False_Northing\",6600000.0],PARAMETER[\"Central_"
            "Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",44.0],PARAMETER[\"Standard_"
            "Parallel_2\",49.0],PARAMETER[\"Latitude_Of_Origin\",46.5],UNIT[\"Meter\",1.0]]");
  // Latin-1 names.
  EXPECT_NE(XGeoPref::ProjectionWkt(5).find("\"NTF_Lambert_II_\xE9tendu\""), std::string::npos);
  EXPECT_NE(XGeoPref::ProjectionWkt(71).find("\"Gauss_Laborde_R\xE9union\""), std::string::npos);
  // Style Y and the authority element.
  EXPECT_NE(XGeoPref::ProjectionWkt(16).find("PRIMEM[\"Greenwich\",0],UNIT[\"Degree\","
                                             "0.017453292519943295]]"),
            std::string::npos);
  const std::string nc = XGeoPref::ProjectionWkt(112);
  // The expected ending is 41 characters long, so this also proves that nothing follows the
  // authority element.
  EXPECT_EQ(nc.substr(nc.size() - 41), "UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3163]]");

  EXPECT_EQ(XGeoPref::MifCoordSys(0), "CoordSys Earth Projection 1, 33");
  EXPECT_EQ(XGeoPref::MifCoordSys(2),
            "CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8,45.8989188889, 47.69601444, "
            "600000, 200000 Bounds (-42173, -517074) (1266604, 785681)");
  // Two datums with one clause: MapInfo text alone cannot distinguish code 54 from 55.
  EXPECT_EQ(XGeoPref::MifCoordSys(54), XGeoPref::MifCoordSys(55));
  EXPECT_EQ(XGeoPref::MifCoordSys(100), kNonEarth);

  // Every text is one line, without blanks outside names, its brackets balanced, and
  // every projected text carries its geographic system.
  for (const Entry& e : kEntries) {
    const std::string wkt = XGeoPref::ProjectionWkt(e.code);
    // The lowest depth is kept as well, because a text such as "][" ends at depth 0 but dips to
    // -1.
    int depth = 0, lowest = 0;
    bool inName = false;
    for (char c : wkt) {
      // Quotes switch between name and syntax, so blanks and brackets inside names are not
      // examined.
      if (c == '"') inName = !inName;
      if (inName) continue;
      EXPECT_NE(c, ' ') << e.code;
      EXPECT_NE(c, '\n') << e.code;
      depth += c == '[' ? 1 : c == ']' ? -1 : 0;
      lowest = std::min(lowest, depth);
    }
    EXPECT_EQ(depth, 0) << e.code;
    EXPECT_EQ(lowest, 0) << e.code;
    // An odd number of quotes would leave this set and would have hidden part of the text from the
    // checks above.
    EXPECT_FALSE(inName) << e.code;
    // Code 0 is the one geographic system in the table, so it has neither PROJCS nor PROJECTION.
    if (e.code != 0) {
      EXPECT_EQ(wkt.rfind("PROJCS[\"", 0), 0u) << e.code;
      for (const char* part : {"GEOGCS[\"", "DATUM[\"", "SPHEROID[\"", "PRIMEM[\"Greenwich\",",
                               "UNIT[\"Degree\",", "PROJECTION[\"", "UNIT[\"Meter\","})
        EXPECT_NE(wkt.find(part), std::string::npos) << e.code << " " << part;
      // One bracket closes the last element, a unit or an authority, and the other closes PROJCS.
      EXPECT_EQ(wkt.substr(wkt.size() - 2), "]]") << e.code;
    }
  }
}

TEST(XGeoPrefCatalogue, GdalReadsEveryWkt) {
  VTEST_REQUIRE_TOOL("gdalsrsinfo");
  VTEST_REQUIRE_TOOL("proj");
  vtest::TempDir dir;
  XGeoPref pref;
  for (const Entry& e : kEntries) {
    const std::string wkt = XGeoPref::ProjectionWkt(e.code);
    const std::string path = dir.File("code" + std::to_string(e.code) + ".prj");
    ASSERT_TRUE(vtest::WriteFile(path, wkt + "\n"));
    const std::string proj4 = GdalProj4(path);
    // An empty string means GDAL rejected the text; going on would only compare an empty
    // projection.
    ASSERT_FALSE(proj4.empty()) << e.code;
    // The projection, its parameters and the spheroid.
    ExpectSameProjection(FromWkt(wkt, true), FromProj4(proj4), e.code);

    // Code 111 is also compared with PROJ's own definition of its EPSG number, so an error shared
    // by our WKT and its reading would still be found.
    if (e.code == 111) {
      const vtest::ProgramResult epsg =
          vtest::RunProgram({"projinfo", "-o", "PROJ", "-q", "EPSG:3166"});
      ASSERT_EQ(epsg.status, 0);
      ExpectSameProjection(FromProj4(epsg.out), FromProj4(proj4), e.code);
    }
    // The proj program only projects and applies no datum shift, so it can be compared only where
    // the code needs none from code 0. The NTF codes 1 to 5 are therefore left out.
    if ((e.code >= 6 && e.code <= 20) || e.code == 100) {
      // PROJ, given the string GDAL reads, projects as our converter does.
      const gtest_geod::Pt p = TerritoryPoint(e.code);
      std::vector<std::string> argv = {"proj", "-f", "%.6f"};
      // The words become separate arguments, as proj expects one parameter in each.
      for (const std::string& word : gtest_geod::SplitWords(proj4)) argv.push_back(word);
      const std::vector<gtest_geod::Pt> out = gtest_geod::RunProjTool(argv, {p});
      // Guards the indexing below against a run that returned no point.
      ASSERT_EQ(out.size(), 1u) << e.code;
      double x, y;
      ASSERT_TRUE(pref.Convert(0, e.code, p.x, p.y, &x, &y));
      EXPECT_NEAR(out[0].x, x, 1e-3) << e.code;
      EXPECT_NEAR(out[0].y, y, 1e-3) << e.code;
    }
  }
}

TEST(XGeoPrefCatalogue, GdalReadsEveryMapInfoClause) {
  VTEST_REQUIRE_TOOL("gdalsrsinfo");
  vtest::TempDir dir;
  // Counts the files really tested, so a change to HasMif or the table cannot quietly reduce the
  // coverage.
  int clauses = 0;
  for (const Entry& e : kEntries) {
    if (!HasMif(e.code)) continue;
    ++clauses;
    const std::string base = dir.File("code" + std::to_string(e.code));
    // The clause is tested inside a minimal file with one column and one point, as GDAL reads it
    // from a dataset and not as bare text.
    ASSERT_TRUE(vtest::WriteFile(base + ".mif",
                                 "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n" +
                                     XGeoPref::MifCoordSys(e.code) +
                                     "\nColumns 1\n  id Integer\nData\n\nPoint 1 2\n"));
    // The companion file carries the attribute row of that single point and must share the base
    // name.
    ASSERT_TRUE(vtest::WriteFile(base + ".mid", "1\n"));
    const std::string proj4 = GdalProj4(base + ".mif");
    ASSERT_FALSE(proj4.empty()) << e.code;
    // GDAL reads false easting and northing 0 for the equal-area projection (29).
    ExpectSameProjection(FromWkt(XGeoPref::ProjectionWkt(e.code)), FromProj4(proj4), e.code,
                         e.code != 17);
  }
  // The table has 36 codes up to 93: 21 metropolitan or European ones and 15 overseas.
  EXPECT_EQ(clauses, 36);
}
