// Buffered writing of an uncompressed LAS file: the header laid out from the writer's
// header store, then the point records; an inventory of the points (count, counts by
// return, bounds) rewrites the header's counts and bounds at Close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XLasApi.h"
#include "XLasHeaderStore.h"
#include "XLasPointCodec.h"

class XLasWriter {
 public:
  XLasWriter() = default;
  ~XLasWriter();
  XLasWriter(const XLasWriter&) = delete;
  XLasWriter& operator=(const XLasWriter&) = delete;

  // Creates (or replaces) the file and writes the header of `header`, which the
  // writer keeps using until Close. False, with the reason, when the header cannot be
  // written or the file cannot be created.
  bool Open(const char* path, XLasHeaderStore& header, std::string& error);
  // Appends the point's record.
  bool Write(const XLasPoint& point, std::string& error);
  // Counts the point in the inventory.
  void Inventory(const XLasPoint& point);
  // Writes what is buffered, rewrites the header (counts and bounds of the inventory,
  // else the number of points written) and closes the file; false when any write
  // failed.
  bool Close(std::string& error);
  bool IsOpen() const { return m_Fd >= 0; }
  uint64_t Written() const { return m_Written; }

 private:
  bool Flush(std::string& error);
  void UpdateHeader();

  int m_Fd = -1;
  bool m_bFailed = false;
  XLasHeaderStore* m_Header = nullptr;
  XLasPointCodec m_Codec;
  std::vector<uint8_t> m_Buffer;
  size_t m_Used = 0;
  uint64_t m_Written = 0;

  // Inventory: points, points by return (1 to 15) and raw bounds.
  uint64_t m_Count = 0;
  uint64_t m_ByReturn[15] = {};
  int32_t m_Min[3] = {0, 0, 0};
  int32_t m_Max[3] = {0, 0, 0};
};
