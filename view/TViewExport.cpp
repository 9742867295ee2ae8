/*
 * Draws a ground frame into an uncompressed temporary TIFF, then turns that file into the
 * requested image. FrameResult and BigFrameResult settle the frame, the resolution, the pixel size
 * and a finish step, and hand them to Export. Export writes the header, lets DrawBand fill one
 * reused buffer band by band, appends the rows, and calls finish once the file is closed. The
 * pixels must follow the header directly, and the target file is not touched before the last band
 * is written. The inner methods answer with a Result; the public ones turn it into a bool and a
 * failure box.
 */
#include "TViewExport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

#include "TDeviceContext.h"
#include "TFailureBox.h"
#include "TQtXImage.h"
#include "TRasterConvert.h"
#include "TWinWait.h"
#include "XAnnotation.h"
#include "XAppPref.h"
#include "XBaseImage.h"
#include "XFile.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XTiffWriter.h"

namespace {

// Sets the process-wide export flag while the drawing of a block runs: rasters then
// release their image after drawing.
class ExportScope {
 public:
  // The flag is cleared on exit, not put back to its former value, so two scopes must not be
  // nested.
  ExportScope() { ExportInProgress = true; }
  ~ExportScope() { ExportInProgress = false; }
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;
};

// Writes the header of the temporary TIFF (a BigTIFF when big), georeferenced in the
// data projection; its rows are appended by the caller.
template <typename Writer>
bool WriteHeader(const QString& path, uint32_t w, uint32_t h, double xmin, double ymax, double r) {
  Writer writer;
  writer.X0 = xmin;
  writer.Y0 = ymax;
  writer.PixelSize = r;
  writer.EpsgCode = uint16_t(XGeoPref::EpsgCode(XGeoPref::ProjDefault));
  return writer.Write(QFile::encodeName(path).constData(), w, h, 3, 8, nullptr);
}

// The alpha byte is forced to opaque, whatever the preference holds there.
QRgb BackgroundColour() { return QRgb(XAppPref::BackgroundColor) | 0xFF000000u; }

}  // namespace

TViewExport::TViewExport(XGeoBase* base, const std::vector<XAnnotation*>* annotations,
                         QWidget* parent, bool silent)
    : m_Base(base), m_Annotations(annotations), m_Parent(parent), m_bSilent(silent) {}

TViewExport::~TViewExport() = default;

// The fraction is compared with 0.5 instead of taking floor(v + 0.5), because that addition can
// itself round up for a value just under one half. 1050 / 100 gives 11 pixels, 1049 / 100 gives
// 10. A zero resolution, a NaN or a negative ratio gives 0, which the callers take as a failure.
int64_t TViewExport::PixelCount(double extent, double resolution) {
  const double v = extent / resolution;
  if (!std::isfinite(v) || v <= 0.) return 0;
  // Casting a double too large for int64_t is undefined, so huge ratios are pinned to the maximum;
  // BigFrameResult then refuses them with its INT32_MAX test.
  if (v > 9e15) return INT64_MAX;
  const double whole = std::floor(v);
  return int64_t(whole) + (v - whole < 0.5 ? 0 : 1);
}

// 2500 rows by 1000 give 1000, 1000 and 500; an exact multiple gets no empty last span, and a
// total of zero gives an empty list. The step must not be zero, or the loop would never advance.
std::vector<uint32_t> TViewExport::Spans(uint32_t total, uint32_t step) {
  std::vector<uint32_t> spans;
  for (uint32_t done = 0; done < total; done += spans.back())
    spans.push_back(std::min(step, total - done));
  return spans;
}

QString TViewExport::TileName(double xmin, double ymax, double groundWidth, double groundHeight,
                              const QString& separator) {
  // The shorter side picks the scale, so that names stay distinct along both axes. Tiles of 1000 x
  // 500 use 0.01: a corner at 652000, 6862500 is named 6520 and 68625. At 0.001 the rows at
  // 6862000 and 6861500 would both be named 6862.
  const double side = std::min(groundWidth, groundHeight);
  const double k = side >= 1000. ? 0.001 : side >= 100. ? 0.01 : side >= 10. ? 0.1 : 1.;
  // Halves go up on both sides of zero (-2.5 gives -2), so evenly spaced corners keep evenly
  // spaced names across the origin.
  auto halfUp = [](double v) { return qint64(std::floor(v + 0.5)); };
  return QString("%1%2%3").arg(halfUp(k * xmin)).arg(separator).arg(halfUp(k * ymax));
}

QImage TViewExport::ReadImage(const QString& path) {
  TQtXImage image;
  if (!image.Open(path) || !image.Image()) return QImage();
  const uint32_t w = image.Image()->Width, h = image.Image()->Height;
  std::unique_ptr<uint8_t[]> area(image.AllocArea(w, h));
  if (!area || !image.GetArea(0, 0, w, h, area.get())) return QImage();
  // The toolkit image shares the area: a copy owns its pixels.
  return image.MakeQImage(area.get(), w, h, 0, qRgb(255, 255, 255)).copy();
}

// Without a data base an all-zero frame comes back unchanged; its zero width then makes PixelCount
// answer 0 and the export fails.
XFrame TViewExport::ExportedFrame(const XFrame& frame) const {
  const bool zero = frame.Xmin == 0. && frame.Ymin == 0. && frame.Xmax == 0. && frame.Ymax == 0.;
  if (!zero || !m_Base) return frame;
  return m_Base->Frame();
}

// A width of 10000 gives 50 ground units a pixel, so the default image is 200 columns wide. The
// frame must already have gone through ExportedFrame, or an all-zero one would give a resolution
// of zero.
double TViewExport::DrawingResolution(const XFrame& frame, double resolution) {
  return resolution > 0. ? resolution : frame.Width() * 0.005;
}

void TViewExport::ReportFailure(const QString& file) const {
  if (!m_bSilent) TFailureBox::ImageNotWritten(m_Parent, file);
}

void TViewExport::DrawContent(TDeviceContext& dc, const XFrame& block, double xmin, double ymax,
                              QPoint offset, double r) {
  // Vector objects are placed from the image's upper-left corner, the painter moved to
  // the block: the device context truncates its pixel coordinates, which for the points
  // above or left of a block would round the other way than in the whole image and draw
  // a seam. Rasters are placed by their own edges and read only the block's part.
  const XFrame reach(xmin, block.Ymin, block.Xmax, ymax);
  // The shift is in pixels: for a block at column 30000 and row 1000, that pixel of the whole
  // image lands on (0, 0) of the block.
  const QTransform toBlock = QTransform::fromTranslate(-offset.x(), -offset.y());
  bool fromImage = false;
  // Frame and transform go in pairs: reach with the shifted painter, block with the identity. The
  // flag mirrors the painter's state, so the transform must not be changed here by other means.
  auto placeFrom = [&](bool image) {
    if (image == fromImage) return;
    dc.Painter->setTransform(image ? toBlock : QTransform());
    fromImage = image;
  };
  // Objects are loaded class by class in file order: the read-ahead serves them.
  XFileReadAhead readAhead;
  int counted = 0;
  for (uint32_t i = 0; m_Base && i < m_Base->NbClass(); i++) {
    XGeoClass* cls = m_Base->Class(i);
    if (!cls || !cls->IsVisible() || !cls->OwnerLayer || !cls->OwnerLayer->IsVisible()) continue;
    // Counted before the frame test, so the rank of a class does not depend on the block. The
    // second visible class stays transparent even where the first one does not reach, and
    // neighbouring blocks agree.
    counted++;
    if (!cls->Frame().Intersect(block)) continue;
    // The bottom visible class is opaque; those above it keep their transparency.
    dc.UseTransparency = counted > 1;
    // The mask is placed from the image's corner as the vectors are, so that its edge also runs on
    // across blocks without a step.
    if (cls->ClipMask) {
      placeFrom(true);
      dc.ClipObject(cls->ClipMask, reach, r);
    }
    for (XGeoVector* obj : cls->Objects) {
      if (!obj || !obj->Intersect(block)) continue;
      const int type = obj->TypeVector();
      if (type == XGeoVectorRaster || type == XGeoVectorDtm) {
        placeFrom(false);
        dc.DrawObject(obj, block, r);
      } else {
        placeFrom(true);
        dc.DrawObject(obj, reach, r);
      }
    }
    if (cls->ClipMask) dc.NoClip();
  }
  // The loop leaves this false when a single class is visible, so it is set again for the
  // annotations.
  dc.UseTransparency = true;
  placeFrom(true);
  if (m_Annotations)
    for (XAnnotation* annotation : *m_Annotations)
      if (annotation && annotation->Intersect(block))
        dc.DrawAnnotation(annotation, reach, r, false);
  placeFrom(false);
}

bool TViewExport::DrawBand(double xmin, double ymax, double r, uint32_t w, uint32_t firstRow,
                           uint32_t rows, QRgb fill, uint8_t* band) {
  uint32_t column = 0;
  for (uint32_t width : Spans(w, BlockColumns)) {
    QImage image(int(width), int(rows), QImage::Format_RGB888);
    if (image.isNull()) return false;
    image.fill(QColor::fromRgb(fill));
    {
      // The inner braces end the painter before the pixels of the image are read.
      QPainter painter(&image);
      TDeviceContext dc(&painter);
      // With r = 0.5, xmin = 1000 and ymax = 5000, column 30000 starts at X = 16000, and rows 1000
      // to 1999 cover Y from 4500 down to 4000.
      const XFrame block(xmin + r * column, ymax - r * (firstRow + rows),
                         xmin + r * (column + width), ymax - r * firstRow);
      ExportScope exporting;
      DrawContent(dc, block, xmin, ymax, QPoint(int(column), int(firstRow)), r);
    }
    // Copied row by row because QImage pads its lines to four bytes while the band is packed: 5
    // pixels take 16 bytes there and 15 here. The size_t cast keeps row x w from overflowing 32
    // bits on very wide images.
    for (uint32_t row = 0; row < rows; row++)
      std::memcpy(band + (size_t(row) * w + column) * 3, image.constScanLine(int(row)),
                  size_t(width) * 3);
    if (OnBlock) OnBlock(column, width, firstRow, rows);
    column += width;
  }
  return true;
}

TViewExport::Result TViewExport::Export(const QString& file, const XFrame& f, double r, bool big,
                                        QRgb fill,
                                        const std::function<bool(const QString&, uint64_t)>& finish,
                                        bool sideFiles, uint32_t w, uint32_t h) {
  // The temporary file lies beside the output, so the final rename stays within one folder.
  const QString temp = file + ".tif";
  // Noted before anything is written, to tell a leftover of a failed conversion from a file that
  // was already there.
  const bool existed = QFileInfo::exists(file);
  TRasterConvert::ScopedFile tempFile(temp);  // removed on every path out
  const bool header = big ? WriteHeader<XBigTiffWriter>(temp, w, h, f.Xmin, f.Ymax, r)
                          : WriteHeader<XTiffWriter>(temp, w, h, f.Xmin, f.Ymax, r);
  if (!header) return Result::Failed;
  // Declared after tempFile, so the stream is closed before the file is removed; Windows refuses
  // to delete a file that is still open.
  std::ofstream out(QFile::encodeName(temp).constData(), std::ios::binary | std::ios::app);
  // A stream opened for appending may report position 0 until it is moved. The end of the header
  // is needed here: it is the offset of the first pixel, passed on to finish.
  out.seekp(0, std::ios::end);
  const std::streamoff offset = out.tellp();
  if (!out || offset <= 0) return Result::Failed;

  std::unique_ptr<TWinWait> dialog;
  XWait silentWait;
  XWait* wait = &silentWait;
  if (!m_bSilent) {
    dialog = std::make_unique<TWinWait>(m_Parent);
    wait = dialog.get();
  }
  wait->SetStatus("Sauvegarde de l'image");
  wait->SetRange(0, int(std::min<uint32_t>(h, INT32_MAX)));

  const size_t rowBytes = size_t(w) * 3;
  // One band serves the whole image; a width of 30000 takes 90 MB. An image shorter than a band
  // allocates just its own rows, and a refused allocation becomes a failure instead of an
  // exception.
  std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[rowBytes * std::min(h, BandRows)]);
  if (!band) return Result::Failed;
  uint32_t firstRow = 0;
  for (uint32_t rows : Spans(h, BandRows)) {
    if (!DrawBand(f.Xmin, f.Ymax, r, w, firstRow, rows, fill, band.get())) return Result::Failed;
    for (uint32_t row = 0; row < rows; row++) {
      out.write(reinterpret_cast<const char*>(band.get() + row * rowBytes),
                std::streamsize(rowBytes));
      wait->StepIt();
    }
    // A stream error persists, so one test after the band catches a failed write of any of its
    // rows.
    if (!out) return Result::Failed;
    firstRow += rows;
    // Tested after each band, the last included, and before finish runs: a cancelled export leaves
    // an existing output as it was.
    if (wait->CheckCancel()) return Result::Cancelled;
  }
  band.reset();
  // Closing flushes the last buffered rows, which can still fail on a full disk, so the state is
  // tested before the file is converted.
  out.close();
  if (out.fail()) return Result::Failed;
  // The wait pointer may refer to this dialog and must not be used from here on.
  dialog.reset();

  if (!finish(temp, uint64_t(offset)) || !QFileInfo(file).isFile()) {
    // What the failed conversion left is no image.
    if (!existed) QFile::remove(file);
    return Result::Failed;
  }
  // A side file that cannot be written makes the export fail, although the image itself stays.
  if (sideFiles && !WriteGeorefFiles(file, f.Xmin, f.Ymax, r, w, h)) return Result::Failed;
  return Result::Written;
}

TViewExport::Result TViewExport::FrameResult(const QString& file, const XFrame& frame,
                                             double resolution, int format, int colourMode,
                                             int factor, bool sideFiles) {
  const XFrame f = ExportedFrame(frame);
  const double r = DrawingResolution(f, resolution);
  const int64_t w = PixelCount(f.Width(), r), h = PixelCount(f.Height(), r);
  if (w <= 0 || h <= 0) return Result::Failed;
  // The right side is BigFrameSize / h rounded up. For h = 3 it is 341333334, the smallest width
  // whose product reaches the limit.
  if (w >= BigFrameSize / h + (BigFrameSize % h != 0))  // w x h >= BigFrameSize, no overflow
    return BigFrameResult(file, frame, resolution, format, colourMode, factor, sideFiles);
  auto finish = [&](const QString& temp, uint64_t offset) {
    // The TIFF as drawn is the output.
    if (format == ExportTiffNone && colourMode == 3) {
      // QFile::rename does not replace an existing file, so the old output goes first.
      QFile::remove(file);
      return QFile::rename(temp, file);
    }
    return ConvertImage(temp, file, format, colourMode, factor, f.Xmin, f.Ymax, r, offset);
  };
  return Export(file, f, r, false, BackgroundColour(), finish, sideFiles, uint32_t(w), uint32_t(h));
}

TViewExport::Result TViewExport::BigFrameResult(const QString& file, const XFrame& frame,
                                                double resolution, int, int, int factor,
                                                bool sideFiles) {
  const XFrame f = ExportedFrame(frame);
  const double r = DrawingResolution(f, resolution);
  const int64_t w = PixelCount(f.Width(), r), h = PixelCount(f.Height(), r);
  // Columns and rows are later passed as int to QPoint, hence the limit on each side.
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return Result::Failed;
  auto finish = [&](const QString& temp, uint64_t) {
    return ConvertTiffToJp2(temp, file, factor, uint32_t(w), uint32_t(h), 3, f.Xmin, f.Ymax, r);
  };
  return Export(file, f, r, true, qRgb(255, 255, 255), finish, sideFiles, uint32_t(w), uint32_t(h));
}

bool TViewExport::ExportFrame(const QString& file, const XFrame& frame, double resolution,
                              int format, int colourMode, int factor, bool sideFiles) {
  const Result result = FrameResult(file, frame, resolution, format, colourMode, factor, sideFiles);
  if (result == Result::Failed) ReportFailure(file);
  return result == Result::Written;
}

bool TViewExport::ExportBigFrame(const QString& file, const XFrame& frame, double resolution,
                                 int format, int colourMode, int factor, bool sideFiles) {
  const Result result =
      BigFrameResult(file, frame, resolution, format, colourMode, factor, sideFiles);
  if (result == Result::Failed) ReportFailure(file);
  return result == Result::Written;
}

bool TViewExport::ExportDallage(const QString& folder, const QString& prefix,
                                const QString& separator, const QString& suffix, int tileWidth,
                                int tileHeight, const XFrame& frame, double resolution, int format,
                                int colourMode, int factor, bool sideFiles) {
  // Written as a negated comparison so that a NaN resolution is refused as well.
  if (!(resolution > 0.) || tileWidth <= 0 || tileHeight <= 0 || !m_Base) return false;
  const XFrame f = ExportedFrame(frame);
  const double w = std::ceil(f.Width() / resolution), h = std::ceil(f.Height() / resolution);
  // A frame 2500 pixels wide cut by 1000 gives 3 columns, the last one reaching 500 pixels past
  // the frame.
  const int64_t nx = std::max<int64_t>(1, int64_t(std::ceil(w / tileWidth)));
  const int64_t ny = std::max<int64_t>(1, int64_t(std::ceil(h / tileHeight)));
  const double tileX = tileWidth * resolution, tileY = tileHeight * resolution;
  const QString extension = ImageFormatExtension(format);
  QStringList failures;
  for (int64_t row = 0; row < ny; row++)
    for (int64_t col = 0; col < nx; col++) {
      // Corners are computed from the frame's own corner, not added up tile after tile, so
      // rounding errors do not build up along a row.
      const double xmin = f.Xmin + col * tileX, ymax = f.Ymax - row * tileY;
      const XFrame tile(xmin, ymax - tileY, xmin + tileX, ymax);
      if (m_Base->CountObjectsInFrame(tile, true) == 0 || !m_Base->IntersectFrame(tile, true))
        continue;
      const QString path = folder + '/' + prefix + TileName(xmin, ymax, tileX, tileY, separator) +
                           suffix + '.' + extension;
      const Result result =
          FrameResult(path, tile, resolution, format, colourMode, factor, sideFiles);
      // Stops at once, without listing the failures met so far; tiles already written stay.
      if (result == Result::Cancelled) return false;
      if (result == Result::Failed) failures << path;
    }
  if (!m_bSilent) TFailureBox::FilesNotWritten(m_Parent, "Velmor", failures);
  return failures.isEmpty();
}
