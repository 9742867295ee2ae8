// The dBASE table (.dbf) of a Shapefile triple: a 32-byte header, one 32-byte
// descriptor per field, then fixed-length records. Tables are read row by row through
// the process-wide file pool, created field by field and written record by record.
// Values travel as 8-bit strings exactly as stored; no code page is applied here.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "XFile.h"

class XError;

// Field type codes, by type letter.
enum XDBaseFieldType : uint8_t {
  XDBaseChar = 0,     // C
  XDBaseDate = 1,     // D
  XDBaseFloat = 2,    // F
  XDBaseNumeric = 3,  // N
  XDBaseLogical = 4,  // L
  XDBaseMemo = 5,     // M
  XDBaseV = 6,        // V
  XDBaseP = 7,        // P
  XDBaseB = 8,        // B
  XDBaseG = 9,        // G
  XDBaseInt16 = 10,   // 2: 16-bit signed binary integer
  XDBaseInt32 = 11,   // 4 (I in Visual FoxPro): 32-bit signed binary integer
  XDBaseDouble = 12   // 8: binary double (B in a Visual FoxPro table)
};

// The length a field of the given attribute length gets, text or numeric: at most 254
// (one byte, the longest text dBASE and MapInfo tables hold); a text of no recorded
// length (0) gets 254.
uint8_t XDBaseFieldLength(uint32_t length, bool text);

class XDBaseFileHeader {
 public:
  static constexpr int Size = 32;

  // Version 3, dated 99-12-31, for that many records of that length and that many
  // fields; language driver 3.
  XDBaseFileHeader(uint32_t nbRecords = 0, uint16_t recordLength = 0, uint32_t nbFields = 0);
  virtual ~XDBaseFileHeader();

  // A version byte outside the accepted list is refused (Error "XDBaseFileHeader::Read",
  // code 7, and an Info naming the byte). True when the stream is still good.
  bool Read(std::istream* in, XError* error = nullptr);
  // The held values, with bytes 12 to 31 written as zeros.
  bool Write(std::ostream* out) const;
  static bool VersionAccepted(uint8_t version);

  uint8_t Version = 3;
  uint8_t Year = 99;  // years since 1900
  uint8_t Month = 12;
  uint8_t Day = 31;
  uint32_t NbRecords = 0;
  uint16_t HeaderLength = 33;
  uint16_t RecordLength = 0;
  uint8_t Transaction = 0;
  uint8_t Encryption = 0;
  uint8_t Reserved[12] = {};
  uint8_t MdxFlag = 0;
  uint8_t LanguageDriver = 3;
};

class XDBaseFieldDescriptor {
 public:
  static constexpr int Size = 32;

  XDBaseFieldDescriptor() = default;
  virtual ~XDBaseFieldDescriptor();

  // Name up to its first NUL, type letter, length and decimal count. In a Visual
  // FoxPro table the letter B is a binary double.
  bool Read(std::istream* in, bool foxPro = false);
  // Name cut to 10 characters and NUL-padded to 11, letter, length, decimals.
  bool Write(std::ostream* out) const;

  // The code of a type letter; letters outside the table give the code of C.
  static uint8_t TypeCode(char letter);
  static char TypeLetter(uint8_t code);
  // The length that replaces a given one when a field is created by code; 0 when the
  // type takes the given length.
  static uint8_t FixedLength(uint8_t code);

  std::string Name = "Indefini";
  uint8_t Type = XDBaseChar;
  uint8_t Length = 254;
  uint8_t DecCount = 0;
};

class XDBaseFile {
 public:
  XDBaseFile();
  virtual ~XDBaseFile();
  XDBaseFile(const XDBaseFile&) = delete;
  XDBaseFile& operator=(const XDBaseFile&) = delete;

  // Opens the table for reading and loads the header and the descriptors.
  bool Read(const char* path, XError* error = nullptr);
  // Fills the list with name, value pairs of every field of the 0-based row. A row at
  // or past the record count, or a row the file does not hold whole, gives an empty
  // list and false.
  bool ReadRecord(uint32_t row, std::vector<std::string>& list);
  // The 0-based index of the field, or -1. With noCase the field names are lowered
  // (the given name is not).
  int FindField(const std::string& name, bool noCase) const;
  bool FieldInfo(uint32_t index, std::string& name, uint8_t& type, uint16_t& length,
                 uint8_t& decCount) const;

  // Writing a new table: AddField for each field, UpdateHeader, Create, then one
  // WriteRecord per record.
  void AddField(const char* name, char letter, uint8_t length, uint8_t decCount);
  void UpdateHeader(uint32_t nbRecords);
  bool Create(const char* path);
  // One record at the output stream's position; the value of field i is entry 2i + 1.
  bool WriteRecord(const std::vector<std::string>& list);
  // Closes the table being written; true when every write reached the file.
  bool CloseOutput();

  // Appends a record to the table opened by Read, changing only its record count.
  bool AddRecord(const std::vector<std::string>& list, XError* error = nullptr);
  // Rewrites an existing row of the table opened by Read.
  bool UpdateRecord(uint32_t row, const std::vector<std::string>& list, XError* error = nullptr);

  const std::string& Path() const { return m_strPath; }
  const XDBaseFileHeader& Header() const { return m_Header; }
  uint32_t NbFields() const { return uint32_t(m_Fields.size()); }
  uint32_t NbRecords() const { return m_Header.NbRecords; }

 private:
  // Writes the fields of one record (without the deletion flag).
  bool WriteFields(std::ostream& out, const std::vector<std::string>& list);
  // Closes the pooled reader and opens the output stream on the table in place.
  bool OpenInPlace(const char* origin, XError* error);
  bool ReopenReader();
  // The fields of a row fit the table's record length (else an Error, code 10).
  bool FieldsFitRecord(const char* origin, XError* error) const;
  // Spaces from the end of the fields to the table's record length.
  void PadRecord(std::ostream& out) const;

  std::string m_strPath = "<sans nom>";
  XDBaseFileHeader m_Header;
  std::vector<XDBaseFieldDescriptor> m_Fields;
  XFile m_File;
  std::fstream m_Out;
  uint64_t m_RowBytes = 0;  // bytes the descriptors take in a row
};
