#include "XLasPointCodec.h"

#include <cmath>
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
  const long degrees = std::lround(angle * 0.006);
  return int8_t(degrees < -128 ? -128 : degrees > 127 ? 127 : degrees);
}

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
  p.X = Get<int32_t>(r);
  p.Y = Get<int32_t>(r + 4);
  p.Z = Get<int32_t>(r + 8);
  p.intensity = Get<uint16_t>(r + 12);
  if (m_Format < 6) {
    const uint8_t returns = r[14], cls = r[15];
    p.return_number = returns & 7;
    p.number_of_returns = (returns >> 3) & 7;
    p.scan_direction_flag = (returns >> 6) & 1;
    p.edge_of_flight_line = returns >> 7;
    p.classification = cls & 31;
    p.synthetic_flag = (cls >> 5) & 1;
    p.keypoint_flag = (cls >> 6) & 1;
    p.withheld_flag = cls >> 7;
    p.scan_angle_rank = int8_t(r[16]);
    p.user_data = r[17];
    p.point_source_id = Get<uint16_t>(r + 18);
    p.extended_scan_angle = 0;
    p.extended_point_type = 0;
    p.extended_scanner_channel = 0;
    p.extended_classification_flags = 0;
    p.extended_classification = 0;
    p.extended_return_number = 0;
    p.extended_number_of_returns = 0;
  } else {
    const uint8_t returns = r[14], flags = r[15], cls = r[16];
    p.extended_return_number = returns & 15;
    p.extended_number_of_returns = returns >> 4;
    p.extended_classification_flags = flags & 15;
    p.extended_scanner_channel = (flags >> 4) & 3;
    p.scan_direction_flag = (flags >> 6) & 1;
    p.edge_of_flight_line = flags >> 7;
    p.extended_classification = cls;
    p.user_data = r[17];
    p.extended_scan_angle = Get<int16_t>(r + 18);
    p.point_source_id = Get<uint16_t>(r + 20);
    p.extended_point_type = 1;
    const unsigned rn = returns & 15, nr = returns >> 4;
    p.return_number = rn > 7 ? 7 : rn;
    p.number_of_returns = nr > 7 ? 7 : nr;
    p.classification = cls < 32 ? cls : 0;
    p.synthetic_flag = flags & 1;
    p.keypoint_flag = (flags >> 1) & 1;
    p.withheld_flag = (flags >> 2) & 1;
    p.scan_angle_rank = AngleRank(p.extended_scan_angle);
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
