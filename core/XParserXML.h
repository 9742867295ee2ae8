// Small lenient XML reader: a whole document becomes a tree of XNodeXML nodes
// (attributes become the first child nodes, text is normalised to single blanks,
// comments, declarations and CDATA sections are skipped, nothing is decoded), queried
// with slash paths such as "/xgeoclass/name". Writing is done by hand by each class's
// XmlWrite; this file also gives the shared header writer and the escapes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Deepest element nesting that a document may have. Deeper (or hostile) documents
// make Parse fail instead of exhausting the stack.
constexpr int XMaxXmlDepth = 1000;

class XNodeXML {
 public:
  explicit XNodeXML(std::string name = std::string(), std::string value = std::string());
  XNodeXML(const XNodeXML& other);
  XNodeXML& operator=(const XNodeXML& other);
  virtual ~XNodeXML();

  const std::string& Name() const { return m_strName; }
  const std::string& Value() const { return m_strValue; }
  void Name(const std::string& name) { m_strName = name; }
  void Value(const std::string& value) { m_strValue = value; }
  // Appends a text to the value, joined with one space when the value is not empty.
  void AppendValue(const std::string& text) {
    if (!m_strValue.empty()) m_strValue += ' ';
    m_strValue += text;
  }
  const std::vector<XNodeXML*>& Children() const { return m_Children; }
  // Takes ownership of the child.
  void AddChild(XNodeXML* child) { m_Children.push_back(child); }

  void DeleteChildren();
  bool IsEmpty() const { return m_strName.empty() && m_strValue.empty() && m_Children.empty(); }

  // Reads one element from the stream into this node (top: the document element has
  // not been named yet). Reads the whole stream into memory first.
  bool Read(std::istream& in, bool top);
  // Splits the attributes out of the node's name, which still holds the whole tag text.
  void ParseAttributes();

  XNodeXML* Find(const std::string& path, int index);
  bool Exists(const std::string& path, int index);
  size_t FindAll(const std::string& path, std::vector<XNodeXML*>& nodes);
  size_t FindArray(const std::string& path, std::vector<std::string>& values);
  std::string ReadValue(const std::string& path, int index);

  void Write(std::ostream& out, bool writeSelf) const;

 private:
  std::string m_strName;
  std::string m_strValue;
  std::vector<XNodeXML*> m_Children;
};

class XParserXML {
 public:
  XParserXML();
  XParserXML(const XParserXML& other);
  XParserXML& operator=(const XParserXML& other);
  virtual ~XParserXML();

  bool Parse(const std::string& filename);
  bool ParseStream(std::istream& in);
  // Parses a document held in memory (same rules as ParseStream).
  bool ParseBuffer(const std::string& bytes);

  // Whether the start node (current node of a sub-parser, else the root) is empty.
  bool IsEmpty() const;
  bool FindNode(const std::string& path, int index = 0);

  XParserXML FindSubParser(const std::string& path, int index = 0);
  size_t FindAllSubParser(const std::string& path, std::vector<XParserXML>& parsers);

  std::string ReadNode(const std::string& path, int index = 0);
  double ReadNodeAsDouble(const std::string& path, int index = 0);
  uint32_t ReadNodeAsUInt32(const std::string& path, int index = 0);
  int ReadNodeAsInt(const std::string& path, int index = 0);
  bool ReadNodeAsBool(const std::string& path, int index = 0);

  size_t ReadArrayNode(const std::string& path, std::vector<std::string>& values);
  size_t ReadArrayNodeAsUInt32(const std::string& path, std::vector<uint32_t>& values);
  size_t ReadArrayNodeAsInt32(const std::string& path, std::vector<int32_t>& values);
  size_t ReadArrayNodeAsDouble(const std::string& path, std::vector<double>& values);

  bool Write(std::ostream& out, const std::string& href);
  bool WriteFile(const std::string& filename, const std::string& href);

  const std::string& FileName() const { return m_strFileName; }
  // The node queries start from.
  XNodeXML* StartNode() { return m_Current ? m_Current : &m_Root; }
  const XNodeXML* StartNode() const { return m_Current ? m_Current : &m_Root; }

 private:
  XNodeXML m_Root;
  XNodeXML* m_Current = nullptr;
  std::string m_strFileName;
};

// Conversions of the C formats "%lf", "%u" and "%d" in the C locale, whatever the
// process locale: leading blanks skipped, longest valid beginning read, 0 when the
// text does not begin with a number.
double XScanDouble(const std::string& text);
uint32_t XScanUInt32(const std::string& text);
int32_t XScanInt32(const std::string& text);
// Same, telling whether a number was read at all.
bool XScanDouble(const std::string& text, double& value);
bool XScanUInt32(const std::string& text, uint32_t& value);
bool XScanInt32(const std::string& text, int32_t& value);
// Same from position `pos` of the text, which then moves past the number read.
bool XScanDouble(const std::string& text, size_t& pos, double& value);
bool XScanInt32(const std::string& text, size_t& pos, int32_t& value);
// Strict forms for files whose every word must be a number (world files, point and
// grid text files): the whole word, in the C locale, is a finite decimal number
// (an optional sign, digits with at most one ".", an optional exponent), or an
// integer of 64 bits for XScanWholeInteger. No blank, no trailing byte, no "inf" or
// "nan", no value out of range; false otherwise, value then 0.
bool XScanWholeDouble(const std::string& word, double& value);
bool XScanWholeInteger(const std::string& word, int64_t& value);

// Escape of the error log and the KML writer: bytes 160 to 255, "<", ">", "&" and the
// double quote become "&#N;" references.
std::string XmlEscape(const std::string& text);
// Reads numeric references and the five predefined entities ("&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;") back; drops any other "&" (see the rules in the source).
std::string XmlUnescape(const std::string& text);

// Escape of the texts of the model's XML forms (names, descriptions, fonts): "&", "<"
// and ">" become "&#38;", "&#60;" and "&#62;"; Latin-1 bytes stay as they are.
std::string XmlTextEscape(const std::string& text);
// Decodes each well-formed "&#N;" with N from 1 to 255 and leaves any other "&" as it
// is, so that texts written unescaped read back unchanged.
std::string XmlTextUnescape(const std::string& text);

// Writes the declaration line and the xml-stylesheet line; true when the stream is good.
bool XmlWriteHeader(std::ostream& out, const std::string& href);

// The text without the prefix when it begins with it, else the text unchanged.
std::string RemovePrefix(const std::string& prefix, const std::string& text);
