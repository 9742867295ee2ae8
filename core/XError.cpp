#include "XError.h"

#include <ostream>

#include "XParserXML.h"

XError::~XError() = default;

void XError::Error(const char*, int) { ++errors; }
void XError::Alert(const char*, int) { ++alerts; }
void XError::Info(const char*, int) {}
void XError::Reset() {
  errors = 0;
  alerts = 0;
}
void XError::WriteValue(int) {}
std::ostream* XError::Stream() { return nullptr; }
void XError::BeginWrite() {}
void XError::EndWrite() {}

int XErrorError(XError* error, const char* origin, int code) {
  if (error != nullptr) error->Error(origin, code);
  return 0;
}

XErrorXml::XErrorXml(std::ostream* stream, const std::string& closing)
    : m_Stream(stream), m_strClosing(closing) {}

XErrorXml::~XErrorXml() = default;

std::string XErrorXml::CodeText(int code) {
  // Latin-1 bytes: 0xE9 is the letter e with an acute accent.
  switch (code) {
    case XErrNone:
      return std::string();
    case XErrAlloc:
      return "Erreur d'allocation";
    case XErrRange:
      return "Erreur d'intervale";
    case XErrOpen:
      return "Erreur d'ouverture de fichier";
    case XErrSeek:
      return "Erreur de positionnement dans un fichier";
    case XErrRead:
      return "Erreur de lecture dans un fichier";
    case XErrWrite:
      return "Erreur d'\xE9"
             "criture dans un fichier";
    case XErrFormat:
      return "Erreur de format de fichier";
    case XErrUnsupported:
      return "Format de fichier non support\xE9";
    case XErrIllegal:
      return "Action ill\xE9gale";
    case XErrCoherence:
      return "Erreur de coh\xE9rence des donn\xE9"
             "es";
    default:
      return "Erreur inconnue";
  }
}

// Moves the put position back over the closing tags, so that the next bytes overwrite
// them. A stream that cannot tell its position is left alone (reports are then lost).
void XErrorXml::BeginWrite() {
  if (m_Stream == nullptr) return;
  std::ostream::pos_type pos = m_Stream->tellp();
  if (pos == std::ostream::pos_type(-1)) return;
  m_Stream->seekp(pos - static_cast<std::streamoff>(m_strClosing.size()));
}

void XErrorXml::WriteClosing() {
  if (m_Stream == nullptr) return;
  *m_Stream << m_strClosing;
  m_Stream->flush();
}

void XErrorXml::EndWrite() { WriteClosing(); }

std::ostream* XErrorXml::Stream() { return m_Stream; }

void XErrorXml::WriteEntry(const char* tag, const char* origin, int code) {
  if (m_Stream == nullptr) return;
  BeginWrite();
  std::string text = CodeText(code);
  text += '\n';
  if (origin != nullptr) text += origin;
  *m_Stream << '<' << tag << '>' << XmlEscape(text) << "</" << tag << '>';
  WriteClosing();
}

void XErrorXml::Error(const char* origin, int code) {
  XError::Error(origin, code);
  WriteEntry("Error", origin, code);
}

void XErrorXml::Alert(const char* origin, int code) {
  XError::Alert(origin, code);
  WriteEntry("Alert", origin, code);
}

void XErrorXml::Info(const char* origin, int code) { WriteEntry("Info", origin, code); }

void XErrorXml::WriteValue(int value) {
  if (m_Stream == nullptr) return;
  BeginWrite();
  // Decimal digits in the C notation, whatever locale the stream carries.
  *m_Stream << std::to_string(value);
  WriteClosing();
}

void XErrorXml::OpenSection(const char* name) {
  OpenSection(std::string(name != nullptr ? name : ""));
}

void XErrorXml::OpenSection(const std::string& name) {
  BeginWrite();
  m_strClosing = "</" + name + ">" + m_strClosing;
  if (m_Stream == nullptr) return;
  *m_Stream << '<' << name << '>';
  WriteClosing();
}

// Drops the innermost end tag from the closing text; the file already ends with it,
// so later reports land after it. The outermost tag is never dropped, so the file
// stays well formed when no section is open.
void XErrorXml::CloseSection() {
  size_t end = m_strClosing.find('>');
  if (end == std::string::npos || end + 1 >= m_strClosing.size()) return;
  m_strClosing.erase(0, end + 1);
}
