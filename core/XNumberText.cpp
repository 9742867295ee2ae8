#include "XNumberText.h"

#include <charconv>
#include <vector>

std::string XFixedText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The largest double has 309 digits before the point; a sign and the point.
  std::vector<char> buffer(312 + static_cast<size_t>(decimals));
  auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                         std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buffer.data(), r.ptr) : std::string();
}
