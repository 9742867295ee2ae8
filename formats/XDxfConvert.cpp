// The reprojected copy of a DXF file: the points of the HEADER, TABLES and ENTITIES
// sections go through the converter, every other pair is copied as read. Nothing of
// the drawing is interpreted beyond the group codes.
#include <cmath>
#include <fstream>
#include <string>

#include "XDxf.h"
#include "XDxfPairs.h"
#include "XError.h"
#include "XGeodConverter.h"
#include "XNumberText.h"
#include "XPath.h"

namespace {

constexpr size_t kConvertWindow = size_t(1) << 20;

// Points kept as they are: viewport corners (0, 0) and (1, 1), unit axes, and values
// too large to be coordinates.
bool KeptAsIs(double x, double y) {
  return x == 0 || y == 0 || x == 1 || y == 1 || std::fabs(x) >= 1e10 || std::fabs(y) >= 1e10;
}

class DxfCopy {
 public:
  DxfCopy(XDxfPairs& pairs, std::ostream& out, XGeodConverter* converter, XError* error)
      : m_Pairs(pairs), m_Out(out), m_Converter(converter), m_Error(error) {
    m_nDecimals = converter && converter->ProjOut == 0 ? 9 : 3;
  }

  // Copies the whole file; false when a point could not be converted.
  bool Run();

 private:
  // The pair in hand, copied; codes 0 and 2 also move the section and entity state.
  void Copy();
  // The pair in hand is an X code: the point it begins. Returns whether a pair is in
  // hand afterwards for the main loop.
  bool Point(double x);
  void WriteLine(const std::string& line) { m_Out << line << '\n'; }
  void WriteNumber(uint32_t code, double v) {
    m_Out << ' ' << code << '\n' << XFixedText(v, m_nDecimals) << '\n';
  }
  bool InXRange(uint32_t code) const { return code >= 10 && code <= m_nLastX; }

  XDxfPairs& m_Pairs;
  std::ostream& m_Out;
  XGeodConverter* m_Converter;
  XError* m_Error;
  int m_nDecimals;
  bool m_bSwitched = false;  // 6 decimals from the first X in degrees on
  bool m_bConvert = false;   // inside HEADER, TABLES or ENTITIES
  uint32_t m_nLastX = 13;    // the X codes: 10 to 13, 10 alone after an ELLIPSE
  bool m_bRefused = false;
};

bool DxfCopy::Run() {
  bool held = m_Pairs.Next();
  while (held) {
    if (!m_Pairs.HasValue()) {
      // A last code line without its value is kept too.
      WriteLine(m_Pairs.CodeLine());
      break;
    }
    double x = 0;
    if (m_bConvert && m_Pairs.CodeRead() && InXRange(m_Pairs.Code()) && m_Pairs.Number(x)) {
      held = Point(x);
      continue;
    }
    Copy();
    held = m_Pairs.Next();
  }
  return !m_bRefused;
}

void DxfCopy::Copy() {
  if (m_Pairs.CodeRead() && m_Pairs.Code() == 0) {
    const std::string lower = m_Pairs.LowerValue();
    m_nLastX = lower == "ellipse" ? 10 : 13;
    if (lower == "section") m_bConvert = false;
  } else if (m_Pairs.CodeRead() && m_Pairs.Code() == 2) {
    const std::string lower = m_Pairs.LowerValue();
    if (lower == "header" || lower == "tables" || lower == "entities") m_bConvert = true;
  }
  WriteLine(m_Pairs.CodeLine());
  WriteLine(m_Pairs.Value());
}

bool DxfCopy::Point(double x) {
  const uint32_t xCode = m_Pairs.Code();
  if (!m_bSwitched && x > -360 && x < 360 && x != 0) {
    m_bSwitched = true;
    m_nDecimals = 6;
  }
  bool held = m_Pairs.Next();
  double y = 0;
  if (!held || !m_Pairs.HasValue() || !m_Pairs.CodeRead() || m_Pairs.Code() < 20 ||
      m_Pairs.Code() > 23 || !m_Pairs.Number(y)) {
    // No Y after the X: the X is written back, the next pair copied.
    WriteNumber(xCode, x);
    if (held && m_Pairs.HasValue()) {
      Copy();
      held = m_Pairs.Next();
    }
    return held;
  }
  const uint32_t yCode = m_Pairs.Code();
  // A Z right after the Y is the height of the conversion and is copied as read.
  std::string zCode, zValue;
  double z = 0;
  bool withZ = false;
  held = m_Pairs.Next();
  if (held && m_Pairs.HasValue() && m_Pairs.CodeRead() && m_Pairs.Code() >= 30 &&
      m_Pairs.Code() <= 33) {
    withZ = true;
    zCode = m_Pairs.CodeLine();
    zValue = m_Pairs.Value();
    m_Pairs.Number(z);
    held = m_Pairs.Next();
  }
  double xOut = x, yOut = y;
  if (!KeptAsIs(x, y) && m_Converter) {
    if (!m_Converter->ConvertDeg(x, y, &xOut, &yOut, z)) {
      // The point keeps its own values; the copy goes on and the caller learns of it.
      xOut = x;
      yOut = y;
      m_bRefused = true;
      if (m_Error) m_Error->Error("XDxf::Convert", XErrRange);
    }
  }
  WriteNumber(xCode, xOut);
  WriteNumber(yCode, yOut);
  if (withZ) {
    WriteLine(zCode);
    WriteLine(zValue);
  }
  return held;
}

}  // namespace

bool XDxf::Convert(const char* source, const char* target, XGeodConverter* converter,
                   XError* error) {
  m_strPath = source ? source : "";
  MapName = XPath().Name(m_strPath.c_str());
  XFile file;
  XReadWindow in(kConvertWindow);
  if (!file.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) || !in.Open(&file)) {
    if (error) error->Error("XDxf::Convert", XErrOpen);
    return false;
  }
  std::ofstream out(target ? target : "", std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    if (error) error->Error("XDxf::Convert", XErrOpen);
    return false;
  }
  XDxfPairs pairs(in);
  const bool converted = DxfCopy(pairs, out, converter, error).Run();
  const bool readOk = !in.Failed();
  file.Close();
  out.close();
  if (!out || !readOk) {
    if (error) error->Error("XDxf::Convert", readOk ? XErrWrite : XErrRead);
    return false;
  }
  return converted;
}
