/*
 * Decodes a photograph whole into RGB rows and answers window, row and reduced reads by copying
 * out of that one block. The constructor takes the size from the header, decodes once to prove the
 * file readable, then looks for a GPS position. Reads of pixels go through Photo(), which compares
 * the file's date and size with those last seen, drops a stale block and decodes again through the
 * shared cache when needed. Row reads share a current row that advances only on success.
 */
#include "TQtXJpegImage.h"

#include <libexif/exif-data.h>

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>

#include "XGeoPref.h"

namespace {

// Atomic, so that decodes made by readers on different threads are all counted.
std::atomic<uint64_t> g_decodes{0};

// A reader that decides from the content, and refuses the formats read elsewhere.
bool OpenReader(QImageReader& reader) {
  reader.setDecideFormatFromContent(true);
  // The EXIF orientation is not applied: a 4000 x 3000 photograph marked as turned would otherwise
  // decode as 3000 x 4000 and disagree with the Width and Height taken from the header.
  reader.setAutoTransform(false);
  const QByteArray format = reader.format().toLower();
  return !format.isEmpty() && format != "tif" && format != "tiff" && format != "webp";
}

// The photograph at `path` as RGB rows without gaps, or null when it cannot be read.
std::shared_ptr<XBlock> DecodePhoto(const QString& path) {
  QImageReader reader(path);
  QImage image;
  if (!OpenReader(reader) || !reader.read(&image) || image.isNull()) return nullptr;
  g_decodes++;
  // Grey, palette and alpha images also become three bytes a pixel, which is what lets the reader
  // announce 3 samples of 8 bits for every file.
  image = image.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return nullptr;
  const size_t row = size_t(3) * uint32_t(image.width());
  std::shared_ptr<XBlock> photo = XNewBlock(uint64_t(row) * uint32_t(image.height()));
  if (!photo) return nullptr;
  // QImage pads its lines to 4 bytes (5 pixels take 15 bytes in a line of 16), so the rows are
  // copied one at a time to close the gaps.
  for (int j = 0; j < image.height(); j++)
    std::memcpy(photo->Data() + row * size_t(j), image.constScanLine(j), row);
  return photo;
}

// Three rationals of 8 bytes each, degrees, minutes and seconds, summed into degrees: 48, 51, 30
// gives 48 + 51/60 + 30/3600 = 48.8583. A zero denominator refuses the entry, and *value is
// written only on success.
bool Rational(const ExifEntry* e, ExifByteOrder order, double* value) {
  if (!e || e->format != EXIF_FORMAT_RATIONAL || e->components < 3 || !e->data || e->size < 24)
    return false;
  double v = 0., scale = 1.;
  for (int i = 0; i < 3; i++) {
    ExifRational r = exif_get_rational(e->data + 8 * i, order);
    if (r.denominator == 0) return false;
    v += double(r.numerator) / double(r.denominator) / scale;
    scale *= 60.;
  }
  *value = v;
  return true;
}

// The first letter of a reference entry ("N", "S", "E", "W"), 0 when absent.
char Reference(const ExifEntry* e) {
  if (!e || e->format != EXIF_FORMAT_ASCII || !e->data || e->size < 1) return 0;
  return char(e->data[0]);
}

}  // namespace

uint64_t TQtXJpegImage::DecodeCount() { return g_decodes.load(); }

bool TQtXJpegImage::ExifPosition(const std::string& path, double* longitude, double* latitude) {
  ExifData* data = exif_data_new_from_file(path.c_str());
  if (!data) return false;
  bool ok = false;
  ExifContent* gps = data->ifd[EXIF_IFD_GPS];
  if (gps && gps->count > 0) {
    const ExifByteOrder order = exif_data_get_byte_order(data);
    double lat = 0., lon = 0.;
    // Both coordinates must be readable before either output is written. A missing reference
    // letter leaves the value positive, that is north or east.
    if (Rational(exif_content_get_entry(gps, ExifTag(EXIF_TAG_GPS_LATITUDE)), order, &lat) &&
        Rational(exif_content_get_entry(gps, ExifTag(EXIF_TAG_GPS_LONGITUDE)), order, &lon)) {
      if (Reference(exif_content_get_entry(gps, ExifTag(EXIF_TAG_GPS_LATITUDE_REF))) == 'S')
        lat = -lat;
      if (Reference(exif_content_get_entry(gps, ExifTag(EXIF_TAG_GPS_LONGITUDE_REF))) == 'W')
        lon = -lon;
      *latitude = lat;
      *longitude = lon;
      ok = true;
    }
  }
  exif_data_unref(data);
  return ok;
}

// Failure is told by IsOpened(), not by an exception: each early return leaves it false with a
// zero size.
TQtXJpegImage::TQtXJpegImage(const char* path)
    : m_Cache(XBlockCache::Shared()), m_nKey(m_Cache.NewReader()) {
  Xmin = Ymax = Gsd = 0.;
  if (!path) return;
  m_Path = QString::fromLocal8Bit(path);
  // The size comes from the header; the photograph is decoded once here, so that a
  // file that does not decode is refused.
  QImageReader probe(m_Path);
  if (!OpenReader(probe)) return;
  const QSize size = probe.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return;
  // The size must be set before Photo() is called, because Photo() checks the decoded block
  // against it.
  Width = uint32_t(size.width());
  Height = uint32_t(size.height());
  m_bOpened = true;
  if (!Photo()) {
    m_bOpened = false;
    Width = Height = 0;
    return;
  }
  NbBits = 8;
  NbSample = 3;
  m_nRow = 0;
  double lon = 0., lat = 0.;
  if (ExifPosition(path, &lon, &lat)) {
    XGeoPref pref;
    double x = 0., y = 0.;
    if (pref.Convert(0, XGeoPref::ProjDefault, lon, lat, &x, &y)) {
      Xmin = x;
      Ymax = y;
      Gsd = 0.1;
    }
  }
}

TQtXJpegImage::~TQtXJpegImage() { m_Cache.Forget(m_nKey); }

XBlockRef TQtXJpegImage::Photo() {
  const QFileInfo info(m_Path);
  const QDateTime modified = info.lastModified();
  const qint64 size = info.size();
  // m_nSize starts at -1, so the first call always takes this branch and records the state of the
  // file.
  if (modified != m_Modified || size != m_nSize) {
    // A changed file: what the cache holds is the old photograph.
    m_Cache.Forget(m_nKey);
    m_Modified = modified;
    m_nSize = size;
  }
  const XBlockRef photo = m_Cache.Get(XBlockKey{m_nKey, 0, 0}, [&] { return DecodePhoto(m_Path); });
  // The reads index the block with the Width and Height of opening, so a block of any other byte
  // count is refused: 100 x 50 pixels need exactly 15000 bytes.
  if (!photo || photo->Size() != size_t(3) * Width * Height) return nullptr;
  return photo;
}

bool TQtXJpegImage::ReadArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out) {
  // The sums are made in 64 bits, so a large x or w cannot wrap round and pass the test.
  if (!m_bOpened || !out || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  if (w == 0 || h == 0) return true;
  const XBlockRef photo = Photo();
  if (!photo) return false;
  // With Width 100, the window at x = 10, y = 2 starts at byte 3 * (2 * 100 + 10) = 630.
  for (uint32_t j = 0; j < h; j++)
    std::memcpy(out + size_t(3) * w * j, photo->Data() + size_t(3) * ((y + j) * size_t(Width) + x),
                size_t(3) * w);
  return true;
}

bool TQtXJpegImage::ReadRow(uint8_t* line) {
  // After the last row m_nRow equals Height, and ReadArea refuses the next read.
  if (!ReadArea(0, m_nRow, Width, 1, line)) return false;
  m_nRow++;
  return true;
}

bool TQtXJpegImage::GetArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) {
  return ReadArea(x, y, w, h, area);
}

bool TQtXJpegImage::GetLine(XFile*, uint32_t row, uint8_t* line) {
  SetRow(row);
  return ReadRow(line);
}

// The whole window is scaled to the truncated size by nearest pixel: 1000 columns at factor 3 give
// 333, spread over all 1000. A window smaller than the factor yields no pixels and still succeeds.
bool TQtXJpegImage::GetZoomArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return ReadArea(x, y, w, h, area);
  if (!m_bOpened || !area || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  const uint32_t outW = w / factor, outH = h / factor;
  if (outW == 0 || outH == 0) return true;
  const XBlockRef photo = Photo();
  if (!photo) return false;
  // This image wraps the cached block without copying it, so photo must stay alive while it is
  // used; the line length is given because the rows have no padding.
  const QImage image(photo->Data(), int(Width), int(Height), qsizetype(3) * Width,
                     QImage::Format_RGB888);
  const QImage scaled =
      image.copy(int(x), int(y), int(w), int(h))
          .scaled(int(outW), int(outH), Qt::IgnoreAspectRatio, Qt::FastTransformation)
          .convertToFormat(QImage::Format_RGB888);
  if (scaled.isNull()) return false;
  for (uint32_t j = 0; j < outH; j++)
    std::memcpy(area + size_t(3) * outW * j, scaled.constScanLine(int(j)), size_t(3) * outW);
  return true;
}
