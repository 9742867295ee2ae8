/*
 * Collects encoded point records in a buffer and writes them behind a header that is written
 * twice, provisionally by Open and with the final counts and bounds by Close. Write and Inventory
 * are independent calls: the first stores a record, the second only counts the point. Flush reads
 * the header store given to Open and Close changes it, so the store must live until the writer is
 * closed. Once a flush fails, later writes are refused and the header stays as Open wrote it.
 */
#include "XLasWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;

bool WriteAll(int fd, const uint8_t* src, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, src, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    src += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

}  // namespace

// A file still open is completed here, but a failure is lost; a caller that needs the result calls
// Close itself.
XLasWriter::~XLasWriter() {
  std::string ignored;
  if (m_Fd >= 0) Close(ignored);
}

bool XLasWriter::Open(const char* path, XLasHeaderStore& header, std::string& error) {
  std::string bytes;
  // Layout and the codec's Setup run before the file is opened, so a header they refuse does not
  // truncate an existing file.
  if (!header.Layout(bytes, error)) return false;
  const XLasHeader& h = header.Header();
  if (!m_Codec.Setup(h.point_data_format, h.point_data_record_length)) {
    error = "cannot write point format " + std::to_string(h.point_data_format);
    return false;
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::string("cannot create ") + path + ": " + std::strerror(errno);
    return false;
  }
  if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0)) {
    error = std::string("cannot write ") + path;
    ::close(fd);
    return false;
  }
  m_Fd = fd;
  m_bFailed = false;
  m_Header = &header;
  m_Buffer.assign(std::max<size_t>(kBufferBytes, m_Codec.RecordLength()), 0);
  m_Used = 0;
  m_Written = 0;
  m_Count = 0;
  std::fill(m_ByReturn, m_ByReturn + 15, 0);
  return true;
}

bool XLasWriter::Flush(std::string& error) {
  if (m_Used == 0 || m_bFailed) return !m_bFailed;
  // m_Written includes the buffered records, so they are taken off to find where the first one
  // goes. With 34-byte records the second full flush has 61680 written and 30840 buffered, and
  // starts 30840 * 34 bytes into the point data.
  const uint64_t offset =
      uint64_t(m_Header->Header().offset_to_point_data) +
      (m_Written - m_Used / m_Codec.RecordLength()) * uint64_t(m_Codec.RecordLength());
  if (!WriteAll(m_Fd, m_Buffer.data(), m_Used, offset)) {
    m_bFailed = true;
    error = "cannot write the points";
    return false;
  }
  m_Used = 0;
  return true;
}

bool XLasWriter::Write(const XLasPoint& point, std::string& error) {
  if (m_Fd < 0) {
    error = "no writer open";
    return false;
  }
  if (m_bFailed) {
    error = "cannot write the points";
    return false;
  }
  if (m_Used + m_Codec.RecordLength() > m_Buffer.size() && !Flush(error)) return false;
  m_Codec.Encode(point, m_Buffer.data() + m_Used);
  m_Used += m_Codec.RecordLength();
  m_Written++;
  return true;
}

void XLasWriter::Inventory(const XLasPoint& p) {
  const int32_t xyz[3] = {p.X, p.Y, p.Z};
  for (int k = 0; k < 3; k++) {
    // The first point sets both bounds, whatever an earlier file left there, so the count may rise
    // only after this loop.
    if (m_Count == 0 || xyz[k] < m_Min[k]) m_Min[k] = xyz[k];
    if (m_Count == 0 || xyz[k] > m_Max[k]) m_Max[k] = xyz[k];
  }
  m_Count++;
  const unsigned r = m_Codec.ReturnNumber(p);
  if (r >= 1 && r <= 15) m_ByReturn[r - 1]++;
}

void XLasWriter::UpdateHeader() {
  XLasHeader& h = m_Header->Header();
  const bool inventory = m_Count > 0;
  const uint64_t count = inventory ? m_Count : m_Written;
  // Before version 1.4 there are only the 32-bit counts. From 1.4 on they are filled for formats 0
  // to 5 while the total fits, else set to zero, and the extended counts hold the numbers.
  const bool legacy = h.version_minor < 4 || (h.point_data_format < 6 && count <= 0xFFFFFFFFu);
  h.number_of_point_records = legacy ? uint32_t(std::min<uint64_t>(count, 0xFFFFFFFFu)) : 0;
  if (h.version_minor >= 4) h.extended_number_of_point_records = count;
  if (!inventory) return;
  for (int r = 0; r < 5; r++)
    h.number_of_points_by_return[r] = legacy ? uint32_t(m_ByReturn[r]) : 0;
  if (h.version_minor >= 4)
    for (int r = 0; r < 15; r++) h.extended_number_of_points_by_return[r] = m_ByReturn[r];
  const double scale[3] = {h.x_scale_factor, h.y_scale_factor, h.z_scale_factor};
  const double offset[3] = {h.x_offset, h.y_offset, h.z_offset};
  double lo[3], hi[3];
  for (int k = 0; k < 3; k++) {
    // With a negative scale the raw minimum gives the larger coordinate: raw 100 and 200 at scale
    // -0.01 and offset 0 become -1 and -2, hence the ordering.
    const double a = m_Min[k] * scale[k] + offset[k], b = m_Max[k] * scale[k] + offset[k];
    lo[k] = std::min(a, b);
    hi[k] = std::max(a, b);
  }
  h.min_x = lo[0];
  h.max_x = hi[0];
  h.min_y = lo[1];
  h.max_y = hi[1];
  h.min_z = lo[2];
  h.max_z = hi[2];
}

bool XLasWriter::Close(std::string& error) {
  if (m_Fd < 0) return true;
  bool ok = Flush(error);
  const uint64_t count = m_Count > 0 ? m_Count : m_Written;
  if (ok && m_Header->Header().version_minor < 4 && count > 0xFFFFFFFFu) {
    error = "too many points for the file's LAS version";
    ok = false;
  }
  if (ok) {
    UpdateHeader();
    const std::string bytes = m_Header->HeaderBlock();
    if (!WriteAll(m_Fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0)) {
      error = "cannot rewrite the header";
      ok = false;
    }
  }
  // The descriptor is closed after a failure too, but its own error is reported only when nothing
  // failed before, which keeps the first reason.
  if (::close(m_Fd) != 0 && ok) {
    error = "cannot close the file";
    ok = false;
  }
  m_Fd = -1;
  m_Header = nullptr;
  std::vector<uint8_t>().swap(m_Buffer);
  return ok;
}
