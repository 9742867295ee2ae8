// The command-line argument list: the arguments after the program name, with the
// switch-file switch expanded, from which each switch and assignment is removed
// as the program uses it; what is left at the end was not recognised.
#pragma once

#include <string>
#include <vector>

#include "XJ2kMessage.h"

class XJ2kArgList {
 public:
  // Builds the list. The switch `fileSwitch` followed by a file name is replaced by
  // the arguments read from that file: tokens separated by blanks, tabs and carriage
  // returns, a token beginning with "#" or "%" ending its line. Lines of any length
  // are read whole. Arguments read from a file are not expanded again.
  bool Build(const std::vector<std::string>& args, XJ2kError& err,
             const std::string& fileSwitch = "-s");

  bool Empty() const { return args_.empty(); }
  size_t Size() const { return args_.size(); }
  const std::string& At(size_t i) const { return args_[i]; }
  const std::vector<std::string>& Args() const { return args_; }
  void RemoveAt(size_t i);

  // True when the argument is present anywhere in the list.
  bool Contains(const std::string& arg) const;
  // Removes the first occurrence of a switch without value; false when absent.
  bool Take(const std::string& sw);
  // Looks for the first occurrence of a switch that takes a value. Returns false
  // when the switch is absent. Otherwise removes it and, when an argument follows,
  // removes that one too and gives it in `value` (`hasValue` true).
  bool TakeWithValue(const std::string& sw, bool& hasValue, std::string& value);

  // Splits one line of a switch file into its tokens.
  static std::vector<std::string> Tokens(const std::string& line);

 private:
  std::vector<std::string> args_;
};
