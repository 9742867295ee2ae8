// Reader of JPEG photographs (and of any other image the toolkit reads, TIFF and
// WebP excepted: they have readers of their own) through QImageReader, whose choice
// is made from the content alone. The photograph is placed on the ground from the
// GPS position of its EXIF data (read with libexif): its upper-left corner at that
// position, converted into the data projection, with pixels of 0.1 ground units;
// without a position Gsd is 0 (no georeference).
//
// The decoded photograph is kept in the shared block cache under the reader's key
// (dropped when the reader closes, or first when the cache needs room), so that
// reading a photograph row after row decodes it once; a file changed since (its
// modification time or size) is decoded again. The XFile arguments are not used.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

#include "XBaseImage.h"
#include "XBlockCache.h"

class TQtXJpegImage : public XBaseImage {
 public:
  explicit TQtXJpegImage(const char* path);
  ~TQtXJpegImage() override;

  bool IsOpened() const { return m_bOpened; }
  std::string Format() override { return "JPG"; }
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  // Also sets the current row to the row after the one read.
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

  virtual void ResetRow() { m_nRow = 0; }
  virtual void SetRow(uint32_t row) { m_nRow = row; }
  // Reads the current row and moves to the next one.
  virtual bool ReadRow(uint8_t* line);
  // The window (x, y, w, h) at full resolution.
  virtual bool ReadArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out);

  // Photographs decoded by the process so far.
  static uint64_t DecodeCount();

  // GPS position of the EXIF data of a file, in degrees (south and west negative);
  // false when it holds no latitude and longitude.
  static bool ExifPosition(const std::string& path, double* longitude, double* latitude);

 private:
  // The decoded photograph, RGB rows without gaps; null when the file no longer
  // decodes to the size read at opening.
  XBlockRef Photo();

  QString m_Path;
  bool m_bOpened = false;
  uint32_t m_nRow = 0;
  XBlockCache& m_Cache;
  uint64_t m_nKey = 0;
  QDateTime m_Modified;  // of the file when it was last decoded
  qint64 m_nSize = -1;
};
