// Messages of the JPEG 2000 layer: the error value that every operation fills in
// (never an exception), and the formatter that writes messages and statistics in
// lines of a fixed width.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Lead-in lines that introduce an error message.
extern const char* const kJ2kErrorLeadIn;    // "J2K Error:"
extern const char* const kJp2ErrorLeadIn;    // "Error in JP2 File Format Support:"
extern const char* const kArgErrorLeadIn;    // "Argument Processing Error:"
extern const char* const kJ2kWarningLeadIn;  // "J2K Warning:"

// An error reported by an operation of the layer: its lead-in line and its text.
struct XJ2kError {
  std::string leadIn = kJ2kErrorLeadIn;
  std::string text;

  // Sets the error and returns false, so that a failing operation can end with
  // `return err.Set(...)`.
  bool Set(const std::string& message, const char* lead = kJ2kErrorLeadIn);
};

// Writes text to a file, breaking each line at the last blank that keeps it within
// the width; a word longer than the width stays whole on its own line. Text is kept
// until its line ends ("\n") or Flush is called. A tab advances to the next multiple
// of 8 columns.
class XJ2kFormatter {
 public:
  explicit XJ2kFormatter(FILE* file, int width = 79);
  ~XJ2kFormatter();
  XJ2kFormatter(const XJ2kFormatter&) = delete;
  XJ2kFormatter& operator=(const XJ2kFormatter&) = delete;

  void Put(const std::string& text);
  // The lead-in on its own line, then the text, ending with a line end.
  void Message(const std::string& leadIn, const std::string& text);
  void Flush();

  // Breaks one logical line (without its line end) into the lines written.
  static std::vector<std::string> Wrap(const std::string& line, int width);

 private:
  FILE* file_;
  int width_;
  std::string pending_;
};

// Groups a byte count or memory size in threes: 1234567 -> "1,234,567".
std::string XJ2kGroupDigits(unsigned long long value);
