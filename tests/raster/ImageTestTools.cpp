/*
 * Reads and writes binary PNM images and takes JP2 files apart into their top-level boxes, or
 * builds such boxes. Both formats store numbers of several bytes high byte first, whatever the
 * machine, so the code shifts bytes instead of copying integers. ReadPnm takes its three header
 * numbers through Number, in file order, and sets ok only once the samples are all read.
 */
#include "ImageTestTools.h"

#include <cctype>
#include <cstdlib>

#include "TestTools.h"

namespace itest {

namespace {

// Next header number of a PNM, skipping blanks and comments.
bool Number(const std::string& s, size_t& pos, uint32_t& v) {
  // Goes round again after a comment, because more blanks or another comment may follow it.
  for (;;) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) pos++;
    if (pos < s.size() && s[pos] == '#') {
      while (pos < s.size() && s[pos] != '\n') pos++;
      continue;
    }
    break;
  }
  size_t start = pos;
  v = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
    v = v * 10 + uint32_t(s[pos++] - '0');
  // False when no digit stood here, which makes ReadPnm give up on the header.
  return pos > start;
}

}  // namespace

std::vector<uint8_t> Pnm::Bytes() const {
  // Each value is cut to its low 8 bits, so this suits only images whose maxval is at most 255.
  return std::vector<uint8_t>(values.begin(), values.end());
}

Pnm ReadPnm(const std::string& path) {
  Pnm p;
  std::string s = vtest::ReadFile(path);
  if (s.size() < 2 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return p;
  p.samples = s[1] == '5' ? 1 : 3;
  size_t pos = 2;
  if (!Number(s, pos, p.width) || !Number(s, pos, p.height) || !Number(s, pos, p.maxval)) return p;
  // Just one byte is skipped, since the first sample may itself have the value of a blank.
  pos++;  // the single blank after maxval
  size_t n = size_t(p.width) * p.height * p.samples, bytes = p.maxval > 255 ? 2 : 1;
  // A file shorter than its header promises is refused before its samples are touched; longer ones
  // are accepted and the rest is ignored.
  if (s.size() < pos + n * bytes) return p;
  p.values.resize(n);
  for (size_t i = 0; i < n; i++) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data() + pos + i * bytes);
    p.values[i] = bytes == 2 ? uint16_t((b[0] << 8) | b[1]) : b[0];
  }
  p.ok = true;
  return p;
}

std::string MakePnm(uint32_t width, uint32_t height, uint32_t samples, uint32_t maxval,
                    const std::vector<uint16_t>& values) {
  std::string s = std::string(samples == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                  std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
  for (uint16_t v : values) {
    if (maxval > 255) s += char(v >> 8);
    s += char(v & 0xFF);
  }
  return s;
}

static std::string U32(uint64_t v) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
  return s;
}

std::string Box(const std::string& type, const std::string& content) {
  // The length counts its own 4 bytes and the 4 of the type: a content of 5 bytes gives 13.
  return U32(content.size() + 8) + type + content;
}

std::vector<TopBox> TopBoxes(const std::string& bytes) {
  std::vector<TopBox> boxes;
  uint64_t pos = 0;
  auto u32 = [&](uint64_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  while (pos + 8 <= bytes.size()) {
    TopBox b;
    b.offset = pos;
    b.length = u32(pos);
    b.type = bytes.substr(pos + 4, 4);
    if (b.length == 1) b.length = (u32(pos + 8) << 32) | u32(pos + 12);
    // A length of 0 means that the box runs to the end of the file.
    if (b.length == 0) b.length = bytes.size() - pos;
    if (b.length < 8) break;
    boxes.push_back(b);
    pos += b.length;
  }
  return boxes;
}

std::string UuidBytes(const std::string& hex) {
  std::string s;
  // Takes two digits a byte, so "0aff" gives the bytes 10 and 255; an odd last digit is left out.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  return s;
}

}  // namespace itest
