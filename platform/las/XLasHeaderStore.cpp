/*
 * Converts between the leading bytes of a LAS file and an XLasHeader whose pointers lead into
 * vectors owned by the store. One field table drives both directions: Parse copies file bytes into
 * the structure, and HeaderBlock copies them back out. Reading takes two steps, PointDataOffset on
 * the first bytes to learn how many are needed, then Parse on that many. Writing starts from a
 * header taken over by CopyFrom or Parse, and Layout recomputes its sizes before turning it into
 * bytes. The vectors are the real storage, so Relink must follow a change to them before the
 * header's pointers are used.
 */
#include "XLasHeaderStore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "XEndian.h"

namespace {

// One field of the header block: where it lies in the file, the size and number of its
// values, where it lies in the header structure, and the first LAS 1.x version that
// has it. The table reads like the format's own table.
struct Field {
  uint16_t file;
  uint8_t size;
  uint8_t count;
  // Offset inside XLasHeader, which differs from the file offset because the compiler pads the
  // structure while the file is packed: the record length sits at odd byte 105 in the file.
  size_t member;
  uint8_t minor;
};

// Size and count are typed by hand and not checked against the member, so a new row must match its
// type: an array of five uint32_t is size 4, count 5.
#define LAS_FIELD(file, member, size, count, minor) \
  { file, size, count, offsetof(XLasHeader, member), minor }

// The rows of a version end exactly at its StandardSize: 219 + 8 = 227 up to LAS 1.2, 227 + 8 =
// 235 for 1.3, and 255 + 15 x 8 = 375 for 1.4.
const Field kFields[] = {
    LAS_FIELD(4, file_source_id, 2, 1, 0),
    LAS_FIELD(6, global_encoding, 2, 1, 0),
    LAS_FIELD(8, project_id_data_1, 4, 1, 0),
    LAS_FIELD(12, project_id_data_2, 2, 1, 0),
    LAS_FIELD(14, project_id_data_3, 2, 1, 0),
    LAS_FIELD(16, project_id_data_4, 1, 8, 0),
    LAS_FIELD(24, version_major, 1, 1, 0),
    LAS_FIELD(25, version_minor, 1, 1, 0),
    LAS_FIELD(26, system_identifier, 1, 32, 0),
    LAS_FIELD(58, generating_software, 1, 32, 0),
    LAS_FIELD(90, file_creation_day, 2, 1, 0),
    LAS_FIELD(92, file_creation_year, 2, 1, 0),
    LAS_FIELD(94, header_size, 2, 1, 0),
    LAS_FIELD(96, offset_to_point_data, 4, 1, 0),
    LAS_FIELD(100, number_of_variable_length_records, 4, 1, 0),
    LAS_FIELD(104, point_data_format, 1, 1, 0),
    LAS_FIELD(105, point_data_record_length, 2, 1, 0),
    LAS_FIELD(107, number_of_point_records, 4, 1, 0),
    LAS_FIELD(111, number_of_points_by_return, 4, 5, 0),
    LAS_FIELD(131, x_scale_factor, 8, 1, 0),
    LAS_FIELD(139, y_scale_factor, 8, 1, 0),
    LAS_FIELD(147, z_scale_factor, 8, 1, 0),
    LAS_FIELD(155, x_offset, 8, 1, 0),
    LAS_FIELD(163, y_offset, 8, 1, 0),
    LAS_FIELD(171, z_offset, 8, 1, 0),
    LAS_FIELD(179, max_x, 8, 1, 0),
    LAS_FIELD(187, min_x, 8, 1, 0),
    LAS_FIELD(195, max_y, 8, 1, 0),
    LAS_FIELD(203, min_y, 8, 1, 0),
    LAS_FIELD(211, max_z, 8, 1, 0),
    LAS_FIELD(219, min_z, 8, 1, 0),
    LAS_FIELD(227, start_of_waveform_data_packet_record, 8, 1, 3),
    LAS_FIELD(235, start_of_first_extended_variable_length_record, 8, 1, 4),
    LAS_FIELD(243, number_of_extended_variable_length_records, 4, 1, 4),
    LAS_FIELD(247, extended_number_of_point_records, 8, 1, 4),
    LAS_FIELD(255, extended_number_of_points_by_return, 8, 15, 4),
};

#undef LAS_FIELD

const char kSignature[4] = {'L', 'A', 'S', 'F'};
constexpr uint32_t kVlrHeaderSize = 54;
// The record that marks a compressed point stream.
const char kCompressionUserId[] = "laszip encoded";
constexpr uint16_t kCompressionRecordId = 22204;

// Copies count little-endian values of size bytes from the file bytes to memory (or
// back), each value reversed on a big-endian machine.
void CopyValues(uint8_t* dst, const uint8_t* src, uint8_t size, uint8_t count) {
  // A byte copy, because file fields are not aligned for their type.
  std::memcpy(dst, src, size_t(size) * count);
  if (size > 1 && !XEndian::MachineLittleEndian())
    for (uint8_t k = 0; k < count; k++) std::reverse(dst + k * size, dst + (k + 1) * size);
}

uint16_t U16(const uint8_t* p) { return XEndian::Decode<uint16_t>(p, true); }
uint32_t U32(const uint8_t* p) { return XEndian::Decode<uint32_t>(p, true); }

void PutU16(uint8_t* p, uint16_t v) { CopyValues(p, reinterpret_cast<const uint8_t*>(&v), 2, 1); }

}  // namespace

XLasHeaderStore::XLasHeaderStore() { Clear(); }

// Zeroing the structure also nulls its pointers, so none is left leading into the emptied vectors.
void XLasHeaderStore::Clear() {
  std::memset(&m_Header, 0, sizeof(m_Header));
  m_InHeader.clear();
  m_AfterHeader.clear();
  m_Vlrs.clear();
  m_VlrData.clear();
}

// The result 0 doubles as the test for an unsupported version. Minor versions 0, 1 and 2 share the
// 227-byte header.
uint32_t XLasHeaderStore::StandardSize(uint8_t major, uint8_t minor) {
  if (major != 1 || minor > 4) return 0;
  return minor == 4 ? 375 : minor == 3 ? 235 : 227;
}

// A format byte with a compression bit set, such as 0x83, lies beyond the table and gives 0, which
// is why Parse deals with compression before it asks for the size.
uint32_t XLasHeaderStore::PointSize(uint8_t format) {
  static const uint8_t kSizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
  return format < sizeof(kSizes) ? kSizes[format] : 0;
}

// Points the header and its records at the vectors' present buffers and takes the counts from
// their sizes. Needed after every fill or swap, since either can move the buffers. An empty block
// becomes a null pointer with size 0.
void XLasHeaderStore::Relink() {
  m_Header.user_data_in_header_size = uint32_t(m_InHeader.size());
  m_Header.user_data_in_header = m_InHeader.empty() ? nullptr : m_InHeader.data();
  m_Header.user_data_after_header_size = uint32_t(m_AfterHeader.size());
  m_Header.user_data_after_header = m_AfterHeader.empty() ? nullptr : m_AfterHeader.data();
  for (size_t i = 0; i < m_Vlrs.size(); i++)
    m_Vlrs[i].data = m_VlrData[i].empty() ? nullptr : m_VlrData[i].data();
  m_Header.number_of_variable_length_records = uint32_t(m_Vlrs.size());
  m_Header.vlrs = m_Vlrs.empty() ? nullptr : m_Vlrs.data();
}

// Builds all copies in locals and takes them over only at the end, so a missing block or a failed
// allocation leaves the store as it was. Version and point format are not judged here; Layout does
// that.
bool XLasHeaderStore::CopyFrom(const XLasHeader& header, std::string& error) {
  // The caller may hand back the pointer it got from the handle, having edited the fields in
  // place.
  if (&header == &m_Header) return true;
  const auto block = [&error](const uint8_t* data, uint32_t size, std::vector<uint8_t>& out,
                              const char* what) {
    if (size > 0 && data == nullptr) {
      error = std::string("header without its ") + what;
      return false;
    }
    out.assign(data, data + size);
    return true;
  };
  std::vector<uint8_t> inHeader, afterHeader;
  if (!block(header.user_data_in_header, header.user_data_in_header_size, inHeader,
             "user data in header") ||
      !block(header.user_data_after_header, header.user_data_after_header_size, afterHeader,
             "user data after header"))
    return false;
  const uint32_t nbVlr = header.number_of_variable_length_records;
  if (nbVlr > 0 && header.vlrs == nullptr) {
    error = "header without its variable-length records";
    return false;
  }
  // These copies still carry the caller's data pointers. They serve as the source for the loop
  // below and are replaced in Relink.
  std::vector<XLasVlr> vlrs(header.vlrs, header.vlrs + nbVlr);
  std::vector<std::vector<uint8_t>> vlrData(nbVlr);
  for (uint32_t i = 0; i < nbVlr; i++)
    if (!block(vlrs[i].data, vlrs[i].record_length_after_header, vlrData[i],
               "variable-length record data"))
      return false;
  // From here on nothing allocates. The assignment brings in the caller's pointers, which Relink
  // overwrites once the swaps are done.
  m_Header = header;
  m_InHeader.swap(inHeader);
  m_AfterHeader.swap(afterHeader);
  m_Vlrs.swap(vlrs);
  m_VlrData.swap(vlrData);
  Relink();
  return true;
}

bool XLasHeaderStore::PointDataOffset(const uint8_t* bytes, size_t size, uint64_t fileSize,
                                      uint32_t& offset, std::string& error) {
  // 227 bytes is the shortest standard header, enough to reach the version, header size and offset
  // fields read below.
  if (size < 227 || std::memcmp(bytes, kSignature, 4) != 0) {
    error = "not a LAS file";
    return false;
  }
  const uint32_t standard = StandardSize(bytes[24], bytes[25]);
  if (standard == 0) {
    error =
        "unsupported LAS version " + std::to_string(bytes[24]) + "." + std::to_string(bytes[25]);
    return false;
  }
  const uint16_t headerSize = U16(bytes + 94);
  offset = U32(bytes + 96);
  if (headerSize < standard || size < standard) {
    error = "header shorter than its version's";
    return false;
  }
  // An offset equal to the file size is accepted: a file without points ends there.
  if (offset < headerSize || offset > fileSize) {
    error = "offset to the point data outside the file";
    return false;
  }
  return true;
}

// Clears the store first, and each later failure leaves it empty, so a rejected file never shows a
// half-filled header. The blocks are read in file order, with the point data checked last.
bool XLasHeaderStore::Parse(const uint8_t* bytes, size_t size, uint64_t fileSize, bool& compressed,
                            std::string& error) {
  Clear();
  compressed = false;
  uint32_t offset = 0;
  if (!PointDataOffset(bytes, size, fileSize, offset, error)) return false;
  // All later reads stay below offset, so this one test bounds them against the buffer.
  if (size < offset) {
    error = "file shorter than its header";
    return false;
  }
  const uint8_t minor = bytes[25];
  // Fields newer than the file's version are skipped and keep the 0 from Clear; their file
  // positions would hold other data.
  for (const Field& f : kFields)
    if (f.minor <= minor)
      CopyValues(reinterpret_cast<uint8_t*>(&m_Header) + f.member, bytes + f.file, f.size, f.count);

  const uint32_t standard = StandardSize(1, minor);
  // PointDataOffset has made sure that header_size is at least the standard size, so the range
  // cannot be reversed. A LAS 1.2 header declaring 235 bytes gives 235 - 227 = 8 user bytes.
  m_InHeader.assign(bytes + standard, bytes + m_Header.header_size);
  uint64_t pos = m_Header.header_size;
  const uint32_t nbVlr = m_Header.number_of_variable_length_records;
  for (uint32_t i = 0; i < nbVlr; i++) {
    // The record count comes from the file and may be far too large. Each record takes at least 54
    // bytes, so the loop stops at the first that does not fit before offset; pos is 64 bits wide,
    // so the sum cannot wrap.
    if (pos + kVlrHeaderSize > offset) {
      error = "variable-length records run past the point data";
      Clear();
      return false;
    }
    const uint8_t* p = bytes + pos;
    XLasVlr vlr;
    std::memset(&vlr, 0, sizeof(vlr));
    vlr.reserved = U16(p);
    std::memcpy(vlr.user_id, p + 2, 16);
    vlr.record_id = U16(p + 18);
    vlr.record_length_after_header = U16(p + 20);
    std::memcpy(vlr.description, p + 22, 32);
    pos += kVlrHeaderSize;
    // The data length needs its own check, since the 54-byte head may fit where its data does not.
    if (pos + vlr.record_length_after_header > offset) {
      error = "variable-length record runs past the point data";
      Clear();
      return false;
    }
    m_VlrData.emplace_back(bytes + pos, bytes + pos + vlr.record_length_after_header);
    pos += vlr.record_length_after_header;
    // Both the number and the name must match, as record numbers are only meaningful per user id.
    // The comparison is limited to 16 because a full-length user_id has no terminating zero.
    if (vlr.record_id == kCompressionRecordId &&
        std::strncmp(vlr.user_id, kCompressionUserId, 16) == 0)
      compressed = true;
    m_Vlrs.push_back(vlr);
  }
  // What lies between the last record and the points is kept for a later Layout. With a 227-byte
  // header, one record of 10 data bytes and offset 293, pos is 227 + 54 + 10 = 291 and 2 bytes
  // remain.
  m_AfterHeader.assign(bytes + pos, bytes + offset);
  Relink();

  if (m_Header.point_data_format & 0xC0) compressed = true;
  // The checks below assume plain fixed-length records, which a compressed stream does not have.
  if (compressed) return true;
  const uint32_t pointSize = PointSize(m_Header.point_data_format);
  if (pointSize == 0) {
    error = "unknown point format " + std::to_string(m_Header.point_data_format);
    Clear();
    return false;
  }
  // Longer records are accepted, the surplus being extra bytes. As pointSize is at least 20, this
  // also rules out a zero divisor below.
  if (m_Header.point_data_record_length < pointSize) {
    error = "point records shorter than their format";
    Clear();
    return false;
  }
  const uint64_t count = PointCount();
  // Dividing avoids the overflow that count x length could have with a 64-bit count. With a file
  // of 1000 bytes, offset 227 and 20-byte records, 773 / 20 = 38, so 39 points are refused.
  if (count > (fileSize - offset) / m_Header.point_data_record_length) {
    error = "file shorter than its " + std::to_string(count) + " points";
    Clear();
    return false;
  }
  return true;
}

// A nonzero 32-bit count wins even in LAS 1.4; the 64-bit count is used only when the older field
// is 0 there.
uint64_t XLasHeaderStore::PointCount() const {
  if (m_Header.number_of_point_records != 0 || m_Header.version_minor < 4)
    return m_Header.number_of_point_records;
  return m_Header.extended_number_of_point_records;
}

std::string XLasHeaderStore::HeaderBlock() const {
  const uint8_t minor = m_Header.version_minor;
  // The buffer is sized from the minor version while the loop below writes by table position, so
  // the version must be one StandardSize knows. Layout checks this before calling.
  std::string bytes(StandardSize(1, minor), '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(&bytes[0]);
  std::memcpy(out, kSignature, 4);
  for (const Field& f : kFields)
    if (f.minor <= minor)
      CopyValues(out + f.file, reinterpret_cast<const uint8_t*>(&m_Header) + f.member, f.size,
                 f.count);
  return bytes;
}

// All checks come before the first change, so a refusal leaves the header's fields alone. Sizes
// are taken from the store's vectors, not from the pointers and sizes in the header, so new blocks
// must come in through CopyFrom.
bool XLasHeaderStore::Layout(std::string& bytes, std::string& error) {
  const uint32_t standard = StandardSize(m_Header.version_major, m_Header.version_minor);
  if (standard == 0) {
    error = "cannot write LAS version " + std::to_string(m_Header.version_major) + "." +
            std::to_string(m_Header.version_minor);
    return false;
  }
  const uint32_t pointSize = PointSize(m_Header.point_data_format);
  if (pointSize == 0 || m_Header.point_data_record_length < pointSize) {
    error = "cannot write point format " + std::to_string(m_Header.point_data_format) +
            " in records of " + std::to_string(m_Header.point_data_record_length) + " bytes";
    return false;
  }
  // Summed in 64 bits so that the limits can be tested before narrowing: header_size has 16 bits
  // in the file, which leaves a LAS 1.4 header at most 65535 - 375 = 65160 user bytes.
  const uint64_t headerSize = uint64_t(standard) + m_InHeader.size();
  uint64_t offset = headerSize + m_AfterHeader.size();
  for (const XLasVlr& vlr : m_Vlrs) offset += kVlrHeaderSize + vlr.record_length_after_header;
  if (headerSize > 0xFFFF || offset > 0xFFFFFFFFu) {
    error = "header too large";
    return false;
  }
  // These three must be stored before HeaderBlock runs, since it writes the fields as they stand.
  m_Header.header_size = uint16_t(headerSize);
  m_Header.offset_to_point_data = uint32_t(offset);
  m_Header.number_of_variable_length_records = uint32_t(m_Vlrs.size());
  bytes = HeaderBlock();
  bytes.append(m_InHeader.begin(), m_InHeader.end());
  for (size_t i = 0; i < m_Vlrs.size(); i++) {
    const XLasVlr& vlr = m_Vlrs[i];
    uint8_t head[kVlrHeaderSize];
    PutU16(head, vlr.reserved);
    std::memcpy(head + 2, vlr.user_id, 16);
    PutU16(head + 18, vlr.record_id);
    PutU16(head + 20, vlr.record_length_after_header);
    std::memcpy(head + 22, vlr.description, 32);
    bytes.append(reinterpret_cast<const char*>(head), kVlrHeaderSize);
    // The data must be exactly record_length_after_header bytes long, as Parse and CopyFrom leave
    // it; otherwise the blocks would not add up to the offset already written.
    bytes.append(m_VlrData[i].begin(), m_VlrData[i].end());
  }
  // Last block, which brings the length of bytes to offset_to_point_data, where the first point
  // record belongs.
  bytes.append(m_AfterHeader.begin(), m_AfterHeader.end());
  return true;
}
