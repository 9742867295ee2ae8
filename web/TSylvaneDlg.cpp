#include "TSylvaneDlg.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QPainter>

#include <algorithm>

#include "TDeviceContext.h"
#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TPanelTools.h"
#include "TTiledCapabilities.h"
#include "TWebAddress.h"
#include "TWmsCRaster.h"
#include "TWmtsSylvane.h"
#include "XAnnotation.h"
#include "XAppPref.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XParserXML.h"
#include "XPortalLayers.h"
#include "XStop.h"

namespace {

// A point of the data projection in Web Mercator; a data base already in Web Mercator
// keeps its coordinates exactly.
void ToMercator(XGeoPref& pref, double x, double y, double* xOut, double* yOut) {
  if (XGeoPref::ProjDefault == ProjWebMercator) {
    *xOut = x;
    *yOut = y;
    return;
  }
  pref.Convert(XGeoPref::ProjDefault, ProjWebMercator, x, y, xOut, yOut);
}

}  // namespace

TSylvaneDlg::TSylvaneDlg(QWidget* parent) : QWidget(parent) {
  setContextMenuPolicy(Qt::ActionsContextMenu);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_BusyIcon = QIcon(QStringLiteral(":/images/fan.png"));
  qRegisterMetaType<QImage>("QImage");
  connect(&m_Render, &TRenderThread::renderedMap, this, &TSylvaneDlg::updatePixmap);
  auto* reload = new QAction(tr("Recharger"), this);
  connect(reload, &QAction::triggered, this, &TSylvaneDlg::InitGeoBase);
  addAction(reload);
  m_Timeout.setSingleShot(true);
  connect(&m_Timeout, &QTimer::timeout, this, &TSylvaneDlg::FetchTimedOut);
}

TSylvaneDlg::~TSylvaneDlg() {
  if (m_bPending) Abandon();
  // The render thread fills the drawn list and draws the base: no pass may outlive them.
  m_Render.StopAndWait();
}

void TSylvaneDlg::InitGeoBase() {
  if (m_Base.UpdateCount != 0 || m_bPending) return;
  m_Address = TWebAddress::CleanServer(TWebAddress::SylvaneAddress());
  // Taken at once, as the capabilities readers take theirs.
  m_File = TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), QStringLiteral(".xml"));
  if (m_File.isEmpty()) return;
  if (!m_Downloader) {
    m_Downloader = std::make_unique<TFileDownloader>();
    connect(m_Downloader.get(), &QThread::finished, this, &TSylvaneDlg::FetchEnded);
  }
  m_Downloader->SetUrl(QString::fromStdString(WmtsCapabilitiesUrl(m_Address)), m_File);
  m_bPending = true;
  m_Downloader->start(QThread::HighPriority);
  m_Timeout.start(XAppPref::WmsTimeout.load());
}

void TSylvaneDlg::Abandon() {
  m_Timeout.stop();
  m_bPending = false;
  // Once exit has returned the run stores nothing more: a late reply writes no file.
  m_Downloader->exit(0);
  QFile::remove(m_File);
}

void TSylvaneDlg::FetchTimedOut() {
  if (m_bPending) Abandon();
}

void TSylvaneDlg::FetchEnded() {
  // The end of a run abandoned earlier may come while the next one is under way.
  if (!m_bPending || m_Downloader->isRunning()) return;
  m_Timeout.stop();
  m_bPending = false;
  if (!m_Downloader->Success) {
    QFile::remove(m_File);
    return;
  }
  XParserXML document;
  if (!ParseCapabilitiesFile(m_File, document)) return;
  XWmtsCapabilities capabilities;
  if (!ReadWmtsDocument(capabilities, document, m_Address, {}, {}, 0)) return;
  Build(capabilities);
}

void TSylvaneDlg::Build(XWmtsCapabilities& capabilities) {
  auto* map = new XGeoMap("SYLVANE");
  XGeoPref pref;
  const XFrame geo = XGeoPref::GeoFrame(ProjWebMercator);
  XFrame world;
  pref.Convert(ProjRGF93, ProjWebMercator, geo.Xmin, geo.Ymin, &world.Xmin, &world.Ymin);
  pref.Convert(ProjRGF93, ProjWebMercator, geo.Xmax, geo.Ymax, &world.Xmax, &world.Ymax);

  for (TWmsCRaster* tiled : capabilities.Layers) {
    tiled->Referer.clear();
    auto* layer = new TWmtsSylvane(true);
    layer->TiledLayer.reset(tiled);
    layer->Bounds = world;
    XGeoClass* cls = m_Base.AddClass("Raster", tiled->Layer);
    if (!cls) {
      delete layer;
      continue;
    }
    if (cls->Name() != XPortalLayers::Orthophotos) cls->SetVisible(false);
    XGeoRepres& repres = cls->ClassRepres;
    repres.name = cls->Name();
    repres.zorder = 0;
    repres.color = -1;
    repres.fill_color = -1;
    cls->AddVector(layer);
    layer->OwnerClass = cls;
    map->AddObject(layer);

    // The identifier's bytes travel with the action: the class is found by them.
    auto* action = new QAction(TPanelTools::ShownName(tiled->Layer), this);
    action->setData(TPanelTools::NameBytes(tiled->Layer));
    connect(action, &QAction::triggered, this, &TSylvaneDlg::UpdateWmtsLayer);
    addAction(action);
  }
  capabilities.Layers.clear();
  m_Base.AddMap(map);
  m_Base.SortClass();
  m_Base.UpdateFrame(nullptr);
  ++m_Base.UpdateCount;
  update();
}

void TSylvaneDlg::UpdateWmtsLayer() {
  const auto* action = qobject_cast<const QAction*>(sender());
  if (!action) return;
  const std::string chosen = action->data().toByteArray().toStdString();
  for (uint32_t i = 0; i < m_Base.NbClass(); i++)
    if (XGeoClass* cls = m_Base.Class(i)) cls->SetVisible(cls->Name() == chosen);
  ++m_Base.UpdateCount;
  update();
}

void TSylvaneDlg::UpdateFrame(const XFrame& frame) {
  XGeoPref pref;
  XFrame shown;
  ToMercator(pref, frame.Xmin, frame.Ymin, &shown.Xmin, &shown.Ymin);
  ToMercator(pref, frame.Xmax, frame.Ymax, &shown.Xmax, &shown.Ymax);
  m_ShownFrame = shown;
}

void TSylvaneDlg::updatePixmap(QImage image, double resolution, QRect rect, int counter) {
  m_Pixmap = QPixmap::fromImage(image);
  m_dRenderedResolution = resolution;
  m_RenderedRect = rect;
  m_nRenderedCount = counter;
  m_bRenderAsked = false;
  update();
}

void TSylvaneDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  const XFrame& f = m_ShownFrame;
  // Nothing to show before the portal has answered, and nothing to ask for an empty
  // frame or widget: a rendering of no area has no resolution.
  if (m_Base.Maps.empty() || !(f.Xmax > f.Xmin && f.Ymax > f.Ymin) || w <= 0 || h <= 0) {
    painter.fillRect(rect(), Qt::gray);
    return;
  }
  m_dMetresPerPixel = std::min((f.Ymax - f.Ymin) / h, (f.Xmax - f.Xmin) / w);
  const QRect whole(0, 0, w, h);
  const int counter = int(m_Base.UpdateCount.load());
  if (m_dMetresPerPixel != m_dRenderedResolution || m_RenderedRect != whole ||
      counter != m_nRenderedCount) {
    const bool asked = m_bRenderAsked && m_dAskedResolution == m_dMetresPerPixel &&
                       m_AskedRect == whole && m_nAskedCount == counter;
    if (!asked) {
      // A new rendering is what Escape stopped: only it clears the stop flag, so that a
      // repaint of the panel never lifts a stop the main view may still be waiting on.
      XStopRequested = false;
      m_Render.Render(&m_Base, &m_Drawn, f, m_dMetresPerPixel, 0, 0, w - 1, h - 1);
      m_bRenderAsked = true;
      m_dAskedResolution = m_dMetresPerPixel;
      m_AskedRect = whole;
      m_nAskedCount = counter;
    }
    painter.fillRect(whole, Qt::gray);
    painter.drawPixmap(w / 2 - 32, h / 2 - 32, m_BusyIcon.pixmap(64, 64));
    return;
  }
  painter.drawPixmap(0, 0, m_Pixmap);
  DrawAnnotations(painter);
}

void TSylvaneDlg::DrawAnnotations(QPainter& painter) {
  if (!m_Annotations) return;
  XGeoPref pref;
  painter.save();
  TDeviceContext dc(&painter);
  for (XAnnotation* annotation : *m_Annotations) {
    if (!annotation) continue;
    // A copy in Web Mercator with a copy of the style: the main view's annotation and
    // its representation stay as they are.
    XAnnotation shown;
    shown.SetType(annotation->Kind());
    shown.SetText(annotation->Text());
    if (XGeoRepres* repres = annotation->Repres()) {
      *shown.OwnRepres = *repres;
      shown.OwnRepres->owned = true;
    }
    for (const XPt2D& p : annotation->Points()) {
      double x = 0., y = 0.;
      ToMercator(pref, p.X, p.Y, &x, &y);
      shown.AddPt(x, y);
    }
    shown.ComputeFrame();
    dc.DrawAnnotation(&shown, m_ShownFrame, m_dMetresPerPixel, false);
  }
  painter.restore();
}
