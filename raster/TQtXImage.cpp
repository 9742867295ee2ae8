/*
 * Finds a reader for an image file, then turns what it reads into display pixels of one grey byte
 * or three RGB bytes. OpenImage tries the readers in a fixed order and keeps the first that
 * accepts. Area reads go through ReadArea, which reads straight into the caller's buffer when the
 * layout already fits and otherwise goes through a raw buffer and DisplayForm. NbByteOut tells
 * callers the pixel size to allocate for, and the QImage makers rely on it too. Channels and
 * MixMatrix are shared settings that must be in place before a read.
 */
#include "TQtXImage.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "TQtXEcwImage.h"
#include "TQtXJpegImage.h"
#include "XCogImage.h"
#include "XDtmShader.h"
#include "XInterpol.h"
#include "XJpeg2000Image.h"
#include "XTiffImage.h"
#include "XTiffReader.h"
#include "XTiffWriter.h"
#include "XTransfo.h"
#include "XWait.h"
#include "XWebPImage.h"

namespace {

// The 256-entry grey table from black to the tint.
QList<QRgb> TintRamp(QRgb tint) {
  // Entry i is the tint scaled by i / 255 in integers: for the tint (255, 128, 0), entry 128 is
  // (128, 64, 0).
  QList<QRgb> table(256);
  for (int i = 0; i < 256; i++)
    table[i] = qRgb(qRed(tint) * i / 255, qGreen(tint) * i / 255, qBlue(tint) * i / 255);
  return table;
}

// Alpha is left out of the comparison, so a fill colour matches whatever its own alpha.
bool SameRgb(QRgb a, QRgb b) {
  return qRed(a) == qRed(b) && qGreen(a) == qGreen(b) && qBlue(a) == qBlue(b);
}

bool FitsInt(uint64_t v) { return v <= uint64_t(std::numeric_limits<int>::max()); }

}  // namespace

TQtXImage::~TQtXImage() { Close(); }

bool TQtXImage::Open(const QString& path) {
  return OpenImage(QFile::encodeName(path).toStdString());
}

void TQtXImage::Close() {
  m_File.Close();
  delete m_Image;
  m_Image = nullptr;
}

bool TQtXImage::OpenTiff(bool big) {
  try {
    if (!m_File.Open(m_Path.c_str(), std::ios::in | std::ios::binary)) return false;
    // The facade takes the reader over from the smart pointer and deletes it in Close.
    m_Image = XTiffImage::OpenFile(m_File, big, &m_LastError).release();
  } catch (const std::bad_alloc&) {
    delete m_Image;
    m_Image = nullptr;
  }
  // On success m_File stays open, because later reads hand it to the reader. On failure it is
  // closed, so that the next attempt starts from a fresh open.
  if (m_Image) return true;
  m_File.Close();
  return false;
}

bool TQtXImage::OpenImage(const std::string& path) {
  // The previous image goes first, so a failed open leaves the facade closed rather than on the
  // old file.
  Close();
  m_Path = path;
  m_LastError.clear();

  // Library readers open the file by name and keep it only when they recognise it.
  auto keep = [this](auto* reader) {
    // The allocation does not throw, so the reader can be null here; deleting a null pointer below
    // does nothing.
    if (reader && reader->IsOpened()) {
      m_Image = reader;
      return true;
    }
    delete reader;
    return false;
  };

  if (keep(new (std::nothrow) XJpeg2000Image(path))) return true;

  try {
    // XCogImage is asked before XTiffImage, and the first to accept wins, so changing the order
    // can change which reader serves a file.
    if (m_File.Open(path.c_str(), std::ios::in | std::ios::binary)) {
      auto cog = std::make_unique<XCogImage>();
      if (cog->Open(&m_File)) {
        m_Image = cog.release();
        return true;
      }
    }
  } catch (const std::bad_alloc&) {
  }
  // Reached when the file did not open, was refused or memory ran out. OpenTiff opens it again
  // itself.
  m_File.Close();

  if (OpenTiff(false) || OpenTiff(true)) return true;
  if (keep(new (std::nothrow) TQtXJpegImage(path.c_str()))) return true;
  if (keep(new (std::nothrow) TQtXEcwImage(path.c_str()))) return true;
  return keep(new (std::nothrow) XWebPImage(path.c_str()));
}

uint32_t TQtXImage::NbByteOut() const {
  if (!m_Image) return 0;
  // A palette gives colours, several samples are shown as RGB, and a 32-bit grid is shaded in
  // colour: three bytes each. A single sample of 8 or 16 bits gives one.
  if (m_Image->ColorMapSize != 0 || m_Image->NbSample > 1 || m_Image->NbBits == 32) return 3;
  return 1;
}

uint8_t* TQtXImage::AllocArea(uint32_t w, uint32_t h) const {
  const uint64_t n = uint64_t(w) * h * NbByteOut();
  // A closed facade has 0 bytes a pixel, so it also ends here with null. The caller frees the
  // buffer with delete[].
  if (n == 0 || n > uint64_t(std::numeric_limits<ptrdiff_t>::max())) return nullptr;
  return new (std::nothrow) uint8_t[size_t(n)];
}

bool TQtXImage::RotateArea(const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                           uint32_t pixelBytes, uint32_t kind) {
  return XBaseImage::RotateArea(src, dst, w, h, pixelBytes, kind);
}

bool TQtXImage::DisplayForm(uint8_t* raw, uint32_t w, uint32_t h, uint8_t* out, uint32_t factor) {
  XBaseImage* image = m_Image;
  const size_t pixels = size_t(w) * h;
  const uint16_t samples = image->NbSample;
  // This test comes first because palette indices are single samples too and would be taken for
  // grey levels below.
  if (image->ColorMapSize != 0) return XBaseImage::ApplyColorMap(image, raw, out, w, h);

  if (image->NbBits == 16 && (image->SampleFormat == 1 || image->SampleFormat == 2)) {
    auto scale = image->SampleFormat == 2 ? XBaseImage::ScaleSigned16To8 : XBaseImage::Scale16To8;
    if (samples == 1 || samples == 3) {
      // Each sample is scaled on its own, so the row is passed as w x samples values. The
      // conversion is made in place, which is why raw is not const.
      scale(raw, uint32_t(w * samples), h);
      std::memcpy(out, raw, pixels * samples);
      return true;
    }
    if (samples < 4) return false;
    scale(raw, uint32_t(w * samples), h);
    // The chosen channels end up as three-byte pixels at the start of raw, so pixels x 3 bytes are
    // copied.
    if (!XBaseImage::SelectChannels(raw, w, h, samples, Channels[0], Channels[1], Channels[2]))
      return false;
    std::memcpy(out, raw, pixels * 3);
    return true;
  }

  if (samples == 1) {
    if (image->NbBits == 32) {
      // A float terrain grid, shaded with the ground size of a displayed pixel.
      std::vector<float> grid(pixels);
      // Copied rather than cast, because a byte buffer may not be accessed as floats. The shader
      // needs the spacing of the reduced grid: factor 4 on a pixel size of 25 gives 100.
      std::memcpy(grid.data(), raw, pixels * sizeof(float));
      XDtmShader shader(double(factor) * image->Gsd, false, false);
      shader.RenderBlock(grid.data(), w, h, out, 0);
      return true;
    }
    if (image->NbBits == 8) {
      // Signed bytes read reduced are shown as at full resolution: as unsigned.
      std::memcpy(out, raw, pixels);
      return true;
    }
    return false;
  }

  if (image->NbBits == 8 && samples >= 4) {
    // A mixing matrix takes precedence over the channel choice.
    const bool done = MixMatrix ? XBaseImage::MixChannels(raw, w, h, samples, MixMatrix)
                                : XBaseImage::SelectChannels(raw, w, h, samples, Channels[0],
                                                             Channels[1], Channels[2]);
    if (!done) return false;
    std::memcpy(out, raw, pixels * 3);
    return true;
  }
  // Other layouts, such as two samples of 8 bits, have no display form and the read fails.
  return false;
}

bool TQtXImage::ReadArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                         uint32_t factor) {
  if (!m_Image || !out || factor == 0) return false;
  XBaseImage* image = m_Image;
  // With a matrix the reader gets no channel choice, since MixChannels works on all the samples of
  // a pixel.
  image->SetChannels(MixMatrix ? nullptr : Channels);
  auto read = [&](uint8_t* area) {
    return factor == 1 ? image->GetArea(&m_File, x, y, w, h, area)
                       : image->GetZoomArea(&m_File, x, y, w, h, area, factor);
  };
  // Integer division drops the incomplete last pixel: 1003 columns at factor 8 give 125.
  const uint32_t ow = w / factor, oh = h / factor;

  // These images need no conversion, so the raw buffer is saved. A reduced read of samples that
  // are not of format 1 takes the longer way through DisplayForm.
  const bool fast =
      image->ColorMapSize == 0 && image->NbBits <= 8 && (factor == 1 || image->SampleFormat == 1);
  if (fast && image->NbSample == 1) return read(out);
  if (fast && image->NbBits == 8 && image->NbSample == 3) {
    if (!read(out)) return false;
    // The channel order is applied in place, on the reduced size ow x oh and not on w x h.
    return XBaseImage::SelectChannels(out, ow, oh, 3, Channels[0], Channels[1], Channels[2]);
  }

  // The reader itself sizes this buffer, because raw pixels can take more bytes than NbByteOut
  // says, as with 16-bit samples.
  std::unique_ptr<uint8_t[]> raw(image->AllocArea(ow, oh));
  if (!raw) return false;
  return read(raw.get()) && DisplayForm(raw.get(), ow, oh, out, factor);
}

bool TQtXImage::GetArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out) {
  return ReadArea(x, y, w, h, out, 1);
}

bool TQtXImage::GetZoomArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                            uint32_t factor) {
  return ReadArea(x, y, w, h, out, factor);
}

bool TQtXImage::GetRawPixel(uint32_t x, uint32_t y, uint32_t r, double* values,
                            uint32_t* nbSample) {
  if (!m_Image) return false;
  return m_Image->GetRawPixel(&m_File, x, y, r, values, nbSample);
}

bool TQtXImage::GetFloatArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                             uint32_t* nbSample, uint32_t factor, bool normalise) {
  if (!m_Image) return false;
  return m_Image->GetFloatArea(&m_File, x, y, w, h, out, nbSample, factor, normalise);
}

bool TQtXImage::GetStatistics(double* min, double* max, double* mean, int32_t* nbNoData,
                              double noData) {
  if (!m_Image) return false;
  // The channel choice is lifted for the statistics and put back afterwards, whether they
  // succeeded or not.
  m_Image->SetChannels(nullptr);
  const bool ok = m_Image->GetStatistics(&m_File, min, max, mean, nbNoData, noData);
  m_Image->SetChannels(Channels);
  return ok;
}

QImage TQtXImage::MakeQImage(const uint8_t* area, uint32_t w, uint32_t h,
                             uint32_t extraBytesPerLine, QRgb tint) const {
  if (!area || w == 0 || h == 0) return QImage();
  const bool grey = NbByteOut() == 1;
  // The line length is passed explicitly because QImage otherwise expects rows aligned on 4 bytes:
  // 5 RGB pixels take 15 bytes here, not 16.
  const uint64_t line = uint64_t(w) * (grey ? 1 : 3) + extraBytesPerLine;
  if (!FitsInt(w) || !FitsInt(h) || !FitsInt(line)) return QImage();
  // This image points at the area without copying it, so the area must outlive it.
  if (!grey) return QImage(area, int(w), int(h), qsizetype(line), QImage::Format_RGB888);
  QImage image(area, int(w), int(h), qsizetype(line), QImage::Format_Indexed8);
  image.setColorTable(TintRamp(tint));
  return image;
}

QImage TQtXImage::MakeTransparentQImage(const uint8_t* area, QRgb transparent, uint32_t w,
                                        uint32_t h, uint32_t extraBytesPerLine, QRgb tint) const {
  if (!area || w == 0 || h == 0) return QImage();
  if (NbByteOut() == 1) {
    QImage image = MakeQImage(area, w, h, extraBytesPerLine, tint);
    if (image.isNull()) return image;
    QList<QRgb> table = image.colorTable();
    // Grey images become transparent through their colour table, without touching a pixel. Several
    // entries can match: with a black tint all 256 are black, and a black fill colour hides the
    // whole image.
    for (QRgb& entry : table)
      if (SameRgb(entry, transparent)) entry = qRgba(qRed(entry), qGreen(entry), qBlue(entry), 0);
    image.setColorTable(table);
    return image;
  }
  const uint64_t line = uint64_t(w) * 3 + extraBytesPerLine;
  if (!FitsInt(w) || !FitsInt(h) || !FitsInt(line)) return QImage();
  // RGB888 has no alpha, so the pixels are copied into a new image. Unlike the one from
  // MakeQImage, it does not depend on the area afterwards.
  QImage image(int(w), int(h), QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (uint32_t y = 0; y < h; y++) {
    const uint8_t* src = area + y * line;
    QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (uint32_t x = 0; x < w; x++, src += 3) {
      const QRgb c = qRgb(src[0], src[1], src[2]);
      // Only an exact match becomes transparent; a colour one level away stays opaque.
      dst[x] = SameRgb(c, transparent) ? qRgba(src[0], src[1], src[2], 0) : c;
    }
  }
  return image;
}
