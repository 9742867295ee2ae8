/*
 * Builds TIFF files byte by byte, reads files back through tiffdump, tiffinfo and gdalinfo, and
 * makes repeatable pixels. TiffBuilder only appends to one string, apart from PutAt, so the offset
 * a method returns is the string's size before the call. Header empties that string and must come
 * first; offsets not known by then have to be worked out beforehand or set later with PutAt. The
 * readers of the tools' output turn a failed run into a result of its own: ok false, -1 or false.
 */
#include "RasterTestTools.h"

#include <cstring>
#include <regex>
#include <sstream>

#include "TestTools.h"
#include "XParserXML.h"

namespace rtest {

int TypeBytes(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    // The 8-byte types end here, such as 5 (RATIONAL) and 12 (DOUBLE), but so does any number not
    // listed above.
    default:
      return 8;
  }
}

void TiffBuilder::Put(uint64_t v, int size) {
  for (int i = 0; i < size; i++) {
    // The byte order is chosen by the shift alone: 0x1234 in 2 bytes gives 34 12 for a
    // little-endian file and 12 34 for a big-endian one.
    int shift = m_Little ? 8 * i : 8 * (size - 1 - i);
    m_Bytes.push_back(char((v >> shift) & 0xff));
  }
}

void TiffBuilder::PutAt(uint64_t pos, uint64_t v, int size) {
  // The file has to reach the end of the value first, because the loop overwrites bytes that must
  // already exist.
  PadTo(pos + uint64_t(size));
  for (int i = 0; i < size; i++) {
    int shift = m_Little ? 8 * i : 8 * (size - 1 - i);
    m_Bytes[size_t(pos) + size_t(i)] = char((v >> shift) & 0xff);
  }
}

void TiffBuilder::Header(uint64_t firstIfd, uint16_t magic, uint16_t offsetSize) {
  m_Bytes.clear();
  m_Bytes.append(m_Little ? "II" : "MM");
  if (m_Big) {
    // A magic of 0 picks the usual number, any other is written as given. This header takes 16
    // bytes, the classic one 8, which is where the next piece begins.
    Put(magic ? magic : 43, 2);
    Put(offsetSize, 2);
    Put(0, 2);
    Put(firstIfd, 8);
  } else {
    Put(magic ? magic : 42, 2);
    Put(firstIfd, 4);
  }
}

uint64_t TiffBuilder::Ifd(const std::vector<HEntry>& entries, uint64_t next, uint64_t count) {
  uint64_t pos = m_Bytes.size();
  const int field = m_Big ? 8 : 4;
  // The count written can differ from the entries that follow, which lets a test build a directory
  // that lies about its length; UINT64_MAX stands for the real number.
  Put(count == UINT64_MAX ? entries.size() : count, m_Big ? 8 : 2);
  for (const HEntry& e : entries) {
    Put(e.tag, 2);
    Put(e.type, 2);
    Put(e.count, m_Big ? 8 : 4);
    if (e.inl.empty()) {
      Put(e.offset, field);
    } else {
      // Values shorter than the field sit at its start in both byte orders: one SHORT of 5 in a
      // big-endian classic file gives 00 05 00 00. The values must fit the field, as longer ones
      // would push the next entries out of place.
      const int size = TypeBytes(e.type);
      int used = 0;
      for (uint64_t v : e.inl) {
        Put(v, size);
        used += size;
      }
      for (; used < field; used++) m_Bytes.push_back('\0');
    }
  }
  Put(next, m_Big ? 8 : 4);
  return pos;
}

uint64_t TiffBuilder::Values(const std::vector<uint64_t>& values, int size) {
  uint64_t pos = m_Bytes.size();
  for (uint64_t v : values) Put(v, size);
  return pos;
}

uint64_t TiffBuilder::Doubles(const std::vector<double>& values) {
  uint64_t pos = m_Bytes.size();
  for (double d : values) {
    uint64_t v;
    // The bits of the double are taken as an integer so that Put can lay them out in the file's
    // byte order.
    std::memcpy(&v, &d, 8);
    Put(v, 8);
  }
  return pos;
}

std::vector<uint64_t> DumpEntry::Numbers() const {
  std::vector<uint64_t> out;
  for (const std::string& s : values) out.push_back(std::stoull(s));
  return out;
}

const DumpEntry* Dump::Find(size_t ifd, int tag) const {
  if (ifd >= ifds.size()) return nullptr;
  for (const DumpEntry& e : ifds[ifd])
    if (e.tag == tag) return &e;
  return nullptr;
}

Dump TiffDump(const std::string& path) {
  Dump dump;
  // The large -m keeps tiffdump from cutting long lists of values, which are compared whole.
  vtest::ProgramResult r = vtest::RunProgram({"tiffdump", "-m", "100000000", path});
  if (r.status != 0) return dump;
  // The tag is in group 1 when tiffdump knows its name and in group 2 when it prints a bare number
  // with its hexadecimal form. "ImageWidth (256) SHORT (3) 1<37>" gives tag 256, type 3, count 1
  // and the value 37.
  static const std::regex entry(
      R"(^(?:\S+ \((\d+)\)|(\d+) \(0x[0-9a-fA-F]+\)) (\S+) \((\d+)\) (\d+)<(.*)>\s*$)");
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Directory ", 0) == 0) {
      dump.ifds.emplace_back();
      continue;
    }
    std::smatch m;
    // Passes over the lines before the first directory and those that aren't entries.
    if (dump.ifds.empty() || !std::regex_match(line, m, entry)) continue;
    DumpEntry e;
    e.tag = std::stoi(m[1].matched ? m[1].str() : m[2].str());
    e.typeName = m[3];
    e.type = std::stoi(m[4]);
    e.count = std::stoull(m[5]);
    std::istringstream values(m[6].str());
    std::string v;
    while (values >> v) e.values.push_back(v);
    dump.ifds.back().push_back(e);
  }
  dump.ok = !dump.ifds.empty();
  return dump;
}

int TiffInfoPages(const std::string& path) {
  vtest::ProgramResult r = vtest::RunProgram({"tiffinfo", path});
  if (r.status != 0) return -1;
  int pages = 0;
  for (size_t pos = r.out.find("TIFF Directory at offset"); pos != std::string::npos;
       pos = r.out.find("TIFF Directory at offset", pos + 1))
    pages++;
  return pages;
}

bool GdalOrigin(const std::string& path, double* x, double* y, double* sx, double* sy) {
  vtest::ProgramResult r = vtest::RunProgram({"gdalinfo", path});
  if (r.status != 0) return false;
  static const std::regex origin(R"(Origin = \(([-0-9.e+]+),([-0-9.e+]+)\))");
  static const std::regex size(R"(Pixel Size = \(([-0-9.e+]+),([-0-9.e+]+)\))");
  std::smatch m;
  if (!std::regex_search(r.out, m, origin)) return false;
  *x = XScanDouble(m[1]);
  *y = XScanDouble(m[2]);
  if (!std::regex_search(r.out, m, size)) return false;
  *sx = XScanDouble(m[1]);
  *sy = XScanDouble(m[2]);
  return true;
}

std::vector<uint8_t> Texture(uint32_t w, uint32_t h, uint32_t n, uint32_t seed) {
  std::vector<uint8_t> out(size_t(w) * h * n);
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint32_t j = 0; j < h; j++)
    for (uint32_t i = 0; i < w; i++)
      for (uint32_t k = 0; k < n; k++) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every machine. Only the top
        // 5 bits are used below, adding 0 to 31: pixel (2, 1), sample 1 has a smooth part of (6 +
        // 5 + 40) / 2 = 25 and ends between 25 and 56.
        state = state * 1664525u + 1013904223u;
        // A smooth part and a noisy part, so every window differs.
        out[(size_t(j) * w + i) * n + k] = uint8_t((i * 3 + j * 5 + k * 40) / 2 + (state >> 27));
      }
  return out;
}

}  // namespace rtest
