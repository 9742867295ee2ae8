/*
 * Expands switch files into one flat argument list, then lets callers remove what they recognise.
 * Searches compare whole arguments and act on the first match.
 */
#include "XJ2kArgList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

// A comment mark counts only at the start of a token: "-a b#c #d e" gives "-a" and "b#c".
std::vector<std::string> XJ2kArgList::Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) i++;
    if (i >= line.size()) break;
    if (line[i] == '#' || line[i] == '%') break;  // a comment ends the line
    size_t start = i;
    while (i < line.size() && !blank(line[i])) i++;
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

bool XJ2kArgList::Build(const std::vector<std::string>& args, XJ2kError& err,
                        const std::string& fileSwitch) {
  args_.clear();
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] != fileSwitch) {
      args_.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size())
      return err.Set(
          "The \"" + fileSwitch +
              "\" argument must be followed by a file name from which to read arguments.",
          kArgErrorLeadIn);
    // Advancing i consumes the file name, so it does not become an argument itself.
    const std::string& name = args[++i];
    std::error_code ec;
    std::ifstream in;
    // Opening a directory as a stream can succeed on some platforms, so directories are ruled out
    // first.
    if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::binary);
    if (!in.is_open())
      return err.Set("Unable to open the argument switch file, \"" + name + "\"!", kArgErrorLeadIn);
    std::string line;
    while (std::getline(in, line)) {
      for (std::string& token : Tokens(line)) args_.push_back(std::move(token));
    }
    // getline stops at the end of the file and on a read error alike; bad() singles out the error.
    if (in.bad())
      return err.Set("Unable to open the argument switch file, \"" + name + "\"!", kArgErrorLeadIn);
  }
  return true;
}

void XJ2kArgList::RemoveAt(size_t i) {
  if (i < args_.size()) args_.erase(args_.begin() + long(i));
}

bool XJ2kArgList::Contains(const std::string& arg) const {
  return std::find(args_.begin(), args_.end(), arg) != args_.end();
}

bool XJ2kArgList::Take(const std::string& sw) {
  auto it = std::find(args_.begin(), args_.end(), sw);
  if (it == args_.end()) return false;
  args_.erase(it);
  return true;
}

bool XJ2kArgList::TakeWithValue(const std::string& sw, bool& hasValue, std::string& value) {
  hasValue = false;
  value.clear();
  auto it = std::find(args_.begin(), args_.end(), sw);
  if (it == args_.end()) return false;
  // erase returns the position of the next argument, which is taken as the value whatever it looks
  // like: from {"-i", "-o", "x"}, taking "-i" gives "-o" and leaves {"x"}.
  it = args_.erase(it);
  if (it != args_.end()) {
    hasValue = true;
    value = *it;
    args_.erase(it);
  }
  return true;
}
