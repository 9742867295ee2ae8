/*
 * Wraps text to a column width and writes it to a file. Put gathers characters in pending_ until a
 * line end arrives, then passes the whole line through Wrap; Flush forces out an unfinished line,
 * and Message uses it to keep its output apart from earlier text.
 */
#include "XJ2kMessage.h"

const char* const kJ2kErrorLeadIn = "J2K Error:";
const char* const kJp2ErrorLeadIn = "Error in JP2 File Format Support:";
const char* const kArgErrorLeadIn = "Argument Processing Error:";
const char* const kJ2kWarningLeadIn = "J2K Warning:";

bool XJ2kError::Set(const std::string& message, const char* lead) {
  leadIn = lead;
  text = message;
  return false;
}

XJ2kFormatter::XJ2kFormatter(FILE* file, int width) : file_(file), width_(width < 1 ? 1 : width) {}

XJ2kFormatter::~XJ2kFormatter() { Flush(); }

namespace {

// Column reached after `text`, starting at column 0.
int Columns(const std::string& text, size_t end) {
  int col = 0;
  // A tab moves to the next stop: from column 3 to 8, from column 8 to 16.
  for (size_t i = 0; i < end; i++) col = text[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
  return col;
}

}  // namespace

std::vector<std::string> XJ2kFormatter::Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (Columns(rest, rest.size()) > width) {
    // The last blank before which the text still fits.
    size_t cut = std::string::npos;
    // The blank itself may stand just past the width, because it is dropped: at width 5, "ab cd
    // ef" is cut at index 5 into "ab cd" and "ef". Starting at 1 makes each cut remove at least
    // one character, so the loop ends.
    for (size_t i = 1; i < rest.size(); i++) {
      if (Columns(rest, i) > width) break;
      if (rest[i] == ' ') cut = i;
    }
    if (cut == std::string::npos) {
      // No blank within the width: the long word stays whole.
      size_t first = rest.find(' ', 1);
      if (first == std::string::npos) break;
      cut = first;
    }
    size_t keep = cut;
    while (keep > 0 && rest[keep - 1] == ' ') keep--;
    size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') next++;
    lines.push_back(rest.substr(0, keep));
    rest.erase(0, next);
    // Only blanks followed the cut, so no empty line is added. An empty input, by contrast, yields
    // one empty line.
    if (rest.empty()) return lines;
  }
  lines.push_back(rest);
  return lines;
}

void XJ2kFormatter::Put(const std::string& text) {
  if (!file_) return;
  for (char c : text) {
    if (c != '\n') {
      pending_ += c;
      continue;
    }
    for (const std::string& line : Wrap(pending_, width_)) {
      std::fwrite(line.data(), 1, line.size(), file_);
      std::fputc('\n', file_);
    }
    pending_.clear();
  }
}

void XJ2kFormatter::Message(const std::string& leadIn, const std::string& text) {
  Flush();
  Put(leadIn + "\n");
  Put(text);
  if (text.empty() || text.back() != '\n') Put("\n");
  Flush();
}

void XJ2kFormatter::Flush() {
  if (!file_) return;
  // An unfinished line is ended here, so a Flush in mid-sentence breaks the line.
  if (!pending_.empty()) Put("\n");
  std::fflush(file_);
}

std::string XJ2kGroupDigits(unsigned long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    // A comma goes where a multiple of three digits remains: for 1234567, before index 1 (6 left)
    // and index 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}
