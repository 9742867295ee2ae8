// LAS files written for the tests straight from the format's tables (public header
// block, variable-length records, point records of formats 0 to 10 with extra bytes),
// in code that shares nothing with the program's LAS library, so that what the
// library reads can be held against what was written. Also reads back the fields of a
// record the same way, for checking the library's outputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lasfix {

struct Point {
  int32_t x = 0, y = 0, z = 0;
  uint16_t intensity = 0;
  uint8_t returnNumber = 1, numberOfReturns = 1;
  bool scanDirection = false, edge = false;
  uint8_t classification = 0;  // 0..31 in formats 0 to 5, 0..255 in 6 to 10
  bool synthetic = false, keypoint = false, withheld = false, overlap = false;
  uint8_t scannerChannel = 0;  // formats 6 to 10
  int8_t scanAngleRank = 0;    // formats 0 to 5, degrees
  int16_t scanAngle = 0;       // formats 6 to 10, 0.006 degree
  uint8_t userData = 0;
  uint16_t sourceId = 0;
  double gps = 0;
  uint16_t red = 0, green = 0, blue = 0, nir = 0;
  uint8_t wave[29] = {};
  std::string extra;  // extra bytes, cut or padded to the file's count
};

struct Vlr {
  std::string userId;  // up to 16 bytes
  uint16_t recordId = 0;
  std::string description;  // up to 32 bytes
  std::string data;
};

struct File {
  uint8_t major = 1, minor = 2;
  uint8_t format = 0;
  uint16_t extraBytes = 0;
  uint16_t sourceId = 0, globalEncoding = 0;
  std::string systemId = "TEST", software = "lasfix";
  uint16_t day = 1, year = 2024;
  double scale[3] = {0.01, 0.01, 0.01};
  double offset[3] = {0, 0, 0};
  std::vector<Vlr> vlrs;
  std::string afterHeader;  // bytes between the records and the points
  std::vector<Point> points;
  // Marks of a compressed file: bit 7 of the point format, or the compression record.
  bool compressedBit = false;
  bool compressionRecord = false;
};

// Where the optional fields of a format lie (-1: absent), and its record size.
struct Layout {
  int size, gps, rgb, nir, wave;
};

inline Layout FormatLayout(uint8_t format) {
  static const Layout t[] = {{20, -1, -1, -1, -1}, {28, 20, -1, -1, -1}, {26, -1, 20, -1, -1},
                             {34, 20, 28, -1, -1}, {57, 20, -1, -1, 28}, {63, 20, 28, -1, 34},
                             {30, 22, -1, -1, -1}, {36, 22, 30, -1, -1}, {38, 22, 30, 36, -1},
                             {59, 22, -1, -1, 30}, {67, 22, 30, 36, 38}};
  return t[format];
}

inline uint16_t HeaderSize(uint8_t minor) { return minor >= 4 ? 375 : minor == 3 ? 235 : 227; }

template <class T>
void PutAt(std::string& s, size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof(T));  // the tests run on little-endian machines
}

template <class T>
T GetAt(const std::string& s, size_t at) {
  T v;
  std::memcpy(&v, s.data() + at, sizeof(T));
  return v;
}

inline std::string Fixed(const std::string& text, size_t n) {
  std::string s = text.substr(0, n);
  s.resize(n, '\0');
  return s;
}

inline std::string Record(const File& f, const Point& p) {
  const Layout l = FormatLayout(f.format);
  std::string r(l.size + f.extraBytes, '\0');
  PutAt<int32_t>(r, 0, p.x);
  PutAt<int32_t>(r, 4, p.y);
  PutAt<int32_t>(r, 8, p.z);
  PutAt<uint16_t>(r, 12, p.intensity);
  if (f.format < 6) {
    r[14] = char((p.returnNumber & 7) | (p.numberOfReturns & 7) << 3 | p.scanDirection << 6 |
                 p.edge << 7);
    r[15] = char((p.classification & 31) | p.synthetic << 5 | p.keypoint << 6 | p.withheld << 7);
    r[16] = char(p.scanAngleRank);
    r[17] = char(p.userData);
    PutAt<uint16_t>(r, 18, p.sourceId);
  } else {
    r[14] = char((p.returnNumber & 15) | (p.numberOfReturns & 15) << 4);
    r[15] = char(p.synthetic | p.keypoint << 1 | p.withheld << 2 | p.overlap << 3 |
                 (p.scannerChannel & 3) << 4 | p.scanDirection << 6 | p.edge << 7);
    r[16] = char(p.classification);
    r[17] = char(p.userData);
    PutAt<int16_t>(r, 18, p.scanAngle);
    PutAt<uint16_t>(r, 20, p.sourceId);
  }
  if (l.gps >= 0) PutAt<double>(r, l.gps, p.gps);
  if (l.rgb >= 0) {
    PutAt<uint16_t>(r, l.rgb, p.red);
    PutAt<uint16_t>(r, l.rgb + 2, p.green);
    PutAt<uint16_t>(r, l.rgb + 4, p.blue);
  }
  if (l.nir >= 0) PutAt<uint16_t>(r, l.nir, p.nir);
  if (l.wave >= 0) std::memcpy(&r[l.wave], p.wave, 29);
  for (size_t k = 0; k < f.extraBytes && k < p.extra.size(); k++) r[l.size + k] = p.extra[k];
  return r;
}

// The whole file: header (counts by return and bounds from the points), records,
// points. A LAS 1.4 file of format 6 to 10 keeps its counts in the 64-bit fields only.
inline std::string Bytes(const File& f) {
  const uint16_t headerSize = HeaderSize(f.minor);
  std::string vlrs;
  for (const Vlr& v : f.vlrs) {
    std::string h(54, '\0');
    PutAt<uint16_t>(h, 18, v.recordId);
    PutAt<uint16_t>(h, 20, uint16_t(v.data.size()));
    h.replace(2, 16, Fixed(v.userId, 16));
    h.replace(22, 32, Fixed(v.description, 32));
    vlrs += h + v.data;
  }
  uint32_t nbVlr = uint32_t(f.vlrs.size());
  if (f.compressionRecord) {
    std::string h(54, '\0');
    h.replace(2, 16, Fixed("laszip encoded", 16));
    PutAt<uint16_t>(h, 18, 22204);
    PutAt<uint16_t>(h, 20, 4);
    vlrs += h + std::string("\2\0\4\0", 4);
    nbVlr++;
  }
  std::string s(headerSize, '\0');
  s.replace(0, 4, "LASF");
  PutAt<uint16_t>(s, 4, f.sourceId);
  PutAt<uint16_t>(s, 6, f.globalEncoding);
  PutAt<uint32_t>(s, 8, 0x01020304u);
  s[24] = char(f.major);
  s[25] = char(f.minor);
  s.replace(26, 32, Fixed(f.systemId, 32));
  s.replace(58, 32, Fixed(f.software, 32));
  PutAt<uint16_t>(s, 90, f.day);
  PutAt<uint16_t>(s, 92, f.year);
  PutAt<uint16_t>(s, 94, headerSize);
  PutAt<uint32_t>(s, 96, uint32_t(headerSize + vlrs.size() + f.afterHeader.size()));
  PutAt<uint32_t>(s, 100, nbVlr);
  s[104] = char(f.format | (f.compressedBit ? 0x80 : 0));
  PutAt<uint16_t>(s, 105, uint16_t(FormatLayout(f.format).size + f.extraBytes));
  uint64_t byReturn[15] = {};
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (size_t i = 0; i < f.points.size(); i++) {
    const Point& p = f.points[i];
    if (p.returnNumber >= 1 && p.returnNumber <= 15) byReturn[p.returnNumber - 1]++;
    const int32_t raw[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) {
      const double v = raw[k] * f.scale[k] + f.offset[k];
      lo[k] = i == 0 ? v : std::min(lo[k], v);
      hi[k] = i == 0 ? v : std::max(hi[k], v);
    }
  }
  const bool legacy = f.minor < 4 || f.format < 6;
  if (legacy) {
    PutAt<uint32_t>(s, 107, uint32_t(f.points.size()));
    for (int r = 0; r < 5; r++) PutAt<uint32_t>(s, 111 + 4 * r, uint32_t(byReturn[r]));
  }
  for (int k = 0; k < 3; k++) {
    PutAt<double>(s, 131 + 8 * k, f.scale[k]);
    PutAt<double>(s, 155 + 8 * k, f.offset[k]);
    PutAt<double>(s, 179 + 16 * k, hi[k]);
    PutAt<double>(s, 187 + 16 * k, lo[k]);
  }
  if (f.minor >= 4) {
    PutAt<uint64_t>(s, 247, f.points.size());
    for (int r = 0; r < 15; r++) PutAt<uint64_t>(s, 255 + 8 * r, byReturn[r]);
  }
  s += vlrs + f.afterHeader;
  for (const Point& p : f.points) s += Record(f, p);
  return s;
}

// The i-th point of the tests' clouds: every field takes a value of its own, so that a
// field read from the wrong place or of the wrong width shows.
inline Point Sample(uint32_t i, uint8_t format, uint16_t extraBytes) {
  Point p;
  p.x = int32_t(1000 + 37 * i);
  p.y = int32_t(-2000 + 53 * i);
  p.z = int32_t(300 + 11 * (i % 97));
  p.intensity = uint16_t(40000 + 13 * i);
  const bool extended = format >= 6;
  p.numberOfReturns = uint8_t(1 + i % (extended ? 15 : 7));
  p.returnNumber = uint8_t(1 + i % p.numberOfReturns);
  p.scanDirection = i % 2;
  p.edge = i % 3 == 0;
  p.classification = uint8_t(extended ? (i * 29) % 256 : (i * 7) % 32);
  p.synthetic = i % 5 == 1;
  p.keypoint = i % 5 == 2;
  p.withheld = i % 5 == 3;
  p.overlap = extended && i % 4 == 1;
  p.scannerChannel = extended ? uint8_t(i % 4) : 0;
  p.scanAngleRank = int8_t(int(i % 181) - 90);
  p.scanAngle = int16_t(int(i * 977 % 60001) - 30000);
  p.userData = uint8_t(200 + i);
  p.sourceId = uint16_t(7000 + i);
  p.gps = 262000000.0 + 0.25 * i;
  p.red = uint16_t(256 * (i % 256) + 1);
  p.green = uint16_t(3 * i + 2);
  p.blue = uint16_t(65535 - i);
  p.nir = uint16_t(12345 + i);
  for (int k = 0; k < 29; k++) p.wave[k] = uint8_t(i * 3 + k);
  for (uint16_t k = 0; k < extraBytes; k++) p.extra += char(0xA0 + (i + k) % 64);
  return p;
}

// A file of n sample points of the version and format, with two records and extra bytes.
inline File SampleFile(uint8_t minor, uint8_t format, uint32_t n, uint16_t extraBytes = 2) {
  File f;
  f.minor = minor;
  f.format = format;
  f.extraBytes = extraBytes;
  f.sourceId = 17;
  f.globalEncoding = minor >= 4 ? 17 : 0;
  f.systemId = "SYSTEME TEST";
  f.software = "lasfix 1";
  f.day = 45;
  f.year = 2021;
  f.scale[0] = 0.01;
  f.scale[1] = 0.02;
  f.scale[2] = 0.001;
  f.offset[0] = 650000;
  f.offset[1] = 6860000;
  f.offset[2] = 100;
  f.vlrs.push_back(
      {"LASF_Projection", 34735, "GeoKeyDirectoryTag", std::string("\1\0\1\0\0\0\0\0", 8)});
  f.vlrs.push_back({"velmor test", 42, "second record", "payload of the second record"});
  for (uint32_t i = 0; i < n; i++) f.points.push_back(Sample(i, format, extraBytes));
  return f;
}

// What the tests read back from a LAS file, straight from the header's byte offsets.
struct Parsed {
  bool ok = false;
  uint8_t minor = 0, format = 0;
  uint16_t recordLength = 0;
  uint32_t nbVlr = 0, offset = 0;
  uint64_t count = 0;
  double scale[3] = {}, offset3[3] = {}, lo[3] = {}, hi[3] = {};
  std::string vlrBytes;              // the records between the header and the points
  std::vector<std::string> records;  // the point records

  // The coordinates of record i.
  double Coord(size_t i, int axis) const {
    return GetAt<int32_t>(records[i], 4 * size_t(axis)) * scale[axis] + offset3[axis];
  }
};

inline Parsed Parse(const std::string& s) {
  Parsed p;
  if (s.size() < 227 || s.compare(0, 4, "LASF") != 0) return p;
  p.minor = uint8_t(s[25]);
  const uint16_t headerSize = GetAt<uint16_t>(s, 94);
  p.offset = GetAt<uint32_t>(s, 96);
  p.nbVlr = GetAt<uint32_t>(s, 100);
  p.format = uint8_t(s[104]);
  p.recordLength = GetAt<uint16_t>(s, 105);
  p.count = GetAt<uint32_t>(s, 107);
  if (p.count == 0 && p.minor >= 4 && s.size() >= 375) p.count = GetAt<uint64_t>(s, 247);
  for (int k = 0; k < 3; k++) {
    p.scale[k] = GetAt<double>(s, 131 + 8 * k);
    p.offset3[k] = GetAt<double>(s, 155 + 8 * k);
    p.hi[k] = GetAt<double>(s, 179 + 16 * k);
    p.lo[k] = GetAt<double>(s, 187 + 16 * k);
  }
  if (p.offset < headerSize || p.offset > s.size() || p.recordLength == 0 ||
      p.count > (s.size() - p.offset) / p.recordLength)
    return p;
  p.vlrBytes = s.substr(headerSize, p.offset - headerSize);
  for (uint64_t i = 0; i < p.count; i++)
    p.records.push_back(s.substr(p.offset + i * p.recordLength, p.recordLength));
  p.ok = true;
  return p;
}

}  // namespace lasfix
