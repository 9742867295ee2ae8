// Point records of the LAS formats 0 to 10 turned into the point structure and back.
// A codec serves one format and record length: the bytes past the format's fields are
// the point's extra bytes.
#pragma once

#include <cstdint>

#include "XLasApi.h"

class XLasPointCodec {
 public:
  // False for a format above 10 or records shorter than the format's fields.
  bool Setup(uint8_t format, uint32_t recordLength);

  uint32_t RecordLength() const { return m_RecordLength; }
  uint32_t ExtraBytes() const { return m_RecordLength - m_Size; }
  bool Extended() const { return m_Format >= 6; }

  // Fills every field of the point from one record; the extra bytes are copied to
  // `extra` (ExtraBytes() of room), which the point then points to.
  void Decode(const uint8_t* record, XLasPoint& point, uint8_t* extra) const;
  // Writes one record (RecordLength() bytes). The point's extra bytes fill the room
  // after the format's fields, cut or padded with zeros. A point of the other family
  // of formats is taken as it comes: an extended field left at 0 takes the legacy one.
  void Encode(const XLasPoint& point, uint8_t* record) const;

  // The return number and class of the point as a record of this codec's format holds
  // them (the writer's inventory counts the former).
  unsigned ReturnNumber(const XLasPoint& point) const;

 private:
  uint8_t m_Format = 0;
  uint32_t m_RecordLength = 0;
  uint32_t m_Size = 0;  // bytes of the format's fields
  int m_Gps = -1;       // offsets of the optional fields; -1 when absent
  int m_Rgb = -1;
  int m_Nir = -1;
  int m_Wave = -1;
};
