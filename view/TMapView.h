// The central map widget: one data base shown at a resolution, in a window on the
// ground whose top-left corner is the view origin. The widget never draws the data
// base in its paint event: it asks its render thread for the image of the viewport,
// shows the last image delivered (shifted when the view moved since), and paints over
// it what changes without rendering: the selection frame, the annotations, the
// annotation being drawn, the selected object and the target.
//
// The widget is kept at the size of its scroll area's viewport, so its pixel (0, 0) is
// the top-left pixel on screen; panning moves the ground origin, never the widget.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "TRenderThread.h"
#include "XAnnotation.h"
#include "XFrame.h"
#include "XPt2D.h"
#include "XScissors.h"

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QPrinter;
class QScrollArea;
class QWheelEvent;
class XGeoBase;
class XGeoObject;
class XGeoVector;

class TMapView : public QWidget {
  Q_OBJECT

 public:
  explicit TMapView(QWidget* parent = nullptr);
  // Ends the render thread and deletes the annotations (closing has asked already).
  ~TMapView() override;

  QSize sizeHint() const override { return QSize(800, 600); }
  QSize minimumSizeHint() const override { return QSize(400, 300); }

  void SetScrollArea(QScrollArea* area) { m_ScrollArea = area; }
  void SetGeoBase(XGeoBase* base) { m_Base = base; }
  XGeoBase* GeoBase() const { return m_Base; }

  double Resolution() const { return m_dResolution; }
  XPt2D Origin() const { return m_Origin; }
  XPt2D Center() const { return m_Center; }
  // Scale denominator of the resolution on this screen (its physical resolution).
  double GetScale() const;
  double ScaleToResolution(double scale) const;
  // "1 : N", N the denominator rounded half up (in metres per degree first for a
  // geographic data projection).
  QString ScaleText(double scale) const;
  // Emits the scale text of the scale (of the present one for 0 or below).
  void UpdateScaleText(double scale = 0.);
  // A new resolution for the scale, keeping the viewport's centre.
  void ZoomScale(double scale);
  // The widget at the viewport's size, repainted.
  void FitViewport();
  void ShiftOrigin(int dx, int dy);
  void SetSelection(XGeoVector* object, bool centre, bool emitSignal);
  XGeoVector* Selection() const { return m_Selected; }

  // The parent's rectangle in the widget's coordinates.
  QRect ViewportRect() const;
  // The ground frame of a pixel rectangle (the viewport when none is given).
  XFrame GetViewFrame() const { return GetViewFrame(ViewportRect()); }
  XFrame GetViewFrame(const QRect& rect) const;
  XPt2D Pixel2Ground(int c, int r) const;
  void Ground2Pixel(double x, double y, double* c, double* r) const;
  QPoint Ground2Point(double x, double y) const;
  QPoint ScrollPosition() const;
  // A new project: no image, no annotation, no target.
  void Reset();

  // Stops the render pass in progress and returns once it is over. Every command that
  // removes sources, classes or objects calls it first; the drawn-object list is
  // emptied, since it may name what goes.
  void StopAndWait();
  // The objects the last image drew, copied under the list's lock.
  std::vector<XGeoVector*> DrawnObjects();
  TRenderThread& RenderThread() { return m_Render; }
  bool RenderRequested() const { return m_bRenderRequested; }
  // The live-wire path finder; a test may put a watching one in its place.
  XScissors& Scissors() { return *m_Scissors; }
  void SetScissors(std::unique_ptr<XScissors> scissors) { m_Scissors = std::move(scissors); }
  std::vector<XAnnotation*>& Annotations() { return m_Annotations; }
  void SetSelectionFrame(const XFrame& frame) { m_SelectionFrame = frame; }
  const XFrame& SelectionFrame() const { return m_SelectionFrame; }
  XPt2D TargetPoint() const { return m_Target; }

  // Interaction (TMapViewInteraction.cpp). The mode set by the mode slots
  // (TMapViewMode: 1 hand, 2 zoom, 3 select, 5 transform, 7 to 11 drawing) and the
  // effective mode of a mouse event, read from the event's own buttons and modifiers.
  int Mode() const { return m_nMode; }
  int DrawingType() const { return m_nDrawingType; }
  bool Drawing() const { return m_bDrawing; }
  int MouseMode(QMouseEvent* event) const;
  // Click selection: the first visible, selectable drawn object near p, moved to the end
  // of the drawn list so that repeated clicks cycle; none clears the selection.
  void SelectAt(XPt2D p);
  // Frame selection: the drawn objects wholly inside (point clouds: meeting it).
  void SelectInFrame(XFrame* frame);
  // The last cursor coordinate text, "(X ; Y)" or "(X ; Y ; Z)".
  QString CoordText() const { return m_CoordText; }

  // Annotation files (TMapViewFiles.cpp).
  const QString& AnnotationFile() const { return m_AnnotationFile; }
  const QString& AnnotationBackup() const { return m_AnnotationBackup; }
  // Whether the annotations changed since they were last opened, saved or cleared.
  bool AnnotationsModifiedFlag() const { return m_bAnnotationsModified; }

  // Annotation drawing and editing (TMapViewDrawing.cpp).
  XAnnotation* CurrentAnnotation() const { return m_Current; }
  const XAnnotation& TemporaryAnnotation() const { return m_Temporary; }
  QLineEdit* TextEditor() const { return m_TextEditor; }
  // The nearest vertex within distance of p, of the drawn selectable objects (only while
  // no render pass runs, since the pass loads them too) and of the annotations.
  bool SnapToVertex(XPt2D p, double distance, XPt2D* found);
  // The live-wire path from the current annotation's last point to p, shown in the
  // temporary annotation.
  void ScissorsPath(XPt2D p);
  // Returns once no render pass runs, aborting none (StopAndWait aborts).
  void WaitIdle() { m_Render.WaitIdle(); }

  // Synchronous drawings (TMapViewPrint.cpp), each after the pass in progress.
  // The view on the printer's page: the screen's scale, the page border, the scale text
  // and the legend of the named annotations.
  void PrintView(QPrinter* printer);
  // The view image with the annotations drawn on it.
  QPixmap GrabView();
  // The data around a centre into the image, white where nothing is drawn; rasters only
  // when asked, an annotation and a red marker in the middle when given.
  void RenderAround(QImage* image, XPt2D centre, double resolution, bool marker,
                    XAnnotation* annotation, bool rastersOnly, XGeoVector* mask);
  // The visible classes on the painter at the view's resolution; the drawn-object list
  // becomes what it drew.
  void RenderNow(QPainter* painter, XFrame* frame);
  // The selected object highlighted on the painter.
  void PaintHighlight(QPainter* painter, XFrame* frame);

 public slots:
  void ZoomResol(double res);
  void ZoomIn(XPt2D p);
  void ZoomOut(XPt2D p);
  void CenterView(XPt2D p);
  void CenterView(double x, double y) { CenterView(XPt2D(x, y)); }
  void Target(XPt2D p);
  void MoveScreen(int nbx, int nby);
  void ZoomTotal();
  // ZoomTotal, then the whole data drawn into the file (an uncompressed TIFF) and shown
  // as the view's image (TMapViewExport.cpp).
  void ZoomTotal(QString file);
  void ZoomImage();
  void ZoomFrame(XFrame* f);
  void ZoomSelectionFrame() { ZoomFrame(&m_SelectionFrame); }
  void ZoomObject(XGeoObject* o);
  void SetScale(QString text);
  void SilentMode(bool on) { m_bSilent = on; }
  // Exports of a frame as image files, through TViewExport once the pass in progress is
  // over; true when every file was written (TMapViewExport.cpp).
  bool ExportFrame(QString file, XFrame frame, double resolution, int format, int colourMode,
                   int factor, bool sideFiles);
  bool ExportBigFrame(QString file, XFrame frame, double resolution, int format, int colourMode,
                      int factor, bool sideFiles);
  bool ExportDallage(QString folder, QString prefix, QString separator, QString suffix,
                     int tileWidth, int tileHeight, XFrame frame, double resolution, int format,
                     int colourMode, int factor, bool sideFiles);
  // The view image, or its part under the selected raster or the selection frame, to the
  // clipboard with the texts "resolution", "xmin" and "ymax".
  void CopyClipboard();
  // A rendered image: its resolution, widget rectangle, the data base's change counter
  // when its pass began, and the ground frame of its request.
  void updatePixmap(QImage image, double res, QRect rect, int counter, XFrame frame);
  void resizeDone();
  void UpdateAnnotations() { emit sgUpdateAnnotation(); }
  // An annotation edited outside the view (the annotation panel): the list is modified.
  void AnnotationsModified() {
    m_bAnnotationsModified = true;
    update();
  }

  void ModeHand();
  void ModeZoom();
  void ModeSelect();
  void ModeTransform();
  void ModePolyline();
  void ModeArrow();
  void ModeCurve();
  void ModePolygon();
  void ModeEllipse();
  void ModeRect();
  void ModeText();
  void UpdateSelectionFrame(XFrame* f);
  // Ends the drawing or editing in progress and the drags.
  void CloseDrawing();
  // Widens the data base frame to the annotations and centres the view on them.
  void UpdateFrameAnnotations();
  // Deletes the current annotation.
  void DeleteAnnotation();
  // Selects the annotation, or with none the next one near p after the selected one.
  void SelectAnnotation(XAnnotation* a, XPt2D p);
  // Appends the annotation, which the view then owns.
  void AddAnnotation(XAnnotation* a);
  // Marks the area on screen accepted (a green polygon) or rejected (red).
  void ValidateScreen(bool accepted);
  // The text editor's text became final.
  void textAnnotation();

  // Appends the annotations of a ".xan" file; false when it does not parse or holds
  // none.
  bool OpenAnnotations(QString name);
  void onOpenAnnotations();
  // Asks for a name and writes the list; true only when the whole file was written
  // (a failure keeps the flag and the name, and a warning names the file).
  bool onSaveAnnotations();
  // Writes the whole list to the backup file (beside the annotation file, else a
  // private temporary ".xan" kept for the run); silent.
  void SaveBackupAnnotation();
  // Appends the placemarks of a KML file; other files import nothing.
  bool ImportAnnotations(QString name);
  void onImportAnnotations();
  // The visible annotations as KML, MIF/MID or tab-separated CSV, chosen by suffix.
  void onExportAnnotations();
  bool ExportAnnotations(const QString& name);
  // Deletes every annotation, asking first to save unsaved ones; false when the user
  // cancels or chose to save and no save happened (everything is then kept).
  bool ClearAnnotations();
  void onClearAnnotations();

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateSelectionList(std::vector<XGeoVector*>*);
  void sgUpdateScale(QString);
  void sgUpdateCoord(QString);
  void sgUpdatePos();
  void sgUpdateAnnotation();
  void sgClickPt(double, double);
  void sgTarget(double, double);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PaintSelectionFrame(QPainter& painter);
  void DrawAnnotations(QPainter& painter, const XFrame& view);
  void PaintAnnotation(QPainter& painter, XAnnotation* annotation, const XFrame& view, bool labels);
  void PaintSelection(QPainter& painter, const XFrame& view);
  void PaintTarget(QPainter& painter);
  void DeleteAnnotations();
  // Forgets the current annotation, deleting it when it is a new one.
  void DropCurrent();
  void SetMode(int mode, int drawingType = 0);
  // The mouse in the drawing and transform modes.
  void DrawPress(XPt2D p, Qt::KeyboardModifiers modifiers);
  void TextPress(XPt2D p);
  void TransformPress(XPt2D p);
  void TransformRightPress(XPt2D p);
  void DrawMove(XPt2D p, Qt::KeyboardModifiers modifiers);
  void TransformMove(XPt2D p, QPoint position);
  void TransformRelease();
  // Shows the text editor with its bottom-left corner at the ground point.
  void ShowTextEditor(XPt2D p, const QString& text);
  void UpdateCoordText(const QPointF& position);
  // Writes the annotation-file form of the whole list; true when every byte was written.
  bool WriteAnnotationFile(const QString& name) const;
  // Appends each element that the reader takes, then frames and shows the list.
  void AppendAnnotations(std::vector<XParserXML> elements,
                         bool (XAnnotation::*read)(XParserXML&, uint32_t, XError*));

  QScrollArea* m_ScrollArea = nullptr;  // not owned
  XGeoBase* m_Base = nullptr;           // not owned
  double m_dResolution = 1.;
  XPt2D m_Center;
  XPt2D m_Origin;
  XGeoVector* m_Selected = nullptr;  // not owned
  TDrawnObjects m_Drawn;             // written by the render thread
  XFrame m_SelectionFrame;
  XPt2D m_Target = XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
  int m_nPressX = 0, m_nPressY = 0;
  int m_nPanStartX = 0, m_nPanStartY = 0;
  int m_nPanX = 0, m_nPanY = 0;
  QRect m_Rubber;
  bool m_bPanning = false;
  bool m_bZoomDrag = false;
  bool m_bFrameDrag = false;
  bool m_bDrawing = false;
  bool m_bSilent = false;
  QTimer m_ResizeTimer;
  int m_nMode = 1;
  QPixmap m_Pixmap;
  QRect m_PixmapRect;
  double m_dPixmapResolution = 0.;
  XPt2D m_PixmapOrigin;
  int m_nPixmapCounter = 0;
  QString m_CoordText;
  std::vector<XAnnotation*> m_Annotations;  // owned
  XAnnotation* m_Current = nullptr;
  XAnnotation m_Temporary;
  std::unique_ptr<XScissors> m_Scissors;
  int m_nDrawingType = 0;
  QLineEdit* m_TextEditor = nullptr;  // child
  int m_nMovedPoint = -1;
  QString m_AnnotationFile;
  QString m_AnnotationBackup;
  bool m_bAnnotationsModified = false;
  TRenderThread m_Render;
  bool m_bRenderRequested = false;
  QIcon m_BusyIcon;
  int m_nWheelDelta = 0;  // wheel units not yet turned into zoom steps
};
