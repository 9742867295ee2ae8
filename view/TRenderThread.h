// Draws a data base into an image away from the GUI thread. The thread sleeps between
// requests; a request that arrives while it draws makes it drop the image in progress
// and start again with the new one. A pass draws the visible classes in the data
// base's class order, each object through a device context, tone-maps the image at
// the boundary between the raster classes and the first vector class, and hands the
// image over with renderedMap, queued to the view.
//
// The objects a pass drew go into a list of the pass; when it delivers, that list is
// swapped into the view's list under the list's mutex, so that the view's readers,
// holding the same mutex, always see one whole pass.
#pragma once

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <mutex>
#include <vector>

#include "TToneMapper.h"
#include "TViewMetaTypes.h"
#include "XFrame.h"

class XGeoBase;
class XGeoVector;

// The objects the last delivered pass drew, in drawing order.
struct TDrawnObjects {
  std::mutex Mutex;
  std::vector<XGeoVector*> Objects;
};

class TRenderThread : public QThread {
  Q_OBJECT

 public:
  explicit TRenderThread(QObject* parent = nullptr);
  // Ends the thread: a pass in progress stops at its next object and delivers nothing,
  // and a sleeping thread wakes and ends; returns once the thread is over.
  ~TRenderThread() override;

  // Asks for the image of the widget rectangle (left, top)-(right, bottom), whose
  // ground frame and resolution are given, from the GUI thread: wakes the thread, or
  // starts it (again, when it has ended).
  void Render(XGeoBase* base, TDrawnObjects* drawn, const XFrame& frame, double resolution,
              int left, int top, int right, int bottom);
  // Escape: the pass stops at its next object and delivers what it drew.
  void Abort() { m_bAbort = true; }
  // Stops the pass in progress and returns once it is over, so that the caller may
  // remove sources, classes or objects. The next Render draws again.
  void StopAndWait();
  // Returns once no pass runs or waits to start, aborting none: the image of the pass
  // in progress is delivered whole. Callers that draw or load the data base's objects
  // in the GUI thread call it first.
  void WaitIdle();
  // No pass runs or waits to start. Only a request of the GUI thread starts one, so
  // the answer holds until the GUI thread asks again.
  bool Idle();

  // The render requests made since construction.
  int Requests() const { return m_nRequests; }
  TToneMapper& ToneMapper() { return m_ToneMapper; }

 signals:
  // The image of a request: its resolution, widget rectangle, the data base's change
  // counter when the pass took the request, and the request's ground frame.
  void renderedMap(QImage image, double resolution, QRect rect, int counter, XFrame frame);

 protected:
  void run() override;

 private:
  struct Request {
    XGeoBase* base = nullptr;
    TDrawnObjects* drawn = nullptr;
    XFrame frame;
    double resolution = 1.;
    int left = 0, top = 0, right = -1, bottom = -1;
    int counter = 0;
  };
  // Draws one pass of the request into the image; false when it stopped at the start
  // (abort: the thread ends).
  void Draw(const Request& request, QImage& image, std::vector<XGeoVector*>& drawn);

  QMutex m_Mutex;
  QWaitCondition m_Wake;      // the thread sleeps on it between requests
  QWaitCondition m_PassOver;  // StopAndWait waits on it
  std::atomic<bool> m_bRestart{false};
  std::atomic<bool> m_bAbort{false};
  std::atomic<bool> m_bQuit{false};
  bool m_bRunning = false;  // under the mutex: the thread runs and has not decided to end
  bool m_bInPass = false;   // under the mutex: a pass is drawing
  bool m_bPending = false;  // under the mutex: a request waits for its pass
  Request m_Request;        // under the mutex
  int m_nRequests = 0;
  TToneMapper m_ToneMapper;
};
