/*
 * Checks how the classic and BigTIFF readers turn a file's directories into tag values. Two tests
 * use real files and compare the readers with what the libtiff and GDAL tools report; the others
 * build small files in memory for chosen layouts and damage. Most in-memory files go through
 * Parse, which reads the directory list first and then the tags of the current directory from the
 * same stream. For several directories the order is ReadIfdList once, then SetIfd and ReadTags
 * before each one's values are looked at.
 */
#include "XTiffReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "RasterTestTools.h"
#include "TestTools.h"
#include "XTiffWriter.h"

using rtest::HEntry;
using rtest::TiffBuilder;

namespace {

// The directory reader that fits the file's magic.
std::unique_ptr<XBaseTiffReader> ReaderFor(const std::string& bytes) {
  // The magic number after the two byte-order letters is 42 for classic and 43 for BigTIFF. 43 is
  // stored as 2B 00 in little-endian files and 00 2B in big-endian ones, so checking both bytes
  // avoids decoding the byte order.
  if (bytes.size() > 3 && (uint8_t(bytes[2]) == 43 || uint8_t(bytes[3]) == 43))
    return std::make_unique<XBigTiffReader>();
  return std::make_unique<XTiffReader>();
}

// A tag missing from the dump gives `absent`, so callers pass what the reader should then report:
// the TIFF default, or 0.
uint64_t Scalar(const rtest::Dump& dump, size_t ifd, int tag, uint64_t absent) {
  const rtest::DumpEntry* e = dump.Find(ifd, tag);
  return e ? e->Numbers().at(0) : absent;
}

std::vector<uint64_t> Array(const rtest::Dump& dump, size_t ifd, int tag) {
  const rtest::DumpEntry* e = dump.Find(ifd, tag);
  return e ? e->Numbers() : std::vector<uint64_t>();
}

// A null pointer becomes an empty vector, as does a missing tag in the overload above, so absent
// arrays compare equal.
std::vector<uint64_t> Array(const uint64_t* values, uint32_t count) {
  return values ? std::vector<uint64_t>(values, values + count) : std::vector<uint64_t>();
}

// Parses `bytes` with a fresh reader of the given kind.
struct Parsed {
  std::unique_ptr<XBaseTiffReader> reader;
  std::istringstream in;
  bool list = false;
  bool tags = false;
};
std::unique_ptr<Parsed> Parse(const std::string& bytes, bool big) {
  auto p = std::make_unique<Parsed>();
  if (big)
    p->reader = std::make_unique<XBigTiffReader>();
  else
    p->reader = std::make_unique<XTiffReader>();
  p->in.str(bytes);
  p->list = p->reader->ReadIfdList(&p->in);
  if (p->list) p->tags = p->reader->ReadTags(&p->in);
  return p;
}

// A one-strip grey image of 4 x 2 pixels whose entries the caller completes.
std::vector<HEntry> BaseEntries() {
  // Height 2, 8 bits, 2 rows per strip and 8 bytes in the strip, which is 4 x 2 x 1 byte. Width
  // (256) and strip offset (273) are left out because their types vary from case to case.
  return {{257, 3, 1, {2}}, {258, 3, 1, {8}}, {278, 4, 1, {2}}, {279, 4, 1, {8}}};
}

}  // namespace

TEST(XTiffReader, DirectoriesAsLibtiffSeesThem) {
  VTEST_REQUIRE_TOOL("tiffcp");
  VTEST_REQUIRE_TOOL("tiffdump");
  VTEST_REQUIRE_TOOL("tiffinfo");
  vtest::TempDir dir;
  const std::string src = dir.File("src.tif");
  std::vector<uint8_t> rgb = rtest::Texture(300, 200, 3);
  XTiffWriter writer;
  ASSERT_TRUE(writer.Write(src.c_str(), 300, 200, 3, 8, rgb.data()));

  struct Fixture {
    const char* name;
    std::vector<std::string> args;
  } fixtures[] = {
      {"le.tif", {"-r", "7", "-L", src}},
      {"be.tif", {"-r", "7", "-B", src}},
      {"tiled.tif", {"-t", "-w", "256", "-l", "256", src}},
      {"big.tif", {"-8", src}},
      {"pages.tif", {"-r", "7", "-B", src, src, dir.File("tiled.tif")}},
  };
  // Order matters: pages.tif takes tiled.tif as an input, so that file must be written first. With
  // 7 rows per strip, 200 rows make 29 strips, too many offsets for an entry, so the reader has to
  // follow them out of line.
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::string path = dir.File(f.name);
    std::vector<std::string> argv = {"tiffcp"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    argv.push_back(path);
    ASSERT_EQ(vtest::RunProgram(argv).status, 0);

    rtest::Dump dump = rtest::TiffDump(path);
    ASSERT_TRUE(dump.ok);
    const std::string bytes = vtest::ReadFile(path);
    std::unique_ptr<XBaseTiffReader> reader = ReaderFor(bytes);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(reader->ReadIfdList(&in));
    ASSERT_EQ(int(reader->NbIfd()), rtest::TiffInfoPages(path));
    ASSERT_EQ(reader->NbIfd(), dump.ifds.size());
    EXPECT_EQ(reader->LittleEndian(), bytes[0] == 'I');
    for (uint32_t i = 0; i < reader->NbIfd(); i++) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(reader->SetIfd(i));
      ASSERT_TRUE(reader->ReadTags(&in));
      EXPECT_EQ(reader->Width(), Scalar(dump, i, 256, 0));
      EXPECT_EQ(reader->Height(), Scalar(dump, i, 257, 0));
      EXPECT_EQ(reader->RowsPerStrip(), Scalar(dump, i, 278, 0));
      EXPECT_EQ(reader->TileWidth(), Scalar(dump, i, 322, 0));
      EXPECT_EQ(reader->TileLength(), Scalar(dump, i, 323, 0));
      // A file may omit tags that hold their TIFF default. The fallback of 1 means no compression,
      // interleaved samples, one bit, one sample and unsigned data.
      EXPECT_EQ(reader->Compression(), Scalar(dump, i, 259, 1));
      EXPECT_EQ(reader->Photometric(), Scalar(dump, i, 262, 0));
      EXPECT_EQ(reader->PlanarConfiguration(), Scalar(dump, i, 284, 1));
      EXPECT_EQ(reader->BitsPerSample(), Scalar(dump, i, 258, 1));
      EXPECT_EQ(reader->SamplesPerPixel(), Scalar(dump, i, 277, 1));
      EXPECT_EQ(reader->SampleFormat(), Scalar(dump, i, 339, 1));
      EXPECT_EQ(Array(reader->StripOffsets(), reader->NbStripOffsets()), Array(dump, i, 273));
      EXPECT_EQ(Array(reader->StripByteCounts(), reader->NbStripByteCounts()), Array(dump, i, 279));
      EXPECT_EQ(Array(reader->TileOffsets(), reader->NbTileOffsets()), Array(dump, i, 324));
      EXPECT_EQ(Array(reader->TileByteCounts(), reader->NbTileByteCounts()), Array(dump, i, 325));
    }
    EXPECT_FALSE(reader->SetIfd(reader->NbIfd()));
    EXPECT_EQ(reader->CurrentIfd(), reader->NbIfd() - 1);
  }
}

// Short values sit directly in the entry's value field, left-aligned. In a big-endian classic file
// the SHORT 4 is stored as 00 04 00 00; read as a 32-bit number it would be 262144, so the reader
// has to go by the entry type.
TEST(XTiffReader, ValuesHeldInTheEntry) {
  // Each file holds one strip at offset 200; only the byte order and the entry types
  // differ.
  struct Case {
    const char* name;
    bool little, big;
    uint16_t widthType, offsetType;
  } table[] = {
      {"II SHORT", true, false, 3, 3},         {"MM SHORT", false, false, 3, 3},
      {"II LONG", true, false, 4, 4},          {"MM LONG", false, false, 4, 4},
      {"II BigTIFF", true, true, 3, 16},       {"MM BigTIFF", false, true, 4, 16},
      {"MM BigTIFF SHORT", false, true, 3, 3},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    TiffBuilder b(c.little, c.big);
    b.Header(c.big ? 16 : 8);
    std::vector<HEntry> entries = BaseEntries();
    entries.push_back({256, c.widthType, 1, {4}});
    entries.push_back({273, c.offsetType, 1, {200}});
    entries.push_back({339, 3, 1, {2}});
    b.Ifd(entries, 0);
    // Extends the file to the end of the strip, 200 + 8 bytes, so that the offset and byte count
    // stay inside it.
    b.PadTo(208);
    auto p = Parse(b.Bytes(), c.big);
    ASSERT_TRUE(p->list);
    ASSERT_TRUE(p->tags);
    EXPECT_EQ(p->reader->Width(), 4u);
    EXPECT_EQ(p->reader->Height(), 2u);
    EXPECT_EQ(p->reader->SampleFormat(), 2);
    ASSERT_EQ(p->reader->NbStripOffsets(), 1u);
    EXPECT_EQ(p->reader->StripOffsets()[0], 200u);
    EXPECT_EQ(p->reader->StripByteCounts()[0], 8u);
    uint32_t n = 0;
    uint64_t *offsets = nullptr, *counts = nullptr;
    ASSERT_TRUE(p->reader->CopyStripOffsets(&n, &offsets, &counts));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(offsets[0], 200u);
    delete[] offsets;
    delete[] counts;
    EXPECT_FALSE(p->reader->CopyTileOffsets(&n, &offsets, &counts));
  }
}

TEST(XTiffReader, DefaultsAndOutOfLineArrays) {
  // Two SHORT strip offsets fit in a classic entry, three go out of line; the
  // bits per sample of three samples are out of line as well; absent tags give
  // their defaults.
  for (bool little : {true, false}) {
    SCOPED_TRACE(little);
    TiffBuilder b(little, false);
    // The directory position is unknown until the value arrays are written, so the header first
    // gets 0 and the real offset is patched in at byte 4 further down.
    b.Header(0);
    uint64_t bits = b.Values({16, 16, 16}, 2);
    uint64_t offsets = b.Values({300, 400, 500}, 2);
    uint64_t counts = b.Values({90, 90, 90}, 4);
    uint64_t ifd = b.Ifd({{256, 4, 1, {15}},
                          {257, 4, 1, {3}},
                          {258, 3, 3, {}, bits},
                          {273, 3, 3, {}, offsets},
                          {277, 3, 1, {3}},
                          {278, 3, 1, {1}},
                          {279, 4, 3, {}, counts}},
                         0);
    b.PutAt(4, ifd, 4);
    b.PadTo(600);
    auto p = Parse(b.Bytes(), false);
    ASSERT_TRUE(p->tags);
    XBaseTiffReader& r = *p->reader;
    EXPECT_EQ(r.BitsPerSample(), 16);
    EXPECT_EQ(Array(r.StripOffsets(), r.NbStripOffsets()), (std::vector<uint64_t>{300, 400, 500}));
    EXPECT_EQ(Array(r.StripByteCounts(), r.NbStripByteCounts()),
              (std::vector<uint64_t>{90, 90, 90}));
    // The tags behind the next checks are all absent. Subsampling defaults to 2 both ways, and
    // missing tables are null pointers.
    EXPECT_EQ(r.Compression(), 1);
    EXPECT_EQ(r.Predictor(), 1);
    EXPECT_EQ(r.Photometric(), 0);
    EXPECT_EQ(r.PlanarConfiguration(), 1);
    EXPECT_EQ(r.SampleFormat(), 1);
    EXPECT_EQ(r.NewSubfileType(), 0u);
    EXPECT_EQ(r.SubSampling(0), 2);
    EXPECT_EQ(r.SubSampling(1), 2);
    EXPECT_EQ(r.PixelSize(), 0.);
    EXPECT_EQ(r.ColorMap(), nullptr);
    EXPECT_EQ(r.JpegTables(), nullptr);
  }
}

TEST(XTiffReader, ColorMapTablesAndSubsampling) {
  TiffBuilder b(false, false);
  b.Header(0);
  std::vector<uint64_t> map(768);
  for (size_t i = 0; i < 768; i++) map[i] = i * 80;
  uint64_t mapAt = b.Values(map, 2);
  // Five bytes exceed the 4-byte value field, so they go out of line. The trailing zero is data:
  // the length has to come from the entry's count, not from a terminator.
  uint64_t tables = b.Values({0xff, 0xd8, 0xff, 0xd9, 0x00}, 1);
  uint64_t ifd = b.Ifd({{256, 3, 1, {4}},
                        {262, 3, 1, {3}},
                        {320, 3, 768, {}, mapAt},
                        {347, 7, 5, {}, tables},
                        {530, 3, 2, {2, 1}}},
                       0);
  b.PutAt(4, ifd, 4);
  auto p = Parse(b.Bytes(), false);
  ASSERT_TRUE(p->tags);
  XBaseTiffReader& r = *p->reader;
  uint16_t* copy = nullptr;
  uint16_t count = 0;
  ASSERT_TRUE(r.CopyColorMap(&copy, &count));
  ASSERT_EQ(count, 768);
  EXPECT_EQ(copy[767], 767 * 80);
  EXPECT_EQ(copy[256], 256 * 80);
  delete[] copy;
  uint8_t* jpeg = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(r.CopyJpegTables(&jpeg, &length));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(jpeg), length),
            std::string("\xff\xd8\xff\xd9\x00", 5));
  delete[] jpeg;
  EXPECT_EQ(r.SubSampling(0), 2);
  EXPECT_EQ(r.SubSampling(1), 1);

  // Without the palette photometric, the map is not read.
  b.PutAt(ifd + 2 + 12 + 8, 2, 2);
  auto rgb = Parse(b.Bytes(), false);
  ASSERT_TRUE(rgb->tags);
  EXPECT_FALSE(rgb->reader->CopyColorMap(&copy, &count));
}

// The corners span 1000 units over 2000 columns and 500 over 1000 rows, hence a pixel of 0.5.
// Values are compared with GDAL's answer and with the command line's own figures.
TEST(XTiffReader, GeoTiffOriginFromGdal) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  const std::string src = dir.File("src.tif"), geo = dir.File("geo.tif");
  std::vector<uint8_t> grey(2000 * 1000, 128);
  XTiffWriter writer;
  ASSERT_TRUE(writer.Write(src.c_str(), 2000, 1000, 1, 8, grey.data()));
  ASSERT_EQ(vtest::RunProgram({"gdal_translate", "-q", "-a_srs", "EPSG:2154", "-a_ullr", "650000",
                               "6860000", "651000", "6859500", src, geo})
                .status,
            0);
  double x, y, sx, sy;
  ASSERT_TRUE(rtest::GdalOrigin(geo, &x, &y, &sx, &sy));
  std::ifstream in(geo, std::ios::binary);
  XTiffReader reader;
  ASSERT_TRUE(reader.ReadIfdList(&in));
  ASSERT_TRUE(reader.ReadTags(&in));
  EXPECT_DOUBLE_EQ(reader.X0(), x);
  EXPECT_DOUBLE_EQ(reader.Y0(), y);
  EXPECT_DOUBLE_EQ(reader.PixelSize(), sx);
  EXPECT_DOUBLE_EQ(reader.X0(), 650000);
  EXPECT_DOUBLE_EQ(reader.Y0(), 6860000);
  EXPECT_DOUBLE_EQ(reader.PixelSize(), 0.5);
}

// The tie point links pixel (4, 10) to (1000, 5000). Going back to pixel (0, 0) gives X0 = 1000 -
// 4 x 2 = 992 and Y0 = 5000 + 10 x 2 = 5020, with a plus because rows run downwards. Without a
// scale this cannot be computed, and all three values stay 0.
TEST(XTiffReader, TiePointNeedsThePixelScale) {
  struct Case {
    const char* name;
    bool little, big, scale;
    double x0, y0, size;
  } table[] = {
      {"II with scale", true, false, true, 1000 - 4 * 2, 5000 + 10 * 2, 2},
      {"MM with scale", false, false, true, 1000 - 4 * 2, 5000 + 10 * 2, 2},
      {"BigTIFF MM with scale", false, true, true, 1000 - 4 * 2, 5000 + 10 * 2, 2},
      {"II without scale", true, false, false, 0, 0, 0},
      {"BigTIFF without scale", true, true, false, 0, 0, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    TiffBuilder b(c.little, c.big);
    b.Header(0);
    uint64_t tie = b.Doubles({4, 10, 0, 1000, 5000, 0});
    // The X and Y scales differ, so the expected Y0 of 5020 shows that the first one serves both
    // axes; 3 would give 5030.
    uint64_t scale = b.Doubles({2, 3, 0});
    std::vector<HEntry> entries = {{256, 3, 1, {4}}};
    if (c.scale) entries.push_back({33550, 12, 3, {}, scale});
    entries.push_back({33922, 12, 6, {}, tie});
    uint64_t ifd = b.Ifd(entries, 0);
    b.PutAt(c.big ? 8 : 4, ifd, c.big ? 8 : 4);
    auto p = Parse(b.Bytes(), c.big);
    ASSERT_TRUE(p->tags);
    EXPECT_DOUBLE_EQ(p->reader->X0(), c.x0);
    EXPECT_DOUBLE_EQ(p->reader->Y0(), c.y0);
    EXPECT_DOUBLE_EQ(p->reader->PixelSize(), c.size);
  }
}

// The rule shared by these cases: a bad link or directory ends the chain but keeps the directories
// before it, and a bad value only empties its own array, so ReadTags still succeeds on directory
// 0.
TEST(XTiffReader, HostileDirectories) {
  const uint64_t kHuge = uint64_t(1) << 40;
  struct Case {
    const char* name;
    bool big;
    std::string bytes;
    bool list;            // ReadIfdList's result
    uint32_t ifds;        // NbIfd afterwards
    uint32_t stripCount;  // strip offsets of IFD 0
  };
  std::vector<Case> table;
  {  // 8 -> 100 -> 8
    TiffBuilder b(true, false);
    b.Header(8);
    b.Ifd({{256, 3, 1, {4}}}, 100);
    b.PadTo(100);
    b.Ifd({{256, 3, 1, {5}}}, 8);
    table.push_back({"loop", false, b.Bytes(), true, 2, 0});
  }
  {  // an IFD pointing at itself
    TiffBuilder b(false, true);
    b.Header(16);
    b.Ifd({{256, 3, 1, {4}}}, 16);
    table.push_back({"self loop BigTIFF", true, b.Bytes(), true, 1, 0});
  }
  {  // 1000 overlapping IFDs of 1000 entries each in a 24 KB file: IFD i at 8 + 12 i,
     // its next offset at 10 + 12 x 1000 + 12 i. Together they claim 500 times the
     // file; the chain ends once the IFDs read hold more bytes than the file.
    TiffBuilder b(true, false);
    b.Header(8);
    const uint32_t n = 1000;
    for (uint32_t i = 0; i < n; i++) {
      b.PutAt(8 + 12 * i, n, 2);
      b.PutAt(10 + 12 * n + 12 * i, i + 1 < n ? 8 + 12 * (i + 1) : 0, 4);
    }
    // Each directory takes 2 + 12000 + 4 = 12006 bytes. Two of them would make 24012, more than
    // the 24002 bytes of the file, so only the first is kept.
    table.push_back({"overlapping IFDs", false, b.Bytes(), true, 1, 0});
  }
  {  // StripOffsets claiming 2^30 values in a 1 KB file
    TiffBuilder b(true, false);
    b.Header(8);
    // 2^30 values of 4 bytes are 2^32 bytes, a size that wraps to 0 in 32-bit arithmetic and could
    // then pass a bounds check.
    b.Ifd({{256, 3, 1, {4}}, {273, 4, 1u << 30, {}, 200}, {279, 4, 1, {8}}}, 0);
    b.PadTo(1024);
    table.push_back({"huge array", false, b.Bytes(), true, 1, 0});
  }
  {  // BigTIFF array of 2^32 values
    TiffBuilder b(true, true);
    b.Header(16);
    // The count itself is 2^32 and would become 0 if it were cut to 32 bits.
    b.Ifd({{256, 3, 1, {4}}, {273, 16, uint64_t(1) << 32, {}, 100}}, 0);
    b.PadTo(1024);
    table.push_back({"BigTIFF count 2^32", true, b.Bytes(), true, 1, 0});
  }
  {  // BigTIFF second IFD announcing 2^40 entries
    TiffBuilder b(true, true);
    b.Header(16);
    uint64_t second = 16 + 8 + 20 * 1 + 8;
    b.Ifd({{256, 3, 1, {4}}}, second);
    // The third argument is the announced entry count. At 20 bytes an entry, 2^40 of them go far
    // beyond the file's 4096 bytes.
    b.Ifd({}, 0, kHuge);
    b.PadTo(4096);
    table.push_back({"BigTIFF 2^40 entries", true, b.Bytes(), true, 1, 0});
  }
  {  // the file ends inside the second IFD
    TiffBuilder b(false, false);
    b.Header(8);
    b.Ifd({{256, 3, 1, {4}}, {273, 4, 1, {8}}, {279, 4, 1, {8}}}, 8 + 2 + 36 + 4);
    b.Ifd({{256, 3, 1, {4}}, {257, 3, 1, {4}}, {258, 3, 1, {4}}}, 0);
    // The second directory takes 42 bytes. Cutting 10 removes its next offset and the last 6 bytes
    // of its third entry, so it is dropped whole, while the first keeps its strip offset.
    std::string cut = b.Bytes().substr(0, b.Bytes().size() - 10);
    table.push_back({"truncated", false, cut, true, 1, 1});
  }
  {  // a next offset past the end of the file
    TiffBuilder b(true, false);
    b.Header(8);
    b.Ifd({{256, 3, 1, {4}}}, 0xfffffff0u);
    table.push_back({"next past the end", false, b.Bytes(), true, 1, 0});
  }
  {  // an out-of-line value past the end of the file
    TiffBuilder b(true, false);
    b.Header(8);
    // Four LONGs at 0xfffffff0 end exactly at 2^32, so a 32-bit sum of offset and size would wrap
    // to 0 and seem to lie inside the file.
    b.Ifd({{256, 3, 1, {4}}, {273, 4, 4, {}, 0xfffffff0u}, {279, 4, 1, {8}}}, 0);
    table.push_back({"value past the end", false, b.Bytes(), true, 1, 0});
  }
  {  // an unaccepted array type gives no array
    TiffBuilder b(true, false);
    b.Header(8);
    b.Ifd({{256, 3, 1, {4}}, {273, 12, 1, {}, 8}, {279, 4, 1, {8}}}, 0);
    table.push_back({"DOUBLE offsets", false, b.Bytes(), true, 1, 0});
  }
  {  // a first IFD past the end of the file
    TiffBuilder b(true, false);
    b.Header(4000);
    table.push_back({"no directory", false, b.Bytes(), true, 0, 0});
  }
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    auto p = Parse(c.bytes, c.big);
    EXPECT_EQ(p->list, c.list);
    EXPECT_EQ(p->reader->NbIfd(), c.ifds);
    if (c.ifds > 0) {
      EXPECT_TRUE(p->tags);
      EXPECT_EQ(p->reader->NbStripOffsets(), c.stripCount);
      EXPECT_EQ(p->reader->StripOffsets() == nullptr, c.stripCount == 0);
      uint32_t n;
      uint64_t *o, *bc;
      EXPECT_EQ(p->reader->CopyStripOffsets(&n, &o, &bc), c.stripCount > 0);
      if (c.stripCount > 0) {
        delete[] o;
        delete[] bc;
      }
    } else {
      // With no directory in the list there is nothing to read, so ReadTags has to fail even
      // though ReadIfdList returned true.
      EXPECT_FALSE(p->reader->ReadTags(&p->in));
    }
  }
}

// Every case first loads a valid file with one directory, then offers a bad header to the same
// reader. The header has to be checked before any state changes: directory count and byte order
// must still be those of the first file.
TEST(XTiffReader, WrongHeadersLeaveTheListAlone) {
  TiffBuilder good(true, false);
  good.Header(8);
  good.Ifd({{256, 3, 1, {4}}}, 0);
  TiffBuilder goodBig(true, true);
  goodBig.Header(16);
  goodBig.Ifd({{256, 3, 1, {4}}}, 0);

  TiffBuilder magic43(true, false);
  magic43.Header(8, 43);
  magic43.Ifd({{256, 3, 1, {4}}}, 0);
  TiffBuilder offset4(true, true);
  offset4.Header(16, 43, 4);
  offset4.Ifd({{256, 3, 1, {4}}}, 0);
  TiffBuilder bigAs42(true, true);
  bigAs42.Header(16, 42);
  std::string badMark = good.Bytes();
  badMark[0] = 'X';

  struct Case {
    const char* name;
    bool big;
    std::string bytes;
  } table[] = {
      {"magic 43 to the classic reader", false, magic43.Bytes()},
      {"byte-order mark", false, badMark},
      {"empty", false, ""},
      {"offset size 4", true, offset4.Bytes()},
      {"magic 42 to the BigTIFF reader", true, bigAs42.Bytes()},
      {"classic file to the BigTIFF reader", true, good.Bytes()},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<XBaseTiffReader> reader;
    if (c.big)
      reader = std::make_unique<XBigTiffReader>();
    else
      reader = std::make_unique<XTiffReader>();
    std::istringstream first(c.big ? goodBig.Bytes() : good.Bytes());
    ASSERT_TRUE(reader->ReadIfdList(&first));
    ASSERT_EQ(reader->NbIfd(), 1u);
    std::istringstream in(c.bytes);
    EXPECT_FALSE(reader->ReadIfdList(&in));
    EXPECT_EQ(reader->NbIfd(), 1u);
    EXPECT_TRUE(reader->LittleEndian());
  }
}

TEST(XTiffReader, DumpAndInfo) {
  TiffBuilder b(false, false);
  b.Header(8);
  b.Ifd({{256, 3, 1, {300}}, {257, 4, 1, {200}}, {259, 3, 1, {5}}}, 0);
  auto p = Parse(b.Bytes(), false);
  ASSERT_TRUE(p->tags);
  std::ostringstream dump;
  // A 300 in the upper half gives 300 x 65536 = 19660800, whereas the LONG 200 fills the field and
  // prints as it is.
  p->reader->DumpIfd(&dump);
  // The value field read as one big-endian 32-bit number: a SHORT 300 in its first
  // two bytes.
  EXPECT_EQ(dump.str(), "*********\nIFD 0\tType\tCount\tOffset\n256\t3\t1\t" +
                            std::to_string(300u << 16) + "\n257\t4\t1\t200\n259\t3\t1\t" +
                            std::to_string(5u << 16) + "\n");
  std::ostringstream info;
  p->reader->WriteInfo(&info);
  EXPECT_EQ(info.str().substr(0, 30), "Largeur : 300\tHauteur : 200\nLa");
  EXPECT_NE(info.str().find("Compression : 5 LZW\n"), std::string::npos);
}
