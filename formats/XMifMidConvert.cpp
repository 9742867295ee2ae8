// The reprojection of a .mif: a copy from stream to stream in which every coordinate
// goes through the converter. Nothing but the header and the object being copied is
// held: each object (with its style clauses) is kept until the next one begins, so
// that an object with a point the converter refuses is written as NONE and its .mid
// row stays paired with it.
#include <charconv>
#include <fstream>
#include <mutex>
#include <string>

#include "XError.h"
#include "XGeoPref.h"
#include "XGeodConverter.h"
#include "XMifMid.h"
#include "XMifMidKeyword.h"
#include "XStringTool.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Copies the numbers of one object at a time into its text.
class XMifCopy {
 public:
  XMifCopy(XTextScanner& in, XGeodConverter& converter, XError* error)
      : m_In(in),
        m_Converter(converter),
        m_Error(error),
        m_Decimals(converter.ProjOut == 0 ? 9 : 3) {}

  // A number copied as it is, in the number format of the copy.
  bool Value() {
    double v = 0;
    if (!m_In.Double(v)) return Cut();
    Number(v);
    return true;
  }
  // A point, converted.
  bool Point() {
    double x = 0, y = 0;
    if (!m_In.Double(x) || !m_In.Double(y)) return Cut();
    double cx = x, cy = y;
    if (!m_Converter.ConvertDeg(x, y, &cx, &cy, 0.0)) {
      if (!m_Refused) XErrorError(m_Error, "XMifMid::Convert", XErrRange);
      m_Refused = m_AnyRefused = true;
    }
    Number(cx);
    Text += ' ';
    Number(cy);
    return true;
  }
  // Two points on one line, after the keyword.
  bool TwoPoints(const char* keyword) {
    Text += keyword;
    const bool ok = Point() && (Text += ' ', Point());
    Text += '\n';
    return ok;
  }
  bool Count(uint32_t& n) {
    if (!m_In.UInt32(n)) return Cut();
    Text += std::to_string(n);
    return true;
  }
  // count sections: the point count on a line, then one point per line.
  bool Sections(uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
      uint32_t n = 0;
      if (!Count(n)) return false;
      Text += '\n';
      if (!Points(n)) return false;
    }
    return true;
  }
  bool Points(uint32_t n) {
    for (uint32_t j = 0; j < n; j++) {
      if (!Point()) return false;
      Text += '\n';
    }
    return true;
  }
  // The text of a TEXT object, from its opening quote to the closing one; a doubled
  // quote inside it is part of the text.
  bool QuotedText(char after) {
    char c = after;
    while (c != '"')
      if (!m_In.Get(c)) return Cut();
    Text += '"';
    for (;;) {
      if (!m_In.Get(c)) return Cut();
      Text += c;
      if (c != '"') continue;
      if (m_In.Peek() != '"') return true;
      m_In.Get(c);
      Text += c;
    }
  }

  // Writes the object kept so far, or NONE in its place when one of its points was
  // refused or the file ended inside it, and starts the next one.
  void Flush(std::ostream& out) {
    if (m_Refused)
      out << "NONE\n";
    else
      out << Text;
    Text.clear();
    m_Refused = false;
  }

  bool IsCut() const { return m_bCut; }
  bool AnyRefused() const { return m_AnyRefused; }

  std::string Text;  // the object being copied

 private:
  bool Cut() {
    if (!m_bCut) XErrorError(m_Error, "XMifMid::Convert", XErrFormat);
    m_bCut = m_Refused = true;
    return false;
  }
  void Number(double v) {
    char buffer[512];  // the largest double in fixed notation, with its decimals
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, m_Decimals);
    Text.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
  }

  XTextScanner& m_In;
  XGeodConverter& m_Converter;
  XError* m_Error;
  int m_Decimals;
  bool m_Refused = false;
  bool m_AnyRefused = false;
  bool m_bCut = false;
};

}  // namespace

bool XMifMid::Convert(const char* source, const char* destination, XGeodConverter* converter,
                      XError* error) {
  if (!converter) return XErrorError(error, "XMifMid::Convert", XErrIllegal);
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!OpenMif(source)) return XErrorError(error, "XMifMid::Convert", XErrOpen);
  if (!ReadHeader(error)) return false;
  std::ofstream out(destination ? destination : "",
                    std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out) return XErrorError(error, "XMifMid::Convert", XErrOpen);

  // The source's character set stays: the .mid is copied unchanged beside the copy.
  out << "VERSION " << m_Version << "\n";
  out << "Charset " << (m_strCharset.empty() ? "\"WindowsLatin1\"" : m_strCharset) << "\n";
  out << "DELIMITER \"" << m_Delimiter << "\"\n";
  out << XGeoPref::MifCoordSys(converter->ProjOut) << "\n";
  out << "COLUMNS " << m_ColumnNames.size() << "\n";
  for (size_t i = 0; i < m_ColumnNames.size(); i++)
    out << m_ColumnNames[i] << " " << m_ColumnTypes[i] << "\n";
  out << "DATA\n";

  XMifCopy copy(m_Mif, *converter, error);
  std::string& text = copy.Text;
  XMifRows rows;
  std::string word, rest;
  char after = 0;
  while (m_Mif.Good() && !copy.IsCut()) {
    if (!m_Mif.Token(word) || !m_Mif.Get(after)) break;
    const XMifKeyword keyword = XMifKeywordOf(XStringTool::AsciiLower(word));
    if (rows.Begins(keyword)) copy.Flush(out);
    switch (keyword) {
      case XMifKeyword::None:
        text += "NONE\n";
        break;
      case XMifKeyword::Point:
        text += "POINT ";
        copy.Point();
        text += '\n';
        break;
      case XMifKeyword::Center:
        text += "CENTER ";
        copy.Point();
        text += '\n';
        break;
      case XMifKeyword::Line:
        copy.TwoPoints("LINE ");
        break;
      case XMifKeyword::Rect:
        copy.TwoPoints("RECT ");
        break;
      case XMifKeyword::Ellipse:
        copy.TwoPoints("ELLIPSE ");
        break;
      case XMifKeyword::RoundRect:
        // The rounding and the angles below stay in the source's units.
        if (copy.TwoPoints("ROUNDRECT ") && copy.Value()) text += '\n';
        break;
      case XMifKeyword::Arc:
        if (copy.TwoPoints("ARC ") && copy.Value() && (text += ' ', copy.Value())) text += '\n';
        break;
      case XMifKeyword::Text:
        text += "TEXT ";
        if (copy.QuotedText(after)) {
          text += '\n';
          copy.TwoPoints("");
        }
        break;
      case XMifKeyword::Pline: {
        uint32_t sections = 1;
        bool multiple = false;
        if (after != '\n') {
          const uint64_t at = m_Mif.Tell();
          if (m_Mif.Token(rest) && XStringTool::AsciiLower(rest) == "multiple") {
            multiple = true;
            text += "PLINE MULTIPLE ";
            if (!copy.Count(sections)) break;
          } else {
            m_Mif.Seek(at);
          }
        }
        if (!multiple) text += "PLINE";
        text += '\n';
        copy.Sections(sections);
        break;
      }
      case XMifKeyword::Region: {
        uint32_t count = 0;
        text += "REGION ";
        if (copy.Count(count)) {
          text += '\n';
          copy.Sections(count);
        }
        break;
      }
      case XMifKeyword::MultiPoint: {
        uint32_t count = 0;
        text += "MULTIPOINT ";
        if (copy.Count(count)) {
          text += '\n';
          copy.Points(count);
        }
        break;
      }
      default:
        // Style clauses, text attributes, the collection line: copied as they are.
        text += word;
        text += ' ';
        if (!IsLineEnd(after) && m_Mif.Line(rest)) {
          if (!rest.empty() && rest.back() == '\r') rest.pop_back();
          text += rest;
          if (keyword == XMifKeyword::Collection) rows.OpenCollection(XMifCollectionParts(rest));
        }
        text += '\n';
        break;
    }
  }
  copy.Flush(out);
  out.flush();
  if (!out) return XErrorError(error, "XMifMid::Convert", XErrWrite);
  return !copy.IsCut() && !copy.AnyRefused();
}
