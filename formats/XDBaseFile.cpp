/*
 * Reads dBASE tables by row, creates new ones and edits existing ones in place. Read loads the
 * header and descriptors, and ReadRecord then computes a row's file position from them and cuts
 * its bytes field by field in descriptor order. A new table goes through AddField, UpdateHeader
 * and Create before its records; AddRecord and UpdateRecord need a table opened by Read. These two
 * swap the reader for m_Out under the file lock and reopen the reader afterwards. m_RowBytes, the
 * sum of the field lengths without the deletion flag, must follow m_Fields, because reading,
 * fitting and padding rows rely on it.
 */
#include "XDBaseFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "XEndian.h"
#include "XError.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XStringTool.h"

namespace {
constexpr bool kLittle = true;

struct TypeEntry {
  char letter;
  uint8_t code;
  uint8_t fixedLength;  // 0: the given length is kept
};

// The order matters where two letters share a code: FindCode returns the first match, so
// XDBaseInt32 is written with the letter '4' although 'I' is read as well. The same holds for a
// Visual FoxPro double, read from 'B' and written as '8'.
constexpr TypeEntry kTypes[] = {
    {'C', XDBaseChar, 0},    {'D', XDBaseDate, 8},  {'F', XDBaseFloat, 0}, {'N', XDBaseNumeric, 0},
    {'L', XDBaseLogical, 1}, {'M', XDBaseMemo, 10}, {'V', XDBaseV, 10},    {'P', XDBaseP, 10},
    {'B', XDBaseB, 10},      {'G', XDBaseG, 10},    {'2', XDBaseInt16, 2}, {'4', XDBaseInt32, 4},
    {'8', XDBaseDouble, 8},  {'I', XDBaseInt32, 4}};

const TypeEntry* FindCode(uint8_t code) {
  for (const TypeEntry& e : kTypes)
    if (e.code == code) return &e;
  return nullptr;
}

// Little-endian value of sizeof(T) bytes, whatever the machine's order.
template <class T>
T LittleValue(const char* bytes) {
  return XEndian::Decode<T>(bytes, true);
}

std::string PrintInt(int32_t v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  return std::string(buf, r.ptr);
}

// The value of one field of a row, converted by its type code.
std::string FieldValue(const char* bytes, const XDBaseFieldDescriptor& field) {
  // The bytes point into the whole row and have no terminator of their own, so each case below
  // must stay within the field length. A binary field declared too short gives the empty text;
  // decoding it would take bytes of the next field.
  const size_t len = field.Length;
  switch (field.Type) {
    case XDBaseInt16:
      return len < 2 ? std::string() : PrintInt(LittleValue<int16_t>(bytes));
    case XDBaseInt32:
      return len < 4 ? std::string() : PrintInt(LittleValue<int32_t>(bytes));
    case XDBaseDouble:
      return len < 8 ? std::string() : XFixedText(LittleValue<double>(bytes), 6);
    default:
      break;
  }
  // Text ends at the field length or at a NUL byte.
  size_t end = 0;
  while (end < len && bytes[end] != '\0') end++;
  // Numbers are stored as text, usually aligned to the right, so the leading blanks go: "   12"
  // gives "12". Blanks after the digits are kept, and a field of blanks gives the empty text.
  if (field.Type == XDBaseFloat || field.Type == XDBaseNumeric) {
    size_t begin = 0;
    while (begin < end && bytes[begin] == ' ') begin++;
    return std::string(bytes + begin, end - begin);
  }
  // Trailing spaces go, the first character always stays.
  while (end > 1 && bytes[end - 1] == ' ') end--;
  return std::string(bytes, end);
}

// Visual FoxPro tables: their descriptors end with the terminator and a 263-byte link
// to the database container, and their letter B is a binary double.
bool FoxPro(uint8_t version) { return version >= 0x30 && version <= 0x32; }
}  // namespace

//-----------------------------------------------------------------------------
// XDBaseFileHeader
//-----------------------------------------------------------------------------
XDBaseFileHeader::XDBaseFileHeader(uint32_t nbRecords, uint16_t recordLength, uint32_t nbFields)
    : NbRecords(nbRecords),
      HeaderLength(uint16_t(32 * nbFields + 33)),
      RecordLength(recordLength) {}

XDBaseFileHeader::~XDBaseFileHeader() = default;

bool XDBaseFileHeader::VersionAccepted(uint8_t version) {
  switch (version) {
    case 3:
    case 4:
    case 5:
    case 0x43:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xB3:
    case 0xF5:
    case 0x30:  // Visual FoxPro
    case 0x31:  // Visual FoxPro with an autoincrement field
    case 0x32:  // Visual FoxPro with a varchar or varbinary field
      return true;
    default:
      return false;
  }
}

bool XDBaseFileHeader::Read(std::istream* in, XError* error) {
  if (!in) return false;
  char bytes[Size];
  // The version byte is read alone so that a refused version is decided before the rest of the
  // header is needed. XDBaseFile::Read depends on the stream state left here to choose its error
  // code.
  in->read(bytes, 1);
  if (!in->good()) return false;
  if (!VersionAccepted(uint8_t(bytes[0]))) {
    if (error) {
      error->Error("XDBaseFileHeader::Read", XErrFormat);
      char text[80];
      std::snprintf(text, sizeof text, "XDBaseFileHeader::Read : version 0x%02X inconnue",
                    unsigned(uint8_t(bytes[0])));
      error->Info(text, XErrFormat);
    }
    return false;
  }
  in->read(bytes + 1, Size - 1);
  if (!in->good()) return false;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes);
  Version = b[0];
  Year = b[1];
  Month = b[2];
  Day = b[3];
  NbRecords = LittleValue<uint32_t>(bytes + 4);
  HeaderLength = LittleValue<uint16_t>(bytes + 8);
  RecordLength = LittleValue<uint16_t>(bytes + 10);
  Transaction = b[14];
  Encryption = b[15];
  MdxFlag = b[28];
  LanguageDriver = b[29];
  return true;
}

bool XDBaseFileHeader::Write(std::ostream* out) const {
  if (!out) return false;
  XEndian endian;
  const uint8_t start[4] = {Version, Year, Month, Day};
  out->write(reinterpret_cast<const char*>(start), 4);
  endian.Write(out, kLittle, &NbRecords, 4);
  endian.Write(out, kLittle, &HeaderLength, 2);
  endian.Write(out, kLittle, &RecordLength, 2);
  // The values above take 12 bytes (4 + 4 + 2 + 2), and these 20 complete the 32 after which the
  // descriptors start.
  const char zeros[20] = {};
  out->write(zeros, sizeof(zeros));
  return out->good();
}

uint8_t XDBaseFieldLength(uint32_t length, bool text) {
  // Only a text of length 0 gets the longest length; a numeric 0 stays 0. The limit is applied
  // before the cast, so 300 gives 254 and does not wrap to 44.
  if (text && length == 0) return 254;
  return uint8_t(std::min<uint32_t>(length, 254));
}

//-----------------------------------------------------------------------------
// XDBaseFieldDescriptor
//-----------------------------------------------------------------------------
XDBaseFieldDescriptor::~XDBaseFieldDescriptor() = default;

// The comparison is case-sensitive: 'n' is not in the table and gives the code of C, not that of
// N.
uint8_t XDBaseFieldDescriptor::TypeCode(char letter) {
  for (const TypeEntry& e : kTypes)
    if (e.letter == letter) return e.code;
  return XDBaseChar;
}

char XDBaseFieldDescriptor::TypeLetter(uint8_t code) {
  const TypeEntry* e = FindCode(code);
  return e ? e->letter : 'C';
}

uint8_t XDBaseFieldDescriptor::FixedLength(uint8_t code) {
  const TypeEntry* e = FindCode(code);
  return e ? e->fixedLength : 0;
}

bool XDBaseFieldDescriptor::Read(std::istream* in, bool foxPro) {
  if (!in) return false;
  char bytes[Size];
  in->read(bytes, Size);
  if (!in->good()) return false;
  // The name is bounded by its 11 bytes as well as by the NUL, so a name that fills them all is
  // taken whole without running into the type letter.
  size_t n = 0;
  while (n < 11 && bytes[n] != '\0') n++;
  Name.assign(bytes, n);
  // In a Visual FoxPro table B must not go through TypeCode, which would give XDBaseB and make
  // FieldValue treat eight binary bytes as text.
  Type = foxPro && bytes[11] == 'B' ? uint8_t(XDBaseDouble) : TypeCode(bytes[11]);
  Length = uint8_t(bytes[16]);
  DecCount = uint8_t(bytes[17]);
  return true;
}

bool XDBaseFieldDescriptor::Write(std::ostream* out) const {
  if (!out) return false;
  char bytes[Size] = {};
  // The buffer starts as zeros and at most 10 characters are copied, so byte 10 is always the
  // terminating NUL. The bytes not set below stay zero.
  std::memcpy(bytes, Name.data(), std::min<size_t>(Name.size(), 10));
  bytes[11] = TypeLetter(Type);
  bytes[16] = char(Length);
  bytes[17] = char(DecCount);
  out->write(bytes, Size);
  return out->good();
}

//-----------------------------------------------------------------------------
// XDBaseFile
//-----------------------------------------------------------------------------
XDBaseFile::XDBaseFile() = default;

XDBaseFile::~XDBaseFile() {
  if (m_Out.is_open()) m_Out.close();
  m_File.Close();
}

bool XDBaseFile::Read(const char* path, XError* error) {
  m_strPath = path ? path : "";
  XFileLock lock(m_File);
  std::istream* in =
      m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) ? m_File.Stream() : nullptr;
  if (!in || !in->good()) return XErrorError(error, "XDBaseFile::Read", XErrOpen);
  in->seekg(0, std::ios::beg);
  if (!m_Header.Read(in, error)) {
    // A refused version byte leaves the stream good; a cut header does not.
    return XErrorError(error, "XDBaseFile::Read", in->good() ? XErrFormat : XErrRead);
  }
  // The descriptors end at the terminator byte, within the header length: a Visual
  // FoxPro header also holds the 263-byte link after it, a dBASE IV one may hold more.
  const uint32_t most =
      m_Header.HeaderLength < 32 ? 0 : (uint32_t(m_Header.HeaderLength) - 32) / 32;
  const bool foxPro = FoxPro(m_Header.Version);
  // Fields of an earlier table or from AddField are dropped together with their byte count;
  // keeping either would shift every value that ReadRecord cuts.
  m_Fields.clear();
  m_RowBytes = 0;
  // The bound comes from the header length and the terminator usually ends the loop. With three
  // fields a plain header has 129 bytes and allows (129 - 32) / 32 = 3 turns; the Visual FoxPro
  // one has 392 and would allow 11, so there the terminator byte is what stops it.
  for (uint32_t i = 0; i < most; i++) {
    if (in->peek() == 0x0D) break;
    XDBaseFieldDescriptor field;
    if (!field.Read(in, foxPro)) return XErrorError(error, "XDBaseFile::Read", XErrRead);
    m_RowBytes += field.Length;
    m_Fields.push_back(field);
  }
  in->seekg(m_Header.HeaderLength, std::ios::beg);
  return in->good();
}

bool XDBaseFile::ReadRecord(uint32_t row, std::vector<std::string>& list) {
  list.clear();
  XFileLock lock(m_File);
  // The + 1 in the position below passes over the deletion flag, which is not looked at: a row
  // marked as deleted is returned like any other. With a 129-byte header and 21-byte records, row
  // 2 has its fields at 129 + 42 + 1 = 172. The product is taken in 64 bits because large tables
  // exceed 32.
  if (row >= m_Header.NbRecords) return false;
  const uint64_t position =
      uint64_t(m_Header.HeaderLength) + uint64_t(row) * m_Header.RecordLength + 1;
  std::string bytes(size_t(m_RowBytes), '\0');
  if (!m_File.Seek(position)) return false;
  // The whole row is read before the list is filled, so a short read leaves the list empty and not
  // half filled. Bytes of the record beyond the described fields are ignored.
  if (m_RowBytes > 0 && m_File.Read(&bytes[0], int(m_RowBytes)) != int(m_RowBytes)) return false;
  list.reserve(2 * m_Fields.size());
  // Offsets are not stored with the fields; each one is the sum of the lengths before it, so every
  // field must advance this counter, even when its value is empty.
  size_t at = 0;
  for (const XDBaseFieldDescriptor& field : m_Fields) {
    list.push_back(field.Name);
    list.push_back(FieldValue(bytes.data() + at, field));
    at += field.Length;
  }
  return true;
}

// When several fields bear the name, the first one is returned. With noCase, a name given with
// capital letters finds nothing.
int XDBaseFile::FindField(const std::string& name, bool noCase) const {
  for (size_t i = 0; i < m_Fields.size(); i++) {
    if (!noCase) {
      if (m_Fields[i].Name == name) return int(i);
      continue;
    }
    if (XStringTool::AsciiLower(m_Fields[i].Name) == name) return int(i);
  }
  return -1;
}

bool XDBaseFile::FieldInfo(uint32_t index, std::string& name, uint8_t& type, uint16_t& length,
                           uint8_t& decCount) const {
  if (index >= m_Fields.size()) return false;
  const XDBaseFieldDescriptor& field = m_Fields[index];
  name = field.Name;
  type = field.Type;
  length = field.Length;
  decCount = field.DecCount;
  return true;
}

void XDBaseFile::AddField(const char* name, char letter, uint8_t length, uint8_t decCount) {
  XDBaseFieldDescriptor field;
  field.Name = name ? name : "";
  field.Type = XDBaseFieldDescriptor::TypeCode(letter);
  // A type of fixed size overrides the caller's length: a date (D) asked for with 20 gets 8. The
  // fields accumulate until Read clears them, and UpdateHeader must run again after the last one
  // is added.
  const uint8_t fixed = XDBaseFieldDescriptor::FixedLength(field.Type);
  field.Length = fixed != 0 ? fixed : length;
  field.DecCount = decCount;
  m_RowBytes += field.Length;
  m_Fields.push_back(field);
}

void XDBaseFile::UpdateHeader(uint32_t nbRecords) {
  // The count starts at 1 for the deletion flag, so fields of 8 and 12 bytes make records of 21.
  // The whole header is replaced, version and date included, and its length follows from the
  // number of fields: three give 32 * 3 + 33 = 129.
  uint32_t length = 1;
  for (const XDBaseFieldDescriptor& field : m_Fields) length += field.Length;
  m_Header = XDBaseFileHeader(nbRecords, uint16_t(length), uint32_t(m_Fields.size()));
}

bool XDBaseFile::Create(const char* path) {
  m_strPath = path ? path : "";
  if (m_Out.is_open()) m_Out.close();
  m_Out.clear();
  m_Out.open(m_strPath, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!m_Out.is_open()) return false;
  // The header goes out as UpdateHeader left it, so that call must come first. WriteRecord does
  // not touch the record count, so as many records must follow as were announced. The single
  // results are not tested, since a stream error persists until the final good().
  m_Header.Write(&m_Out);
  for (const XDBaseFieldDescriptor& field : m_Fields) field.Write(&m_Out);
  m_Out.put('\x0D');
  return m_Out.good();
}

bool XDBaseFile::WriteFields(std::ostream& out, const std::vector<std::string>& list) {
  XEndian endian;
  for (size_t i = 0; i < m_Fields.size(); i++) {
    const XDBaseFieldDescriptor& field = m_Fields[i];
    const std::string empty;
    // A list shorter than the fields gives blanks for the missing values. The names at the even
    // entries are not compared: the order of the list alone decides where a value goes.
    const std::string& value = 2 * i + 1 < list.size() ? list[2 * i + 1] : empty;
    char buffer[256];
    // The buffer is longer than any field, whose length is one byte, so writing len bytes below
    // pads a short value with spaces on its right and cuts a long one. In a field of 5, "12"
    // becomes "12" and three spaces.
    std::memset(buffer, ' ', sizeof(buffer));
    std::memcpy(buffer, value.data(), std::min(value.size(), sizeof(buffer)));
    const size_t len = field.Length;
    if (field.Type == XDBaseInt16 || field.Type == XDBaseInt32 || field.Type == XDBaseDouble) {
      // The number is read from a terminated copy of the buffer.
      const std::string text(buffer, sizeof(buffer));
      char binary[8] = {};
      size_t size = 0;
      if (field.Type == XDBaseDouble) {
        const double v = XScanDouble(text);
        std::memcpy(binary, &v, 8);
        size = 8;
      } else {
        const int32_t v = XScanInt32(text);
        if (field.Type == XDBaseInt16) {
          const int16_t s = int16_t(v);
          std::memcpy(binary, &s, 2);
          size = 2;
        } else {
          std::memcpy(binary, &v, 4);
          size = 4;
        }
      }
      // The value was copied in the machine's byte order, while the table holds its binary numbers
      // with the low byte first, so a big-endian machine has to reverse it.
      if (!endian.LittleEndian()) endian.Swap(binary, int(size));
      // A field longer than its value is padded with zeros so the row keeps its length.
      for (size_t k = 0; k < len; k++) out.put(k < size ? binary[k] : '\0');
    } else {
      out.write(buffer, std::streamsize(len));
    }
  }
  return out.good();
}

bool XDBaseFile::WriteRecord(const std::vector<std::string>& list) {
  if (!m_Out.is_open()) return false;
  // The space is the deletion flag of a live record. No padding follows the fields because
  // UpdateHeader set the record length to exactly this flag plus the fields.
  m_Out.put(' ');
  return WriteFields(m_Out, list);
}

bool XDBaseFile::CloseOutput() {
  if (!m_Out.is_open()) return false;
  // Closing flushes what is still buffered, so a full disk may show only now. The stream keeps
  // errors from earlier writes too, and the test below therefore covers the whole table.
  m_Out.close();
  return !m_Out.fail();
}

// The caller must already hold the file lock, as the reader is gone from here until ReopenReader.
// Without an open reader it returns false and reports no error.
bool XDBaseFile::OpenInPlace(const char* origin, XError* error) {
  if (!m_File.Stream()) return false;
  m_File.Close();
  if (m_Out.is_open()) m_Out.close();
  m_Out.clear();
  // Opening for both input and output keeps the existing content; output alone would empty the
  // table.
  m_Out.open(m_strPath, std::ios::in | std::ios::out | std::ios::binary);
  if (!m_Out.is_open()) {
    // The reader is restored before the error is reported, so that the table can still be read
    // after a refused edit.
    ReopenReader();
    return XErrorError(error, origin, XErrOpen);
  }
  return true;
}

bool XDBaseFile::ReopenReader() {
  return m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary);
}

// Checked before the table is opened for writing, so a refusal leaves the file untouched. The 1
// stands for the deletion flag: 20 bytes of fields fit a record of 21, not one of 20.
bool XDBaseFile::FieldsFitRecord(const char* origin, XError* error) const {
  // Fields longer than the table's records would spill into the next row.
  if (1 + m_RowBytes <= m_Header.RecordLength) return true;
  return XErrorError(error, origin, XErrCoherence);
}

void XDBaseFile::PadRecord(std::ostream& out) const {
  // The count starts after the flag and the fields: with 20 bytes of fields in a record of 25,
  // four spaces are written. Without them an appended row would be too short, and the next one
  // would start at the wrong place.
  for (uint64_t k = 1 + m_RowBytes; k < m_Header.RecordLength; k++) out.put(' ');
}

bool XDBaseFile::AddRecord(const std::vector<std::string>& list, XError* error) {
  XFileLock lock(m_File);
  if (!FieldsFitRecord("XDBaseFile::AddRecord", error)) return false;
  if (!OpenInPlace("XDBaseFile::AddRecord", error)) return false;
  // Only the record count changes in the header; the row goes after the last one, at
  // the table's own header length.
  const uint32_t count = m_Header.NbRecords;
  const uint32_t newCount = count + 1;
  XEndian endian;
  // The record count lies at byte 4 of the header, after the version and the three date bytes.
  m_Out.seekp(4, std::ios::beg);
  endian.Write(&m_Out, kLittle, &newCount, 4);
  m_Out.seekp(
      std::streamoff(uint64_t(m_Header.HeaderLength) + uint64_t(count) * m_Header.RecordLength),
      std::ios::beg);
  // The position set above is that of the flag itself, so the flag is written here. With a
  // 129-byte header and three records of 21 bytes the new row starts at 192; bytes that followed
  // the last record are written over.
  m_Out.put(' ');
  // The result is kept instead of returning at once, because the stream must still be closed and
  // the reader reopened whatever happened.
  bool written = WriteFields(m_Out, list);
  PadRecord(m_Out);
  written = written && m_Out.good();
  m_Out.close();
  const bool closed = !m_Out.fail();
  // The count in memory grows only after a complete write, so ReadRecord does not accept the new
  // row before that.
  if (written && closed) m_Header.NbRecords = newCount;
  // ReopenReader stands first in the chain so that it also runs after a failed write; placed
  // later, it would be skipped and the table would stay without a reader.
  return ReopenReader() && written && closed && m_File.Good();
}

bool XDBaseFile::UpdateRecord(uint32_t row, const std::vector<std::string>& list, XError* error) {
  XFileLock lock(m_File);
  if (row >= m_Header.NbRecords) return XErrorError(error, "XDBaseFile::UpdateRecord", XErrRange);
  if (!FieldsFitRecord("XDBaseFile::UpdateRecord", error)) return false;
  if (!OpenInPlace("XDBaseFile::UpdateRecord", error)) return false;
  // The + 1 leaves the deletion flag as it is, so an update does not revive a deleted row. Nothing
  // is padded either: bytes of the record after the described fields keep their content, and the
  // header does not change.
  m_Out.seekp(
      std::streamoff(uint64_t(m_Header.HeaderLength) + uint64_t(row) * m_Header.RecordLength + 1),
      std::ios::beg);
  const bool written = WriteFields(m_Out, list);
  m_Out.close();
  const bool closed = !m_Out.fail();
  // As in AddRecord, the reader is reopened before the write results are looked at.
  return ReopenReader() && written && closed && m_File.Good();
}
