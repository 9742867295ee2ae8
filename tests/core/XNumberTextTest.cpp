#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XNumberText.h"

namespace {

// Six significant digits when they read back as the same double, else the fewest
// digits that do; a point whatever the process locale.
TEST(XNumberText, RealTextReadsBackExactly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.5"},
      {123456.0, "123456"},
      {0.5, "0.5"},
      {0.00001, "1e-05"},
      {1234567.0, "1234567"},
      {-0.1, "-0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {6600000.125, "6600000.125"},
      {1e300, "1e+300"},
      {0.0, "0"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool french = std::setlocale(LC_ALL, "fr_FR.UTF-8") || std::setlocale(LC_ALL, "fr_FR.utf8");
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(XRealText(c.value));
  std::setlocale(LC_ALL, saved.c_str());
  for (size_t i = 0; i < std::size(cases); i++) {
    EXPECT_EQ(texts[i], cases[i].text);
    if (std::isfinite(cases[i].value)) {
      EXPECT_EQ(std::strtod(texts[i].c_str(), nullptr), cases[i].value) << texts[i];
    }
  }
  // Without the locale the texts were checked in the C locale only.
  if (!french) VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
}

}  // namespace
