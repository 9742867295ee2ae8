/*
 * Moves fixed-size values between streams and memory, reversing the bytes when the stated order
 * differs from the machine's, found at construction. A reversed Read and every Write pass through
 * m_Buffer, which Swap reverses by way of m_Reversed. ReadArray reads one block when the orders
 * agree, otherwise value by value through Read.
 */
#include "XEndian.h"

#include <cstring>

XEndian::XEndian() : m_bLittleEndian(MachineLittleEndian()) {
  std::memset(m_Buffer, 0, sizeof(m_Buffer));
  std::memset(m_Reversed, 0, sizeof(m_Reversed));
}

XEndian::~XEndian() = default;

bool XEndian::Read(std::istream* in, bool littleEndianData, void* dest, int len) {
  if (!in || !dest || !ValidLength(len)) return false;
  if (littleEndianData == m_bLittleEndian) {
    in->read(static_cast<char*>(dest), len);
    return in->good();
  }
  in->read(reinterpret_cast<char*>(m_Buffer), len);
  std::streamsize got = in->gcount();
  if (got == len) {
    Swap(m_Buffer, len);
    std::memcpy(dest, m_Buffer, size_t(len));
  } else if (got > 0) {
    // A short read leaves the destination partly filled, as an unreversed read does.
    std::memcpy(dest, m_Buffer, size_t(got));
  }
  return in->good();
}

bool XEndian::ReadArray(std::istream* in, bool littleEndianData, void* dest, int len,
                        uint32_t count) {
  if (!in || !dest || !ValidLength(len)) return false;
  if (littleEndianData == m_bLittleEndian) {
    // Widened before multiplying: 600,000,000 values of 8 bytes make 4,800,000,000, too many for
    // 32 bits.
    in->read(static_cast<char*>(dest), std::streamsize(len) * std::streamsize(count));
    return in->good();
  }
  char* out = static_cast<char*>(dest);
  for (uint32_t i = 0; i < count; i++, out += len)
    if (!Read(in, littleEndianData, out, len)) return false;
  return in->good();
}

bool XEndian::Write(std::ostream* out, bool littleEndianData, const void* src, int len) {
  if (!out || !src || !ValidLength(len)) return false;
  // Swapping a copy leaves the caller's value unchanged.
  std::memcpy(m_Buffer, src, size_t(len));
  if (littleEndianData != m_bLittleEndian) Swap(m_Buffer, len);
  out->write(reinterpret_cast<const char*>(m_Buffer), len);
  return out->good();
}

void XEndian::Swap(void* bytes, int len) {
  if (!bytes || !ValidLength(len)) return;
  uint8_t* b = static_cast<uint8_t*>(bytes);
  // A second buffer keeps bytes from being overwritten before they are read: 01 02 03 04 becomes
  // 04 03 02 01.
  for (int i = 0; i < len; i++) m_Reversed[i] = b[len - 1 - i];
  std::memcpy(b, m_Reversed, size_t(len));
}
