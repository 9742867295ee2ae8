/*
 * Exports a raster to TIFF, JPEG, ECW or JPEG 2000 and writes its georeference side files.
 * ConvertImage dispatches on the format. JPEG and plain TIFF output read the 8-bit display form
 * through TQtXImage in blocks of rows, while the compressed and reduced-colour TIFFs are made by
 * an external tool run on the file. ECW compression maps uncompressed pixels directly from a file,
 * so ConvertToEcw first has ConvertToTiff write a temporary TIFF and passes on the offset where
 * its pixels begin.
 */
#include "TRasterConvert.h"

#include <QFile>
#include <QStringList>

#include <fstream>
#include <memory>
#include <new>

#include "TEcwFile.h"
#include "TFileTool.h"
#include "TQtXImage.h"
#include "TToolRunner.h"
#include "XBaseImage.h"
#include "XGeoPref.h"
#include "XGeoref.h"
#include "XJpegWriter.h"
#include "XTiffWriter.h"
#include "XToolWord.h"

namespace TRasterConvert {

int ClampFactor(int factor) { return factor < 1 ? 1 : factor > 100 ? 100 : factor; }

QString ToolPath(const char* name) { return TFileTool::AppDir() + '/' + QString::fromLatin1(name); }

ScopedFile::~ScopedFile() { Reset(QString()); }

// Deletes the file held so far before taking over the new path; the destructor relies on this by
// resetting to an empty path. Resetting to the path already held would delete that very file.
void ScopedFile::Reset(const QString& path) {
  if (!m_Path.isEmpty()) QFile::remove(m_Path);
  m_Path = path;
}

// The file is created here, so the result belongs in a ScopedFile to be deleted later. Callers
// take an empty path as failure.
QString ScopedFile::NewTemp(const char* suffix) {
  return TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), QString::fromLatin1(suffix));
}

}  // namespace TRasterConvert

using TRasterConvert::ClampFactor;
using TRasterConvert::ScopedFile;

namespace {

constexpr uint32_t kBlockRows = 1000;

std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The facade opened on a file whose display form has 1 or 3 bytes a pixel.
bool OpenDisplayable(TQtXImage& image, const QString& path) {
  if (!image.Open(path)) return false;
  const uint32_t bpp = image.NbByteOut();
  return bpp == 1 || bpp == 3;
}

// A buffer of `rows` rows of the display form; null when memory is short.
std::unique_ptr<uint8_t[]> RowBuffer(const TQtXImage& image, uint32_t rows) {
  // The product is made in 64 bits. An empty image gives 0 bytes and so a null buffer, which makes
  // ForEachBlock fail rather than produce a file without pixels.
  const uint64_t bytes = uint64_t(image.Image()->Width) * image.NbByteOut() * rows;
  if (bytes == 0 || bytes > uint64_t(PTRDIFF_MAX)) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(bytes)]);
}

// Reads the whole display form in blocks of 1000 rows from the top and hands each
// block (buffer, rows) to `put`; false when a read or `put` fails.
template <typename Put>
bool ForEachBlock(TQtXImage& image, Put&& put) {
  const uint32_t w = image.Image()->Width, h = image.Image()->Height;
  auto buffer = RowBuffer(image, h < kBlockRows ? h : kBlockRows);
  if (!buffer) return false;
  // An image of 2500 rows comes as 1000, 1000 and 500. The one buffer is filled again for each
  // block, so `put` must finish with the rows before it returns.
  for (uint32_t y = 0; y < h; y += kBlockRows) {
    const uint32_t rows = h - y < kBlockRows ? h - y : kBlockRows;
    if (!image.GetArea(0, y, w, rows, buffer.get()) || !put(buffer.get(), rows)) return false;
  }
  return true;
}

}  // namespace

QString ImageFormatExtension(int format) {
  switch (format) {
    case ExportEcw:
      return QStringLiteral("ecw");
    case ExportJpeg:
      return QStringLiteral("jpg");
    case ExportJpeg2000:
      return QStringLiteral("jp2");
    default:
      return QStringLiteral("tif");
  }
}

// Not every argument counts for every format: colourMode is for TIFF alone, factor for the other
// formats, the position and resolution for ECW and JPEG 2000. dataOffset matters to ECW alone,
// whose input must hold uncompressed pixels from that byte on.
bool ConvertImage(const QString& input, const QString& output, int format, int colourMode,
                  int factor, double x, double y, double resolution, uint64_t dataOffset) {
  switch (format) {
    case ExportTiffNone:
    case ExportTiffPackBits:
    case ExportTiffLzw:
      return ConvertTiff(input, output, format, colourMode);
    case ExportEcw:
      return ConvertEcw(input, output, factor, x, y, resolution, dataOffset);
    case ExportJpeg:
      return ConvertJpeg(input, output, factor);
    case ExportJpeg2000:
      return ConvertJp2(input, output, factor, x, y, resolution);
    default:
      return false;
  }
}

bool ConvertJpeg(const QString& input, const QString& output, int quality) {
  TQtXImage image;
  if (!OpenDisplayable(image, input)) return false;
  const XBaseImage* img = image.Image();
  XJpegWriter writer;
  if (!writer.Start(Local(output), img->Width, img->Height, image.NbByteOut(),
                    ClampFactor(quality)))
    return false;
  const bool read = ForEachBlock(
      image, [&](const uint8_t* rows, uint32_t count) { return writer.WriteRows(rows, count); });
  // Finish is reached only when every block was both read and accepted by the writer; otherwise
  // the output is cancelled.
  if (!read) {
    writer.Cancel();
    return false;
  }
  return writer.Finish();
}

// Builds the command line of a TIFF tool: the caller word, the tool name with its options, the
// codec, then source and output. A compression outside the listed ones adds no -c option and
// leaves the choice to the tool. Colour mode 3 copies the image, 2 reduces it to a palette, 1
// makes it grey and 0 makes it one bit.
bool ConvertTiff(const QString& input, const QString& output, int compression, int colourMode) {
  QStringList codec;
  switch (compression) {
    case 0:
    case ExportTiffNone:
      codec << "-c"
            << "none";
      break;
    case ExportTiffPackBits:
      codec << "-c"
            << "packbits";
      break;
    case ExportTiffLzw:
      codec << "-c"
            << "lzw";
      break;
    default:
      break;
  }
  QStringList args{QString::fromLatin1(XToolCallerWord)};
  QString source = input;
  // Declared outside the switch so that the temporary grey copy still exists when the tool runs;
  // it is deleted on every return.
  ScopedFile grey;
  switch (colourMode) {
    case 3:
      args << "tiffcp"
           << "-p"
           << "contig"
           << "-s"
           << "-r"
           << "1";
      break;
    case 2:
      args << "tiffmedian";
      break;
    case 1:
      args << "tiff2bw";
      break;
    case 0:
      // A grey copy first, then dithered to one bit.
      grey.Reset(ScopedFile::NewTemp(".tif"));
      // The recursion stops after one level, since mode 1 needs no intermediate file.
      if (grey.Path().isEmpty() || !ConvertTiff(input, grey.Path(), compression, 1)) return false;
      source = grey.Path();
      args << "tiffdither"
           << "-t"
           << "128";
      break;
    default:
      return false;
  }
  args << codec << source << output;
  // Noted before the run, so that a failure removes an output the tool created but not a file that
  // was already there.
  const bool existed = QFile::exists(output);
  if (TToolRunner::Run(TRasterConvert::ToolPath("Morvix"), args)) return true;
  if (!existed) QFile::remove(output);
  return false;
}

bool ConvertToTiff(const QString& input, const QString& output, uint64_t& dataOffset) {
  TQtXImage image;
  if (!OpenDisplayable(image, input)) return false;
  const XBaseImage* img = image.Image();
  const uint32_t bpp = image.NbByteOut();
  const std::string path = Local(output);

  // The header and directory first; the rows are appended after them.
  const uint64_t pixelBytes = uint64_t(img->Width) * img->Height * bpp;
  // Classic TIFF addresses its content with 32-bit offsets. The limit stays 1 MiB below 4 GiB to
  // leave room for the header and directory: 50000 x 30000 pixels in RGB make 4.5 billion bytes
  // and go to BigTIFF.
  const bool big = pixelBytes > (uint64_t(1) << 32) - (uint64_t(1) << 20);
  // A generic lambda, because the two writers are distinct types filled in the same way. The
  // georeference is set only for a positive Gsd, 0 meaning that the image has none.
  auto writeHeader = [&](auto&& writer) {
    if (img->Gsd > 0.) {
      writer.X0 = img->Xmin;
      writer.Y0 = img->Ymax;
      writer.PixelSize = img->Gsd;
    }
    return writer.Write(path.c_str(), img->Width, img->Height, uint16_t(bpp), 8);
  };
  const bool header = big ? writeHeader(XBigTiffWriter()) : writeHeader(XTiffWriter());
  if (!header) {
    QFile::remove(output);
    return false;
  }

  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::app);
  // Opening in append mode does not promise a position at the end before the first write, so the
  // seek is needed for tellp to give the header's length, which is where the first pixel will
  // land.
  out.seekp(0, std::ios::end);
  const std::streamoff offset = out.tellp();
  bool ok = out.is_open() && offset > 0;
  ok = ok && ForEachBlock(image, [&](const uint8_t* rows, uint32_t count) {
         out.write(reinterpret_cast<const char*>(rows),
                   std::streamsize(uint64_t(img->Width) * bpp * count));
         return out.good();
       });
  out.close();
  // Closing flushes the last buffered rows, so a full disk may show only now; the stream is
  // therefore tested after close. dataOffset is assigned only once the file is complete.
  if (!ok || out.fail()) {
    QFile::remove(output);
    return false;
  }
  dataOffset = uint64_t(offset);
  return true;
}

// The input must store its pixels as the display form does: rows from the top, samples
// interleaved, no gaps, starting at dataOffset. The facade serves only to learn the size and the
// band count, and its scope closes it before the file is mapped.
bool ConvertEcw(const QString& input, const QString& output, int factor, double x, double y,
                double resolution, uint64_t dataOffset) {
  uint32_t w = 0, h = 0, bands = 0;
  {
    TQtXImage image;
    if (!OpenDisplayable(image, input)) return false;
    w = image.Image()->Width;
    h = image.Image()->Height;
    bands = image.NbByteOut();
  }
  TEcwFile ecw(w, h, uint16_t(bands), ClampFactor(factor));
  if (resolution > 0.) {
    const int code = XGeoPref::ProjDefault;
    ecw.SetGeoref(x, y, resolution, XGeoPref::EcwProjection(code).c_str(),
                  XGeoPref::EcwDatum(code).c_str(), code == ProjRGF93);
  }

  // The pixels straight from a map of the file; a file shorter than the image (an
  // export cut short) is refused rather than read past its end.
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const uint64_t needed = uint64_t(w) * h * bands;
  const uint64_t size = uint64_t(file.size());
  // The offset is compared first, so the unsigned subtraction cannot wrap. For 1000 x 1000 RGB
  // pixels at offset 200, the file must have at least 3000200 bytes.
  if (dataOffset > size || size - dataOffset < needed) return false;
  uchar* pixels = file.map(qint64(dataOffset), qint64(needed));
  if (!pixels) return false;
  // The result is kept in a variable so that the map is released whether or not the compression
  // succeeded.
  const bool ok = ecw.Compress(QFile::encodeName(output).constData(), pixels);
  file.unmap(pixels);
  return ok;
}

// The position is read from the original image and passed on as arguments, so the ECW georeference
// does not depend on what is read back from the temporary TIFF. That file must outlive ConvertEcw,
// which maps it, and is deleted on return.
bool ConvertToEcw(const QString& input, const QString& output, int factor) {
  double x = 0., y = 0., resolution = 0.;
  {
    TQtXImage image;
    if (!image.Open(input)) return false;
    x = image.Image()->Xmin;
    y = image.Image()->Ymax;
    resolution = image.Image()->Gsd;
  }
  ScopedFile tiff(ScopedFile::NewTemp(".tif"));
  uint64_t offset = 0;
  if (tiff.Path().isEmpty() || !ConvertToTiff(input, tiff.Path(), offset)) return false;
  return ConvertEcw(tiff.Path(), output, factor, x, y, resolution, offset);
}

// Writes the side files enabled in XGeoPref next to the image. False is returned only when the
// size has to be read from the image and the image does not open; a world file may already have
// been written by then.
bool WriteGeorefFiles(const QString& image, double x, double y, double resolution, uint32_t width,
                      uint32_t height) {
  const std::string path = Local(image);
  if (XGeoPref::GeorefTfw) {
    XGeorefTfw tfw(x, y, resolution, path.c_str(), 0, 0);
    tfw.Write();
  }
  if (!XGeoPref::GeorefGrf && !XGeoPref::GeorefTab && !XGeoPref::GeorefGxt && !XGeoPref::GeorefXml)
    return true;
  // Only the formats below need the size, so the image is opened only when one of them is wanted
  // and the caller passed a zero width or height.
  if (width == 0 || height == 0) {
    TQtXImage img;
    if (!img.Open(image)) return false;
    width = img.Image()->Width;
    height = img.Image()->Height;
  }
  if (XGeoPref::GeorefGxt) {
    XGeorefGeocon gxt(x, y, resolution, path.c_str(), width, height);
    gxt.ClassName = "Raster";
    gxt.SubclassName = "Raster";
    // Written twice, the second time with the extension .txt.
    gxt.WriteGxt();
    gxt.WriteGxt(nullptr, ".txt");
  }
  XGeoref georef(x, y, resolution, path.c_str(), width, height);
  if (XGeoPref::GeorefXml) georef.Write();
  if (XGeoPref::GeorefGrf) georef.WriteGrf();
  if (XGeoPref::GeorefTab) {
    XGeorefMapinfo tab(x, y, resolution, path.c_str(), width, height);
    tab.Projection = XGeoPref::ProjDefault;
    tab.Write();
  }
  return true;
}
