#include "XTranscodeSwitches.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "XJ2kByteSource.h"
#include "XJp2Boxes.h"

namespace {

const char* const kParameterNames[] = {
    "Sprofile", "Ssigned",  "Sprecision", "Corder", "Clayers",    "Cprecincts", "Cuse_precincts",
    "Cuse_eph", "Cuse_sop", "Cmodes",     "Porder", "ORGgen_plt", "ORGtparts"};

size_t SkipBlanks(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' ||
                          t[i] == '\f' || t[i] == '\v'))
    i++;
  return i;
}

bool Fail(XJ2kError& err, const std::string& text) {
  err.Set(text);
  return false;
}

}  // namespace

bool scan_switch_int(const std::string& text, int& value) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t start = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
    i++;
  }
  if (i == start) return false;
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  value = int(v);
  return true;
}

bool scan_switch_float(const std::string& text, float& value) {
  size_t i = SkipBlanks(text);
  if (i < text.size() && text[i] == '+') {
    i++;
    if (i < text.size() && text[i] == '-') return false;
  }
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  float v = 0;
  auto res = std::from_chars(begin, end, v);
  if (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) return false;
  if (res.ptr == begin) return false;
  value = v;
  return true;
}

XSwitchResult read_transcode_switches(XJ2kArgList& args, XTranscodeSwitches& s, XJ2kError& err) {
  if (args.Empty()) return XSwitchResult::kSilent;
  for (const char* quiet : {"-about", "-u", "-usage", "-version", "-v"})
    if (args.Contains(quiet)) return XSwitchResult::kSilent;

  bool has = false;
  std::string value;
  auto intSwitch = [&](const char* name, int& target, int minimum, const char* message) {
    if (!args.TakeWithValue(name, has, value)) return true;
    int v = 0;
    if (!has || !scan_switch_int(value, v) || v < minimum) return Fail(err, message);
    target = v;
    return true;
  };

  if (args.TakeWithValue("-i", has, value)) {
    if (!has) return Fail(err, "\"-i\" argument requires a file name!"), XSwitchResult::kError;
    s.input = value;
  }
  if (args.TakeWithValue("-o", has, value)) {
    if (!has) return Fail(err, "\"-o\" argument requires a file name!"), XSwitchResult::kError;
    s.output = value;
  }
  if (!intSwitch("-reduce", s.discardLevels, 0,
                 "\"-reduce\" argument requires a non-negative integer parameter!") ||
      !intSwitch("-skip_components", s.skipComponents, 0,
                 "\"-skip_components\" argument requires a non-negative integer parameter!") ||
      !intSwitch("-components", s.maxComponents, 1,
                 "\"-components\" argument requires a positive integer parameter!"))
    return XSwitchResult::kError;
  if (args.TakeWithValue("-rate", has, value)) {
    float v = 0;
    if (!has || !scan_switch_float(value, v) || !(v > 0))
      return Fail(err, "\"-rate\" argument requires a positive numeric parameter!"),
             XSwitchResult::kError;
    s.maxBitsPerPixel = v;
  }
  if (args.TakeWithValue("-rotate", has, value)) {
    int degrees = 0;
    if (!has || !scan_switch_int(value, degrees) || degrees % 90 != 0)
      return Fail(err, "\"-rotate\" argument requires an integer multiple of 90 degrees!"),
             XSwitchResult::kError;
    s.quarterTurns = ((degrees / 90) % 4 + 4) % 4;
  }
  if (!intSwitch("-flush_tiles", s.flushPeriod, 1,
                 "\"-flush_tiles\" argument requires a positive integer parameter!"))
    return XSwitchResult::kError;
  if (args.Take("-mem")) s.mem = true;
  if (args.Take("-quiet")) s.quiet = true;
  if (args.TakeWithValue("-record", has, value)) {
    if (!has) return Fail(err, "\"-record\" argument requires a file name!"), XSwitchResult::kError;
    s.recordName = value;
    s.record.reset(std::fopen(value.c_str(), "w"));
    if (!s.record)
      return Fail(err, "Unable to open record file, \"" + value + "\"."), XSwitchResult::kError;
  }
  if (s.input.empty() || s.output.empty())
    return Fail(err, "Must at least supply the names of an input and an output file."),
           XSwitchResult::kError;
  switch (s.quarterTurns) {
    case 1:
      s.transpose = true, s.hflip = true;
      break;
    case 2:
      s.vflip = true, s.hflip = true;
      break;
    case 3:
      s.transpose = true, s.vflip = true;
      break;
    default:
      break;
  }
  return XSwitchResult::kRun;
}

bool check_transcode_parameter_names(const XJ2kArgList& args, XJ2kError& err) {
  for (const std::string& arg : args.Args()) {
    size_t at = arg.find_first_of(" :=");
    if (at == std::string::npos || arg[at] == ' ') continue;
    std::string name = arg.substr(0, at);
    if (std::find(std::begin(kParameterNames), std::end(kParameterNames), name) !=
        std::end(kParameterNames))
      continue;
    return Fail(
        err,
        "Attempting to modify a code-stream parameter for which transcoding is not defined.  "
        "Offending argument is \"" +
            arg + "\".  For more information see the usage statement.");
  }
  return true;
}

bool has_jp2_signature(const std::string& name, bool* unreadable) {
  XJ2kFileSource src;
  bool opened = src.Open(name);
  if (unreadable) *unreadable = !opened;
  return opened && XJp2HasSignature(src);
}

uint64_t largest_component_area(const XJ2kSize& size) {
  uint64_t height = 0, width = 0;
  for (size_t c = 0; c < size.comps.size(); c++) {
    height = std::max<uint64_t>(height, size.CompHeight(c));
    width = std::max<uint64_t>(width, size.CompWidth(c));
  }
  return height * width;
}

bool is_jp2_output_name(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() < dot + 4) return false;
  return (name[dot + 1] == 'j' || name[dot + 1] == 'J') &&
         (name[dot + 2] == 'p' || name[dot + 2] == 'P') && name[dot + 3] == '2';
}
