/*
 * Checks XDBaseFile against tables built byte by byte, tables it writes itself, and what ogrinfo
 * shows. Reading starts with Read, which takes in the header and descriptors; FieldInfo, FindField
 * and ReadRecord then work from them, and a record comes back as a flat list of names and values
 * in turn. A new table goes through AddField, UpdateHeader with the row count, Create and one
 * WriteRecord per row, while an existing one is changed by UpdateRecord or AddRecord after Read.
 * Offsets used throughout follow from the format: 32 header bytes, 32 per field, one terminator,
 * then rows that begin with a one-byte deletion flag.
 */
#include "XDBaseFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "TestTools.h"

using ftest::DbfField;
using ftest::DbfTable;

namespace {

// Gives the eight bytes of a binary double field. The string may hold NUL bytes, so it has to be
// joined as a std::string and not as C text.
std::string Le(double v) {
  std::string s;
  ftest::PutDouble(s, v);
  return s;
}

// The cases are the fields of one table, so a wrong length in one would also shift those after it.
// Numbers lose leading spaces and text loses trailing ones; blank text still gives one space, but
// a blank number gives an empty string. A binary field shorter than its type gives an empty value,
// while a longer one uses its first bytes: 07 00 09 read as 16 bits is 7.
TEST(XDBaseFile, ValuesConvertByTheirType) {
  struct Case {
    const char* what;
    DbfField field;
    // Must be exactly as long as the field's length. Values holding NUL bytes are built with an
    // explicit size, since a plain literal would end at the first one.
    std::string bytes;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"numeric with leading spaces", {"NUM", 'N', 10, 1}, "      12.5", "12.5"},
      {"float with leading spaces", {"FLT", 'F', 6, 2}, "  1.25", "1.25"},
      {"character with trailing spaces", {"NOM", 'C', 10, 0}, "Paris     ", "Paris"},
      {"character of spaces", {"VIDE", 'C', 5, 0}, "     ", " "},
      {"numeric of spaces", {"NUMV", 'N', 4, 0}, "    ", ""},
      {"date", {"JOUR", 'D', 8, 0}, "20240115", "20240115"},
      {"logical", {"OK", 'L', 1, 0}, "T", "T"},
      {"binary 32-bit", {"B4", '4', 4, 0}, std::string("\x2A\x00\x00\x00", 4), "42"},
      {"binary 16-bit", {"B2", '2', 2, 0}, std::string("\xFE\xFF", 2), "-2"},
      {"binary double", {"B8", '8', 8, 0}, Le(1.5), "1.500000"},
      {"binary 32-bit given 2 bytes", {"C4", '4', 2, 0}, std::string("\x2A\x00", 2), ""},
      {"binary double given 4 bytes", {"C8", '8', 4, 0}, std::string("\x00\x00\xF8\x3F", 4), ""},
      {"binary 16-bit given 3 bytes", {"C2", '2', 3, 0}, std::string("\x07\x00\x09", 3), "7"},
      {"unknown letter read as text", {"X", 'Q', 3, 0}, "ab ", "ab"},
      {"text stops at a NUL", {"Z", 'C', 4, 0}, std::string("ab\0d", 4), "ab"},
  };
  std::vector<DbfField> fields;
  std::string row;
  for (const Case& c : cases) {
    fields.push_back(c.field);
    row += c.bytes;
  }
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("t.dbf"), DbfTable(fields, {row, row})));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(dir.File("t.dbf").c_str()));
  ASSERT_EQ(table.NbFields(), cases.size());
  std::vector<std::string> list;
  // Reads the second of two equal rows, so the step from one record to the next is tested as well
  // as the field offsets.
  ASSERT_TRUE(table.ReadRecord(1, list));
  ASSERT_EQ(list.size(), 2 * cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    EXPECT_EQ(list[2 * i], cases[i].field.name) << cases[i].what;
    EXPECT_EQ(list[2 * i + 1], cases[i].value) << cases[i].what;
  }
  std::string name;
  uint8_t type = 0, dec = 0;
  uint16_t length = 0;
  ASSERT_TRUE(table.FieldInfo(0, name, type, length, dec));
  EXPECT_EQ(name, "NUM");
  EXPECT_EQ(type, XDBaseNumeric);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(dec, 1);
  // The field count itself is already out of range.
  EXPECT_FALSE(table.FieldInfo(uint32_t(cases.size()), name, type, length, dec));
}

// Four descriptors are written, then the header is changed to announce a length that has room for
// three.
TEST(XDBaseFile, HeaderLengthGivesTheFieldCount) {
  // 129 = 33 + 32 x 3: three fields even though four descriptors follow; the
  // terminator is never looked at.
  const std::vector<DbfField> four = {
      {"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}, {"D", 'C', 1, 0}};
  std::string bytes = DbfTable(four, {});
  // The builder was given no rows, so the count has to be set by hand.
  ftest::SetLE32(bytes, 4, 1);  // one record
  bytes[8] = char(129);         // header length 129
  bytes[9] = 0;
  bytes[10] = 5;  // record length 5
  // The rows start at 129, inside the fourth descriptor.
  bytes.replace(129, 5, " wxyz");
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("h.dbf"), bytes));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(dir.File("h.dbf").c_str()));
  EXPECT_EQ(table.NbFields(), 3u);
  std::vector<std::string> list;
  ASSERT_TRUE(table.ReadRecord(0, list));
  // The record is five bytes, flag included, but the three known fields end at "y"; the "z"
  // belongs to no field.
  EXPECT_EQ(list, (std::vector<std::string>{"A", "w", "B", "x", "C", "y"}));
}

// Accepted versions leave the log empty. The failures carry different codes: 7 for an unknown
// version, 3 for a file that can't be opened and 5 for one that ends too soon.
TEST(XDBaseFile, VersionByteIsChecked) {
  const std::vector<DbfField> fields = {{"ROUTE", 'C', 4, 0}, {"Nom", 'C', 2, 0}};
  vtest::TempDir dir;
  for (uint8_t version : {uint8_t(0x03), uint8_t(0x83), uint8_t(0xF5)}) {
    ASSERT_TRUE(vtest::WriteFile(dir.File("v.dbf"), DbfTable(fields, {"A1  ab"}, version)));
    XDBaseFile table;
    ftest::XErrorLog log;
    EXPECT_TRUE(table.Read(dir.File("v.dbf").c_str(), &log)) << int(version);
    EXPECT_TRUE(log.entries.empty());
  }
  // A version byte that is not understood is a clear report, not an empty schema.
  ASSERT_TRUE(vtest::WriteFile(dir.File("v.dbf"), DbfTable(fields, {"A1  ab"}, 0x02)));
  XDBaseFile refused;
  ftest::XErrorLog log;
  EXPECT_FALSE(refused.Read(dir.File("v.dbf").c_str(), &log));
  // The entries come from the inside out: the header's error, an information entry quoting the
  // version byte, then the error of the table that was reading it.
  ASSERT_EQ(log.entries.size(), 3u) << log.Text();
  EXPECT_EQ(log.entries[0].origin, "XDBaseFileHeader::Read");
  EXPECT_EQ(log.entries[0].code, 7);
  EXPECT_EQ(log.entries[1].kind, 'I');
  EXPECT_EQ(log.entries[1].origin, "XDBaseFileHeader::Read : version 0x02 inconnue");
  EXPECT_EQ(log.entries[2].origin, "XDBaseFile::Read");
  EXPECT_EQ(log.entries[2].code, 7);

  XDBaseFile missing;
  ftest::XErrorLog openLog;
  EXPECT_FALSE(missing.Read(dir.File("absent.dbf").c_str(), &openLog));
  EXPECT_TRUE(openLog.Has('E', "XDBaseFile::Read", 3));

  // Cut inside the header or the descriptors: a read error.
  for (size_t cutAt : {size_t(0), size_t(20), size_t(50)}) {
    // The whole header takes 32 + 2 x 32 + 1 = 97 bytes. Cuts at 0 and 20 fall in the fixed part,
    // and 50 falls in the first descriptor.
    ASSERT_TRUE(
        vtest::WriteFile(dir.File("cut.dbf"), DbfTable(fields, {"A1  ab"}).substr(0, cutAt)));
    XDBaseFile cut;
    ftest::XErrorLog cutLog;
    EXPECT_FALSE(cut.Read(dir.File("cut.dbf").c_str(), &cutLog)) << cutAt;
    EXPECT_TRUE(cutLog.Has('E', "XDBaseFile::Read", 5)) << cutAt << " " << cutLog.Text();
  }
}

// A Visual FoxPro table as that program writes it: version byte, descriptors that
// carry their offset in the record and a flags byte, the terminator, the 263-byte link
// to a database container, then the records. The last field is the hidden null flags.
std::string FoxProTable(uint8_t version, const std::vector<std::string>& rows) {
  // The lengths add up to 31, which must match the bytes FoxProRow produces; with the deletion
  // flag a record takes 32.
  struct Field {
    const char* name;
    char letter;
    uint8_t length, decimals, flags;
  } fields[] = {{"NOM", 'C', 10, 0, 0},
                {"SURFACE", 'N', 8, 2, 0},
                {"CODE", 'I', 4, 0, 0},
                {"VALEUR", 'B', 8, 0, 0},
                {"_NullFlags", '0', 1, 0, 0x05}};
  // This comes to 456. Dividing by the plain dBASE rule, (456 - 33) / 32, would give 13 fields
  // instead of 5, because the length includes the 263-byte link. For these versions the count
  // can't come from the header length alone.
  const uint16_t headerLength = uint16_t(32 + 32 * 5 + 1 + 263);
  uint16_t recordLength = 1;
  for (const Field& f : fields) recordLength = uint16_t(recordLength + f.length);
  std::string t(32, '\0');
  t[0] = char(version);
  // Date of the last change: years since 1900, month, day.
  t[1] = 124, t[2] = 5, t[3] = 17;
  ftest::SetLE32(t, 4, int32_t(rows.size()));
  // Both lengths are 16-bit with the low byte first; 456 is stored as C8 01.
  t[8] = char(headerLength & 0xff), t[9] = char(headerLength >> 8);
  t[10] = char(recordLength & 0xff), t[11] = char(recordLength >> 8);
  t[29] = 0x03;
  // Starts at 1 because byte 0 of a record is the deletion flag. The fields then lie at 1, 11, 19,
  // 23 and 31.
  uint32_t offset = 1;
  for (const Field& f : fields) {
    std::string d(32, '\0');
    // The name is copied without its terminator, which the zero fill supplies. A name may have ten
    // characters at most, since byte 11 holds the type letter.
    std::memcpy(&d[0], f.name, std::strlen(f.name));
    d[11] = f.letter;
    ftest::SetLE32(d, 12, int32_t(offset));
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    d[18] = char(f.flags);
    t += d;
    offset += f.length;
  }
  t += '\x0D';
  t += std::string(263, '\0');
  // The space in front is the deletion flag of a live record.
  for (const std::string& row : rows) t += " " + row;
  t += '\x1A';
  return t;
}

// One FoxPro record: NOM, SURFACE, CODE, VALEUR, null flags.
std::string FoxProRow(const std::string& name, const std::string& surface, int32_t code,
                      double value) {
  // The name may have at most 10 characters and the surface 8. The subtraction is unsigned, so a
  // longer text would wrap to a huge count and make the string constructor throw.
  std::string row = name + std::string(10 - name.size(), ' ');
  row += std::string(8 - surface.size(), ' ') + surface;
  std::string binary;
  // The code and the value are stored as binary, four and eight bytes, unlike the surface, which
  // is right-aligned text.
  ftest::PutLE32(binary, code);
  row += binary + Le(value);
  row += '\0';
  return row;
}

// The letters have their FoxPro meaning here: 'I' is a 32-bit integer and 'B' a double, and the
// null flags field is listed as text like an ordinary field.
TEST(XDBaseFile, FoxProTablesReadTheirFieldsAndValues) {
  vtest::TempDir dir;
  for (uint8_t version : {uint8_t(0x30), uint8_t(0x31), uint8_t(0x32)}) {
    SCOPED_TRACE(int(version));
    const std::string path = dir.File("fox.dbf");
    ASSERT_TRUE(
        vtest::WriteFile(path, FoxProTable(version, {FoxProRow("Parcelle", "12.50", 42, 1.5),
                                                     FoxProRow("Bois", "-3.25", -7, 2e6)})));
    XDBaseFile table;
    ftest::XErrorLog log;
    ASSERT_TRUE(table.Read(path.c_str(), &log)) << log.Text();
    EXPECT_TRUE(log.entries.empty()) << log.Text();
    ASSERT_EQ(table.NbFields(), 5u);
    std::string name;
    uint8_t type = 0, decimals = 0;
    uint16_t length = 0;
    const struct {
      const char* name;
      uint8_t type;
    } expected[] = {{"NOM", XDBaseChar},
                    {"SURFACE", XDBaseNumeric},
                    {"CODE", XDBaseInt32},
                    {"VALEUR", XDBaseDouble},
                    {"_NullFlags", XDBaseChar}};
    for (uint32_t i = 0; i < 5; i++) {
      ASSERT_TRUE(table.FieldInfo(i, name, type, length, decimals));
      EXPECT_EQ(name, expected[i].name);
      EXPECT_EQ(type, expected[i].type) << name;
    }
    std::vector<std::string> list;
    ASSERT_TRUE(table.ReadRecord(0, list));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[1], "Parcelle");
    // A text number keeps its decimals as stored, whereas a binary double is printed with six: 1.5
    // becomes "1.500000".
    EXPECT_EQ(list[3], "12.50");
    EXPECT_EQ(list[5], "42");
    EXPECT_EQ(list[7], "1.500000");
    ASSERT_TRUE(table.ReadRecord(1, list));
    EXPECT_EQ(list[1], "Bois");
    EXPECT_EQ(list[3], "-3.25");
    EXPECT_EQ(list[5], "-7");
    EXPECT_EQ(list[7], "2000000.000000");
    // Rows are numbered from 0, so row 2 of two is refused.
    EXPECT_FALSE(table.ReadRecord(2, list));
  }
}

TEST(XDBaseFile, FindFieldWithAndWithoutCase) {
  const std::vector<DbfField> fields = {{"ROUTE", 'C', 4, 0}, {"Nom", 'C', 2, 0}};
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("f.dbf"), DbfTable(fields, {"A1  ab"})));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(dir.File("f.dbf").c_str()));
  // With true, the field's own name is lowered before comparing but the name asked for is not. The
  // caller must pass it in lower case: "route" finds ROUTE, while "Route" finds nothing.
  EXPECT_EQ(table.FindField("route", true), 0);
  EXPECT_EQ(table.FindField("Route", true), -1);
  // With false, the names must be identical. The result is the field's index, or -1 when there is
  // none.
  EXPECT_EQ(table.FindField("ROUTE", false), 0);
  EXPECT_EQ(table.FindField("route", false), -1);
  EXPECT_EQ(table.FindField("nom", true), 1);
  EXPECT_EQ(table.FindField("absent", true), -1);
}

// The header still announces three rows, so the file's real end has to be noticed as well as the
// count.
TEST(XDBaseFile, RowsOutsideTheTableGiveFalse) {
  const std::vector<DbfField> fields = {{"A", 'C', 3, 0}};
  vtest::TempDir dir;
  std::string bytes = DbfTable(fields, {"one", "two", "six"});
  bytes.resize(bytes.size() - 3);  // the end marker and the last two characters go
  ASSERT_TRUE(vtest::WriteFile(dir.File("r.dbf"), bytes));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(dir.File("r.dbf").c_str()));
  std::vector<std::string> list;
  EXPECT_TRUE(table.ReadRecord(1, list));
  EXPECT_EQ(list[1], "two");
  // Row 2 is within the count but cut short, row 3 equals the count, and the last lies far beyond.
  // In each case the list must come back empty, not with old values or half a row.
  for (uint32_t row : {2u, 3u, 1000000u}) {
    list = {"stale"};
    EXPECT_FALSE(table.ReadRecord(row, list)) << row;
    EXPECT_TRUE(list.empty());
  }
  // A table that was never read gives nothing either.
  XDBaseFile none;
  EXPECT_FALSE(none.ReadRecord(0, list));
}

TEST(XDBaseFile, RowsBeyondFourGigabytesAreReachedExactly) {
  // A sparse table of 70000 rows of 65535 bytes: row 66000 lies past 4 GiB, where a
  // 32-bit position would wrap to another row.
  vtest::TempDir dir;
  const std::string path = dir.File("big.dbf");
  const std::vector<DbfField> fields = {{"ID", 'C', 8, 0}, {"PAD", 'C', 255, 0}};
  // Keeps the 97 header bytes and drops the end marker, as the rows are placed by hand.
  std::string header = DbfTable(fields, {}).substr(0, 97);
  ftest::SetLE32(header, 4, 70000);
  // Sets the record length to 65535, although the flag and the two fields need just 264 bytes. The
  // large step takes the file past 4 GiB with few rows.
  header[10] = char(0xFF);
  header[11] = char(0xFF);
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, header.data(), header.size()), ssize_t(header.size()));
  // An ASSERT that fails in here leaves the lambda and not the test.
  auto putRow = [&](uint64_t row, const std::string& id) {
    // Header, whole rows before this one, then one byte for the deletion flag. Multiplying in 64
    // bits matters: row 66000 gives 4,325,310,098, which is above 2^32.
    const uint64_t at = 97 + row * 65535 + 1;
    ASSERT_EQ(::pwrite(fd, id.data(), id.size(), off_t(at)), ssize_t(id.size()));
  };
  putRow(66000, "FAR     ");
  // Where a wrapped 32-bit position would land.
  const uint64_t wrapped = (97 + 66000ull * 65535 + 1) & 0xFFFFFFFFull;
  ASSERT_EQ(::pwrite(fd, "WRONG   ", 8, off_t(wrapped)), 8);
  // Position 2,621,400,098 fits in 32 unsigned bits but not in a signed 32-bit integer, so this
  // row catches a signed offset.
  putRow(40000, "MIDDLE  ");  // past 2^31
  // Extends the file to its full size without writing the gaps, which read as zeros.
  ASSERT_EQ(::ftruncate(fd, off_t(97 + 70000ull * 65535)), 0);
  ::close(fd);

  XDBaseFile table;
  ASSERT_TRUE(table.Read(path.c_str()));
  std::vector<std::string> list;
  ASSERT_TRUE(table.ReadRecord(66000, list));
  EXPECT_EQ(list[1], "FAR");
  ASSERT_TRUE(table.ReadRecord(40000, list));
  EXPECT_EQ(list[1], "MIDDLE");
}

// Fixes the exact bytes of a new table. The row count is given to UpdateHeader before Create, as
// the header comes ahead of the rows in the file.
TEST(XDBaseFile, NewTableLayout) {
  vtest::TempDir dir;
  const std::string path = dir.File("new.dbf");
  {
    // The inner scope ends the table's life before the file's bytes are read back.
    XDBaseFile table;
    EXPECT_EQ(table.Path(), "<sans nom>");
    table.AddField("NOM", 'C', 80, 0);
    table.AddField("LONGUEURMAXIMALE", 'N', 8, 2);
    table.UpdateHeader(2);
    ASSERT_TRUE(table.Create(path.c_str()));
    EXPECT_TRUE(table.WriteRecord({"NOM", "Rue de la Paix", "LONGUEURMAXIMALE", "12.5"}));
    // Both values are longer than their fields, to show that they are cut at the field width and
    // don't push into the next field.
    EXPECT_TRUE(table.WriteRecord({"NOM", std::string(100, 'x'), "LONGUEURMAXIMALE", "123456789"}));
  }
  const std::string bytes = vtest::ReadFile(path);
  // The header takes 97 bytes, and a row 1 + 80 + 8 = 89. The sum leaves no room for an end marker
  // after the rows.
  ASSERT_EQ(bytes.size(), 97u + 2 * 89);
  EXPECT_EQ(uint8_t(bytes[0]), 3);
  // The date bytes are fixed and not taken from the clock, so the same input gives the same file
  // on any day.
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x63\x0C\x1F", 3));  // 99 12 31
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x61\x00", 2));   // 97
  EXPECT_EQ(bytes.substr(10, 2), std::string("\x59\x00", 2));  // 89
  EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
  EXPECT_EQ(bytes.substr(32, 11), std::string("NOM\0\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(bytes[43], 'C');
  EXPECT_EQ(uint8_t(bytes[48]), 80);
  // The name has 11 bytes, of which the last stays NUL, so ten characters remain of the longer
  // name.
  EXPECT_EQ(bytes.substr(64, 11), std::string("LONGUEURMA\0", 11));  // cut to 10
  EXPECT_EQ(bytes[75], 'N');
  EXPECT_EQ(uint8_t(bytes[80]), 8);
  EXPECT_EQ(uint8_t(bytes[81]), 2);
  EXPECT_EQ(bytes[96], '\x0D');
  // The text has 14 characters and gets 66 spaces to fill 80. Numbers are left-aligned as well,
  // with their padding behind.
  EXPECT_EQ(bytes.substr(97, 89), " Rue de la Paix" + std::string(66, ' ') + "12.5    ");
  EXPECT_EQ(bytes.substr(97 + 89, 89), " " + std::string(80, 'x') + "12345678");
}

// Dates, logicals, memos, 'G' and the binary types take the length of their type whatever is asked
// for, even 0. 'C', 'N' and 'F' keep the length they are given.
TEST(XDBaseFile, CreatedFieldsTakeTheFixedLengthsOfTheirType) {
  struct Case {
    char letter;
    uint8_t given, kept;
  };
  const Case cases[] = {{'D', 20, 8}, {'C', 80, 80}, {'N', 12, 12}, {'F', 5, 5},  {'L', 9, 1},
                        {'M', 3, 10}, {'2', 9, 2},   {'4', 1, 4},   {'8', 30, 8}, {'G', 0, 10}};
  XDBaseFile table;
  // The fields share one name, which AddField accepts, so they are told apart by index.
  for (const Case& c : cases) table.AddField("F", c.letter, c.given, 0);
  for (size_t i = 0; i < std::size(cases); i++) {
    std::string name;
    uint8_t type = 0, dec = 0;
    uint16_t length = 0;
    ASSERT_TRUE(table.FieldInfo(uint32_t(i), name, type, length, dec));
    EXPECT_EQ(length, cases[i].kept) << cases[i].letter;
    EXPECT_EQ(XDBaseFieldDescriptor::TypeLetter(type), cases[i].letter);
  }
}

// Binary lengths are given as 0 and the date as 20, so the round trip also relies on the lengths
// fixed by type. Text for an integer is read up to the first character that isn't a digit, so "
// 42abc" is stored as 42, and the date is cut to its eight digits.
TEST(XDBaseFile, WrittenBinaryAndDateFieldsReadBack) {
  vtest::TempDir dir;
  const std::string path = dir.File("bin.dbf");
  {
    XDBaseFile table;
    table.AddField("I2", '2', 0, 0);
    table.AddField("I4", '4', 0, 0);
    table.AddField("D8", '8', 0, 0);
    table.AddField("JOUR", 'D', 20, 0);
    table.AddField("OK", 'L', 1, 0);
    table.UpdateHeader(1);
    ASSERT_TRUE(table.Create(path.c_str()));
    ASSERT_TRUE(table.WriteRecord(
        {"I2", "-300", "I4", " 42abc", "D8", "1.5", "JOUR", "2024011599", "OK", "T"}));
  }
  XDBaseFile back;
  ASSERT_TRUE(back.Read(path.c_str()));
  std::vector<std::string> list;
  ASSERT_TRUE(back.ReadRecord(0, list));
  EXPECT_EQ(list, (std::vector<std::string>{"I2", "-300", "I4", "42", "D8", "1.500000", "JOUR",
                                            "20240115", "OK", "T"}));
}

TEST(XDBaseFile, UpdateRecordRewritesOneRowAndRefusesRowsPastTheCount) {
  vtest::TempDir dir;
  const std::string path = dir.File("u.dbf");
  ASSERT_TRUE(vtest::WriteFile(
      path, DbfTable({{"A", 'C', 3, 0}, {"N", 'N', 4, 0}}, {"one   1", "two   2"})));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(path.c_str()));
  const std::string before = vtest::ReadFile(path);
  ftest::XErrorLog log;
  // Row 2 equals the count. UpdateRecord doesn't append, and a refusal must leave the file as it
  // was, byte for byte.
  EXPECT_FALSE(table.UpdateRecord(2, {"A", "new", "N", "9"}, &log));
  EXPECT_EQ(vtest::ReadFile(path), before);
  ASSERT_TRUE(table.UpdateRecord(0, {"A", "uno", "N", "77"}, &log));
  std::vector<std::string> list;
  ASSERT_TRUE(table.ReadRecord(0, list));
  // Numbers are written left-aligned, and a numeric value loses only its leading spaces.
  EXPECT_EQ(list, (std::vector<std::string>{"A", "uno", "N", "77  "}));
  ASSERT_TRUE(table.ReadRecord(1, list));
  EXPECT_EQ(list[1], "two");
  const std::string after = vtest::ReadFile(path);
  // The row is rewritten in place, so neither the file's size nor the start of its header changes.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 97 - 32), before.substr(0, 97 - 32));
}

// The header's record length decides where rows lie, even when it is larger than the sum of the
// fields. Packing a new row to five bytes here would misplace whatever is appended after it.
TEST(XDBaseFile, RowsAreWrittenToTheTablesOwnRecordLength) {
  vtest::TempDir dir;
  const std::string path = dir.File("len.dbf");
  // Record length 8 for 4 bytes of fields: rows keep their length when added.
  std::string bytes = DbfTable({{"A", 'C', 4, 0}}, {"abcd", "efgh"});
  bytes[10] = 8;
  // The header of a one-field table ends at 65. Each row becomes a flag, four characters and three
  // filler bytes, eight in all.
  bytes = bytes.substr(0, 65) + " abcd   " + " efgh   ";
  ASSERT_TRUE(vtest::WriteFile(path, bytes));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(path.c_str()));
  ASSERT_TRUE(table.AddRecord({"A", "ijkl"}));
  // The added row starts right after the old ones and is padded to eight bytes like them.
  EXPECT_EQ(vtest::ReadFile(path).substr(65), " abcd    efgh    ijkl   ");
  // Fields longer than the records are refused rather than spilt over the next row.
  std::string overlong = bytes;
  // The flag and the field need five bytes, so a length of 3 can't hold them. Reading the table is
  // still accepted; writing to it is what fails, with code 10 and no change to the file.
  overlong[10] = 3;
  ASSERT_TRUE(vtest::WriteFile(path, overlong));
  XDBaseFile bad;
  ASSERT_TRUE(bad.Read(path.c_str()));
  ftest::XErrorLog log;
  EXPECT_FALSE(bad.UpdateRecord(0, {"A", "zzzz"}, &log));
  EXPECT_FALSE(bad.AddRecord({"A", "zzzz"}, &log));
  EXPECT_TRUE(log.Has('E', "XDBaseFile::UpdateRecord", 10));
  EXPECT_TRUE(log.Has('E', "XDBaseFile::AddRecord", 10));
  EXPECT_EQ(vtest::ReadFile(path), overlong);
}

// The attribute values of the ogr2ogr fixture, against ogrinfo.
TEST(XDBaseFileOracle, ValuesEqualWhatOgrinfoShows) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  // An empty directory name means there are no fixtures to compare with, which stops the test.
  const std::string& dir = ftest::Fixtures();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/poly.dbf";
  XDBaseFile table;
  ASSERT_TRUE(table.Read(path.c_str()));
  const auto features = ftest::OgrinfoValues(dir + "/poly.shp");
  ASSERT_EQ(features.size(), 4u);
  ASSERT_EQ(table.NbRecords(), 4u);
  struct Expected {
    const char* name;
    char letter;
    uint16_t length;
    uint8_t decimals;
  };
  // The types and lengths the fixture was made with, in the order of its fields.
  const Expected schema[] = {
      {"name", 'C', 20, 0}, {"count", 'N', 10, 0}, {"value", 'N', 12, 3}, {"day", 'D', 8, 0}};
  for (uint32_t i = 0; i < 4; i++) {
    std::string name;
    uint8_t type = 0, dec = 0;
    uint16_t length = 0;
    ASSERT_TRUE(table.FieldInfo(i, name, type, length, dec));
    EXPECT_EQ(name, schema[i].name);
    EXPECT_EQ(XDBaseFieldDescriptor::TypeLetter(type), schema[i].letter);
    EXPECT_EQ(length, schema[i].length);
    EXPECT_EQ(dec, schema[i].decimals);
  }
  for (uint32_t row = 0; row < 4; row++) {
    std::vector<std::string> list;
    ASSERT_TRUE(table.ReadRecord(row, list));
    std::vector<std::string> ours;
    // Joins names and values as "name=value", the form in which OgrinfoValues returns them, so
    // whole rows compare at once, order included.
    for (size_t i = 0; i < list.size(); i += 2) ours.push_back(list[i] + "=" + list[i + 1]);
    std::vector<std::string> theirs = features[row];
    for (std::string& v : theirs) {
      // ogrinfo prints dates with slashes, while the table stores eight bare digits.
      if (v.rfind("day=", 0) == 0) v.erase(std::remove(v.begin(), v.end(), '/'), v.end());
      if (v.rfind("value=", 0) == 0) {
        // ogrinfo prints the double it parsed; compare as numbers at the field's decimals.
        char buf[64];
        // The offset 6 skips "value=". Three decimals match the field's declaration, so a printed
        // 2.5 becomes "2.500" as in the table.
        std::snprintf(buf, sizeof(buf), "value=%.3f", std::strtod(v.c_str() + 6, nullptr));
        v = buf;
      }
    }
    EXPECT_EQ(ours, theirs) << "row " << row;
  }
}

// The check in the other direction: an independent reader must understand what WriteRecord
// produced. The date field is asked for with length 20 and has to come out as 8, or ogrinfo would
// not show a proper date.
TEST(XDBaseFileOracle, WrittenTableReadsInOgrinfo) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  vtest::TempDir dir;
  const std::string path = dir.File("written.dbf");
  {
    XDBaseFile table;
    table.AddField("NOM", 'C', 12, 0);
    table.AddField("NB", 'N', 6, 0);
    table.AddField("JOUR", 'D', 20, 0);
    table.UpdateHeader(2);
    ASSERT_TRUE(table.Create(path.c_str()));
    ASSERT_TRUE(table.WriteRecord({"NOM", "Quimper", "NB", "42", "JOUR", "20240229"}));
    // The name has 20 characters and the field 12, so "Saint-Brieuc" is what remains.
    ASSERT_TRUE(table.WriteRecord({"NOM", "Saint-Brieuc-sur-mer", "NB", "-7", "JOUR", "19991231"}));
  }
  const auto features = ftest::OgrinfoValues(path);
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(features[0], (std::vector<std::string>{"NOM=Quimper", "NB=42", "JOUR=2024/02/29"}));
  EXPECT_EQ(features[1],
            (std::vector<std::string>{"NOM=Saint-Brieuc", "NB=-7", "JOUR=1999/12/31"}));
}

TEST(XDBaseFileOracle, AddRecordChangesOnlyTheRecordCount) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string& fixtures = ftest::Fixtures();
  ASSERT_FALSE(fixtures.empty());
  vtest::TempDir dir;
  const std::string path = dir.File("add.dbf");
  // Works on a copy, because AddRecord changes the file and the fixture is used by other tests.
  const std::string before = vtest::ReadFile(fixtures + "/line.dbf");
  ASSERT_TRUE(vtest::WriteFile(path, before));
  XDBaseFile table;
  ASSERT_TRUE(table.Read(path.c_str()));
  // Taken before the record is added, so the checks below use the original layout.
  const uint16_t headerLength = table.Header().HeaderLength;
  const uint16_t recordLength = table.Header().RecordLength;
  const uint8_t version = table.Header().Version;
  ftest::XErrorLog log;
  ASSERT_TRUE(
      table.AddRecord({"name", "Rennes", "count", "35", "value", "2.5", "day", "20010911"}, &log))
      << log.Text();
  EXPECT_EQ(table.NbRecords(), 5u);
  const std::string after = vtest::ReadFile(path);
  // Not an exact size, since an end marker may follow the last row.
  ASSERT_GE(after.size(), size_t(headerLength) + 5u * recordLength);
  for (size_t i = 0; i < headerLength; i++) {
    // Bytes 4 to 7 hold the record count, the one part of the header that may differ; even the
    // date must stay.
    if (i >= 4 && i < 8) continue;
    ASSERT_EQ(after[i], before[i]) << "header byte " << i;
  }
  EXPECT_EQ(after.substr(4, 4), std::string("\x05\x00\x00\x00", 4));
  EXPECT_EQ(uint8_t(after[0]), version);
  // The four old rows must be untouched, with the new one placed after them.
  EXPECT_EQ(after.substr(headerLength, 4u * recordLength),
            before.substr(headerLength, 4u * recordLength));

  // The same object sees the new row at once, without another Read.
  std::vector<std::string> list;
  ASSERT_TRUE(table.ReadRecord(4, list));
  EXPECT_EQ(list[1], "Rennes");
  const auto features = ftest::OgrinfoValues(path);
  ASSERT_EQ(features.size(), 5u);
  EXPECT_EQ(features[4][0], "name=Rennes");
  EXPECT_EQ(features[4][1], "count=35");
  EXPECT_EQ(features[4][3], "day=2001/09/11");
  EXPECT_EQ(features[3][0], "name=Brest");

  // A table that was never opened refuses, leaving nothing behind.
  XDBaseFile none;
  EXPECT_FALSE(none.AddRecord({"name", "x"}));
}

}  // namespace
