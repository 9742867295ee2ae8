// Helpers of the raster tests: hand-built TIFF files, the tiffdump and gdalinfo
// oracles, and synthetic images.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rtest {

// One directory entry of a hand-built file: the value field holds `inl` (elements
// of the type's size, in the file's byte order) or, when `inl` is empty, `offset`.
struct HEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  std::vector<uint64_t> inl;
  uint64_t offset = 0;
};

// Builds a TIFF (classic or BigTIFF) file of either byte order, piece by piece.
class TiffBuilder {
 public:
  TiffBuilder(bool little, bool big) : m_Little(little), m_Big(big) {}
  // "II"/"MM", the magic (42 or 43, BigTIFF with offset size and reserved word).
  void Header(uint64_t firstIfd, uint16_t magic = 0, uint16_t offsetSize = 8);
  // Appends an IFD (entry count, entries, next offset); returns its offset.
  uint64_t Ifd(const std::vector<HEntry>& entries, uint64_t next, uint64_t count = UINT64_MAX);
  // Appends values of `size` bytes; returns their offset.
  uint64_t Values(const std::vector<uint64_t>& values, int size);
  uint64_t Doubles(const std::vector<double>& values);
  // Writes a value of `size` bytes at `pos` (the file grows when needed).
  void PutAt(uint64_t pos, uint64_t v, int size);
  void PadTo(uint64_t size) {
    if (m_Bytes.size() < size) m_Bytes.resize(size, '\0');
  }
  uint64_t Size() const { return m_Bytes.size(); }
  std::string& Bytes() { return m_Bytes; }
  // Offset the next IFD would get.
  uint64_t End() const { return m_Bytes.size(); }

 private:
  void Put(uint64_t v, int size);
  bool m_Little;
  bool m_Big;
  std::string m_Bytes;
};

// Size of an element of a TIFF field type.
int TypeBytes(uint16_t type);

// One entry as tiffdump prints it.
struct DumpEntry {
  int tag = 0;
  std::string typeName;
  int type = 0;
  uint64_t count = 0;
  std::vector<std::string> values;  // the values printed between < and >
  std::vector<uint64_t> Numbers() const;
};

// Directories of a file as tiffdump prints them (all values, none cut).
struct Dump {
  bool ok = false;
  std::vector<std::vector<DumpEntry>> ifds;
  const DumpEntry* Find(size_t ifd, int tag) const;
};
Dump TiffDump(const std::string& path);

// Number of directories tiffinfo lists; -1 when it fails.
int TiffInfoPages(const std::string& path);

// gdalinfo's origin and pixel size; false when it prints none.
bool GdalOrigin(const std::string& path, double* x, double* y, double* sx, double* sy);

// Deterministic textured bytes: w x h pixels of n samples.
std::vector<uint8_t> Texture(uint32_t w, uint32_t h, uint32_t n, uint32_t seed = 1);

}  // namespace rtest
