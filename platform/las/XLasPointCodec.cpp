#include "XLasPointCodec.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "XEndian.h"
#include "XLasHeaderStore.h"

namespace {

// Where the optional fields of each format lie in its records (-1: absent).
struct FormatLayout {
  int gps, rgb, nir, wave;
};

const FormatLayout kLayouts[] = {
    {-1, -1, -1, -1},  // 0
    {20, -1, -1, -1},  // 1
    {-1, 20, -1, -1},  // 2
    {20, 28, -1, -1},  // 3
    {20, -1, -1, 28},  // 4
    {20, 28, -1, 34},  // 5
    {22, -1, -1, -1},  // 6
    {22, 30, -1, -1},  // 7
    {22, 30, 36, -1},  // 8
    {22, -1, -1, 30},  // 9
    {22, 30, 36, 38},  // 10
};

template <class T>
T Get(const uint8_t* p) {
  return XEndian::Decode<T>(p, true);
}

// Stores the value as little-endian bytes.
template <class T>
void Put(uint8_t* p, T v) {
  const T little = XEndian::Decode<T>(&v, true);
  std::memcpy(p, &little, sizeof(T));
}

// The legacy scan angle rank of an extended angle (units of 0.006 degree).
int8_t AngleRank(int16_t angle) {
  const int sixths = angle * 6;  // thousandths of a degree
  const int degrees = (sixths >= 0 ? sixths + 500 : sixths - 500) / 1000;
  return int8_t(degrees < -128 ? -128 : degrees > 127 ? 127 : degrees);
}

// The point structure begins with the fields of a record of formats 0 to 5 in the
// record's own order and bit layout (little-endian, bit fields from the low bit up, as
// the C compilers of little-endian machines lay them out), so that such a record's
// first 20 bytes are copied as they stand, and the bit-field bytes of the extended
// formats are composed whole.
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the LAS library is written for little-endian machines"
#endif
static_assert(offsetof(XLasPoint, intensity) == 12 && offsetof(XLasPoint, scan_angle_rank) == 16 &&
                  offsetof(XLasPoint, point_source_id) == 18 &&
                  offsetof(XLasPoint, extended_scan_angle) == 20 &&
                  offsetof(XLasPoint, gps_time) == 32,
              "the point structure follows the record layout");

}  // namespace

bool XLasPointCodec::Setup(uint8_t format, uint32_t recordLength) {
  const uint32_t size = XLasHeaderStore::PointSize(format);
  if (size == 0 || recordLength < size) return false;
  m_Format = format;
  m_RecordLength = recordLength;
  m_Size = size;
  m_Gps = kLayouts[format].gps;
  m_Rgb = kLayouts[format].rgb;
  m_Nir = kLayouts[format].nir;
  m_Wave = kLayouts[format].wave;
  return true;
}

void XLasPointCodec::Decode(const uint8_t* r, XLasPoint& p, uint8_t* extra) const {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&p);
  if (m_Format < 6) {
    std::memcpy(bytes, r, 20);
    // The extended fields (from the extended angle to the padding) are 0.
    std::memset(bytes + offsetof(XLasPoint, extended_scan_angle), 0,
                offsetof(XLasPoint, gps_time) - offsetof(XLasPoint, extended_scan_angle));
  } else {
    // The legacy and extended bytes of the structure composed at once, in the order
    // of its bit fields: return number (3 bits), number of returns (3), scan direction,
    // edge; class (5), synthetic, key-point, withheld; then point type (2), channel (2),
    // class flags (4), the 8-bit class, and the two 4-bit return fields as in the file.
    std::memcpy(bytes, r, 14);
    const uint8_t returns = r[14], flags = r[15], cls = r[16];
    const unsigned rn = returns & 15, nr = returns >> 4;
    bytes[14] = uint8_t((rn > 7 ? 7 : rn) | (nr > 7 ? 7 : nr) << 3 | (flags & 0xC0));
    bytes[15] = uint8_t((cls < 32 ? cls : 0) | (flags & 7) << 5);
    p.user_data = r[17];
    std::memcpy(bytes + offsetof(XLasPoint, point_source_id), r + 20, 2);
    std::memcpy(bytes + offsetof(XLasPoint, extended_scan_angle), r + 18, 2);
    p.scan_angle_rank = AngleRank(p.extended_scan_angle);
    bytes[22] = uint8_t(1 | ((flags >> 4) & 3) << 2 | (flags & 15) << 4);
    bytes[23] = cls;
    bytes[24] = returns;
    std::memset(p.dummy, 0, sizeof(p.dummy));
  }
  p.gps_time = m_Gps >= 0 ? Get<double>(r + m_Gps) : 0.0;
  if (m_Rgb >= 0) {
    p.rgb[0] = Get<uint16_t>(r + m_Rgb);
    p.rgb[1] = Get<uint16_t>(r + m_Rgb + 2);
    p.rgb[2] = Get<uint16_t>(r + m_Rgb + 4);
  } else {
    p.rgb[0] = p.rgb[1] = p.rgb[2] = 0;
  }
  p.rgb[3] = m_Nir >= 0 ? Get<uint16_t>(r + m_Nir) : 0;
  if (m_Wave >= 0)
    std::memcpy(p.wave_packet, r + m_Wave, sizeof(p.wave_packet));
  else
    std::memset(p.wave_packet, 0, sizeof(p.wave_packet));
  const uint32_t nbExtra = m_RecordLength - m_Size;
  p.num_extra_bytes = int32_t(nbExtra);
  p.extra_bytes = extra;
  if (nbExtra > 0) std::memcpy(extra, r + m_Size, nbExtra);
}

unsigned XLasPointCodec::ReturnNumber(const XLasPoint& p) const {
  if (m_Format < 6) return p.return_number;
  return p.extended_return_number != 0 ? p.extended_return_number : p.return_number;
}

void XLasPointCodec::Encode(const XLasPoint& p, uint8_t* r) const {
  std::memset(r, 0, m_RecordLength);
  Put<int32_t>(r, p.X);
  Put<int32_t>(r + 4, p.Y);
  Put<int32_t>(r + 8, p.Z);
  Put<uint16_t>(r + 12, p.intensity);
  if (m_Format < 6) {
    r[14] = uint8_t(p.return_number | p.number_of_returns << 3 | p.scan_direction_flag << 6 |
                    p.edge_of_flight_line << 7);
    r[15] = uint8_t(p.classification | p.synthetic_flag << 5 | p.keypoint_flag << 6 |
                    p.withheld_flag << 7);
    r[16] = uint8_t(p.scan_angle_rank);
    r[17] = p.user_data;
    Put<uint16_t>(r + 18, p.point_source_id);
  } else {
    const unsigned rn = ReturnNumber(p);
    const unsigned nr =
        p.extended_number_of_returns != 0 ? p.extended_number_of_returns : p.number_of_returns;
    const unsigned flags = p.extended_classification_flags | p.synthetic_flag |
                           p.keypoint_flag << 1 | p.withheld_flag << 2;
    r[14] = uint8_t(rn | nr << 4);
    r[15] = uint8_t(flags | p.extended_scanner_channel << 4 | p.scan_direction_flag << 6 |
                    p.edge_of_flight_line << 7);
    r[16] = p.extended_classification != 0 ? p.extended_classification : p.classification;
    r[17] = p.user_data;
    const int16_t angle = p.extended_scan_angle != 0
                              ? p.extended_scan_angle
                              : int16_t(std::lround(p.scan_angle_rank / 0.006));
    Put<int16_t>(r + 18, angle);
    Put<uint16_t>(r + 20, p.point_source_id);
  }
  if (m_Gps >= 0) Put<double>(r + m_Gps, p.gps_time);
  if (m_Rgb >= 0) {
    Put<uint16_t>(r + m_Rgb, p.rgb[0]);
    Put<uint16_t>(r + m_Rgb + 2, p.rgb[1]);
    Put<uint16_t>(r + m_Rgb + 4, p.rgb[2]);
  }
  if (m_Nir >= 0) Put<uint16_t>(r + m_Nir, p.rgb[3]);
  if (m_Wave >= 0) std::memcpy(r + m_Wave, p.wave_packet, sizeof(p.wave_packet));
  const uint32_t room = m_RecordLength - m_Size;
  if (room > 0 && p.num_extra_bytes > 0 && p.extra_bytes != nullptr)
    std::memcpy(r + m_Size, p.extra_bytes,
                uint32_t(p.num_extra_bytes) < room ? uint32_t(p.num_extra_bytes) : room);
}
