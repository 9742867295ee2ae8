// The painter through which every object, annotation and label of the data base is
// drawn. A context lives for one drawing pass on one painter and is used by one
// thread: it turns a representation into the painter's pen, brush, font and opacity,
// keeps the pixel buffers of the object being drawn, and draws line decorations and
// point symbols.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XDeviceContext.h"
#include "XFrame.h"

class QPainter;
class XAnnotation;
class XGeoRepres;
class XGeoVector;

// True while a view export or an off-screen rendering draws: rasters then reopen
// their file after each draw. False at start.
extern std::atomic<bool> ExportInProgress;

class TDeviceContext : public XDeviceContext {
 public:
  // Builds the fonts (the default family of the preferences), the default pen and
  // brush and the pixel buffers (1000 points, 100 parts). The painter is not owned.
  explicit TDeviceContext(QPainter* painter);
  ~TDeviceContext() override;
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  // Loads a representation into the context and the painter. The pointer is the cache
  // key: the representation last loaded is not loaded again (a change made in place
  // shows once another one has been loaded in between). False for null.
  bool SetRepres(XGeoRepres* repres);
  XGeoRepres* CurrentRepres() const { return m_Repres; }
  // The next SetRepres loads its representation whatever the last one was (the
  // painter was begun again, or its pen and brush were changed directly).
  void ForgetRepres() { m_Repres = nullptr; }

  // Pen of a line type (0 solid, 1 to 4 the dash styles, 5 to 11 the custom patterns,
  // 12 and above solid); the patterns are in units of the pen width times unit.
  static QPen MakePen(int type, const QColor& color, int width, int unit);
  // Brush of a fill type: 0 to 14 the toolkit's styles of that number, 15 to 34 the
  // 8 x 8 patterns (opaque white and the colour), 35 and above the hatch texture.
  static QBrush MakeBrush(int type, const QColor& color);
  static QBrush MakeHatchBrush(const QColor& color);
  // Whether the representation shows at the resolution (ground units a pixel), the
  // screen taken as 96 pixels an inch; bounds inclusive, 0 for no bound.
  static bool ScaleVisible(const XGeoRepres* repres, double resolution);
  // Family of the point-symbol font, shared with the style editor's symbol box:
  // "Webdings" when the system has it, else "DejaVu Sans" (which draws each
  // character as itself).
  static QString SymbolFamily();
  // A representation's colour word 0xRRGGBB as an opaque colour (-1, no colour, is
  // white), and back (each component clamped to 255; an invalid colour reads as black).
  static QColor Opaque(int32_t word);
  static int32_t ColourWord(const QColor& colour);

  // Grows the point buffer to at least nbPt points and the part buffer to at least
  // nbPart sizes (never shrinks; a new point buffer is zeroed). False for a zero
  // count or when memory is short (that capacity is then 0).
  bool AllocPoints(uint32_t nbPt, uint32_t nbPart);
  // Turns the painter's clipping off.
  bool NoClip();

  // Decoration of one drawn part (the pixel points of the part): 1 to 4 an arrow
  // head at the last point, the first point, or the middle pointing to the end or to
  // the start; 5 to 9 marks every 10 pixels along the line. 0 draws nothing.
  bool DrawLineDecoration(const QPoint* pts, uint32_t count, int code);
  bool DrawPatternLine(const QPoint* pts, uint32_t count, int code);
  // The point symbol of the representation at pixel p: a circle of the symbol size,
  // or the symbol character in the symbol font.
  void DrawSymbol(const QPoint& p, const XGeoRepres* repres);
  // The arms of an arrow head at tip pointing away from `towards`: `length` pixels at
  // 30 degrees on either side.
  static void ArrowArms(const QPointF& tip, const QPointF& towards, double length, QPointF* a,
                        QPointF* b);

  // One object of the data base in a view (ground frame, r ground units a pixel):
  // false when it lies outside the view, its source is hidden or its geometry cannot
  // be read; true when it was drawn, or skipped as hidden, out of its scale range or
  // without representation. Ground to pixel: x = trunc((X - Xmin) / r),
  // y = trunc((Ymax - Y) / r); a part whose pixels would pass 2^23 is clipped first
  // (in ground units) to the view widened by 2^20 pixels, and points, symbols and
  // labels that far out are skipped.
  bool DrawObject(XGeoVector* obj, const XFrame& view, double r);
  // The per-type drawings, with f = 1 / r; the geometry must be loaded.
  bool DrawPoint(XGeoVector* obj, const XFrame& view, double f);
  bool DrawMPoint(XGeoVector* obj, const XFrame& view, double f);
  bool DrawLine(XGeoVector* obj, const XFrame& view, double f);
  bool DrawMLine(XGeoVector* obj, const XFrame& view, double f);
  bool DrawPoly(XGeoVector* obj, const XFrame& view, double f);
  bool DrawMPoly(XGeoVector* obj, const XFrame& view, double f);
  // The name of an object at its NamePosition.
  bool DrawPolyLabel(XGeoVector* obj, const XFrame& view, double f);
  // A raster layer (type 13); reopened afterwards while an export draws.
  bool DrawRaster(XGeoVector* obj, const XFrame& view, double f);
  // A terrain model (type 14, an XDtmSource): its grid shaded through a temporary
  // raster, or only its frame.
  bool DrawDtm(XGeoVector* obj, const XFrame& view, double f, bool frameOnly);
  // Clips the painter to the mask's polygon (every part in one polygon).
  bool ClipObject(XGeoVector* mask, const XFrame& view, double r);
  // The selected object with its vertex circles (and, below 0.23 ground units a pixel,
  // their numbers or heights); false when nothing was drawn.
  bool DrawSelection(XGeoVector* obj, const XFrame& view, double r);
  // An object outlined in XOR composition, with its vertex circles.
  bool DrawHighlight(XGeoVector* obj, const XFrame& view, double r);

  // An annotation, with its running measures when asked and its handles when it is
  // selected; false when it is null, hidden, outside the view or without points.
  bool DrawAnnotation(XAnnotation* annot, const XFrame& view, double r, bool measures);
  // One row of the printed legend: a sample of the annotation's kind in the rectangle
  // and its text beside it; false for an annotation without text.
  bool DrawLegendEntry(XAnnotation* annot, const QRect& sample);
  // The measure texts of the annotations: the running and the segment length on two
  // lines, and an area in m² (km² from a million on).
  static QString SegmentLabel(double running, double length);
  // The rectangle whose drawn outline (1-pixel pen) runs through the corner pixels a and b.
  static QRect Corners(const QPoint& a, const QPoint& b);
  static QString AreaLabel(double area);

  int Decoration() const { return m_nDecoration; }
  bool BrushEmpty() const { return m_bBrushEmpty; }
  const QPen& Pen() const { return m_Pen; }
  const QBrush& Brush() const { return m_Brush; }
  const QFont& Font() const { return m_Font; }
  const QFont& SymbolFont() const { return m_SymbolFont; }
  const QFont& LabelFont() const { return m_LabelFont; }
  const QFont& SmallLabelFont() const { return m_SmallLabelFont; }
  uint32_t PointCapacity() const { return m_nPointCapacity; }
  int32_t PartCapacity() const { return m_nPartCapacity; }

  // Pixel positions and part sizes of the object being drawn (AllocPoints).
  QPoint* Points() { return m_Points.get(); }
  int32_t* Parts() { return m_Parts.get(); }

  QPainter* Painter;  // target of every drawing call, not owned
  // Whether SetRepres applies the representation's transparency as the painter's
  // opacity; whoever draws classes sets it false for the first one, so that the
  // bottom class stays opaque.
  bool UseTransparency = true;

 private:
  struct PixelView;
  struct Vertices;
  // Pixels of the vertices [first, end) into out; false when one lies too far out.
  static bool ConvertPart(const Vertices& v, uint32_t first, uint32_t end, const PixelView& view,
                          QPoint* out);
  // One part as an open polyline (clipped when too far out), with its decoration.
  void DrawOpenPart(const Vertices& v, uint32_t first, uint32_t end, const PixelView& view,
                    bool decorate);
  // The pixels of one ring (count of them): in the point buffer, or clipped into
  // `clipped` when the ring lies too far out.
  const QPoint* RingPixels(const Vertices& v, uint32_t first, uint32_t end, const PixelView& view,
                           std::vector<QPoint>& clipped, uint32_t* count);
  // Anchors a pattern brush at the first pixel of the polygon being drawn.
  void AnchorBrush(const QPoint& origin);
  bool DrawVertices(XGeoVector* obj, const XFrame& view, double r, int radius);
  void DrawMeasures(XAnnotation* annot, const QPoint* pts, uint32_t n, const QPoint& F,
                    const QPoint& J);
  // A label in Latin-1, or in UTF-8 when the object's source says so.
  static QString LabelText(const XGeoVector* obj, const std::string& name);

  std::unique_ptr<QPoint[]> m_Points;
  std::unique_ptr<int32_t[]> m_Parts;
  uint32_t m_nPointCapacity = 0;
  int32_t m_nPartCapacity = 0;
  QFont m_SymbolFont;
  QFont m_LabelFont;
  QFont m_SmallLabelFont;
  QPen m_Pen;
  int m_nDecoration = 0;
  QBrush m_Brush;
  QFont m_Font;
  bool m_bBrushEmpty = false;
  XGeoRepres* m_Repres = nullptr;
};
