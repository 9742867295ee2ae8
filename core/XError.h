// Error sinks. Every reader, writer and long computation takes an optional XError
// pointer and reports through it with an origin text ("Class::Method") and a code;
// a null pointer only suppresses the report. XError counts the reports; XErrorXml
// appends them to an XML log file that stays a complete document after every write.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// Code passed with every report (a signed 32-bit integer); the texts come from
// XErrorXml::CodeText.
enum XErrorCode : int32_t {
  XErrNone = 0,         // no error, used with Info
  XErrAlloc = 1,        // allocation
  XErrRange = 2,        // range
  XErrOpen = 3,         // file open
  XErrSeek = 4,         // seek
  XErrRead = 5,         // read
  XErrWrite = 6,        // write
  XErrFormat = 7,       // file format
  XErrUnsupported = 8,  // unsupported format
  XErrIllegal = 9,      // illegal action
  XErrCoherence = 10    // data coherence
};

class XError {
 public:
  XError() = default;
  virtual ~XError();

  virtual void Error(const char* origin, int code);
  virtual void Alert(const char* origin, int code);
  // For Info the origin argument carries the message itself.
  virtual void Info(const char* origin, int code);
  virtual void Reset();
  virtual void WriteValue(int value);
  virtual std::ostream* Stream();
  virtual void BeginWrite();
  virtual void EndWrite();

  int32_t errors = 0;  // number of Error reports received
  int32_t alerts = 0;  // number of Alert reports received
};

// The XML log. The stream (opened in binary mode by its creator, who already wrote the
// declaration line and "<log> </log>") is not owned and never closed. Every write
// seeks back over the closing tags, writes the entry and the closing tags again, and
// flushes, so the file on disk is well formed after each report.
class XErrorXml : public XError {
 public:
  explicit XErrorXml(std::ostream* stream, const std::string& closing = "</log>");
  ~XErrorXml() override;

  void Error(const char* origin, int code) override;
  void Alert(const char* origin, int code) override;
  void Info(const char* origin, int code) override;
  void WriteValue(int value) override;
  std::ostream* Stream() override;
  void BeginWrite() override;
  void EndWrite() override;

  virtual void OpenSection(const char* name);
  virtual void OpenSection(const std::string& name);
  virtual void CloseSection();

  // French text of a code, as Latin-1 bytes; "Erreur inconnue" outside 0..10.
  static std::string CodeText(int code);

  // The end tags that close the file, innermost first.
  const std::string& Closing() const { return m_strClosing; }

 private:
  void WriteEntry(const char* tag, const char* origin, int code);
  void WriteClosing();

  std::ostream* m_Stream;
  std::string m_strClosing;
};

// Reports through the sink when there is one; always returns 0 so that a reader can
// report and return its failure value in one statement.
int XErrorError(XError* error, const char* origin, int code);
