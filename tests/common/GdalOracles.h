// GDAL as an oracle of the vector readers' tests: what python3-gdal and ogrinfo read
// from a file that ogr2ogr wrote, to compare with what our readers make of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vtest {

// Every feature of the layer as GDAL reads it: one line per feature,
// "fid;geometry name;part starts;x y z|x y z|..." (points flattened over the parts and
// rings, numbers with 17 significant digits), "fid;NULL" for no geometry. The layer is
// the first one of the file unless named.
std::vector<std::string> GdalGeometries(const std::string& path, const std::string& layer = {});
// ogrinfo -al: for each feature, the values of its fields as "name=value".
std::vector<std::vector<std::string>> OgrinfoValues(const std::string& path);
// ogrinfo -al -so: the "Feature Count" of the file's layer; -1 when ogrinfo gives none.
long long OgrFeatureCount(const std::string& path);

// cs2cs from one coordinate system to another ("EPSG:4171", "EPSG:2154"): each point is
// given, and each result comes back, in the axis order of its system (latitude first
// for the geographic ones). Empty when cs2cs fails.
std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points);

}  // namespace vtest
