/*
 * Turns the encoder's argument list into settings, starting from the defaults and stopping at the
 * first error. XQuendaReadArgs walks the list once: an argument that starts with a dash is a
 * switch and takes the next one as its value, and anything else goes to Assign as Name=value. A
 * switch may come only once, while a repeated parameter replaces the earlier value. A failure
 * leaves the settings partly filled, so they count only when the result is true.
 */
#include "XQuendaArgs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "XJ2kParams.h"

namespace {

// A power of two has a single bit set, which v & (v - 1) clears: 64 & 63 is 0, but 48 & 47 is 32.
// The first test keeps out zero and negative values.
bool IsPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// A positive decimal number in the C locale, the whole text.
bool ParseRate(const std::string& text, double& rate) {
  if (text.empty()) return false;
  // strtod by itself would also take leading spaces, hexadecimal numbers, inf and nan; this filter
  // keeps them out.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  char* end = nullptr;
  errno = 0;
  rate = std::strtod(text.c_str(), &end);
  // The end test refuses text that is read only in part, such as 1.5e or 1-2, and errno a number
  // out of range, such as 1e999.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(rate) && rate > 0.;
}

// One {height,width} pair.
bool ParsePair(const std::string& value, int64_t& height, int64_t& width) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  if (!XJ2kParsePairList(value, pairs) || pairs.size() != 1) return false;
  height = pairs[0].first;
  width = pairs[0].second;
  return true;
}

// Applies one assignment; false with what the value should be, `known` false when
// the name is not a parameter of this program.
bool Assign(const XJ2kAssignment& a, XQuendaCoding& c, bool& known, std::string& expected) {
  // The failing branches set `expected` and return false through the comma operator. `known` stays
  // true for them, so the caller reports a bad value and not an unknown name.
  known = true;
  const std::string& v = a.value;
  const std::string& n = a.name;
  int64_t x = 0, y = 0;
  if (n == "Creversible") {
    if (!XJ2kParseYesNo(v, c.reversible)) return expected = "yes or no", false;
  } else if (n == "Cuse_precincts") {
    if (!XJ2kParseYesNo(v, c.usePrecincts)) return expected = "yes or no", false;
  } else if (n == "Cuse_sop") {
    if (!XJ2kParseYesNo(v, c.sop)) return expected = "yes or no", false;
  } else if (n == "Cuse_eph") {
    if (!XJ2kParseYesNo(v, c.eph)) return expected = "yes or no", false;
  } else if (n == "ORGgen_plt") {
    if (!XJ2kParseYesNo(v, c.plt)) return expected = "yes or no", false;
  } else if (n == "Clevels") {
    if (!XJ2kParseInt(v, x) || x < 0 || x > 32) return expected = "0 to 32 levels", false;
    c.levels = uint32_t(x);
  } else if (n == "Clayers") {
    // The OpenJPEG encoder takes at most 100 layers.
    if (!XJ2kParseInt(v, x) || x < 1 || x > 100) return expected = "1 to 100 layers", false;
    c.layers = uint32_t(x);
  } else if (n == "Corder") {
    if (!XJ2kParseOrder(v, c.order))
      return expected = "one of LRCP, RLCP, RPCL, PCRL or CPRL", false;
  } else if (n == "Cmodes") {
    if (!XJ2kParseModes(v, c.modes))
      return expected = "modes among BYPASS, RESET, RESTART, CAUSAL, ERTERM and SEGMARK", false;
  } else if (n == "ORGtparts") {
    if (v != "R" && v != "L" && v != "C") return expected = "one of R, L or C", false;
    c.tileParts = v[0];
  } else if (n == "Cblk") {
    // The pair comes height first. {64,64} and {1024,4} both reach the limit of 4096 samples and
    // pass; {128,64} makes 8192 and fails. The side limits are tested before the product, which
    // therefore cannot overflow.
    if (!ParsePair(v, y, x) || !IsPowerOfTwo(x) || !IsPowerOfTwo(y) || x < 4 || y < 4 || x > 1024 ||
        y > 1024 || x * y > 4096)
      return expected = "{height,width}, powers of 2 from 4 to 1024 whose product is at most 4096",
             false;
    c.cblkHeight = uint32_t(y);
    c.cblkWidth = uint32_t(x);
  } else if (n == "Stiles") {
    if (!ParsePair(v, y, x) || x < 1 || y < 1 || x > 0x7fffffff || y > 0x7fffffff)
      return expected = "{height,width} of positive sizes", false;
    c.tileHeight = uint32_t(y);
    c.tileWidth = uint32_t(x);
  } else if (n == "Cprecincts") {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (!XJ2kParsePairList(v, pairs)) return expected = "{height,width} pairs", false;
    c.precincts.clear();
    for (const auto& [h, w] : pairs) {
      // A size of 1 passes here, because whether it is allowed depends on the resolution level;
      // XQuendaCodec::Start decides that.
      if (!IsPowerOfTwo(h) || !IsPowerOfTwo(w) || h > 32768 || w > 32768)
        return expected = "precinct sizes that are powers of 2 up to 32768", false;
      c.precincts.emplace_back(uint32_t(h), uint32_t(w));
    }
    // Giving sizes turns precincts on. Assignments apply in order, so a later Cuse_precincts=no
    // turns them off again.
    c.usePrecincts = true;
  } else {
    known = false;
    return false;
  }
  return true;
}

}  // namespace

bool XQuendaReadArgs(const std::vector<std::string>& args, XQuendaSettings& s, std::string& error) {
  s = XQuendaSettings();
  std::set<std::string> seen;
  bool haveInput = false, haveOutput = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& arg = args[i];
    if (!arg.empty() && arg[0] == '-') {
      static const std::set<std::string> kSwitches = {"-i", "-o", "-rate", "-jp2_box",
                                                      "-flush_period"};
      if (!kSwitches.count(arg)) return error = "Unknown switch \"" + arg + "\".", false;
      if (!seen.insert(arg).second) return error = "\"" + arg + "\" is given twice.", false;
      if (i + 1 >= args.size()) return error = "\"" + arg + "\" needs a value.", false;
      // The value is taken as it stands, even with a leading dash; "-rate -" depends on that.
      const std::string& value = args[++i];
      if (arg == "-i") {
        s.input = value;
        haveInput = true;
      } else if (arg == "-o") {
        s.output = value;
        haveOutput = true;
      } else if (arg == "-rate") {
        // A dash leaves the rate at its default of 0, which stands for every coding pass.
        if (value != "-" && !ParseRate(value, s.rate))
          return error = "\"-rate\" takes a positive number of bits a pixel, or \"-\".", false;
      } else if (arg == "-jp2_box") {
        if (value.empty()) return error = "\"-jp2_box\" needs a file name.", false;
        s.boxFile = value;
      } else {
        int64_t lines = 0;
        // The number is checked but not kept.
        if (!XJ2kParseInt(value, lines) || lines < 1)
          return error = "\"-flush_period\" takes a positive number of lines.", false;
      }
      continue;
    }
    XJ2kAssignment a;
    // An assignment that names a single tile or component is refused, since the settings hold one
    // set of values for the whole image.
    if (!XJ2kParseAssignment(arg, a) || a.tile >= 0 || a.comp >= 0)
      return error = "Unexpected argument \"" + arg + "\".", false;
    bool known = false;
    std::string expected;
    // Clevels=40, for example, gives: Malformed value in "Clevels=40": expected 0 to 32 levels.
    if (!Assign(a, s.coding, known, expected))
      return error = known ? "Malformed value in \"" + arg + "\": expected " + expected + "."
                           : "Unknown parameter \"" + arg + "\".",
             false;
  }
  if (!haveInput || s.input.empty()) return error = "No input file: give \"-i\".", false;
  if (!haveOutput || s.output.empty()) return error = "No output file: give \"-o\".", false;
  return true;
}
