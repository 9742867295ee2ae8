// PROJ's cs2cs as the oracle of the readers and writers that exchange geographic
// coordinates.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ftest {

// The points converted by "cs2cs -f %.10f from to", two coordinates in and the first
// two numbers of each output line out, in the axis order of the systems (EPSG:4171
// gives latitude first). Empty when cs2cs could not be run.
std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points);

}  // namespace ftest
