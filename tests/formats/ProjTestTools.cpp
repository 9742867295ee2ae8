/*
 * Converts a whole list of points in one run of cs2cs, one line per point, and pairs answers with
 * inputs by their order.
 */
#include "ProjTestTools.h"

#include <cstdio>
#include <sstream>

#include "TestTools.h"

namespace ftest {

std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& points) {
  std::ostringstream input;
  input.precision(17);
  for (const auto& p : points) input << p.first << " " << p.second << "\n";
  const vtest::ProgramResult run =
      vtest::RunProgram({"cs2cs", "-f", "%.10f", from, to}, input.str());
  std::vector<std::pair<double, double>> out;
  if (run.status != 0) return out;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::pair<double, double> p;
    if (words >> p.first >> p.second) out.push_back(p);
  }
  // A line that does not start with two numbers was skipped, which would shift later pairs, so one
  // failed point empties the result.
  if (out.size() != points.size()) out.clear();
  return out;
}

}  // namespace ftest
