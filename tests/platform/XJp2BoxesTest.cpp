/*
 * Checks how JP2 and JPX files are split into boxes, how the image header and code-stream are
 * found in them, and how a header is written for an output image. Inputs are byte strings, either
 * typed in by hand or cut and rejoined from a file that opj_compress makes, so a case differs from
 * a valid file in one known place. Reading goes through a memory source into a header struct, and
 * failures are checked by lead-in and message. The last test closes the loop by reading back what
 * the writing functions produce.
 */
#include "XJp2Boxes.h"

#include <gtest/gtest.h>

#include "J2kFixtures.h"
#include "TestTools.h"

namespace {

// Box lengths are big-endian, so the highest byte goes first: 12 becomes 00 00 00 0C.
std::string Be32(uint32_t v) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
  return s;
}

// A box starts with a 32-bit length and a four-character type. Length 1 means that a 64-bit length
// follows the type, which makes the header 16 bytes instead of 8. Length 0 means the box runs to
// the end, so 4 + 4 + 6 bytes give 14. Any other length counts the header too, which is why 7 is
// refused.
TEST(XJp2BoxesTest, ReadsBoxHeadersWithinTheirBounds) {
  struct Case {
    std::string name, bytes;
    bool ok;
    uint64_t length, header;
  };
  // The long lengths are two 32-bit halves, high half first. Be32(0) + Be32(20) is 20, the 16
  // header bytes plus "1234", while Be32(1) + Be32(0) is 4294967296 and far exceeds the data.
  const Case cases[] = {
      {"plain", Be32(12) + "abcd" + "1234", true, 12, 8},
      {"long length", Be32(1) + "abcd" + Be32(0) + Be32(20) + "1234", true, 20, 16},
      {"to the end", Be32(0) + "abcd" + "123456", true, 14, 8},
      {"length below the header", Be32(7) + "abcd", false, 0, 0},
      {"past the end", Be32(13) + "abcd" + "1234", false, 0, 0},
      {"long length below its header", Be32(1) + "abcd" + Be32(0) + Be32(15), false, 0, 0},
      {"long length past the end", Be32(1) + "abcd" + Be32(1) + Be32(0), false, 0, 0},
      {"header cut", Be32(12) + "ab", false, 0, 0},
  };
  for (const Case& c : cases) {
    XJ2kMemorySource src(c.bytes);
    XJp2BoxHeader box;
    XJ2kError err;
    EXPECT_EQ(XJp2ReadBoxHeader(src, 0, c.bytes.size(), box, err), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(err.leadIn, "Error in JP2 File Format Support:");
      // After a refusal only the error is checked, since the expected length and header size of
      // such a case are placeholders.
      continue;
    }
    // The type is compared as a big-endian number: 'a' is 0x61 and ends up in the top byte.
    EXPECT_EQ(box.type, 0x61626364u) << c.name;
    EXPECT_EQ(box.length, c.length) << c.name;
    EXPECT_EQ(box.headerLength, c.header) << c.name;
  }
  // A box is bounded by its enclosing box, not only by the file.
  std::string bytes = Be32(12) + "abcd" + "1234";
  XJ2kMemorySource src(bytes);
  XJp2BoxHeader box;
  XJ2kError err;
  // The limit of 10 leaves room for the 8-byte header, so the refusal comes from the box length of
  // 12, although the source does hold 12 bytes.
  EXPECT_FALSE(XJp2ReadBoxHeader(src, 0, 10, box, err));
}

// Rebuilds a JP2 file with its jp2h content and its jp2c header replaced.
std::string Rebuild(const std::string& file, const std::string& jp2hContent,
                    const std::string& jp2cHeader) {
  std::string out;
  // Boxes keep their order, and those that aren't replaced are copied whole, header included. The
  // jp2c header is passed as raw bytes so that a case can choose any form of length, while the
  // code-stream behind it stays the same.
  for (const j2kfix::Box& b : j2kfix::Boxes(file)) {
    if (b.type == "jp2h")
      out += j2kfix::BoxBytes("jp2h", jp2hContent);
    else if (b.type == "jp2c")
      out += jp2cHeader + b.Content(file);
    else
      out += file.substr(b.offset, b.length);
  }
  return out;
}

// The same file branded JPX, with a reader-requirements box and a metadata box before
// its header.
std::string Jpx(const std::string& file) {
  std::string out;
  for (const j2kfix::Box& b : j2kfix::Boxes(file)) {
    if (b.type == "ftyp") {
      out += j2kfix::BoxBytes("ftyp", "jpx " + Be32(0) + "jpx jp2 ");
      // The explicit size of 9 is needed because the content has zero bytes, at which a plain C
      // string would end.
      out += j2kfix::BoxBytes("rreq", std::string("\x01\x80\x00\x01\x00\x05\x80\x00\x00", 9));
      out += j2kfix::BoxBytes("asoc", j2kfix::BoxBytes("lbl ", "gml.data"));
    } else {
      out += file.substr(b.offset, b.length);
    }
  }
  return out;
}

// The same image is wrapped in different box layouts, and each must give the same header values
// and the same code-stream bytes. This shows that the reader follows the box lengths and skips
// boxes it doesn't need, before the header or after the code-stream.
TEST(XJp2BoxesTest, ReadsTheHeaderAndFindsTheCodestream) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string name = j2kfix::Make(dir, "in.jp2", 61, 43, 3);
  ASSERT_FALSE(name.empty());
  std::string file = vtest::ReadFile(name);
  std::string jp2h, codestream;
  for (const j2kfix::Box& b : j2kfix::Boxes(file)) {
    if (b.type == "jp2h") jp2h = b.Content(file);
    if (b.type == "jp2c") codestream = b.Content(file);
  }
  ASSERT_FALSE(codestream.empty());
  size_t csLength = codestream.size();
  struct Case {
    std::string name, bytes;
  };
  // The long form adds 16 to the code-stream size, for the 4-byte marker length, the type and the
  // 8-byte length. The open-ended form relies on the code-stream box being the last one, as
  // everything up to the end of the file belongs to it.
  const Case cases[] = {
      {"as written", file},
      {"long code-stream box",
       Rebuild(file, jp2h, Be32(1) + "jp2c" + Be32(0) + Be32(uint32_t(csLength + 16)))},
      {"code-stream box to the end", Rebuild(file, jp2h, Be32(0) + "jp2c")},
      {"boxes after the code-stream", file + j2kfix::BoxBytes("xml ", "<a/>")},
      {"JPX with boxes before the header", Jpx(file)},
  };
  for (const Case& c : cases) {
    XJ2kMemorySource src(c.bytes);
    XJp2Header h;
    XJ2kError err;
    ASSERT_TRUE(XJp2ReadFile(src, h, err)) << c.name << ": " << err.text;
    EXPECT_EQ(h.ihdr.width, 61u);
    EXPECT_EQ(h.ihdr.height, 43u);
    EXPECT_EQ(h.ihdr.components, 3u);
    // The depth is stored minus one, so 7 stands for 8 unsigned bits.
    EXPECT_EQ(h.ihdr.bpc, 7u);
    EXPECT_TRUE(h.hasColour);
    EXPECT_EQ(h.codestreamLength, csLength) << c.name;
    // The offset counts from the start of the file and points behind the box header, whether that
    // takes 8 or 16 bytes.
    EXPECT_EQ(c.bytes.substr(h.codestreamOffset, h.codestreamLength), codestream) << c.name;
  }
}

TEST(XJp2BoxesTest, RefusesBrokenFilesWithAClearError) {
  VTEST_REQUIRE_TOOL("opj_compress");
  vtest::TempDir dir;
  std::string name = j2kfix::Make(dir, "in.jp2", 40, 30, 1, {"-n", "2"});
  ASSERT_FALSE(name.empty());
  std::string file = vtest::ReadFile(name);
  std::vector<j2kfix::Box> boxes = j2kfix::Boxes(file);
  // The cases below index boxes 2 and 3 directly, so another layout has to stop the test here.
  ASSERT_EQ(boxes.size(), 4u);  // jP, ftyp, jp2h, jp2c
  std::string jp2h = boxes[2].Content(file);
  struct Case {
    std::string name, bytes, message;
  };
  // An image header box takes 22 bytes, 8 of header and 14 of content, so substr(22) drops exactly
  // that box. Overwriting the first 4 bytes of the jp2h content changes only the length of its
  // first sub-box. The short image header has a consistent length, 8 + 12 = 20, and so must be
  // refused for its content size. The signature case leaves length and type alone and changes
  // bytes 8 to 11.
  const Case cases[] = {
      {"no code-stream box", file.substr(0, boxes[3].offset), "no contiguous code-stream box"},
      {"no header box", file.substr(0, boxes[2].offset) + file.substr(boxes[3].offset),
       "no JP2 header box"},
      {"no image header", Rebuild(file, jp2h.substr(22), file.substr(boxes[3].offset, 8)),
       "no image header box"},
      {"sub-box past its header box",
       Rebuild(file, Be32(200) + jp2h.substr(4), file.substr(boxes[3].offset, 8)),
       "runs past the end"},
      {"short image header",
       Rebuild(file, Be32(20) + "ihdr" + std::string(12, '\1'), file.substr(boxes[3].offset, 8)),
       "invalid length"},
      {"bad signature", file.substr(0, 8) + "xxxx" + file.substr(12), "signature box is malformed"},
      {"code-stream box past the end", file.substr(0, file.size() - 1), "runs past the end"},
  };
  for (const Case& c : cases) {
    XJ2kMemorySource src(c.bytes);
    XJp2Header h;
    XJ2kError err;
    EXPECT_FALSE(XJp2ReadFile(src, h, err)) << c.name;
    EXPECT_EQ(err.leadIn, "Error in JP2 File Format Support:") << c.name;
    EXPECT_NE(err.text.find(c.message), std::string::npos) << c.name << ": " << err.text;
  }
  // The second string starts with the two markers that open a bare code-stream. At 24 bytes it is
  // longer than the 12-byte signature box, so it must be rejected for its content, whereas the
  // 7-byte file is too short to hold the box.
  std::string shortFile = file.substr(0, 7),
              raw = std::string("\xFF\x4F\xFF\x51", 4) + std::string(20, '\0');
  EXPECT_TRUE(XJp2HasSignature(XJ2kMemorySource(file)));
  EXPECT_FALSE(XJp2HasSignature(XJ2kMemorySource(shortFile)));
  EXPECT_FALSE(XJp2HasSignature(XJ2kMemorySource(raw)));
}

TEST(XJp2BoxesTest, OutputHeaderKeepsOnlyTheEntriesOfKeptComponents) {
  // Component 0 goes through a three-column palette to channels 0-2, component 1
  // is used directly as channel 3, an opacity channel.
  XJp2Header in;
  in.ihdr.width = 10;
  in.ihdr.height = 5;
  in.ihdr.components = 2;
  in.ihdr.ipr = 1;
  in.hasColour = true;
  in.colour = {1, 0, 0, 0, 0, 0, 16};
  in.hasPalette = true;
  in.palette = {0, 1, 3, 7, 7, 7, 1, 2, 3};
  in.hasComponentMap = true;
  in.componentMap = {{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {1, 0, 0}};
  in.hasChannelDefs = true;
  in.channelDefs = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}};
  in.hasResolution = true;
  in.resolution = {1, 2, 3};

  XJ2kSize out;
  out.x1 = 5;
  out.y1 = 3;
  out.comps = {{1, 1, 8, false}};

  // Only component 1: no palette left, the opacity channel becomes channel 0.
  XJp2Header h = XJp2HeaderForOutput(in, 1, 1, out);
  EXPECT_EQ(h.ihdr.width, 5u);
  EXPECT_EQ(h.ihdr.height, 3u);
  EXPECT_EQ(h.ihdr.components, 1u);
  EXPECT_EQ(h.ihdr.bpc, 7u);
  EXPECT_EQ(h.ihdr.ipr, 1u);
  EXPECT_FALSE(h.hasPalette);
  ASSERT_EQ(h.componentMap.size(), 1u);
  // Kept components are renumbered from 0, so the map entry for component 1 now names component 0.
  // Type 0 marks direct use, without the palette.
  EXPECT_EQ(h.componentMap[0].component, 0u);
  EXPECT_EQ(h.componentMap[0].type, 0u);
  ASSERT_EQ(h.channelDefs.size(), 1u);
  EXPECT_EQ(h.channelDefs[0].channel, 0u);
  EXPECT_EQ(h.channelDefs[0].type, 1u);
  EXPECT_EQ(h.colour, in.colour);
  EXPECT_EQ(h.resolution, in.resolution);

  // Only component 0: the palette stays, the opacity channel goes.
  h = XJp2HeaderForOutput(in, 0, 1, out);
  EXPECT_TRUE(h.hasPalette);
  EXPECT_EQ(h.componentMap.size(), 3u);
  ASSERT_EQ(h.channelDefs.size(), 3u);
  EXPECT_EQ(h.channelDefs[2].channel, 2u);

  // Without a component map the channels are the components.
  in.hasComponentMap = false;
  in.hasPalette = false;
  in.ihdr.components = 4;
  h = XJp2HeaderForOutput(in, 2, 2, out);
  ASSERT_EQ(h.channelDefs.size(), 2u);
  EXPECT_EQ(h.channelDefs[0].channel, 0u);
  // Channel numbers shift from 2 and 3 to 0 and 1, but the association stays 3 because it names a
  // colour, not a channel.
  EXPECT_EQ(h.channelDefs[0].assoc, 3u);
  EXPECT_EQ(h.channelDefs[1].channel, 1u);
  EXPECT_EQ(h.channelDefs[1].type, 1u);

  // Bit depths that differ need their own box.
  out.comps = {{1, 1, 8, false}, {1, 1, 12, true}};
  h = XJp2HeaderForOutput(in, 0, 2, out);
  // The value 255 says that depths vary and are listed per component. Each is stored minus one,
  // with the top bit set for signed samples: 12 signed bits give 11 | 0x80 = 0x8B.
  EXPECT_EQ(h.ihdr.bpc, 255u);
  EXPECT_EQ(h.bitDepths, (std::vector<uint8_t>{7, 0x8B}));
}

TEST(XJp2BoxesTest, WrittenHeaderReadsBack) {
  XJp2Header h;
  h.ihdr.width = 300;
  h.ihdr.height = 200;
  h.ihdr.components = 2;
  h.ihdr.bpc = 255;
  h.bitDepths = {7, 11};
  h.hasColour = true;
  h.colour = {1, 0, 0, 0, 0, 0, 17};
  h.hasChannelDefs = true;
  h.channelDefs = {{1, 1, 0}};
  // Only the opening markers are real, so reading the file must locate the code-stream without
  // decoding it.
  std::string codestream = "\xFF\x4F\xFF\x51 not really";
  std::string file =
      XJp2HeaderBoxes(h) + XJp2BoxHeaderBytes(kJp2Codestream, codestream.size()) + codestream;
  std::vector<j2kfix::Box> boxes = j2kfix::Boxes(file);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].type, "jP  ");
  EXPECT_EQ(boxes[1].type, "ftyp");
  EXPECT_EQ(boxes[2].type, "jp2h");
  EXPECT_EQ(boxes[3].type, "jp2c");
  XJ2kMemorySource src(file);
  XJp2Header back;
  XJ2kError err;
  ASSERT_TRUE(XJp2ReadFile(src, back, err)) << err.text;
  EXPECT_EQ(back.ihdr.width, 300u);
  EXPECT_EQ(back.bitDepths, h.bitDepths);
  EXPECT_EQ(back.colour, h.colour);
  ASSERT_EQ(back.channelDefs.size(), 1u);
  EXPECT_EQ(back.channelDefs[0].type, 1u);
  EXPECT_EQ(file.substr(back.codestreamOffset, back.codestreamLength), codestream);
  // The function takes the content size, without the header. A content of 4 GiB no longer fits a
  // 32-bit length, so the 16-byte header form is required.
  EXPECT_EQ(XJp2BoxHeaderBytes(kJp2Codestream, 0x100000000ull).size(), 16u);
}

}  // namespace
