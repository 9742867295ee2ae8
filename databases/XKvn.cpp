#include "XKvn.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "XBase.h"
#include "XEndian.h"

namespace {

// Status texts by code, Latin-1.
const char* const kStatusTexts[] = {
    "Capitale d'\xE9tat",
    "Pr\xE9"
    "fecture de r\xE9gion",
    "Pr\xE9"
    "fecture",
    "Sous-pr\xE9"
    "fecture",
    "Chef-lieu de canton",
    "Commune",
};

// Numbers of the line are read into 64 bits below this bound.
constexpr int64_t kMaxNumber = 100000000000000000;  // 10^17

// Longest department word a line may hold.
constexpr size_t kMaxDepartmentWord = 63;

// Reads the fields of one gazetteer line the way formatted stream input reads them:
// blanks are skipped before each number or word, a number is an optional sign and
// digits and ends at the first other character, and a number that does not fit its
// type does not parse.
class XKvnLineReader {
 public:
  XKvnLineReader(const char* line, size_t length)
      : m_Begin(line), m_Pos(line), m_End(line + length) {}

  size_t Offset() const { return static_cast<size_t>(m_Pos - m_Begin); }

  // The next run of non-blank characters ("" at the end of the line).
  std::string Word() {
    SkipBlanks();
    const char* start = m_Pos;
    while (m_Pos < m_End && !IsBlank(*m_Pos)) ++m_Pos;
    return std::string(start, m_Pos);
  }

  // An unsigned number of type T; a minus sign does not parse.
  template <typename T>
  bool Unsigned(T& value) {
    int64_t v;
    if (!Number(v, false) || v > static_cast<int64_t>(std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(v);
    return true;
  }

  // A 32-bit signed number.
  bool Signed(int32_t& value) {
    int64_t v;
    if (!Number(v, true) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
      return false;
    value = static_cast<int32_t>(v);
    return true;
  }

  // The very next character, blanks included.
  bool Char(char& c) {
    if (m_Pos >= m_End) return false;
    c = *m_Pos++;
    return true;
  }

  // The text up to the next delimiter, which is consumed; the text is cut after max
  // characters. False when the delimiter does not come back on the line.
  bool Delimited(char delimiter, size_t max, std::string& text) {
    const char* stop =
        static_cast<const char*>(std::memchr(m_Pos, delimiter, static_cast<size_t>(m_End - m_Pos)));
    if (stop == nullptr) return false;
    size_t length = static_cast<size_t>(stop - m_Pos);
    text.assign(m_Pos, length < max ? length : max);
    m_Pos = stop + 1;
    return true;
  }

  // A number at the start of a text, as "%d" reads it: blanks and a sign allowed,
  // trailing characters ignored.
  static bool LeadingInt(const std::string& text, int32_t& value) {
    XKvnLineReader reader(text.data(), text.size());
    return reader.Signed(value);
  }

 private:
  static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  void SkipBlanks() {
    while (m_Pos < m_End && IsBlank(*m_Pos)) ++m_Pos;
  }
  // Sign and digits into a 64-bit value; a value of more than 18 digits does not
  // parse, which keeps the accumulation within range and is beyond every field anyway.
  bool Number(int64_t& value, bool allowMinus) {
    SkipBlanks();
    const char* p = m_Pos;
    bool negative = false;
    if (p < m_End && (*p == '+' || *p == '-')) {
      negative = *p == '-';
      if (negative && !allowMinus) return false;
      ++p;
    }
    const char* digits = p;
    int64_t v = 0;
    while (p < m_End && *p >= '0' && *p <= '9') {
      if (v >= kMaxNumber) return false;
      v = 10 * v + (*p - '0');
      ++p;
    }
    if (p == digits) return false;
    value = negative ? -v : v;
    m_Pos = p;
    return true;
  }

  const char* m_Begin;
  const char* m_Pos;
  const char* m_End;
};

// Reads the detail figures that follow the position; false when one of the numbers
// does not parse.
bool ReadDetail(XKvnLineReader& reader, XKvnDetail& d) {
  if (!reader.Unsigned(d.XLambertZone) || !reader.Unsigned(d.YLambertZone) ||
      !reader.Unsigned(d.XLambert93) || !reader.Unsigned(d.YLambert93))
    return false;
  int32_t* const signedFields[] = {&d.LongitudeMilligrade, &d.LatitudeMilligrade, &d.LongitudeDms,
                                   &d.LatitudeDms,         &d.ZMinimum,           &d.ZMaximum,
                                   &d.ZChiefTown};
  for (int32_t* field : signedFields)
    if (!reader.Signed(*field)) return false;
  d.Text = reader.Word();
  return true;
}

// A Lambert coordinate of the detail record as the list shows it: read unsigned,
// shown signed, times 100.
std::string Hundredfold(uint32_t value) {
  return std::to_string(static_cast<int64_t>(static_cast<int32_t>(value)) * 100);
}

}  // namespace

XKvn::XKvn() = default;
XKvn::~XKvn() = default;

uint32_t XKvn::InseeCode() const {
  if (Department == Corsica2A || Department == Corsica2B) return 20000u + Commune;
  if (Department > 100) return Department * 100u + 80000u + Commune;
  return Department * 1000u + Commune;
}

std::string XKvn::DepCode() const {
  if (Department == Corsica2A) return "2A";
  if (Department == Corsica2B) return "2B";
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", Department > 100 ? Department + 800 : Department);
  return buffer;
}

std::string XKvn::Name() const {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%05d ", static_cast<int>(Commune));
  std::string name = buffer;
  const std::string dep = DepCode();  // two to four characters
  name.replace(0, dep.size(), dep);
  return name + MunicipalityName;
}

std::string XKvn::NameWithDep() const { return MunicipalityName + " (" + DepCode() + ")"; }

uint16_t XKvn::Importance() const { return static_cast<uint16_t>((Status - 1) / 4); }

std::string XKvn::StatusText(uint8_t status) {
  return (status >= 1 && status <= 6) ? kStatusTexts[status - 1] : "";
}

std::string XKvn::DepartmentAttribute() const {
  if (Department < 10) return "0" + std::to_string(Department);
  if (Department < 100) return std::to_string(Department);
  if (Department == 100) return std::string();
  return DepCode();
}

bool XKvn::ReadAttributes(std::vector<std::string>& list) const {
  const std::string pairs[] = {
      "Nom",
      MunicipalityName,
      "Code d\xE9partement",
      DepartmentAttribute(),
      "Code commune",
      std::to_string(Commune),
      "Code canton",
      std::to_string(Canton),
      "Code arrondissement",
      std::to_string(Arrondissement),
      "Statut administratif",
      StatusText(Status),
  };
  list.insert(list.end(), std::begin(pairs), std::end(pairs));
  if (!Detail) return true;
  const XKvnDetail& d = *Detail;
  const std::string details[] = {
      "Population",
      std::to_string(d.Population * 100u),
      "Superficie en hectare",
      std::to_string(d.Area),
      "Z minimum",
      std::to_string(d.ZMinimum),
      "Z maximum",
      std::to_string(d.ZMaximum),
      "Z chef-lieu",
      std::to_string(d.ZChiefTown),
      "X (lambert 93)",
      Hundredfold(d.XLambert93),
      "Y (lambert 93)",
      Hundredfold(d.YLambert93),
      "X (lambert zone)",
      Hundredfold(d.XLambertZone),
      "Y (lambert zone)",
      Hundredfold(d.YLambertZone),
      "Longitude (en milligrade)",
      std::to_string(d.LongitudeMilligrade),
      "Latitude (en milligrade)",
      std::to_string(d.LatitudeMilligrade),
      "Longitude (en dms)",
      std::to_string(d.LongitudeDms),
      "Latitude (en dms)",
      std::to_string(d.LatitudeDms),
  };
  list.insert(list.end(), std::begin(details), std::end(details));
  return true;
}

void XKvn::SetPoint(double x, double y) {
  Bounds.Xmin = Bounds.Xmax = x;
  Bounds.Ymin = Bounds.Ymax = y;
}

// A line holds, blank separated: the department word ("2A", "2B" or a number), the
// commune, the arrondissement, the canton, the status, the population (hundreds) and
// the area (hectares); then the character right after the area delimits the name up
// to its next occurrence; then X and Y (the position is 100 X, 100 Y); then, when the
// line goes on, the detail figures: the four Lambert coordinates, the milligrade and
// DMS longitude and latitude, the three altitudes and a last word.
bool XKvn::ReadLine(const char* line, bool detail) {
  if (line == nullptr) return false;
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') --length;
  if (length > 0 && line[length - 1] == '\r') --length;  // a line of a Windows file
  if (length < 20) return false;

  XKvnLineReader reader(line, length);
  const std::string word = reader.Word();
  if (word.size() > kMaxDepartmentWord) return false;
  uint8_t department;
  if (word == "2A") {
    department = Corsica2A;
  } else if (word == "2B") {
    department = Corsica2B;
  } else {
    int32_t number;
    if (!XKvnLineReader::LeadingInt(word, number)) return false;
    department = static_cast<uint8_t>(number);
  }

  uint16_t commune, population;
  int32_t arrondissement, canton, status;
  uint32_t area, x, y;
  char delimiter;
  std::string name;
  if (!reader.Unsigned(commune) || !reader.Signed(arrondissement) || !reader.Signed(canton) ||
      !reader.Signed(status) || !reader.Unsigned(population) || !reader.Unsigned(area) ||
      !reader.Char(delimiter) || !reader.Delimited(delimiter, MaxName, name) ||
      !reader.Unsigned(x) || !reader.Unsigned(y))
    return false;

  Department = department;
  Commune = commune;
  Arrondissement = static_cast<uint8_t>(arrondissement);
  Canton = static_cast<uint8_t>(canton);
  Status = static_cast<uint8_t>(status);
  MunicipalityName = name;
  SetPoint(x * 100.0, y * 100.0);
  Detail.reset();

  // The detail figures need at least ten more characters on the line.
  if (detail && reader.Offset() + 10 <= length) {
    auto d = std::make_unique<XKvnDetail>();
    d->Population = population;
    d->Area = area;
    // A line whose figures do not all read keeps its municipality without them.
    if (ReadDetail(reader, *d)) Detail = std::move(d);
  }
  return true;
}

// Record layout, little-endian: X and Y (32-bit signed, ten-thousandths), the commune
// (16 bits), department, canton, status and arrondissement (a byte each), the count n
// of name bytes with the final zero (1 to 64), the name; version 2 adds X2 and Y2, the
// opposite corner of the record's frame.
bool XKvn::ReadBin(std::istream& in, int version) {
  XEndian endian;
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  uint16_t commune = 0;
  uint8_t bytes[5] = {};
  if (!endian.Read(&in, true, &x, 4) || !endian.Read(&in, true, &y, 4) ||
      !endian.Read(&in, true, &commune, 2) || !in.read(reinterpret_cast<char*>(bytes), 5))
    return false;
  const uint8_t count = bytes[4];
  if (count == 0 || count > MaxName + 1) return false;
  char name[MaxName + 1];
  if (!in.read(name, count)) return false;
  if (version == 2 && (!endian.Read(&in, true, &x2, 4) || !endian.Read(&in, true, &y2, 4)))
    return false;

  Commune = commune;
  Department = bytes[0];
  Canton = bytes[1];
  Status = bytes[2];
  Arrondissement = bytes[3];
  MunicipalityName.assign(name, strnlen(name, count));
  Detail.reset();
  SetPoint(x * 0.0001, y * 0.0001);
  if (version == 2) {
    Bounds.Xmax = x2 * 0.0001;
    Bounds.Ymax = y2 * 0.0001;
  }
  return true;
}

bool XKvn::WriteBin(std::ostream& out) const {
  XEndian endian;
  // The scale of the reader: a written file reads back its positions to 0.00005.
  const int32_t x = XRound(10000.0 * Bounds.Xmin);
  const int32_t y = XRound(10000.0 * Bounds.Ymax);
  const size_t length = MunicipalityName.size() < MaxName ? MunicipalityName.size() : MaxName;
  const uint8_t bytes[5] = {Department, Canton, Status, Arrondissement,
                            static_cast<uint8_t>(length + 1)};
  endian.Write(&out, true, &x, 4);
  endian.Write(&out, true, &y, 4);
  endian.Write(&out, true, &Commune, 2);
  out.write(reinterpret_cast<const char*>(bytes), 5);
  out.write(MunicipalityName.data(), static_cast<std::streamsize>(length));
  out.put('\0');
  return out.good();
}
