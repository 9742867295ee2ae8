// The tile loop shared by the tiled web layers: given the tiles of a mosaic, each with
// its cache file and its request, it fetches the tiles that are not in the layer's cache
// with one download thread each, at most kMaxRunning at once (a queued tile starts when
// a running one ends), waits for them by the layer's wait rule, and hands every tile
// that loads as an image to the layer to paint. A tile file that does not load (an
// exception report answered as a success, a cut-off body) is deleted, so that the next
// drawing asks for it again; a tile that failed or was cut short leaves no file.
//
// Each tile has the time-out from its own start. The waits never spin: they go through
// TFileDownloader::WaitFor. Every download thread has ended before the loop returns.
// A loop belongs to the drawing thread that runs it.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QImage;
class TTileCache;

// One tile of a mosaic.
struct TTileJob {
  QString File;  // its cache file
  QString Url;   // its request; empty when the tile is not to be asked for
  QString User;
  QString Password;
  QString Referer;  // sent as the Referer header when not empty
};

class TTileLoop {
 public:
  enum class WaitRule {
    // Each tile waited for in turn, in the order of the list; the stop test runs after
    // each wait, so a wait under way ends at its time-out.
    InOrder,
    // All tiles waited for together; the stop test ends the waits at once.
    Together,
  };

  static constexpr int kMaxRunning = 32;

  // limit: milliseconds a tile may take from its own start; stop: the drawing's stop
  // test (none: never stopped); maxRunning: downloads at once.
  TTileLoop(TTileCache& cache, WaitRule rule, int limit, std::function<bool()> stop,
            int maxRunning = kMaxRunning);

  // Fetches the missing tiles of the list, then calls paint(index, image) for every
  // tile that loads, in list order; trims the cache afterwards, keeping the list's
  // files. Returns the number of tiles painted.
  size_t Run(const std::vector<TTileJob>& jobs,
             const std::function<void(size_t, const QImage&)>& paint);

  // Requests the last Run sent (tiles that were not in the cache).
  size_t Requested() const { return m_nRequested; }

  // Loads a tile file as an image, its format found from its content; false when it
  // is not an image.
  static bool LoadImage(const QString& path, QImage& image);

 private:
  TTileCache& m_Cache;
  WaitRule m_Rule;
  int m_nLimit;
  std::function<bool()> m_Stop;
  int m_nMaxRunning;
  size_t m_nRequested = 0;
};
