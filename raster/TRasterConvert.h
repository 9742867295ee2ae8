// Conversions of a raster file into another raster format, and the georeference side
// files of an image. The functions keep no state: sources are read through the image
// facade (TQtXImage) a block of rows at a time, uncompressed TIFF is written by
// XTiffWriter, JPEG by XJpegWriter, ECW in this process by TEcwFile, and every other
// output by a tool of the program folder started as a child process and waited for
// (TToolRunner): Morvix (the TIFF tool), Quenda (the JPEG 2000 encoder) and
// xuv_transcode (the JPEG 2000 transcoder). A conversion succeeds only when its tool
// ends normally with exit code 0. No function shows a message: each reports failure by
// its result. Temporary files are made in the user's private temporary folder and
// removed before the function returns.
#pragma once

#include <QString>

#include <cstdint>

// Output format codes shared by the view exports, the converter dialogs and the
// reprojection.
enum ImageExportFormat : int {
  ExportTiffNone = 10,      // TIFF, uncompressed (Morvix)
  ExportTiffPackBits = 11,  // TIFF, PackBits (Morvix)
  ExportTiffLzw = 12,       // TIFF, LZW (Morvix)
  ExportEcw = 20,           // ECW (TEcwFile)
  ExportJpeg = 30,          // JPEG
  ExportJpeg2000 = 40       // JPEG 2000 (Quenda)
};

// Colour modes of the TIFF output: 0 one bit (dithered black and white), 1 eight-bit
// grey, 2 eight-bit colour palette, 3 twenty-four bits or the samples unchanged.

// "ecw" for 20, "jpg" for 30, "jp2" for 40, "tif" for any other code.
QString ImageFormatExtension(int format);

// Converts by format code: 10, 11, 12 through ConvertTiff with the colour mode; 20
// through ConvertEcw (the input must then be an uncompressed interleaved 8-bit TIFF
// whose pixel bytes begin at dataOffset); 30 through ConvertJpeg at the factor; 40
// through ConvertJp2. False, nothing run, for any other code.
bool ConvertImage(const QString& input, const QString& output, int format, int colourMode,
                  int factor, double x, double y, double resolution, uint64_t dataOffset);

// JPEG at the quality (clamped to 1..100) of any image of 1 or 3 bytes a pixel in
// display form; false for a side above 65500.
bool ConvertJpeg(const QString& input, const QString& output, int quality);

// Recompresses, reduces the colours of or dithers a TIFF through Morvix: compression
// 0 or 10 none, 11 PackBits, 12 LZW (any other: the tool's default); colour mode as
// above. An output that did not exist before is removed when the conversion fails.
bool ConvertTiff(const QString& input, const QString& output, int compression, int colourMode);

// Rewrites any image as an uncompressed TIFF of its display form (1 or 3 bytes a
// pixel, BigTIFF beyond what 32-bit offsets reach), georeferenced like the source, and
// gives the offset of its first pixel byte. False, with no output left, when the image
// cannot be opened or read or the file cannot be written.
bool ConvertToTiff(const QString& input, const QString& output, uint64_t& dataOffset);

// ECW at the compression factor (clamped to 1..100) from the pixel bytes of an
// uncompressed interleaved 8-bit TIFF that begin at dataOffset, georeferenced when the
// resolution is above 0 with the ECW names of the data projection. False when the
// file holds fewer than width x height x bands bytes from the offset.
bool ConvertEcw(const QString& input, const QString& output, int factor, double x, double y,
                double resolution, uint64_t dataOffset);
// ECW of any image, through a temporary uncompressed TIFF.
bool ConvertToEcw(const QString& input, const QString& output, int factor);

// JPEG 2000 through Quenda: lossless at factor 1, else 16 / factor bits a pixel for one
// byte a pixel in display form and 24 / factor otherwise; with a GML georeference box
// when the resolution is above 0. Inputs that Quenda does not read (anything but an
// uncompressed 8- or 16-bit TIFF of 1 or 3 samples) are rewritten by ConvertToTiff first.
bool ConvertJp2(const QString& input, const QString& output, int factor, double x, double y,
                double resolution);
// The same for a TIFF whose size and band count the caller knows, in tiles of 4000 x
// 4000 pixels.
bool ConvertTiffToJp2(const QString& input, const QString& output, int factor, uint32_t width,
                      uint32_t height, int bands, double x, double y, double resolution);
// Transcodes a JPEG 2000 file through xuv_transcode, dropping `reduction` resolution
// levels (none at 0) and limited to the rate of the factor (no limit at 1).
bool run_jp2_transcoder(const QString& input, const QString& output, int factor, int reduction);

// A new temporary GML box file for Quenda's "-jp2_box": the box type on its first line,
// then the XML georeference with the origin at the upper-left corner (x, y); "" when it
// cannot be written. The height is not needed for the origin.
QString WriteGmlJp2Box(double x, double y, double resolution, uint32_t height);
// Sets the options to " Creversible=yes -rate - ".
void LosslessJp2Options(QString& options);
// A new temporary GeoJP2 box file: "uuid", a line feed, then the box content
// (XGeoJp2BoxContent); "" when it cannot be written.
QString WriteGeoJp2Box(double x, double y, double resolution);

// Writes the side files that the georeference preferences ask for (world file, MapInfo
// table, Geoconcept files, XML and text georeferences) beside the image. The image is
// opened only when a side file needs its size and none was given; false only when it
// then cannot be opened (the world file already written stays).
bool WriteGeorefFiles(const QString& image, double x, double y, double resolution, uint32_t width,
                      uint32_t height);

namespace TRasterConvert {

// The factor clamped to 1..100.
int ClampFactor(int factor);
// Path of a tool of the program folder.
QString ToolPath(const char* name);

// A file removed when the object goes.
class ScopedFile {
 public:
  explicit ScopedFile(const QString& path = QString()) : m_Path(path) {}
  ~ScopedFile();
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  // A new empty temporary file with the suffix ("" when it cannot be made).
  static QString NewTemp(const char* suffix);
  const QString& Path() const { return m_Path; }
  void Reset(const QString& path);

 private:
  QString m_Path;
};

}  // namespace TRasterConvert
