/*
 * Reads a DXF stream as code and value line pairs, holding one pair that each Next() overwrites.
 */
#include "XDxfPairs.h"

#include "XParserXML.h"
#include "XReadWindow.h"
#include "XStringTool.h"

bool XDxfPairs::ReadLine(std::string& line) {
  if (!m_In.ReadLine(line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool XDxfPairs::Next() {
  m_bHasValue = false;
  m_strValue.clear();
  if (!ReadLine(m_strCode)) {
    m_bCodeRead = false;
    return false;
  }
  // A code line that is no number still has its value line consumed, keeping later pairs aligned.
  m_bCodeRead = XScanUInt32(m_strCode, m_nCode);
  m_bHasValue = ReadLine(m_strValue);
  m_nEnd = m_In.Tell();
  return true;
}

std::string XDxfPairs::LowerValue() const { return XStringTool::AsciiLower(m_strValue); }

bool XDxfPairs::Number(double& value) const { return XScanDouble(m_strValue, value); }
