#include "TRenderThread.h"

#include <QMutexLocker>
#include <QPainter>

#include "TDeviceContext.h"
#include "XAppPref.h"
#include "XFile.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XStop.h"

TRenderThread::TRenderThread(QObject* parent) : QThread(parent) {
  qRegisterMetaType<XFrame>("XFrame");
}

TRenderThread::~TRenderThread() {
  {
    QMutexLocker lock(&m_Mutex);
    m_bAbort = true;
    m_bQuit = true;
    m_Wake.wakeOne();
  }
  wait();
}

void TRenderThread::Render(XGeoBase* base, TDrawnObjects* drawn, const XFrame& frame,
                           double resolution, int left, int top, int right, int bottom) {
  QMutexLocker lock(&m_Mutex);
  m_bAbort = false;
  m_nRequests++;
  m_Request.base = base;
  m_Request.drawn = drawn;
  m_Request.frame = frame;
  m_Request.resolution = resolution;
  m_Request.left = left;
  m_Request.top = top;
  m_Request.right = right;
  m_Request.bottom = bottom;
  m_bPending = true;
  if (m_bRunning) {
    m_bRestart = true;
    m_Wake.wakeOne();
    return;
  }
  // A thread that has decided to end (or never started): let it finish, then start it
  // again, so that this request is drawn.
  wait();
  m_bRestart = false;
  m_bRunning = true;
  start(QThread::HighPriority);
}

void TRenderThread::StopAndWait() {
  QMutexLocker lock(&m_Mutex);
  m_bAbort = true;
  while (m_bInPass) m_PassOver.wait(&m_Mutex);
}

void TRenderThread::WaitIdle() {
  QMutexLocker lock(&m_Mutex);
  while ((m_bInPass || m_bPending) && m_bRunning) m_PassOver.wait(&m_Mutex);
}

bool TRenderThread::Idle() {
  QMutexLocker lock(&m_Mutex);
  return !m_bInPass && !(m_bPending && m_bRunning);
}

void TRenderThread::Draw(const Request& request, QImage& image, std::vector<XGeoVector*>& drawn) {
  QPainter painter(&image);
  TDeviceContext dc(&painter);
  const QRect all(0, 0, image.width(), image.height());
  const QColor background = QColor::fromRgb(XAppPref::BackgroundColor | 0xFF000000u);
  painter.fillRect(all, background);
  painter.setClipRect(all, Qt::ReplaceClip);
  // The pass loads the objects of each class in file order: their files' streams keep
  // what they read ahead across the seeks of the pass.
  XFileReadAhead readAhead;

  // Tone mapping goes between the raster classes and the first vector class.
  bool pending = XAppPref::ToneMapping || XAppPref::Sharpen;
  XGeoBase* base = request.base;
  const XFrame& frame = request.frame;
  const double r = request.resolution;
  int classes = 0;
  for (uint32_t i = 0; base && i < base->NbClass(); i++) {
    XGeoClass* cls = base->Class(i);
    if (!cls || !cls->IsVisible() || !cls->OwnerLayer || !cls->OwnerLayer->IsVisible()) continue;
    if (!cls->Frame().Intersect(frame)) continue;
    if (m_bAbort || m_bRestart || XStopRequested) break;
    if (pending && !cls->IsRaster()) {
      if (classes > 0) {
        painter.end();
        m_ToneMapper.Apply(image);
        painter.begin(&image);
        // A new painting starts from the painter's defaults: the context loads its
        // representation again, and the clip is set again.
        dc.ForgetRepres();
        painter.setClipRect(all, Qt::ReplaceClip);
      }
      pending = false;
    }
    // The bottom class is opaque; the classes above it keep their transparency.
    dc.UseTransparency = classes > 0;
    if (cls->ClipMask) dc.ClipObject(cls->ClipMask, frame, r);
    for (XGeoVector* obj : cls->Objects) {
      if (dc.DrawObject(obj, frame, r)) drawn.push_back(obj);
      if (m_bAbort || XStopRequested) break;
    }
    if (cls->ClipMask) {
      dc.NoClip();
      painter.setClipRect(all, Qt::ReplaceClip);
    }
    classes++;
  }
  painter.end();
  if (pending) m_ToneMapper.Apply(image);
}

void TRenderThread::run() {
  for (;;) {
    Request request;
    {
      QMutexLocker lock(&m_Mutex);
      // The decision to end is taken under the mutex, where Render looks for it.
      if (m_bAbort || m_bQuit) {
        m_bRunning = false;
        m_bInPass = false;
        m_bPending = false;
        m_PassOver.wakeAll();
        return;
      }
      request = m_Request;
      // The counter of the data as the pass finds it: a change made while it draws
      // leaves the image out of date.
      request.counter = request.base ? int(request.base->UpdateCount.load()) : 0;
      m_bInPass = true;
      m_bPending = false;
    }
    const int w = request.right - request.left + 1, h = request.bottom - request.top + 1;
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    std::vector<XGeoVector*> drawn;
    Draw(request, image, drawn);

    if (!m_bRestart && !m_bQuit) {
      if (request.drawn) {
        std::lock_guard<std::mutex> lock(request.drawn->Mutex);
        request.drawn->Objects.swap(drawn);
      }
      emit renderedMap(
          image, request.resolution,
          QRect(QPoint(request.left, request.top), QPoint(request.right, request.bottom)),
          request.counter, request.frame);
    }
    QMutexLocker lock(&m_Mutex);
    m_bInPass = false;
    m_PassOver.wakeAll();
    while (!m_bRestart && !m_bQuit) m_Wake.wait(&m_Mutex);
    m_bRestart = false;
  }
}
