#include "XParserXML.h"
#include "XStringTool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

namespace {

// The C locale's blank bytes, the ones the stream's whitespace skipping passes over.
inline bool IsCBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool EndsWith(const std::string& text, const char* tail, size_t n) {
  return text.size() >= n && std::memcmp(text.data() + text.size() - n, tail, n) == 0;
}

inline bool StartsWith(const std::string& text, const char* head, size_t n) {
  return text.size() >= n && std::memcmp(text.data(), head, n) == 0;
}

// Bytes that interrupt a run of ordinary token bytes: the angle brackets and the blanks
// that collapse to one space inside a token.
struct XTokenStops {
  bool stop[256] = {};
  XTokenStops() {
    for (unsigned char c : {'<', '>', ' ', '\t', '\n', '\r'}) stop[c] = true;
  }
};
const XTokenStops kTokenStops;

// Reads tokens and words from a document held in memory.
class XXmlTokenizer {
 public:
  XXmlTokenizer(const char* begin, const char* end) : m_p(begin), m_end(end) {}

  bool AtEnd() const { return m_p >= m_end; }

  // Next token: a tag-like token from its "<" to the first ">", or a text token.
  // Runs of blanks collapse to one space; a "<" ends the token and starts the next one.
  void ReadToken(std::string& token) {
    token.clear();
    while (m_p < m_end && IsCBlank(static_cast<unsigned char>(*m_p))) m_p++;
    if (m_p >= m_end) return;
    token.push_back(*m_p++);
    while (m_p < m_end) {
      // Copy a run of ordinary bytes at once.
      const char* run = m_p;
      while (m_p < m_end && !kTokenStops.stop[static_cast<unsigned char>(*m_p)]) m_p++;
      if (m_p > run) token.append(run, static_cast<size_t>(m_p - run));
      if (m_p >= m_end) break;
      unsigned char c = static_cast<unsigned char>(*m_p);
      if (c == '<') {  // put back: it starts the next token
        break;
      }
      m_p++;
      if (c == '>') {
        token.push_back('>');
        return;  // returned as read, a blank before ">" included
      }
      if (token.back() != ' ') token.push_back(' ');
    }
    if (!token.empty() && token.back() == ' ') token.pop_back();
  }

  // Plain word reading: blanks skipped, then every byte up to the next blank.
  void ReadWord(std::string& word) {
    word.clear();
    while (m_p < m_end && IsCBlank(static_cast<unsigned char>(*m_p))) m_p++;
    const char* start = m_p;
    while (m_p < m_end && !IsCBlank(static_cast<unsigned char>(*m_p))) m_p++;
    word.assign(start, static_cast<size_t>(m_p - start));
  }

  // Appends raw bytes to the token until it ends with the given tail or the input ends.
  void AppendUntil(std::string& token, const char* tail) {
    size_t n = std::strlen(tail);
    while (!EndsWith(token, tail, n) && m_p < m_end) {
      // Jump to the next byte that can complete the tail.
      const char* hit =
          static_cast<const char*>(std::memchr(m_p, tail[n - 1], static_cast<size_t>(m_end - m_p)));
      const char* stop = hit ? hit + 1 : m_end;
      token.append(m_p, static_cast<size_t>(stop - m_p));
      m_p = stop;
    }
  }

  // Reads words until the token, then the last word, ends with the tail.
  void SkipWordsUntil(const std::string& token, const char* tail) {
    size_t n = std::strlen(tail);
    if (EndsWith(token, tail, n)) return;
    std::string word;
    while (m_p < m_end) {
      ReadWord(word);
      if (EndsWith(word, tail, n)) return;
    }
  }

 private:
  const char* m_p;
  const char* m_end;
};

// The element reader. The tree shape is that of a recursive descent in which each start
// tag, and each end tag that does not close the element being read, opens a child; the
// nesting is kept on an explicit stack limited to XMaxXmlDepth elements, so that a
// hostile document cannot exhaust the stack.
bool ReadElement(XXmlTokenizer& tk, XNodeXML* root, bool rootTop) {
  std::vector<XNodeXML*> stack;
  stack.reserve(64);
  stack.push_back(root);
  bool top = rootTop;
  std::string token;
  token.reserve(256);

  // Ends the reading of the innermost node with the given result and goes back to its
  // parent (which appends it on success and deletes it on failure). Returns true when
  // the outermost node has ended.
  auto finish = [&stack](bool ok) {
    XNodeXML* node = stack.back();
    stack.pop_back();
    if (stack.empty()) return true;
    if (ok)
      stack.back()->AddChild(node);
    else
      delete node;
    return false;
  };
  // Keeps the open elements in the tree when the reading stops early.
  auto unwind = [&stack]() {
    while (stack.size() > 1) {
      XNodeXML* node = stack.back();
      stack.pop_back();
      stack.back()->AddChild(node);
    }
  };

  for (;;) {
    XNodeXML* node = stack.back();
    tk.ReadToken(token);
    if (token.empty()) {  // end of input: every open element ends here
      unwind();
      return true;
    }
    if (token.size() >= 2 && token[0] == '<' && (token[1] == '?' || token[1] == '!')) {
      if (StartsWith(token, "<?xml", 5)) {
        tk.SkipWordsUntil(token, "?>");
        continue;
      }
      if (StartsWith(token, "<![CDATA[", 9)) {
        tk.AppendUntil(token, "]]>");
        continue;
      }
      if (StartsWith(token, "<!--", 4)) {
        tk.AppendUntil(token, "-->");
        continue;
      }
      if (token[1] == '!') {
        tk.SkipWordsUntil(token, ">");
        continue;
      }
    } else if (token.size() == 2 && token[0] == ']' && token[1] == '>') {
      continue;  // the end of a DOCTYPE internal subset
    }

    bool result_known = false;
    bool result = false;
    if (token.size() >= 2 && token.front() == '<' && token.back() == '>') {
      if (node->Name().empty()) {
        if (token[1] == '/') {
          result_known = true;
          result = false;
        } else {
          node->Name(std::string(token, 1, token.size() - 2));
        }
      }
      if (!result_known) {
        node->ParseAttributes();
        const std::string& name = node->Name();
        if (token.size() == name.size() + 3 && token[1] == '/' &&
            token.compare(2, name.size(), name) == 0) {
          result_known = true;
          result = true;
        } else if (!top) {
          if (token[token.size() - 2] == '/') {
            XNodeXML* child = new XNodeXML(std::string(token, 1, token.size() - 3));
            child->ParseAttributes();
            node->AddChild(child);
          } else {
            if (stack.size() >= static_cast<size_t>(XMaxXmlDepth)) {
              unwind();
              return false;
            }
            stack.push_back(new XNodeXML(std::string(token, 1, token.size() - 2)));
            top = false;
            continue;  // the child reads the following tokens
          }
        }
      }
    } else {
      // In place: an element whose text is split a great many times stays linear.
      node->AppendValue(token);
    }

    if (!result_known && !node->Value().empty() && node->Name().empty()) {
      result_known = true;
      result = false;
    }
    top = false;
    if (result_known) {
      if (finish(result)) return result;
      // Back in the parent, which goes on with its next token: it always has a name.
    }
  }
}

// A whole file for reading: mapped into memory when it can be, else read.
class XMappedFile {
 public:
  explicit XMappedFile(const std::string& filename) {
    m_fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
      if (map != MAP_FAILED) {
        ::madvise(map, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
        m_Map = static_cast<const char*>(map);
        m_Size = static_cast<size_t>(st.st_size);
        return;
      }
    }
    // Not a mappable file (a pipe, an empty or special file): read it.
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
      m_Bytes.append(buffer, static_cast<size_t>(n));
  }
  ~XMappedFile() {
    if (m_Map) ::munmap(const_cast<char*>(m_Map), m_Size);
    if (m_fd >= 0) ::close(m_fd);
  }
  XMappedFile(const XMappedFile&) = delete;
  XMappedFile& operator=(const XMappedFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  const char* Data() const { return m_Map ? m_Map : m_Bytes.data(); }
  size_t Size() const { return m_Map ? m_Size : m_Bytes.size(); }

 private:
  int m_fd = -1;
  const char* m_Map = nullptr;
  size_t m_Size = 0;
  std::string m_Bytes;
};

// Splits the first name off a path: "/a/b/c" gives "a" and "/b/c".
inline bool SplitPath(const std::string& path, std::string& first, std::string& rest) {
  if (path.empty() || path[0] != '/') return false;
  size_t slash = path.find('/', 1);
  if (slash == std::string::npos) {
    first = path.substr(1);
    rest.clear();
  } else {
    first = path.substr(1, slash - 1);
    rest = path.substr(slash);
  }
  return true;
}

}  // namespace

//-----------------------------------------------------------------------------
// XNodeXML
//-----------------------------------------------------------------------------
XNodeXML::XNodeXML(std::string name, std::string value)
    : m_strName(std::move(name)), m_strValue(std::move(value)) {}

XNodeXML::XNodeXML(const XNodeXML& other)
    : m_strName(other.m_strName), m_strValue(other.m_strValue) {
  m_Children.reserve(other.m_Children.size());
  for (const XNodeXML* child : other.m_Children) m_Children.push_back(new XNodeXML(*child));
}

XNodeXML& XNodeXML::operator=(const XNodeXML& other) {
  if (this == &other) return *this;
  // Copy first: other may lie inside this node's own subtree.
  std::vector<XNodeXML*> copies;
  copies.reserve(other.m_Children.size());
  for (const XNodeXML* child : other.m_Children) copies.push_back(new XNodeXML(*child));
  std::string name = other.m_strName, value = other.m_strValue;
  DeleteChildren();
  m_strName = std::move(name);
  m_strValue = std::move(value);
  m_Children = std::move(copies);
  return *this;
}

XNodeXML::~XNodeXML() { DeleteChildren(); }

void XNodeXML::DeleteChildren() {
  // Iterative, so that deleting never recurses whatever the depth of the tree.
  std::vector<XNodeXML*> pending;
  pending.swap(m_Children);
  while (!pending.empty()) {
    XNodeXML* node = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), node->m_Children.begin(), node->m_Children.end());
    node->m_Children.clear();
    delete node;
  }
}

bool XNodeXML::Read(std::istream& in, bool top) {
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  XXmlTokenizer tk(bytes.data(), bytes.data() + bytes.size());
  return ReadElement(tk, this, top);
}

void XNodeXML::ParseAttributes() {
  size_t space = m_strName.find(' ');
  if (space == std::string::npos) return;
  std::string text = m_strName;
  m_strName = text.substr(0, space);
  size_t p = space;
  for (;;) {
    size_t equal = text.find('=', p);
    if (equal == std::string::npos) break;
    size_t quote = text.find('"', equal);
    if (quote == std::string::npos) break;
    size_t close = text.find('"', quote + 1);
    if (close == std::string::npos) break;
    std::string attrName = p + 1 <= equal ? text.substr(p + 1, equal - p - 1) : std::string();
    m_Children.push_back(new XNodeXML(attrName, text.substr(quote + 1, close - quote - 1)));
    p = close + 1;
  }
}

XNodeXML* XNodeXML::Find(const std::string& path, int index) {
  std::string first, rest;
  if (!SplitPath(path, first, rest) || first != m_strName) return nullptr;
  if (rest.empty()) return this;
  int count = 0;
  for (XNodeXML* child : m_Children) {
    XNodeXML* match = child->Find(rest, 0);
    if (match == nullptr) continue;
    if (count == index) return match;
    count++;
  }
  return nullptr;
}

bool XNodeXML::Exists(const std::string& path, int index) { return Find(path, index) != nullptr; }

size_t XNodeXML::FindAll(const std::string& path, std::vector<XNodeXML*>& nodes) {
  std::string first, rest;
  if (SplitPath(path, first, rest) && first == m_strName) {
    if (rest.empty())
      nodes.push_back(this);
    else
      for (XNodeXML* child : m_Children) child->FindAll(rest, nodes);
  }
  return nodes.size();
}

size_t XNodeXML::FindArray(const std::string& path, std::vector<std::string>& values) {
  std::vector<XNodeXML*> nodes;
  FindAll(path, nodes);
  for (const XNodeXML* node : nodes) values.push_back(node->m_strValue);
  return values.size();
}

std::string XNodeXML::ReadValue(const std::string& path, int index) {
  std::string first, rest;
  if (!SplitPath(path, first, rest) || first != m_strName) return std::string();
  if (rest.empty()) return m_strValue;
  int count = 0;
  for (XNodeXML* child : m_Children) {
    std::string value = child->ReadValue(rest, 0);
    if (value.empty()) continue;
    if (count == index) return value;
    count++;
  }
  return std::string();
}

void XNodeXML::Write(std::ostream& out, bool writeSelf) const {
  if (writeSelf) {
    out << "<" << m_strName << ">";
    if (!m_strValue.empty())
      out << " " << m_strValue << " ";
    else
      out << "\n";
  }
  for (const XNodeXML* child : m_Children) child->Write(out, true);
  if (writeSelf) out << "</" << m_strName << ">\n";
}

//-----------------------------------------------------------------------------
// XParserXML
//-----------------------------------------------------------------------------
XParserXML::XParserXML() = default;

XParserXML::XParserXML(const XParserXML& other)
    : m_Root(other.m_Root), m_Current(other.m_Current), m_strFileName(other.m_strFileName) {}

XParserXML& XParserXML::operator=(const XParserXML& other) {
  if (this == &other) return *this;
  m_Root = other.m_Root;
  m_Current = other.m_Current;
  m_strFileName = other.m_strFileName;
  return *this;
}

XParserXML::~XParserXML() = default;

bool XParserXML::Parse(const std::string& filename) {
  if (filename.empty()) return false;
  XMappedFile file(filename);
  if (!file.IsOpen()) return false;

  m_Root = XNodeXML();
  m_Current = nullptr;
  m_strFileName = filename;
  // Anything before the first "<" is ignored.
  const char* begin = file.Data();
  const char* end = begin + file.Size();
  const char* start =
      file.Size() ? static_cast<const char*>(std::memchr(begin, '<', file.Size())) : nullptr;
  if (start == nullptr) return false;
  XXmlTokenizer tk(start, end);
  return ReadElement(tk, &m_Root, true);
}

bool XParserXML::ParseStream(std::istream& in) {
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseBuffer(bytes);
}

bool XParserXML::ParseBuffer(const std::string& bytes) {
  m_Root = XNodeXML();
  m_Current = nullptr;
  m_strFileName.clear();
  XXmlTokenizer tk(bytes.data(), bytes.data() + bytes.size());
  return ReadElement(tk, &m_Root, true);
}

bool XParserXML::IsEmpty() const { return StartNode()->IsEmpty(); }

bool XParserXML::FindNode(const std::string& path, int index) {
  return StartNode()->Exists(path, index);
}

XParserXML XParserXML::FindSubParser(const std::string& path, int index) {
  XParserXML sub;
  sub.m_strFileName = m_strFileName;
  sub.m_Current = StartNode()->Find(path, index);
  return sub;
}

size_t XParserXML::FindAllSubParser(const std::string& path, std::vector<XParserXML>& parsers) {
  std::vector<XNodeXML*> nodes;
  StartNode()->FindAll(path, nodes);
  parsers.reserve(parsers.size() + nodes.size());
  for (XNodeXML* node : nodes) {
    XParserXML sub;
    sub.m_strFileName = m_strFileName;
    sub.m_Current = node;
    parsers.push_back(std::move(sub));
  }
  return parsers.size();
}

std::string XParserXML::ReadNode(const std::string& path, int index) {
  return StartNode()->ReadValue(path, index);
}

double XParserXML::ReadNodeAsDouble(const std::string& path, int index) {
  if (!FindNode(path, index)) return 0.;
  return XScanDouble(ReadNode(path, index));
}

uint32_t XParserXML::ReadNodeAsUInt32(const std::string& path, int index) {
  if (!FindNode(path, index)) return 0;
  return XScanUInt32(ReadNode(path, index));
}

int XParserXML::ReadNodeAsInt(const std::string& path, int index) {
  if (!FindNode(path, index)) return 0;
  return XScanInt32(ReadNode(path, index));
}

bool XParserXML::ReadNodeAsBool(const std::string& path, int index) {
  return ReadNodeAsInt(path, index) != 0;
}

size_t XParserXML::ReadArrayNode(const std::string& path, std::vector<std::string>& values) {
  return StartNode()->FindArray(path, values);
}

size_t XParserXML::ReadArrayNodeAsUInt32(const std::string& path, std::vector<uint32_t>& values) {
  std::vector<std::string> texts;
  ReadArrayNode(path, texts);
  for (const std::string& text : texts) values.push_back(XScanUInt32(text));
  return values.size();
}

size_t XParserXML::ReadArrayNodeAsInt32(const std::string& path, std::vector<int32_t>& values) {
  std::vector<std::string> texts;
  ReadArrayNode(path, texts);
  for (const std::string& text : texts) values.push_back(XScanInt32(text));
  return values.size();
}

size_t XParserXML::ReadArrayNodeAsDouble(const std::string& path, std::vector<double>& values) {
  std::vector<std::string> texts;
  ReadArrayNode(path, texts);
  for (const std::string& text : texts) values.push_back(XScanDouble(text));
  return values.size();
}

bool XParserXML::Write(std::ostream& out, const std::string& href) {
  XmlWriteHeader(out, href);
  StartNode()->Write(out, true);
  return true;
}

bool XParserXML::WriteFile(const std::string& filename, const std::string& href) {
  std::ofstream out(filename, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  return Write(out, href);
}

//-----------------------------------------------------------------------------
// Number conversions in the C locale
//-----------------------------------------------------------------------------
namespace {

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsCBlank(static_cast<unsigned char>(*p))) p++;
  return p;
}

bool NoCaseStartsWith(const char* p, const char* end, const char* word) {
  for (; *word; word++, p++) {
    if (p >= end) return false;
    if (XStringTool::AsciiLower(*p) != *word) return false;
  }
  return true;
}

// Magnitude of a decimal integer with optional sign, saturated as strtoul/strtol do,
// read from `pos`; `pos` ends past the digits. Returns false when no digit follows the
// optional sign.
bool ScanInteger(const std::string& text, size_t& pos, bool& negative, uint64_t& magnitude,
                 bool& overflow) {
  const char* end = text.data() + text.size();
  const char* p = SkipBlanks(text.data() + std::min(pos, text.size()), end);
  negative = false;
  overflow = false;
  magnitude = 0;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= end || *p < '0' || *p > '9') return false;
  for (; p < end && *p >= '0' && *p <= '9'; p++) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      overflow = true;
      magnitude = std::numeric_limits<uint64_t>::max();
    } else if (!overflow) {
      magnitude = magnitude * 10 + digit;
    }
  }
  pos = size_t(p - text.data());
  return true;
}

bool ScanInteger(const std::string& text, bool& negative, uint64_t& magnitude, bool& overflow) {
  size_t pos = 0;
  return ScanInteger(text, pos, negative, magnitude, overflow);
}

}  // namespace

bool XScanDouble(const std::string& text, size_t& pos, double& value) {
  value = 0.;
  const char* end = text.data() + text.size();
  const char* p = SkipBlanks(text.data() + std::min(pos, text.size()), end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= end || *p == '+' || *p == '-') return false;
  double v = 0.;
  const char* stop = p;
  if (NoCaseStartsWith(p, end, "inf")) {
    v = std::numeric_limits<double>::infinity();
    stop = p + (NoCaseStartsWith(p, end, "infinity") ? 8 : 3);
  } else if (NoCaseStartsWith(p, end, "nan")) {
    v = std::numeric_limits<double>::quiet_NaN();
    stop = p + 3;
  } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // Hexadecimal floating point, as "%lf" reads it; "0x" without digits reads as 0.
    auto r = std::from_chars(p + 2, end, v, std::chars_format::hex);
    stop = r.ptr == p + 2 ? p + 1 : r.ptr;
    if (r.ec == std::errc::result_out_of_range)
      v = std::numeric_limits<double>::infinity();
    else if (r.ec != std::errc())
      v = 0.;
  } else {
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return false;
    stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      // Tell overflow from underflow by the decimal exponent of the text.
      const char* q = p;
      long digitsBeforePoint = 0;
      bool nonZero = false;
      for (; q < r.ptr && *q >= '0' && *q <= '9'; q++) {
        if (*q != '0') nonZero = true;
        if (nonZero) digitsBeforePoint++;
      }
      long exponent = 0;
      const char* e = q;
      while (e < r.ptr && *e != 'e' && *e != 'E') e++;
      if (e < r.ptr) {
        int32_t exp32 = 0;
        XScanInt32(std::string(e + 1, r.ptr), exp32);
        exponent = exp32;
      }
      v = (exponent + digitsBeforePoint > 0) ? std::numeric_limits<double>::infinity() : 0.;
    }
  }
  value = negative ? -v : v;
  pos = size_t(stop - text.data());
  return true;
}

bool XScanDouble(const std::string& text, double& value) {
  size_t pos = 0;
  return XScanDouble(text, pos, value);
}

double XScanDouble(const std::string& text) {
  double value;
  XScanDouble(text, value);
  return value;
}

bool XScanUInt32(const std::string& text, uint32_t& value) {
  value = 0;
  bool negative, overflow;
  uint64_t magnitude;
  if (!ScanInteger(text, negative, magnitude, overflow)) return false;
  if (overflow) {
    value = 0xFFFFFFFFu;  // strtoul's ULONG_MAX, stored in 32 bits
    return true;
  }
  const uint64_t wide = negative ? (0 - magnitude) : magnitude;
  value = static_cast<uint32_t>(wide);
  return true;
}

uint32_t XScanUInt32(const std::string& text) {
  uint32_t value;
  XScanUInt32(text, value);
  return value;
}

bool XScanInt32(const std::string& text, size_t& pos, int32_t& value) {
  value = 0;
  bool negative, overflow;
  uint64_t magnitude;
  if (!ScanInteger(text, pos, negative, magnitude, overflow)) return false;
  // strtol's saturation to the 64-bit range, then the store into 32 bits.
  int64_t wide;
  if (negative)
    wide = magnitude >= (uint64_t(1) << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
  else
    wide = magnitude > uint64_t(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(magnitude);
  value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return true;
}

bool XScanInt32(const std::string& text, int32_t& value) {
  size_t pos = 0;
  return XScanInt32(text, pos, value);
}

int32_t XScanInt32(const std::string& text) {
  int32_t value;
  XScanInt32(text, value);
  return value;
}

namespace {
// The word without one leading "+" (which from_chars does not take), when a digit or
// a point follows it.
const char* SkipPlus(const std::string& word) {
  const char* p = word.data();
  if (word.size() > 1 && p[0] == '+' && p[1] != '-' && p[1] != '+') return p + 1;
  return p;
}
}  // namespace

bool XScanWholeDouble(const std::string& word, double& value) {
  value = 0.;
  const char* end = word.data() + word.size();
  const char* p = SkipPlus(word);
  if (p == end) return false;
  // Only digits, one sign, points and an exponent: from_chars would also take "inf",
  // "nan" and hexadecimal forms.
  for (const char* q = p; q < end; q++)
    if (!std::strchr("0123456789.+-eE", *q)) return false;
  double v = 0.;
  const auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool XScanWholeInteger(const std::string& word, int64_t& value) {
  value = 0;
  const char* end = word.data() + word.size();
  const char* p = SkipPlus(word);
  if (p == end) return false;
  int64_t v = 0;
  const auto r = std::from_chars(p, end, v, 10);
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = v;
  return true;
}

//-----------------------------------------------------------------------------
// Escapes
//-----------------------------------------------------------------------------
namespace {

void AppendReference(std::string& out, unsigned value) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "&#%u;", value);
  out.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 160 || c == '<' || c == '>' || c == '&' || c == '"')
      AppendReference(out, c);
    else
      out.push_back(ch);
  }
  return out;
}

std::string XmlUnescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (c != '&') {
      out.push_back(c);
      i++;
      continue;
    }
    if (n >= 3 && i >= n - 3) {  // an "&" among the last three bytes stays
      out.push_back(c);
      i++;
      continue;
    }
    if (i + 1 < n && text[i + 1] == '#') {
      size_t semicolon = text.find(';', i + 2);
      if (semicolon == std::string::npos) {
        i++;  // the "&" is dropped, reading goes on at the number sign
        continue;
      }
      int32_t number;
      if (XScanInt32(text.substr(i + 2, semicolon - i - 2), number))
        out.push_back(static_cast<char>(static_cast<unsigned char>(number & 0xFF)));
      // A reference that holds no number is dropped whole.
      i = semicolon + 1;
      continue;
    }
    // The five entities every XML document may use are read as their characters:
    // outside documents (service capabilities, survey files) write "&amp;" in names
    // and addresses, which would otherwise read as "amp;".
    static const struct {
      const char* name;
      char c;
    } kNamed[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    bool named = false;
    for (const auto& e : kNamed) {
      const size_t len = std::strlen(e.name);
      if (text.compare(i + 1, len, e.name) == 0) {
        out.push_back(e.c);
        i += 1 + len;
        named = true;
        break;
      }
    }
    if (!named) i++;  // any other "&" is dropped
  }
  return out;
}

std::string XmlTextEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&' || c == '<' || c == '>')
      AppendReference(out, static_cast<unsigned char>(c));
    else
      out.push_back(c);
  }
  return out;
}

std::string XmlTextUnescape(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] == '&' && i + 3 < n && text[i + 1] == '#') {
      size_t j = i + 2;
      unsigned value = 0;
      while (j < n && j < i + 6 && text[j] >= '0' && text[j] <= '9')
        value = value * 10 + unsigned(text[j++] - '0');
      if (j > i + 2 && j < n && text[j] == ';' && value >= 1 && value <= 255) {
        out.push_back(static_cast<char>(static_cast<unsigned char>(value)));
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

bool XmlWriteHeader(std::ostream& out, const std::string& href) {
  out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
  out << "<?xml-stylesheet type=\"text/xsl\" href=\"" << href << "\"?>\n";
  return out.good();
}

std::string RemovePrefix(const std::string& prefix, const std::string& text) {
  if (text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size())
    return text.substr(prefix.size());
  return text;
}
