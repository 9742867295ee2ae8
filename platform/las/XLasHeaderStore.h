// The header of a LAS file with the blocks it points to: the public header block, its
// variable-length records and the user bytes inside and after the header, owned
// together. It parses them from the first bytes of a file (checking every size and
// offset against the file), deep-copies them from a caller's header, and lays them out
// again for a writer with the sizes and offsets recomputed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "XLasApi.h"

class XLasHeaderStore {
 public:
  XLasHeaderStore();
  XLasHeaderStore(const XLasHeaderStore&) = delete;
  XLasHeaderStore& operator=(const XLasHeaderStore&) = delete;

  XLasHeader& Header() { return m_Header; }
  const XLasHeader& Header() const { return m_Header; }

  // Back to an all-zero header without records.
  void Clear();
  // Deep copy of a header and of the blocks it points to; false (the store cleared)
  // when a block it declares is missing.
  bool CopyFrom(const XLasHeader& header, std::string& error);

  // Bytes of the standard header of LAS 1.<minor> (227, 235 or 375); 0 for a version
  // this library does not know.
  static uint32_t StandardSize(uint8_t major, uint8_t minor);
  // Bytes of the fixed part of a point record of the format (0 to 10); 0 otherwise.
  static uint32_t PointSize(uint8_t format);

  // How many leading bytes of the file Parse needs beyond the standard header: it is
  // given the first StandardSize bytes (or the whole file when shorter), reads the
  // offset to the point data, and asks for that many bytes.
  static bool PointDataOffset(const uint8_t* bytes, size_t size, uint64_t fileSize,
                              uint32_t& offset, std::string& error);
  // Parses the header block, the records and the user bytes from the file's first
  // `size` bytes (size = the offset to the point data). A compressed file (point-format
  // bit 6 or 7, or the compression record) parses with compressed set and no check of
  // its point records. False, with the reason, for anything the file does not hold.
  bool Parse(const uint8_t* bytes, size_t size, uint64_t fileSize, bool& compressed,
             std::string& error);

  // Number of points: the 32-bit count, else the 64-bit one of a LAS 1.4 header.
  uint64_t PointCount() const;

  // The header block, records and user bytes as a writer lays them out: header size,
  // record count and offset to the point data follow from the blocks and are stored
  // in the header. False for a version or point format this library cannot write.
  bool Layout(std::string& bytes, std::string& error);
  // The header block alone, from the header's fields as they stand.
  std::string HeaderBlock() const;

 private:
  void Relink();

  XLasHeader m_Header;
  std::vector<uint8_t> m_InHeader;
  std::vector<uint8_t> m_AfterHeader;
  std::vector<XLasVlr> m_Vlrs;
  std::vector<std::vector<uint8_t>> m_VlrData;
};
