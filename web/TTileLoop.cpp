#include "TTileLoop.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "TFileDownloader.h"
#include "TTileCache.h"

namespace {

enum class State : uint8_t {
  Absent,   // not in the cache and not asked for
  Cached,   // in the cache before the loop
  Queued,   // waiting for a free download thread
  Started,  // its download thread started
  Waited,   // its wait is over
};

}  // namespace

TTileLoop::TTileLoop(TTileCache& cache, WaitRule rule, int limit, std::function<bool()> stop,
                     int maxRunning)
    : m_Cache(cache),
      m_Rule(rule),
      m_nLimit(limit),
      m_Stop(std::move(stop)),
      m_nMaxRunning(std::max(maxRunning, 1)) {}

bool TTileLoop::LoadImage(const QString& path, QImage& image) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  return reader.read(&image);
}

size_t TTileLoop::Run(const std::vector<TTileJob>& jobs,
                      const std::function<void(size_t, const QImage&)>& paint) {
  const size_t n = jobs.size();
  const auto stopped = [this] { return m_Stop && m_Stop(); };
  std::vector<State> state(n, State::Absent);
  std::vector<bool> ok(n, false);
  std::vector<std::unique_ptr<TFileDownloader>> threads(n);
  std::vector<QElapsedTimer> clocks(n);
  std::vector<size_t> queue;  // the tiles to fetch, in list order
  for (size_t i = 0; i < n; i++) {
    if (m_Cache.Use(jobs[i].File))
      state[i] = State::Cached;
    else if (!jobs[i].Url.isEmpty())
      queue.push_back(i);
  }
  // A drawing already stopped asks for nothing: its requests would be cut at once.
  if (stopped()) queue.clear();
  for (size_t i : queue) state[i] = State::Queued;
  m_nRequested = 0;

  size_t next = 0;  // the first queued tile not started yet
  std::vector<size_t> running;
  const auto startNext = [&] {
    const size_t i = queue[next++];
    const TTileJob& job = jobs[i];
    auto thread = std::make_unique<TFileDownloader>();
    thread->SetUrl(job.Url, job.File);
    thread->SetUser(job.User, job.Password);
    thread->Referer = job.Referer;
    clocks[i].start();
    thread->start(QThread::HighPriority);
    threads[i] = std::move(thread);
    state[i] = State::Started;
    running.push_back(i);
    m_nRequested++;
  };
  // Starts queued tiles while fewer than the bound run.
  const auto pump = [&] {
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [&](size_t i) { return !threads[i]->isRunning(); }),
                  running.end());
    while (int(running.size()) < m_nMaxRunning && next < queue.size()) startNext();
  };
  const bool together = m_Rule == WaitRule::Together;
  const std::function<bool()> during = [&] {
    pump();
    return together && stopped();
  };

  for (size_t q = 0; q < queue.size(); q++) {
    const size_t i = queue[q];
    pump();
    // Threads cut short may still be ending and hold the places: the tile in turn
    // starts anyway (with those before it), since nothing else would start it.
    while (state[i] == State::Queued) startNext();
    int limit = -1;
    if (m_nLimit >= 0) limit = int(std::max<qint64>(0, m_nLimit - clocks[i].elapsed()));
    ok[i] = threads[i]->WaitFor(limit, during);
    state[i] = State::Waited;
    if (stopped()) break;
  }
  // Stopped: the tiles still under way are abandoned together, then waited for.
  for (size_t i = 0; i < n; i++)
    if (state[i] == State::Started) threads[i]->exit(0);
  for (size_t i = 0; i < n; i++) {
    if (state[i] != State::Started) continue;
    threads[i]->wait();
    ok[i] = threads[i]->Success.load(std::memory_order_acquire);
  }

  size_t painted = 0;
  QImage image;
  std::vector<QString> keep;
  keep.reserve(n);
  for (size_t i = 0; i < n; i++) {
    keep.push_back(jobs[i].File);
    threads[i].reset();
    const bool there = state[i] == State::Cached || ok[i];
    if (there && LoadImage(jobs[i].File, image)) {
      if (state[i] != State::Cached) m_Cache.Stored(jobs[i].File);
      paint(i, image);
      painted++;
    } else if (there || state[i] == State::Started || state[i] == State::Waited) {
      m_Cache.Remove(jobs[i].File);
    }
  }
  m_Cache.Trim(keep);
  return painted;
}
