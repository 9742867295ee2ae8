// The group-code pairs of an ASCII DXF file: a code line, a decimal integer read as
// "%u" reads it in the C locale (leading blanks allowed), then a value line. Lines end
// with a line feed and may be of any length; one carriage return at the end of every
// line is removed, so files with CRLF ends read as the others do.
#pragma once

#include <cstdint>
#include <string>

class XReadWindow;

class XDxfPairs {
 public:
  // Reads from the window's cursor on; the window stays the caller's.
  explicit XDxfPairs(XReadWindow& in) : m_In(in) {}

  // Reads the next pair. False when not even a code line is left. A code line without
  // a value line after it (the file ends) gives true with HasValue false.
  bool Next();

  // The code line began with a number; a pair whose code line did not matters to no
  // reader.
  bool CodeRead() const { return m_bCodeRead; }
  uint32_t Code() const { return m_nCode; }
  bool HasValue() const { return m_bHasValue; }
  // The lines as read, without their line ends.
  const std::string& CodeLine() const { return m_strCode; }
  const std::string& Value() const { return m_strValue; }
  // The value in lower case (ASCII letters only).
  std::string LowerValue() const;
  // The value, as "%lf" reads it; false when it does not begin with a number.
  bool Number(double& value) const;
  // File position just after the value line.
  uint64_t End() const { return m_nEnd; }

 private:
  bool ReadLine(std::string& line);

  XReadWindow& m_In;
  std::string m_strCode;
  std::string m_strValue;
  uint32_t m_nCode = 0;
  bool m_bCodeRead = false;
  bool m_bHasValue = false;
  uint64_t m_nEnd = 0;
};
