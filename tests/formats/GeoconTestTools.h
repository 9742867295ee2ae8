// Helpers of the Geoconcept tests: hand-made lines, objects described as text, and the
// files GDAL writes from WKT tables.
#pragma once

#include <string>
#include <vector>

#include "TestTools.h"

class XGeoVector;
class XGeoMap;

namespace ftest {

// The fields separated by '|', joined with tabs.
std::string GeoconTabs(const std::string& compact);
// One object as "kind layer/class: x y [z],x y [z]... [rings a,b]" (its geometry loaded
// and unloaded); "load failed" when it cannot be loaded.
std::string GeoconDescribe(XGeoVector* v);
// Every object of the source, joined by " / ".
std::string GeoconDescribeAll(const XGeoMap& source);

// The WKT table (a "WKT" column, then attribute columns) written by ogr2ogr as the
// Geoconcept file "<name>.gxt" in the folder, with the options given (an SRS). GDAL's
// own reader wants the system fields its writer leaves out of "//$FIELDS" ("XP", "YP"
// of lines) and refuses one it puts in ("Graphics" of points): the header is mended
// for it, the data lines stay as written. Empty when ogr2ogr fails.
std::string GeoconGdalFile(const vtest::TempDir& dir, const std::string& name,
                           const std::string& csv, const std::vector<std::string>& options);

}  // namespace ftest
