/*
 * Checks that XEndian moves values between memory and a stream in a stated byte order, using
 * string streams. The flag given to Read, ReadArray and Write is true for little-endian data in
 * the stream. The expected results assume a little-endian machine, where false means that the
 * bytes are reversed.
 */
#include "XEndian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

std::istringstream Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return std::istringstream(s);
}

}  // namespace

TEST(XEndian, ReadsFourBytesInEitherOrder) {
  XEndian endian;
  ASSERT_TRUE(endian.LittleEndian());
  uint32_t value = 0;
  auto big = Bytes({0, 0, 0, 1});
  EXPECT_TRUE(endian.Read(&big, false, &value, 4));
  EXPECT_EQ(value, 1u);
  auto little = Bytes({0, 0, 0, 1});
  EXPECT_TRUE(endian.Read(&little, true, &value, 4));
  // Read as little-endian, the last byte is the most significant, so the 1 lands in bits 24 to 31.
  EXPECT_EQ(value, 1u << 24);

  uint16_t shortValue = 0;
  auto two = Bytes({0x12, 0x34});
  EXPECT_TRUE(endian.Read(&two, false, &shortValue, 2));
  EXPECT_EQ(shortValue, 0x1234);
}

TEST(XEndian, ReadArrayReversesEachValueSeparately) {
  const double values[3] = {1.5, -2.25, 1e300};
  std::string data;
  for (double v : values) {
    char b[8];
    std::memcpy(b, &v, 8);
    for (int i = 7; i >= 0; i--) data += b[i];  // big-endian
  }
  XEndian endian;
  double read[3] = {0, 0, 0};
  std::istringstream big(data);
  // Reversing the 24 bytes as one block would also reverse the order of the values, putting 1e300
  // in read[0]; each group of 8 must be swapped on its own.
  EXPECT_TRUE(endian.ReadArray(&big, false, read, 8, 3));
  for (int i = 0; i < 3; i++) EXPECT_EQ(read[i], values[i]);

  // Same order as the machine: one plain read.
  std::string native(reinterpret_cast<const char*>(values), sizeof(values));
  std::istringstream little(native);
  double plain[3] = {0, 0, 0};
  EXPECT_TRUE(endian.ReadArray(&little, true, plain, 8, 3));
  for (int i = 0; i < 3; i++) EXPECT_EQ(plain[i], values[i]);
}

TEST(XEndian, WritesInTheStatedOrder) {
  XEndian endian;
  const uint32_t value = 0x01020304;
  std::ostringstream big, little;
  EXPECT_TRUE(endian.Write(&big, false, &value, 4));
  EXPECT_TRUE(endian.Write(&little, true, &value, 4));
  EXPECT_EQ(big.str(), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(little.str(), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(value, 0x01020304u);  // the source is left alone

  char bytes[3] = {'a', 'b', 'c'};
  endian.Swap(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), "cba");
}

TEST(XEndian, RefusesLengthsOutsideOneToSixtyFour) {
  XEndian endian;
  std::string data(200, '\x5a');
  char dest[200];
  // Two values of 65 bytes take 130, which fits both 200-byte buffers, so that refusal comes from
  // the length limit and not from a lack of data.
  for (int len : {0, -1, 65, 1000}) {
    SCOPED_TRACE(len);
    std::memset(dest, 0, sizeof(dest));
    std::istringstream in(data);
    EXPECT_FALSE(endian.Read(&in, false, dest, len));
    EXPECT_FALSE(endian.ReadArray(&in, false, dest, len, 2));
    EXPECT_FALSE(endian.ReadArray(&in, true, dest, len, 2));
    // tellg gives -1 on a failed stream, so 0 also shows that the refusals did not set its fail
    // state.
    EXPECT_EQ(in.tellg(), 0);  // nothing read
    EXPECT_EQ(dest[0], 0);
    std::ostringstream out;
    EXPECT_FALSE(endian.Write(&out, false, data.data(), len));
    EXPECT_TRUE(out.str().empty());
  }
  // 64 bytes is the largest value accepted.
  std::istringstream in(data);
  EXPECT_TRUE(endian.Read(&in, false, dest, 64));
}

TEST(XEndian, ShortReadReportsFailure) {
  XEndian endian;
  uint32_t value = 0;
  auto in = Bytes({1, 2});
  EXPECT_FALSE(endian.Read(&in, false, &value, 4));
  double d[2];
  // Nine bytes hold one whole double and one byte of the second; a partly filled array counts as a
  // failure.
  auto in2 = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_FALSE(endian.ReadArray(&in2, false, d, 8, 2));
  EXPECT_FALSE(endian.Read(nullptr, false, &value, 4));
}
