// The tile cache of one tiled web layer: a folder of its own inside the user's private
// temporary folder, holding each fetched tile as a file exactly as the server sent it,
// and removed with the layer. The cache is bounded: once the files that the tile loops
// stored pass the bound, the least recently used files are deleted, never one that the
// mosaic being built still needs. A deleted tile is simply fetched again when a later
// view needs it.
//
// Every operation takes the cache's own lock, so two drawing threads may share a layer.
#pragma once

#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TTileCache {
 public:
  static constexpr int64_t kDefaultBound = int64_t(256) << 20;  // bytes of tile files

  // Makes the folder, named after the layer identifier (its characters other than
  // [A-Za-z0-9_-] made "_", so that no identifier names a place outside the private
  // folder), a tilde, the date and a counter. Folder() is "" when it cannot be made.
  explicit TTileCache(const std::string& identifier);
  // Removes the folder with its files.
  ~TTileCache();
  TTileCache(const TTileCache&) = delete;
  TTileCache& operator=(const TTileCache&) = delete;

  // The folder prefix made of an identifier.
  static QString FolderPrefix(const std::string& identifier);

  const QString& Folder() const { return m_Folder; }
  // The path of a tile file in the folder.
  QString Path(const QString& name) const { return m_Folder + QLatin1Char('/') + name; }

  // Whether the tile file is there; a file that is there becomes the most recently used.
  bool Use(const QString& path);
  // A tile file that a loop has just written: its size is counted.
  void Stored(const QString& path);
  // Deletes a tile file (an unreadable one, or one that did not arrive).
  void Remove(const QString& path);
  // While the files pass the bound, deletes the least recently used one that is not
  // in keep (the tiles of the mosaic being built).
  void Trim(const std::vector<QString>& keep);

  // The bound in bytes (kDefaultBound unless set; tests set a small one).
  void SetBound(int64_t bytes);
  int64_t Bound() const;
  // Bytes of the tile files counted now, and the most ever counted.
  int64_t Bytes() const;
  int64_t PeakBytes() const;

 private:
  struct Entry {
    std::list<QString>::iterator place;  // in m_Order
    int64_t size = 0;
  };
  // Counts a file that is there (or refreshes its size), as the most recent.
  void Touch(const QString& path, int64_t size);
  void Forget(const QString& path);

  QString m_Folder;
  mutable std::mutex m_Mutex;
  std::list<QString> m_Order;  // least recently used first
  std::map<QString, Entry> m_Files;
  int64_t m_nBytes = 0;
  int64_t m_nPeak = 0;
  int64_t m_nBound = kDefaultBound;
};
