// The exports of the map view: a ground frame of the data base drawn at any resolution
// into a georeferenced image file, band by band, without the on-screen rendering; frames
// of a billion pixels and more through a BigTIFF and a JPEG 2000 conversion; a frame cut
// into tiles named after their corners. The map view's export slots hand their data
// base, annotations, widget and silent flag to this class, after waiting for the pass
// of its render thread in progress.
//
// Every band of 1000 rows is drawn in blocks of at most 30 000 columns, so that the
// drawing image stays small whatever the frame's width; the rows of a band are appended
// to an uncompressed TIFF as soon as it is drawn, then the TIFF is renamed or converted.
// An export answers whether its output (and its side files, when asked) was written;
// unless silent, a failure shows the failure box. A cancelled export leaves nothing: no
// temporary TIFF, no output, no side file.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "XFrame.h"

class QWidget;
class TDeviceContext;
class XAnnotation;
class XGeoBase;
class XWait;

class TViewExport {
 public:
  // Frames of this many pixels and more go through ExportBigFrame.
  static constexpr int64_t BigFrameSize = 1024000000;
  // Rows of a band, and columns of a drawing block at most.
  static constexpr uint32_t BandRows = 1000;
  static constexpr uint32_t BlockColumns = 30000;

  // The annotations are drawn over the classes; the progress dialogs and failure boxes
  // open over the parent, none of them when silent.
  TViewExport(XGeoBase* base, const std::vector<XAnnotation*>* annotations, QWidget* parent,
              bool silent);
  virtual ~TViewExport();

  // The frame (the data base's when all zero) at the resolution (ground units a pixel;
  // (Xmax - Xmin) x 0.005 when zero or less, for the drawing, the header, the conversion
  // and the side files alike) as the format's file (ImageExportFormat) in the TIFF colour
  // mode at the compression factor or quality, with the preferences' side files when
  // asked. Frames of BigFrameSize pixels and more go to ExportBigFrame.
  bool ExportFrame(const QString& file, const XFrame& frame, double resolution, int format,
                   int colourMode, int factor, bool sideFiles);
  // The same through a BigTIFF, always written as JPEG 2000 at the factor (format and
  // colour mode are not used); the blocks are filled with white.
  bool ExportBigFrame(const QString& file, const XFrame& frame, double resolution, int format,
                      int colourMode, int factor, bool sideFiles);
  // Tiles of tileWidth x tileHeight pixels from the frame's upper-left corner (the last
  // column and row reach past it), each holding a visible object exported by ExportFrame
  // as folder/prefix + TileName + suffix + "." + extension. False, nothing written, for a
  // resolution or a tile size of zero or less; else whether every tile was written. A
  // cancelled tile ends the cutting.
  bool ExportDallage(const QString& folder, const QString& prefix, const QString& separator,
                     const QString& suffix, int tileWidth, int tileHeight, const XFrame& frame,
                     double resolution, int format, int colourMode, int factor, bool sideFiles);

  // The pixels of an extent: extent / resolution rounded half up.
  static int64_t PixelCount(double extent, double resolution);
  // A total cut into spans of step (the last one the rest): the bands of an image's
  // rows, the blocks of a band's columns.
  static std::vector<uint32_t> Spans(uint32_t total, uint32_t step);
  // "%1%2%3": the tile's Xmin and Ymax, scaled to kilometres when both ground sides are
  // 1000 or more (0.01 from 100, 0.1 from 10, else 1), rounded half up, around the
  // separator.
  static QString TileName(double xmin, double ymax, double groundWidth, double groundHeight,
                          const QString& separator);

  // The whole image of a file (read through the image facade) as a toolkit image of its
  // display form; null when it cannot be read or is too large to hold.
  static QImage ReadImage(const QString& path);

  // Called for every drawn block (tests look at the cutting): its first column and
  // width, the band's first row and height.
  std::function<void(uint32_t column, uint32_t width, uint32_t row, uint32_t rows)> OnBlock;

 protected:
  enum class Result { Written, Failed, Cancelled };
  // The two exports without their failure box (the tiles' failures are listed at the
  // end of the cutting).
  Result FrameResult(const QString& file, const XFrame& frame, double resolution, int format,
                     int colourMode, int factor, bool sideFiles);
  virtual Result BigFrameResult(const QString& file, const XFrame& frame, double resolution,
                                int format, int colourMode, int factor, bool sideFiles);
  // Both exports: the header of the temporary TIFF (BigTIFF when big), the bands, then
  // the output by `finish` (true when written) and the side files.
  Result Export(const QString& file, const XFrame& frame, double resolution, bool big, QRgb fill,
                const std::function<bool(const QString& temp, uint64_t offset)>& finish,
                bool sideFiles, uint32_t w, uint32_t h);
  // Draws rows firstRow .. firstRow + rows - 1 of the image whose upper-left corner is
  // (xmin, ymax) into band (w x rows pixels of 3 bytes), block by block, over the fill;
  // false when a block image cannot be had.
  bool DrawBand(double xmin, double ymax, double resolution, uint32_t w, uint32_t firstRow,
                uint32_t rows, QRgb fill, uint8_t* band);
  // The visible classes in base order, then the annotations, on the context of a block
  // (ground frame) whose upper-left pixel is `offset` in the image of upper-left corner
  // (xmin, ymax).
  void DrawContent(TDeviceContext& dc, const XFrame& block, double xmin, double ymax, QPoint offset,
                   double resolution);
  // The frame to export and the drawing resolution.
  XFrame ExportedFrame(const XFrame& frame) const;
  static double DrawingResolution(const XFrame& frame, double resolution);
  void ReportFailure(const QString& file) const;

  XGeoBase* m_Base;
  const std::vector<XAnnotation*>* m_Annotations;
  QWidget* m_Parent;
  bool m_bSilent;
};
