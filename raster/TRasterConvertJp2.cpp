// The JPEG 2000 conversions of TRasterConvert.h: Quenda's and xuv_transcode's argument
// lists, and the georeference box files.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "TQtXImage.h"
#include "TRasterConvert.h"
#include "TToolRunner.h"
#include "XBaseImage.h"
#include "XGeoJp2.h"
#include "XToolWord.h"

using TRasterConvert::ClampFactor;
using TRasterConvert::ScopedFile;

namespace {

// The fixed parts of the command lines, split into arguments.
const char* const kQuendaCoding = "Clevels=8 Clayers=20 Cprecincts={256,256},{256,256},{128,128} ";
const char* const kQuendaOrder = "Corder=RPCL Cblk={32,32} ORGgen_plt=yes ORGtparts=R ";
const char* const kQuendaTiledCoding =
    "Stiles={4000,4000} Clevels=8 Clayers=20 Cprecincts={256,256},{256,256},{128,128} ";
const char* const kQuendaTiledOrder =
    "Corder=RPCL Cblk={32,32} ORGgen_plt=yes ORGtparts=R -flush_period 4000 ";
const char* const kTranscodeCoding = "Clayers=20 Cprecincts={256,256},{256,256},{128,128} ";
const char* const kTranscodeOrder = "Corder=RPCL ORGgen_plt=yes ORGtparts=R ";

QStringList Split(const QString& text) { return QProcess::splitCommand(text.trimmed()); }
QStringList Split(const char* text) { return Split(QString::fromLatin1(text)); }

// Bits a pixel of the factor: 16 / factor for one band, 24 / factor otherwise, in
// general format with six significant digits (C locale).
QString Rate(int factor, bool oneBand) {
  return QString::number((oneBand ? 16.0 : 24.0) / factor, 'g', 6);
}

// Quenda on a TIFF it reads, with the GML box when the image is georeferenced.
bool RunQuenda(const QString& input, const QString& output, int factor, bool oneBand,
               uint32_t height, double x, double y, double resolution, bool tiled) {
  factor = ClampFactor(factor);
  ScopedFile box(WriteGmlJp2Box(x, y, resolution, height));
  QStringList args{QString::fromLatin1(XToolCallerWord), "-i", input, "-o", output};
  if (factor == 1) {
    QString lossless;
    LosslessJp2Options(lossless);
    args << Split(lossless);
  } else {
    args << "-rate" << Rate(factor, oneBand);
  }
  args << Split(tiled ? kQuendaTiledCoding : kQuendaCoding)
       << Split(tiled ? kQuendaTiledOrder : kQuendaOrder);
  if (resolution > 0.) args << "-jp2_box" << box.Path();
  return TToolRunner::Run(TRasterConvert::ToolPath("Quenda"), args);
}

// Whether Quenda can take the facade's file as it stands: an uncompressed TIFF or
// BigTIFF of 8- or 16-bit samples, one or three of them, without a colour map.
bool QuendaReads(TQtXImage& image, const QString& path) {
  XBaseImage* img = image.Image();
  if (img->Format() != "TIFF") return false;
  if (img->NbBits != 8 && img->NbBits != 16) return false;
  if ((img->NbSample != 1 && img->NbSample != 3) || img->ColorMapSize != 0) return false;
  // A file smaller than its display form is compressed.
  const uint64_t display = uint64_t(img->Width) * img->Height * image.NbByteOut();
  return uint64_t(QFileInfo(path).size()) >= display;
}

// A new temporary file holding the bytes; "" when it cannot be written.
QString WriteTempFile(const char* suffix, const QByteArray& bytes) {
  const QString path = ScopedFile::NewTemp(suffix);
  if (path.isEmpty()) return QString();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    file.close();
    QFile::remove(path);
    return QString();
  }
  file.close();
  return path;
}

}  // namespace

void LosslessJp2Options(QString& options) { options = QStringLiteral(" Creversible=yes -rate - "); }

bool ConvertJp2(const QString& input, const QString& output, int factor, double x, double y,
                double resolution) {
  bool oneBand = false, rewrite = false;
  uint32_t height = 0;
  {
    TQtXImage image;
    if (!image.Open(input)) return false;
    oneBand = image.NbByteOut() == 1;
    height = image.Image()->Height;
    rewrite = !QuendaReads(image, input);
  }
  ScopedFile tiff;
  QString source = input;
  if (rewrite) {
    tiff.Reset(ScopedFile::NewTemp(".tif"));
    uint64_t offset = 0;
    if (tiff.Path().isEmpty() || !ConvertToTiff(input, tiff.Path(), offset)) return false;
    source = tiff.Path();
  }
  return RunQuenda(source, output, factor, oneBand, height, x, y, resolution, false);
}

bool ConvertTiffToJp2(const QString& input, const QString& output, int factor, uint32_t,
                      uint32_t height, int bands, double x, double y, double resolution) {
  return RunQuenda(input, output, factor, bands == 1, height, x, y, resolution, true);
}

bool run_jp2_transcoder(const QString& input, const QString& output, int factor, int reduction) {
  bool oneBand = false;
  {
    TQtXImage image;
    if (!image.Open(input)) return false;
    const uint32_t bpp = image.NbByteOut();
    if (bpp != 1 && bpp != 3) return false;
    oneBand = bpp == 1;
  }
  factor = ClampFactor(factor);
  QStringList args{"-i", input, "-o", output};
  if (reduction > 0) args << "-reduce" << QString::number(reduction);
  if (factor != 1) args << "-rate" << Rate(factor, oneBand);
  args << Split(kTranscodeCoding) << Split(kTranscodeOrder);
  return TToolRunner::Run(TRasterConvert::ToolPath("xuv_transcode"), args);
}

QString WriteGmlJp2Box(double x, double y, double resolution, uint32_t) {
  auto fixed = [](double v) { return QString::number(v, 'f', 2); };
  // The origin is the upper-left corner itself: the readers take it as the top edge
  // when the second offset components add up to a negative value.
  const QString text = QStringLiteral(
                           "xml \n"
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<JPEG2000_GeoLocation>\n"
                           "<gml:RectifiedGrid xmlns:gml=\"http://www.opengis.net/gml\" "
                           "gml:id=\"JPEG2000_GeoLocation_1\" dimension=\"2\">\n"
                           "<gml:origin>\n"
                           "<gml:Point gml:id=\"JPEG2000_Origin\">\n") +
                       "<gml:coordinates>" + fixed(x) + "," + fixed(y) + "</gml:coordinates>\n" +
                       "</gml:Point>\n"
                       "</gml:origin>\n"
                       "<gml:offsetVector gml:id=\"p1\">0.0," +
                       fixed(-resolution) + ",0.0</gml:offsetVector>\n" +
                       "<gml:offsetVector gml:id=\"p2\">" + fixed(resolution) +
                       ",0.0,0.0</gml:offsetVector>\n" +
                       "</gml:RectifiedGrid>\n"
                       "</JPEG2000_GeoLocation>\n";
  return WriteTempFile(".xml", text.toLatin1());
}

QString WriteGeoJp2Box(double x, double y, double resolution) {
  const std::string content = XGeoJp2BoxContent(x, y, resolution);
  if (content.empty()) return QString();
  return WriteTempFile(
      ".uuid", QByteArray("uuid\n") + QByteArray(content.data(), qsizetype(content.size())));
}
