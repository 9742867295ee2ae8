/*
 * Checks the files produced by the classic and BigTIFF writers, down to the position of single
 * bytes. A typical test sets the writer's public fields, calls Write on a file in a temporary
 * folder, then examines the result as raw bytes through LE and Field, as a tiffdump listing, or
 * through GDAL or the project's own reader. The expected numbers rest on one layout: header,
 * directory, value area, then one strip per row. Other tests cover failed writes and the
 * conversion of palettes into colour maps.
 */
#include "XTiffWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../core/XErrorRecorder.h"
#include "RasterTestTools.h"
#include "TestTools.h"
#include "XParserXML.h"
#include "XTiffReader.h"

namespace {

// Assembles the number from its last byte down to its first, so the bytes D6 00 00 00 give 214.
// at() throws when the position lies past the end of a short file.
uint64_t LE(const std::string& bytes, size_t pos, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; i--) v = (v << 8) | uint8_t(bytes.at(pos + size_t(i)));
  return v;
}

// Position of the value field of the entry `tag` in the first directory.
size_t Field(const std::string& file, uint16_t tag, bool big = false) {
  // Assumes that the directory directly follows the header. In a classic file the count takes 2
  // bytes and the value field starts 8 bytes into a 12-byte entry; in BigTIFF the figures are 8,
  // 12 and 20.
  const size_t start = big ? 16 : 8, countSize = big ? 8 : 2, entrySize = big ? 20 : 12;
  const size_t n = size_t(LE(file, start, int(countSize)));
  for (size_t i = 0; i < n; i++) {
    size_t e = start + countSize + entrySize * i;
    if (LE(file, e, 2) == tag) return e + (big ? 12 : 8);
  }
  // Position 0 belongs to the header, so it can stand for a missing tag.
  return 0;
}

std::string GdalInfo(const std::string& path) { return vtest::RunProgram({"gdalinfo", path}).out; }

// The last EPSG identifier of the coordinate system's WKT (the CRS's own).
int GdalEpsg(const std::string& info) {
  // The WKT holds identifiers for nested parts too. The one that closes the whole system is
  // followed by two brackets and the "Data axis" line, so the pattern is anchored there; 0 means
  // none was found.
  static const std::regex id(R"RE(ID\["EPSG",(\d+)\]\]\s*Data axis)RE");
  std::smatch m;
  if (!std::regex_search(info, m, id)) return 0;
  return XScanInt32(m[1]);
}

std::vector<uint8_t> Grey3x2() { return {10, 20, 30, 40, 50, 60}; }

template <class Writer>
void Georeference(Writer& w, double x0, double y0, double size, uint16_t epsg) {
  w.X0 = x0;
  w.Y0 = y0;
  w.PixelSize = size;
  w.EpsgCode = epsg;
}

}  // namespace

// The 14 entries make the value area start at 8 + 2 + 12 x 14 + 4 = 182. Four arrays of 8 bytes
// follow, strip offsets, byte counts and two resolutions, so the pixels begin at 214 and the
// second row at 217.
TEST(XTiffWriter, GreyLayoutWithoutGeoreference) {
  VTEST_REQUIRE_TOOL("tiffdump");
  vtest::TempDir dir;
  const std::string path = dir.File("grey.tif");
  XTiffWriter writer;
  writer.EpsgCode = 2154;  // ignored without a pixel size
  std::vector<uint8_t> pixels = Grey3x2();
  ASSERT_TRUE(writer.Write(path.c_str(), 3, 2, 1, 8, pixels.data()));

  rtest::Dump dump = rtest::TiffDump(path);
  ASSERT_TRUE(dump.ok);
  ASSERT_EQ(dump.ifds.size(), 1u);
  EXPECT_EQ(dump.ifds[0].size(), 14u);
  ASSERT_NE(dump.Find(0, 273), nullptr);
  EXPECT_EQ(dump.Find(0, 273)->Numbers(), (std::vector<uint64_t>{214, 217}));
  EXPECT_EQ(dump.Find(0, 279)->Numbers(), (std::vector<uint64_t>{3, 3}));
  EXPECT_EQ(dump.Find(0, 262)->Numbers(), (std::vector<uint64_t>{1}));
  EXPECT_EQ(dump.Find(0, 33550), nullptr);
  EXPECT_EQ(dump.Find(0, 34735), nullptr);

  const std::string file = vtest::ReadFile(path);
  ASSERT_EQ(file.size(), 214u + 6u);
  struct {
    uint16_t tag;
    uint64_t at;
    std::vector<uint32_t> values;
  } table[] = {
      {273, 182, {214, 217}}, {279, 190, {3, 3}}, {282, 198, {100, 1}}, {283, 206, {100, 1}}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.tag);
    size_t field = Field(file, row.tag);
    ASSERT_NE(field, 0u);
    EXPECT_EQ(LE(file, field, 4), row.at);
    for (size_t i = 0; i < row.values.size(); i++)
      EXPECT_EQ(LE(file, row.at + 4 * i, 4), row.values[i]);
  }
  EXPECT_EQ(file.substr(214), std::string("\x0a\x14\x1e\x28\x32\x3c", 6));
}

TEST(XTiffWriter, ProjectedGeoreference) {
  VTEST_REQUIRE_TOOL("tiffdump");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  const std::string path = dir.File("geo.tif");
  XTiffWriter writer;
  Georeference(writer, 650000, 6860000, 0.5, 2154);
  std::vector<uint8_t> pixels = Grey3x2();
  ASSERT_TRUE(writer.Write(path.c_str(), 3, 2, 1, 8, pixels.data()));

  rtest::Dump dump = rtest::TiffDump(path);
  ASSERT_TRUE(dump.ok);
  EXPECT_EQ(dump.ifds[0].size(), 17u);
  ASSERT_NE(dump.Find(0, 34735), nullptr);
  // GeoTIFF keys come in groups of four SHORTs. The first group announces three keys; then 1024 =
  // 1 says projected, 1025 = 1 says that a pixel is an area, and 3072 carries the EPSG code.
  EXPECT_EQ(dump.Find(0, 34735)->Numbers(),
            (std::vector<uint64_t>{1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 2154}));
  // The key directory closes the value area, right before the rows.
  const std::string file = vtest::ReadFile(path);
  // Two steps: tag 273's value field holds the position of the offset array, whose first number is
  // the position of the first row. The keys are 16 SHORTs, hence 32 bytes.
  const uint64_t firstRow = LE(file, size_t(LE(file, Field(file, 273), 4)), 4);
  EXPECT_EQ(LE(file, Field(file, 34735), 4) + 32, firstRow);

  const std::string info = GdalInfo(path);
  EXPECT_EQ(GdalEpsg(info), 2154) << info;
  double x, y, sx, sy;
  ASSERT_TRUE(rtest::GdalOrigin(path, &x, &y, &sx, &sy));
  EXPECT_DOUBLE_EQ(x, 650000);
  EXPECT_DOUBLE_EQ(y, 6860000);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  EXPECT_DOUBLE_EQ(sy, -0.5);
}

// No setting passed here says that the system is geographic, so the writer has to derive model
// type 2 and key 2048 from the EPSG code. The BigTIFF writer adds a fourth key, 2054 = 9102, for
// degrees.
TEST(XTiffWriter, GeographicGeoreference) {
  VTEST_REQUIRE_TOOL("tiffdump");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  struct {
    bool big;
    std::vector<uint64_t> keys;
  } table[] = {
      {false, {1, 1, 0, 3, 1024, 0, 1, 2, 1025, 0, 1, 1, 2048, 0, 1, 4171}},
      {true, {1, 1, 0, 4, 1024, 0, 1, 2, 1025, 0, 1, 1, 2048, 0, 1, 4171, 2054, 0, 1, 9102}}};
  std::vector<uint8_t> pixels = Grey3x2();
  for (const auto& row : table) {
    SCOPED_TRACE(row.big);
    const std::string path = dir.File(row.big ? "big.tif" : "classic.tif");
    bool ok;
    if (row.big) {
      XBigTiffWriter writer;
      Georeference(writer, 2.0, 48.0, 0.001, 4171);
      ok = writer.Write(path.c_str(), 3, 2, 1, 8, pixels.data());
    } else {
      XTiffWriter writer;
      Georeference(writer, 2.0, 48.0, 0.001, 4171);
      ok = writer.Write(path.c_str(), 3, 2, 1, 8, pixels.data());
    }
    ASSERT_TRUE(ok);
    rtest::Dump dump = rtest::TiffDump(path);
    ASSERT_NE(dump.Find(0, 34735), nullptr);
    EXPECT_EQ(dump.Find(0, 34735)->Numbers(), row.keys);
    const std::string info = GdalInfo(path);
    EXPECT_NE(info.find("GEOGCRS"), std::string::npos) << info;
    EXPECT_EQ(GdalEpsg(info), 4171) << info;
    double x, y, sx, sy;
    ASSERT_TRUE(rtest::GdalOrigin(path, &x, &y, &sx, &sy));
    EXPECT_DOUBLE_EQ(x, 2.0);
    EXPECT_DOUBLE_EQ(y, 48.0);
  }
}

// Counts start from 14 basic entries. A positive pixel size adds scale and tie point, an EPSG code
// with it adds the keys, a colour map adds 320 and a sample format above 1 adds 339: with
// everything set, 14 + 2 + 1 + 1 + 1 = 19.
TEST(XTiffWriter, EntriesBySettings) {
  VTEST_REQUIRE_TOOL("tiffdump");
  vtest::TempDir dir;
  std::vector<uint16_t> map(768);
  for (int i = 0; i < 768; i++) map[size_t(i)] = uint16_t(i * 85);
  struct Case {
    const char* name;
    double pixelSize;
    uint16_t epsg;
    bool colorMap;
    uint16_t samples;
    uint16_t format;
    size_t entries;
    std::vector<int> absent;
  } table[] = {
      {"default", XGEO_NO_DATA, 2154, false, 1, 0, 14, {33550, 33922, 34735, 339, 320}},
      {"zero", 0., 2154, false, 1, 1, 14, {33550, 33922, 34735, 339}},
      {"no epsg", 2., 0, false, 1, 0, 16, {34735}},
      {"palette", XGEO_NO_DATA, 0, true, 1, 0, 15, {33550}},
      {"signed", XGEO_NO_DATA, 0, false, 1, 2, 15, {33550}},
      {"everything", 1., 2154, true, 3, 3, 19, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".tif");
    XTiffWriter writer;
    writer.PixelSize = c.pixelSize;
    writer.EpsgCode = c.epsg;
    if (c.colorMap) writer.SetColorMap(map.data());
    const uint16_t bits = c.format == 3 ? 32 : 8;
    std::vector<uint8_t> pixels(size_t(3) * 2 * c.samples * bits / 8, 7);
    ASSERT_TRUE(writer.Write(path.c_str(), 3, 2, c.samples, bits, pixels.data(), c.format));
    rtest::Dump dump = rtest::TiffDump(path);
    ASSERT_TRUE(dump.ok);
    EXPECT_EQ(dump.ifds[0].size(), c.entries);
    for (int tag : c.absent) EXPECT_EQ(dump.Find(0, tag), nullptr) << tag;
    if (c.colorMap) {
      ASSERT_NE(dump.Find(0, 320), nullptr);
      EXPECT_EQ(dump.Find(0, 320)->Numbers()[767], 767u * 85u);
      // With three samples the colour map is still written, but the image stays RGB (2); a single
      // sample makes it a palette image (3).
      EXPECT_EQ(dump.Find(0, 262)->Numbers()[0], c.samples == 1 ? 3u : 2u);
    }
    if (c.format > 1) {
      ASSERT_NE(dump.Find(0, 339), nullptr);
      EXPECT_EQ(dump.Find(0, 339)->Numbers(), std::vector<uint64_t>(c.samples, c.format));
    }
    // Our reader agrees on every value.
    std::ifstream in(path, std::ios::binary);
    XTiffReader reader;
    ASSERT_TRUE(reader.ReadIfdList(&in));
    ASSERT_TRUE(reader.ReadTags(&in));
    EXPECT_EQ(reader.SamplesPerPixel(), c.samples);
    EXPECT_EQ(reader.BitsPerSample(), bits);
    EXPECT_EQ(reader.SampleFormat(), c.format > 1 ? c.format : 1);
    EXPECT_EQ(reader.PixelSize(), c.pixelSize > 0 ? c.pixelSize : 0.);
    // The map is read for palette images only.
    EXPECT_EQ(reader.ColorMapSize(), c.colorMap && c.samples == 1 ? 768 : 0);
  }
}

TEST(XTiffWriter, TwoSamplesHoldBitsInTheEntry) {
  VTEST_REQUIRE_TOOL("tiffdump");
  vtest::TempDir dir;
  const std::string path = dir.File("two.tif");
  XTiffWriter writer;
  std::vector<uint8_t> pixels(12, 1);
  ASSERT_TRUE(writer.Write(path.c_str(), 3, 2, 2, 8, pixels.data()));
  const std::string file = vtest::ReadFile(path);
  size_t field = Field(file, 258);
  ASSERT_NE(field, 0u);
  EXPECT_EQ(LE(file, field, 2), 8u);
  EXPECT_EQ(LE(file, field + 2, 2), 8u);
  EXPECT_EQ(rtest::TiffDump(path).Find(0, 258)->Numbers(), (std::vector<uint64_t>{8, 8}));
  // The value area starts with the strip offsets: nothing went out of line before.
  EXPECT_EQ(LE(file, Field(file, 273), 4), 8u + 2 + 12 * 14 + 4);
}

// Null pixels make Write stop before the first row, with offsets that already count on the rows to
// come. Appending the rows from top to bottom without padding, here 4 times 15 bytes, must give
// the same file as a single call.
TEST(XTiffWriter, HeaderThenAppendedRowsEqualsOneShot) {
  vtest::TempDir dir;
  const uint32_t w = 5, h = 4;
  std::vector<uint8_t> pixels = rtest::Texture(w, h, 3);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    const std::string whole = dir.File(big ? "wb.tif" : "w.tif");
    const std::string parts = dir.File(big ? "pb.tif" : "p.tif");
    auto write = [&](const std::string& path, const uint8_t* data) {
      if (big) {
        XBigTiffWriter writer;
        Georeference(writer, 100, 200, 2, 2154);
        return writer.Write(path.c_str(), w, h, 3, 8, data);
      }
      XTiffWriter writer;
      Georeference(writer, 100, 200, 2, 2154);
      return writer.Write(path.c_str(), w, h, 3, 8, data);
    };
    ASSERT_TRUE(write(whole, pixels.data()));
    ASSERT_TRUE(write(parts, nullptr));
    EXPECT_EQ(std::filesystem::file_size(parts) + pixels.size(), std::filesystem::file_size(whole));
    {
      // The enclosing block closes the stream, and so flushes the rows, before the two files are
      // compared.
      std::ofstream out(parts, std::ios::binary | std::ios::app);
      for (uint32_t row = 0; row < h; row++)
        out.write(reinterpret_cast<const char*>(pixels.data()) + row * w * 3, w * 3);
    }
    EXPECT_EQ(vtest::ReadFile(whole), vtest::ReadFile(parts));
  }
}

TEST(XTiffWriter, FloatGridReadByGdal) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  VTEST_REQUIRE_TOOL("gdallocationinfo");
  vtest::TempDir dir;
  const std::string path = dir.File("grid.tif");
  std::vector<float> grid(12);
  // The values rise from -1.5 to -1.5 + 0.25 x 121 = 28.75. No two are equal and they are exact in
  // binary, so a wrong sample type or swapped indices would show.
  for (int i = 0; i < 12; i++) grid[size_t(i)] = -1.5f + 0.25f * float(i * i);
  XTiffWriter writer;
  ASSERT_TRUE(
      writer.Write(path.c_str(), 4, 3, 1, 32, reinterpret_cast<const uint8_t*>(grid.data()), 3));
  EXPECT_NE(GdalInfo(path).find("Type=Float32"), std::string::npos);
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 4; i++) {
      vtest::ProgramResult r = vtest::RunProgram(
          {"gdallocationinfo", "-valonly", path, std::to_string(i), std::to_string(j)});
      ASSERT_EQ(r.status, 0);
      EXPECT_FLOAT_EQ(float(XScanDouble(r.out)), grid[size_t(j * 4 + i)]) << i << "," << j;
    }
}

// The codes tell the stages apart: 2 for a layout that classic offsets cannot address, 3 for a
// file that cannot be created, 6 for a failed write. The message names the kind of file.
TEST(XTiffWriter, Failures) {
  vtest::TempDir dir;
  std::vector<uint8_t> pixels = Grey3x2();

  {  // a folder that does not exist
    XErrorRecorder sink;
    XTiffWriter writer;
    writer.Error = &sink;
    EXPECT_FALSE(writer.Write(dir.File("none/x.tif").c_str(), 3, 2, 1, 8, pixels.data()));
    EXPECT_EQ(sink.lastOrigin, "Impossible de creer le fichier Tiff");
    EXPECT_EQ(sink.lastCode, 3);
  }
  {  // classic offsets cannot address the rows: refused before creating anything
    XErrorRecorder sink;
    XTiffWriter writer;
    writer.Error = &sink;
    const std::string path = dir.File("huge.tif");
    // 70000 x 70000 is 4.9 x 10^9 bytes, above the 2^32 limit of 32-bit offsets. The size has to
    // be checked before the file is opened, as nothing may be left on disk.
    EXPECT_FALSE(writer.Write(path.c_str(), 70000, 70000, 1, 8, nullptr));
    EXPECT_EQ(sink.lastOrigin, "Impossible de creer le fichier Tiff");
    EXPECT_EQ(sink.lastCode, 2);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Just under the limit is accepted: 65000 rows of 65000 bytes end below 4 GiB.
    XTiffWriter fits;
    EXPECT_TRUE(fits.Write(path.c_str(), 65000, 65000, 1, 8, nullptr));
    // 65535 x 65535 = 4294836225 bytes would still fit below 2^32 = 4294967296, but the offset and
    // byte-count tables add 8 bytes a row, 524280 in all, and push the end past the limit.
    EXPECT_FALSE(fits.Write(path.c_str(), 65535, 65535, 1, 8, nullptr));
    std::filesystem::remove(path);
  }
  {  // the big writer takes the same layout
    XBigTiffWriter writer;
    const std::string path = dir.File("huge_big.tif");
    EXPECT_TRUE(writer.Write(path.c_str(), 70000, 70000, 1, 8, nullptr));
    EXPECT_GT(std::filesystem::file_size(path), 70000u * 16u);
  }
  // On Linux /dev/full can be opened but refuses data, like a full disk. So few bytes can wait in
  // a stream buffer, and the error may then appear only at the flush or close; Write has to report
  // it all the same.
  if (access("/dev/full", W_OK) == 0) {
    for (bool withData : {true, false}) {
      SCOPED_TRACE(withData);
      XErrorRecorder sink;
      XTiffWriter writer;
      writer.Error = &sink;
      EXPECT_FALSE(writer.Write("/dev/full", 3, 2, 1, 8, withData ? pixels.data() : nullptr));
      EXPECT_EQ(sink.lastOrigin, "Impossible de creer le fichier Tiff");
      EXPECT_EQ(sink.lastCode, 6);
      XErrorRecorder bigSink;
      XBigTiffWriter big;
      big.Error = &bigSink;
      EXPECT_FALSE(big.Write("/dev/full", 3, 2, 1, 8, withData ? pixels.data() : nullptr));
      EXPECT_EQ(bigSink.lastOrigin, "Impossible de creer le fichier BigTiff");
      EXPECT_EQ(bigSink.lastCode, 6);
    }
  }
  {  // without a sink only the result tells
    // Error keeps its default here, so a failure must be handled without a sink to call.
    XBigTiffWriter writer;
    EXPECT_FALSE(writer.Write(dir.File("none/x.tif").c_str(), 3, 2, 1, 8, pixels.data()));
  }
}

TEST(XTiffWriter, BigTiffLayout) {
  VTEST_REQUIRE_TOOL("tiffdump");
  VTEST_REQUIRE_TOOL("tiffinfo");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  std::vector<uint8_t> rgb = rtest::Texture(3, 2, 3);

  const std::string plain = dir.File("rgb.tif");
  XBigTiffWriter writer;
  ASSERT_TRUE(writer.Write(plain.c_str(), 3, 2, 3, 8, rgb.data()));
  rtest::Dump dump = rtest::TiffDump(plain);
  ASSERT_TRUE(dump.ok);
  EXPECT_EQ(dump.ifds[0].size(), 12u);
  ASSERT_NE(dump.Find(0, 273), nullptr);
  EXPECT_EQ(dump.Find(0, 273)->type, 16);
  EXPECT_EQ(dump.Find(0, 279)->type, 16);
  EXPECT_EQ(dump.Find(0, 282), nullptr);
  // Header 16, entry count 8, 12 entries of 20, next offset 8, then an 8-byte offset and an 8-byte
  // count for both rows: the pixels begin at 304, and the second row 9 bytes later.
  const uint64_t dataStart = 16 + 8 + 20 * 12 + 8 + 2 * 16;
  EXPECT_EQ(dump.Find(0, 273)->Numbers(), (std::vector<uint64_t>{dataStart, dataStart + 9}));
  EXPECT_EQ(dump.Find(0, 279)->Numbers(), (std::vector<uint64_t>{9, 9}));
  const std::string file = vtest::ReadFile(plain);
  // Three SHORTs take 6 of the 8 bytes in a BigTIFF value field, so they stay in the entry and the
  // last two bytes must be zero.
  const size_t bits = Field(file, 258, true);
  ASSERT_NE(bits, 0u);
  for (int i = 0; i < 3; i++) EXPECT_EQ(LE(file, bits + 2 * size_t(i), 2), 8u);
  EXPECT_EQ(LE(file, bits + 6, 2), 0u);
  EXPECT_EQ(file.substr(size_t(dataStart)), std::string(rgb.begin(), rgb.end()));
  EXPECT_EQ(rtest::TiffInfoPages(plain), 1);

  const std::string geo = dir.File("geo.tif");
  XBigTiffWriter geoWriter;
  Georeference(geoWriter, 650000, 6860000, 0.5, 2154);
  ASSERT_TRUE(geoWriter.Write(geo.c_str(), 3, 2, 3, 8, rgb.data()));
  dump = rtest::TiffDump(geo);
  ASSERT_NE(dump.Find(0, 34735), nullptr);
  // Five keys against the classic writer's three: the units are added, 2054 = 9102 for degrees and
  // 3076 = 9001 for metres. Key numbers rise, as GeoTIFF requires.
  EXPECT_EQ(dump.Find(0, 34735)->Numbers(),
            (std::vector<uint64_t>{1,    1, 0, 5,    1024, 0, 1, 1,    1025, 0, 1, 1,
                                   2054, 0, 1, 9102, 3072, 0, 1, 2154, 3076, 0, 1, 9001}));
  double x, y, sx, sy;
  ASSERT_TRUE(rtest::GdalOrigin(geo, &x, &y, &sx, &sy));
  EXPECT_DOUBLE_EQ(x, 650000);
  EXPECT_DOUBLE_EQ(y, 6860000);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  EXPECT_EQ(GdalEpsg(GdalInfo(geo)), 2154);

  // Five samples: BitsPerSample and SampleFormat go to the value area.
  const std::string five = dir.File("five.tif");
  std::vector<uint8_t> pixels(3 * 2 * 5 * 2, 3);
  XBigTiffWriter fiveWriter;
  ASSERT_TRUE(fiveWriter.Write(five.c_str(), 3, 2, 5, 16, pixels.data(), 2));
  EXPECT_EQ(rtest::TiffInfoPages(five), 1);
  vtest::ProgramResult info = vtest::RunProgram({"tiffinfo", five});
  EXPECT_EQ(info.err.find("rror"), std::string::npos) << info.err;
  dump = rtest::TiffDump(five);
  EXPECT_EQ(dump.Find(0, 258)->Numbers(), std::vector<uint64_t>(5, 16));
  EXPECT_EQ(dump.Find(0, 339)->Numbers(), std::vector<uint64_t>(5, 2));
  // Block=3x1 confirms one row per strip, and Int16 comes from 16 bits with sample format 2.
  EXPECT_NE(GdalInfo(five).find("Band 5 Block=3x1 Type=Int16"), std::string::npos)
      << GdalInfo(five);
}

// A TIFF colour map holds 256 reds, then the greens, then the blues, in 16 bits. The 8-bit value
// goes in the high byte: entry 10 has green 255 - 10 = 245, stored at 256 + 10 as 62720.
TEST(XTiffWriter, Palette) {
  std::vector<uint8_t> palette(256 * 4);
  for (int i = 0; i < 256; i++) {
    palette[size_t(i) * 4] = uint8_t(i);
    palette[size_t(i) * 4 + 1] = uint8_t(255 - i);
    palette[size_t(i) * 4 + 2] = 7;
  }
  XTiffWriter writer;
  writer.SetPalette(palette.data(), 4, false);
  ASSERT_NE(writer.ColorMap, nullptr);
  EXPECT_EQ(writer.ColorMap[10], 10 << 8);
  EXPECT_EQ(writer.ColorMap[256 + 10], 245 << 8);
  EXPECT_EQ(writer.ColorMap[512 + 10], 7 << 8);
  // With true the source bytes are taken in the opposite order, so the third one, 7, becomes red
  // and the first, 10, becomes blue.
  writer.SetPalette(palette.data(), 4, true);
  EXPECT_EQ(writer.ColorMap[10], 7 << 8);
  EXPECT_EQ(writer.ColorMap[512 + 10], 10 << 8);
  writer.SetPalette(nullptr, 4, false);
  EXPECT_EQ(writer.ColorMap, nullptr);
}
