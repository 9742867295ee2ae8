// Buffered reading of the points of an uncompressed LAS file. Records are read in
// runs of about 1 MiB; a seek to a point held by the run in memory keeps it, so that
// stepping through a block costs no further read. One thread uses a reader at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XLasApi.h"
#include "XLasHeaderStore.h"
#include "XLasPointCodec.h"

class XLasReader {
 public:
  XLasReader() = default;
  ~XLasReader();
  XLasReader(const XLasReader&) = delete;
  XLasReader& operator=(const XLasReader&) = delete;

  // Opens the file and parses its header into `header`. A compressed file fails with
  // compressed set. False, with the reason, for a file that cannot be read as LAS.
  bool Open(const char* path, XLasHeaderStore& header, bool& compressed, std::string& error);
  void Close();

  uint64_t Count() const { return m_Count; }
  // Index of the point the next Read returns.
  uint64_t Next() const { return m_Next; }
  // The next point into `point` (its extra bytes in the reader's room); false past the
  // last point or when the file cannot be read.
  bool Read(XLasPoint& point, std::string& error);
  // The next Read returns point `index` (0 to Count(); Count() is the end).
  bool Seek(uint64_t index, std::string& error);

 private:
  bool Fill(std::string& error);

  int m_Fd = -1;
  uint64_t m_DataOffset = 0;
  uint64_t m_Count = 0;
  uint64_t m_Next = 0;
  XLasPointCodec m_Codec;
  std::vector<uint8_t> m_Buffer;
  uint64_t m_BufferFirst = 0;  // index of the first point in the buffer
  uint64_t m_BufferCount = 0;  // points in the buffer
  std::vector<uint8_t> m_Extra;
};
