// The transcoder's command-line settings and the checks made before any file is
// opened: the switches, the names of the code-stream parameters that may be
// assigned, the JP2 signature test of the input and the JP2 naming rule of the
// output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "XJ2kArgList.h"
#include "XJ2kCodestream.h"
#include "XJ2kMessage.h"

struct XTranscodeSwitches {
  std::string input, output;
  int discardLevels = 0;
  int skipComponents = 0;
  int maxComponents = 0;       // 0: all
  float maxBitsPerPixel = -1;  // -1: no limit
  int quarterTurns = 0;        // 0..3
  int flushPeriod = 2147483647;
  bool mem = false;
  bool quiet = false;
  std::string recordName;
  std::unique_ptr<FILE, int (*)(FILE*)> record{nullptr, &std::fclose};
  bool transpose = false, vflip = false, hflip = false;
};

enum class XSwitchResult { kRun, kSilent, kError };

// Reads the switches from the list, removing each one used.
XSwitchResult read_transcode_switches(XJ2kArgList& args, XTranscodeSwitches& s, XJ2kError& err);

// Refuses an assignment (an argument with ":" or "=" before any blank) to a
// parameter that the transcoder cannot change. Nothing is removed from the list.
bool check_transcode_parameter_names(const XJ2kArgList& args, XJ2kError& err);

// True when the file's first box is the JP2 signature box. `unreadable` is set when
// the file cannot be opened at all.
bool has_jp2_signature(const std::string& name, bool* unreadable = nullptr);

// Product of the largest component height and the largest component width.
uint64_t largest_component_area(const XJ2kSize& size);

// An output name is a JP2 name when the three characters after its last "." are
// j or J, p or P, and 2, whatever follows.
bool is_jp2_output_name(const std::string& name);

// Integer and real switch values, read like "%d" and "%f" in the C locale: leading
// blanks and a sign, then the number; what follows it is ignored.
bool scan_switch_int(const std::string& text, int& value);
bool scan_switch_float(const std::string& text, float& value);
