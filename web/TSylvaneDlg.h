// The portal overview panel: a dock of the main window that shows the main view's area
// on the layers of the Sylvane portal, in Web Mercator. It keeps a data base of its own
// with one source "SYLVANE" of portal layers (TWmtsSylvane), one per WMTS layer of the
// portal, each in a class of the layer "Raster"; one class is shown at a time, at first
// the orthophotos, and the context menu switches between them. The panel draws its base
// with a render thread of its own, over the main view's frame converted into Web
// Mercator, and draws the main view's annotations on top.
//
// The portal's capabilities are downloaded by a download thread of the panel, never in
// the GUI thread's way: InitGeoBase starts the request and returns at once, and the
// reply is read when the thread has ended. A portal that does not answer within
// XAppPref::WmsTimeout leaves the panel grey until a later InitGeoBase tries again.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "TRenderThread.h"
#include "XFrame.h"
#include "XGeoBase.h"

class QPainter;
class TFileDownloader;
class XAnnotation;
struct XWmtsCapabilities;

class TSylvaneDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TSylvaneDlg(QWidget* parent = nullptr);
  // Abandons a pending request and ends the render thread before the base goes.
  ~TSylvaneDlg() override;

  // The main view's frame, in the data projection: stored in Web Mercator (its two
  // corners converted) as the shown frame.
  void UpdateFrame(const XFrame& frame);
  // The main view's annotation list, drawn over the panel; null draws none.
  void SetAnnotations(std::vector<XAnnotation*>* list) { m_Annotations = list; }

  XGeoBase& Base() { return m_Base; }
  const XFrame& ShownFrame() const { return m_ShownFrame; }
  double MetresPerPixel() const { return m_dMetresPerPixel; }
  // A capabilities request is under way.
  bool Pending() const { return m_bPending; }
  // A rendering has been asked for and its image has not come yet.
  bool RenderPending() const { return m_bRenderAsked; }
  // The renderings asked for since construction.
  int Renderings() const { return m_Render.Requests(); }

 public slots:
  // Starts the download of the portal's capabilities, unless the panel is built or a
  // request is pending; the base is filled when the reply has been read.
  void InitGeoBase();
  // An image of the render thread.
  void updatePixmap(QImage image, double resolution, QRect rect, int counter);
  // Shows only the class of the layer action that sent the signal.
  void UpdateWmtsLayer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The main view's annotations, converted into Web Mercator, in the shown frame.
  void DrawAnnotations(QPainter& painter);

 private slots:
  void FetchEnded();
  void FetchTimedOut();

 private:
  // Fills the base with the layers read (which it takes over) and adds their actions.
  void Build(XWmtsCapabilities& capabilities);
  // Drops the pending request: its thread is abandoned and its file removed.
  void Abandon();

  XGeoBase m_Base;
  XFrame m_ShownFrame;
  double m_dMetresPerPixel = 0.;
  QPixmap m_Pixmap;
  TRenderThread m_Render;
  QIcon m_BusyIcon;
  double m_dRenderedResolution = 0.;
  QRect m_RenderedRect{QPoint(0, 0), QPoint(-1, -1)};
  int m_nRenderedCount = 0;
  TDrawnObjects m_Drawn;
  std::vector<XAnnotation*>* m_Annotations = nullptr;

  // The rendering asked for and not delivered yet: the paints meanwhile ask nothing
  // more for the same resolution, rectangle and counter.
  bool m_bRenderAsked = false;
  double m_dAskedResolution = 0.;
  QRect m_AskedRect;
  int m_nAskedCount = 0;

  // The capabilities request.
  std::unique_ptr<TFileDownloader> m_Downloader;
  QTimer m_Timeout;
  bool m_bPending = false;
  QString m_File;         // the document's temporary file
  std::string m_Address;  // the portal's cleaned address
};
