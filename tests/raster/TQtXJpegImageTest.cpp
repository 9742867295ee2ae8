// The JPEG reader: EXIF GPS positions written with libexif and converted as PROJ
// does (cs2cs), pixels against GDAL's decoding, the photograph decoded once into the
// block cache, and the formats it takes or leaves to other readers.
#include <gtest/gtest.h>

#include <libexif/exif-data.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "TQtXJpegImage.h"
#include "TestTools.h"
#include "XBlockCache.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XTiffWriter.h"

namespace {

// A synthetic gradient whose three channels follow different formulas, so a shifted window or
// swapped channels change the values. Pixel (13, 17) holds red 13 * 4 + 17 = 69, green 17 * 3 = 51
// and blue (13 ^ 17) * 2 = 56.
QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      img.setPixel(x, y, qRgb((x * 4 + y) & 255, (y * 3) & 255, ((x ^ y) * 2) & 255));
  return img;
}

// Builds one entry from raw bytes, copied unchanged: numbers in them must already be in the byte
// order of the EXIF data. The buffer comes from the entry's own allocator, because libexif
// releases it through that allocator.
void PutEntry(ExifContent* ifd, ExifMem* mem, ExifTag tag, ExifFormat format,
              unsigned long components, const void* bytes, unsigned int size) {
  ExifEntry* e = exif_entry_new_mem(mem);
  e->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
  std::memcpy(e->data, bytes, size);
  e->size = size;
  e->tag = tag;
  e->format = format;
  e->components = components;
  exif_content_add_entry(ifd, e);
  // The directory took its own reference when the entry was added; this drops the local one, so
  // the entry lives as long as the directory holds it.
  exif_entry_unref(e);
}

// The degrees, minutes and seconds rationals of an angle.
void Dms(double deg, ExifByteOrder order, unsigned char* out) {
  // The sign is dropped here because EXIF stores magnitudes; the N/S and E/W entries carry it.
  double d = std::abs(deg);
  ExifRational r[3];
  r[0] = {ExifLong(d), 1};
  double m = (d - r[0].numerator) * 60.;
  r[1] = {ExifLong(m), 1};
  // Seconds are rounded to 1/10000. If m falls just under a whole minute, the result is still
  // right: 50 minutes with 600000/10000 seconds is the same angle as 51 minutes.
  r[2] = {ExifLong((m - r[1].numerator) * 60. * 10000. + 0.5), 10000};
  for (int i = 0; i < 3; i++) exif_set_rational(out + 8 * i, order, r[i]);
}

// A JPEG photograph with an APP1 EXIF segment holding the GPS position.
std::string WithGps(const std::string& jpeg, double lat, double lon) {
  ExifMem* mem = exif_mem_new_default();
  ExifData* data = exif_data_new_mem(mem);
  const ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
  exif_data_set_byte_order(data, order);
  ExifContent* gps = data->ifd[EXIF_IFD_GPS];
  unsigned char buf[24];
  PutEntry(gps, mem, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2, lat < 0 ? "S" : "N",
           2);
  Dms(lat, order, buf);
  PutEntry(gps, mem, ExifTag(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3, buf, 24);
  PutEntry(gps, mem, ExifTag(EXIF_TAG_GPS_LONGITUDE_REF), EXIF_FORMAT_ASCII, 2, lon < 0 ? "W" : "E",
           2);
  Dms(lon, order, buf);
  PutEntry(gps, mem, ExifTag(EXIF_TAG_GPS_LONGITUDE), EXIF_FORMAT_RATIONAL, 3, buf, 24);
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &bytes, &size);
  // The segment length is big-endian whatever the EXIF byte order, and counts its own two bytes
  // but not the marker: a 300-byte block gives 302, written as 01 2E.
  std::string app1 = "\xFF\xE1";
  app1 += char(((size + 2) >> 8) & 0xFF);
  app1 += char((size + 2) & 0xFF);
  app1.append(reinterpret_cast<const char*>(bytes), size);
  exif_mem_free(mem, bytes);
  exif_data_unref(data);
  exif_mem_unref(mem);
  // The first two bytes are the start-of-image marker, which must stay in front; the new segment
  // goes right behind it.
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

class Jpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    // ProjDefault is global to the process: it is put back in TearDown so that other tests keep
    // their own setting. Lambert 93 is EPSG:2154, the system cs2cs converts to below.
    saved_ = XGeoPref::ProjDefault;
    XGeoPref::ProjDefault = ProjLambert93;
  }
  void TearDown() override { XGeoPref::ProjDefault = saved_; }
  std::string Save(const QImage& img, const std::string& name, const char* format) {
    std::string path = dir_.File(name);
    // EXPECT, because ASSERT does not compile in a function that returns a string. The format
    // argument decides the encoding, so the name may carry another extension.
    EXPECT_TRUE(img.save(QString::fromStdString(path), format, 90));
    return path;
  }
  vtest::TempDir dir_;
  int32_t saved_ = 0;
};

TEST_F(Jpeg, GpsPositionPlacesThePhotograph) {
  VTEST_REQUIRE_TOOL("cs2cs");
  std::string plain = Save(Picture(64, 48), "plain.jpg", "JPEG");
  std::string path = dir_.File("gps.jpg");
  ASSERT_TRUE(vtest::WriteFile(path, WithGps(vtest::ReadFile(plain), 48.85, 2.35)));
  if (vtest::HaveOracle("gdalinfo")) {
    EXPECT_NE(vtest::RunProgram({"gdalinfo", path}).out.find("EXIF_GPSLatitude"),
              std::string::npos);
  }
  // EPSG:4171 takes latitude first. Four decimals are finer than the 1e-3 tolerance used on the
  // reader's position.
  vtest::ProgramResult r =
      vtest::RunProgram({"cs2cs", "-f", "%.4f", "EPSG:4171", "EPSG:2154"}, "48.85 2.35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream out(r.out);
  std::string xs, ys;
  out >> xs >> ys;
  const double x = XScanDouble(xs), y = XScanDouble(ys);
  ASSERT_GT(x, 600000.);

  TQtXJpegImage img(path.c_str());
  ASSERT_TRUE(img.IsOpened());
  EXPECT_EQ(img.Format(), "JPG");
  EXPECT_EQ(img.Width, 64u);
  EXPECT_EQ(img.Height, 48u);
  EXPECT_EQ(img.NbSample, 3);
  // The GPS position becomes the upper-left corner, and the ground size is a set 0.1, since the
  // EXIF data written here holds none.
  EXPECT_NEAR(img.Xmin, x, 1e-3);
  EXPECT_NEAR(img.Ymax, y, 1e-3);
  EXPECT_DOUBLE_EQ(img.Gsd, 0.1);

  // South and west are negative.
  double lon = 0, lat = 0;
  std::string sw = dir_.File("sw.jpg");
  ASSERT_TRUE(vtest::WriteFile(sw, WithGps(vtest::ReadFile(plain), -21.1, -55.5)));
  ASSERT_TRUE(TQtXJpegImage::ExifPosition(sw, &lon, &lat));
  EXPECT_NEAR(lat, -21.1, 1e-6);
  EXPECT_NEAR(lon, -55.5, 1e-6);

  // Without EXIF: no georeference.
  TQtXJpegImage none(plain.c_str());
  ASSERT_TRUE(none.IsOpened());
  EXPECT_EQ(none.Gsd, 0.);
  EXPECT_EQ(none.Xmin, 0.);
}

TEST_F(Jpeg, PixelsMatchGdal) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  std::string path = Save(Picture(80, 60), "photo.jpg", "JPEG");
  std::string png = dir_.File("photo.png");
  vtest::ProgramResult r = vtest::RunProgram({"gdal_translate", "-q", "-of", "PNG", path, png});
  ASSERT_EQ(r.status, 0) << r.err;
  QImage ref(QString::fromStdString(png));
  ref = ref.convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(ref.width(), 80);
  TQtXJpegImage img(path.c_str());
  ASSERT_TRUE(img.IsOpened());
  std::vector<uint8_t> area(30 * 20 * 3);
  ASSERT_TRUE(img.GetArea(nullptr, 13, 17, 30, 20, area.data()));
  int worst = 0;
  // A row is 30 pixels * 3 = 90 bytes and starts at byte 13 * 3 = 39 of the reference row.
  for (int j = 0; j < 20; j++)
    for (int i = 0; i < 90; i++)
      worst =
          std::max(worst, std::abs(int(area[j * 90 + i]) - int(ref.constScanLine(17 + j)[39 + i])));
  EXPECT_LE(worst, 1);
  std::vector<uint8_t> line(80 * 3);
  ASSERT_TRUE(img.GetLine(nullptr, 17, line.data()));
  EXPECT_TRUE(std::equal(area.begin(), area.begin() + 90, line.begin() + 39));
  std::vector<uint8_t> zoom(15 * 10 * 3);
  ASSERT_TRUE(img.GetZoomArea(nullptr, 13, 17, 30, 20, zoom.data(), 2));
  // Columns 70 to 89 pass the width of 80, and a zoom factor of 0 has no meaning: both calls must
  // refuse.
  EXPECT_FALSE(img.GetArea(nullptr, 70, 0, 20, 1, area.data()));
  EXPECT_FALSE(img.GetZoomArea(nullptr, 0, 0, 10, 10, zoom.data(), 0));
}

TEST_F(Jpeg, RowByRowReadDecodesOnce) {
  std::string path = Save(Picture(1632, 1224), "big.jpg", "JPEG");
  // The counter is shared by the readers of the process, so differences are compared; it is read
  // before the constructor so that a decode at opening counts too.
  const uint64_t before = TQtXJpegImage::DecodeCount();
  TQtXJpegImage img(path.c_str());
  ASSERT_TRUE(img.IsOpened());
  std::vector<uint8_t> line(1632 * 3);
  for (uint32_t row = 0; row < img.Height; row++)
    ASSERT_TRUE(img.GetLine(nullptr, row, line.data()));
  EXPECT_EQ(TQtXJpegImage::DecodeCount() - before, 1u);
  // A changed file is decoded again.
  std::string other = Save(Picture(1632, 1224).mirrored(), "big2.jpg", "JPEG");
  ASSERT_TRUE(vtest::WriteFile(path + ".tmp", vtest::ReadFile(other)));
  // The rename swaps a finished file in under the same path while img stays open; the flipped
  // picture gives it different content.
  ASSERT_EQ(std::rename((path + ".tmp").c_str(), path.c_str()), 0);
  ASSERT_TRUE(img.GetLine(nullptr, 0, line.data()));
  EXPECT_EQ(TQtXJpegImage::DecodeCount() - before, 2u);
}

// The photograph lives in the shared cache for as long as its reader.
TEST_F(Jpeg, ClosingTheReaderDropsThePhotograph) {
  std::string path = Save(Picture(320, 200), "kept.jpg", "JPEG");
  XBlockCache& cache = XBlockCache::Shared();
  const uint64_t held = cache.Bytes();
  {
    TQtXJpegImage img(path.c_str());
    ASSERT_TRUE(img.IsOpened());
    // No pixel has been asked for yet, and the 192000 bytes are already held: opening is what
    // decodes.
    EXPECT_EQ(cache.Bytes() - held, 320u * 200 * 3);
  }
  EXPECT_EQ(cache.Bytes(), held);
}

TEST_F(Jpeg, TakesPngLeavesWebPAndTiff) {
  // The .dat name shows that content, not extension, selects the reader; Format still says JPG.
  std::string png = Save(Picture(20, 10), "picture.dat", "PNG");
  TQtXJpegImage fromPng(png.c_str());
  ASSERT_TRUE(fromPng.IsOpened());
  EXPECT_EQ(fromPng.Format(), "JPG");
  EXPECT_EQ(fromPng.Gsd, 0.);
  std::vector<uint8_t> area(20 * 10 * 3);
  ASSERT_TRUE(fromPng.GetArea(nullptr, 0, 0, 20, 10, area.data()));
  EXPECT_TRUE(std::memcmp(area.data(), Picture(20, 10).constScanLine(0), 60) == 0);

  std::string tif = dir_.File("image.jpg");
  std::vector<uint8_t> px(16 * 16 * 3, 90);
  XTiffWriter writer;
  ASSERT_TRUE(writer.Write(tif.c_str(), 16, 16, 3, 8, px.data()));
  TQtXJpegImage fromTiff(tif.c_str());
  EXPECT_FALSE(fromTiff.IsOpened());

  std::string garbage = dir_.File("garbage.jpg");
  // A JPEG signature followed by text: the first bytes alone must not be enough to open.
  ASSERT_TRUE(vtest::WriteFile(garbage, "\xFF\xD8\xFF\xE0 not really a photograph"));
  TQtXJpegImage broken(garbage.c_str());
  EXPECT_FALSE(broken.IsOpened());

  if (vtest::HaveOracle("cwebp")) {
    std::string webp = dir_.File("picture.jpg");
    ASSERT_EQ(vtest::RunProgram({"cwebp", "-quiet", png, "-o", webp}).status, 0);
    TQtXJpegImage fromWebP(webp.c_str());
    EXPECT_FALSE(fromWebP.IsOpened());
  }
}

}  // namespace
