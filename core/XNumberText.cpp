/*
 * Both functions format into a local buffer with std::to_chars, which ignores the locale, and
 * return an empty string if it reports an error.
 */
#include "XNumberText.h"

#include <charconv>
#include <cmath>
#include <vector>

std::string XFixedText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The largest double has 309 digits before the point; a sign and the point.
  std::vector<char> buffer(312 + static_cast<size_t>(decimals));
  auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                         std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buffer.data(), r.ptr) : std::string();
}

std::string XRealText(double value) {
  char buffer[32];
  for (int digits = 6; digits <= 17; ++digits) {
    auto r =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, digits);
    if (r.ec != std::errc()) return std::string();
    // NaN never equals itself, so the comparison below could not accept it.
    if (!std::isfinite(value)) return std::string(buffer, r.ptr);
    double back = 0.0;
    auto b = std::from_chars(buffer, r.ptr, back);
    // 17 significant digits identify any double, so the last pass needs no match; 0.1 + 0.2 gets
    // that far.
    if (digits == 17 || (b.ec == std::errc() && back == value)) return std::string(buffer, r.ptr);
  }
  return std::string();
}
