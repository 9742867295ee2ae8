// The one cache of decoded raster blocks, shared by every image reader and every
// thread: TIFF strips and tiles, bands of streamed strips, JPEG 2000 tiles at a
// resolution level, the decoded pictures of the WebP and JPEG readers.
//
// Use:
// - A reader takes a key of its own with NewReader() when it is set up, and gives it
//   back with Forget() when it closes or its content changes: its blocks are dropped
//   at once.
// - A block is named by (reader, level, block): `level` is the reader's own second
//   coordinate (a resolution level, a kind of samples), `block` the block's number in
//   it.
// - Get(key, load) returns the block when it is held; otherwise it calls `load` (which
//   returns a decoded block, or null on failure) and keeps the result. A block that
//   another thread is decoding is waited for, never decoded twice; when that decode
//   fails, every waiter gets null.
// - A returned block stays valid for as long as the caller holds the reference, even
//   when the cache drops it meanwhile.
// - The byte budget (default 256 MB) bounds the decoded bytes held; the blocks used
//   least recently go first. A block larger than the whole budget is handed to its
//   caller and not kept.
//
// The readers' tunables are settings of the cache too: the largest block a reader
// accepts, the decoded size above which a compressed strip is streamed, and the
// thread count of a JPEG 2000 tile decode. The map view's render threads and the GUI
// thread read through Shared(), the cache of the process.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

// Decoded bytes of one block.
class XBlock {
 public:
  // Allocates `size` bytes (at least one); check Data() for null when memory is short.
  explicit XBlock(size_t size);
  uint8_t* Data() { return m_Data.get(); }
  const uint8_t* Data() const { return m_Data.get(); }
  size_t Size() const { return m_nSize; }

 private:
  std::unique_ptr<uint8_t[]> m_Data;
  size_t m_nSize = 0;
};
using XBlockRef = std::shared_ptr<const XBlock>;

// A new block of `size` bytes, or null when the size is not addressable or memory is short.
std::shared_ptr<XBlock> XNewBlock(uint64_t size);

struct XBlockKey {
  uint64_t reader = 0;
  uint32_t level = 0;
  uint64_t block = 0;
  bool operator==(const XBlockKey& o) const {
    return reader == o.reader && level == o.level && block == o.block;
  }
};

struct XBlockCacheSettings {
  // Decoded bytes kept.
  uint64_t budget = uint64_t(256) << 20;
  // The largest block, compressed or decoded, that a TIFF image accepts (a file read
  // counts its bytes in int).
  uint64_t blockLimit = uint64_t(0x7fffffff);
  // Compressed strips decoding to more than this are decoded as a stream, band by band.
  uint64_t streamStripBytes = uint64_t(4) << 20;
  // Threads that decode the missing blocks of one read side by side (and the worker
  // threads of one JPEG 2000 tile decode); 0 takes the default: half the cores, at
  // least one and at most four, leaving the others to the program's other threads.
  uint32_t decodeThreads = 0;
};

class XBlockCache {
 public:
  explicit XBlockCache(const XBlockCacheSettings& settings = XBlockCacheSettings());
  ~XBlockCache();
  XBlockCache(const XBlockCache&) = delete;
  XBlockCache& operator=(const XBlockCache&) = delete;

  // The cache every reader of the process uses.
  static XBlockCache& Shared();

  XBlockCacheSettings Settings() const;
  // A lower budget drops blocks at once.
  void SetSettings(const XBlockCacheSettings& settings);
  void SetBudget(uint64_t bytes);
  uint64_t Budget() const;
  uint64_t BlockLimit() const;
  uint64_t StreamStripBytes() const;
  // The decode thread count, the default resolved.
  uint32_t DecodeThreads() const;

  // A key no reader holds yet.
  uint64_t NewReader();
  // Drops every block of the reader; a decode of it in flight is handed to its
  // callers and not kept.
  void Forget(uint64_t reader);
  // Drops everything.
  void Clear();

  template <typename Load>
  XBlockRef Get(const XBlockKey& key, Load&& load);
  // The block when it is held (no load, no wait), else null.
  XBlockRef Find(const XBlockKey& key);

  // Accounting: bytes held now, the most ever held, bytes of one reader, blocks
  // decoded through Get since the cache was made.
  uint64_t Bytes() const;
  uint64_t PeakBytes() const;
  uint64_t BytesOf(uint64_t reader) const;
  uint64_t Loads() const;
  // The most ever held becomes what is held now.
  void ResetPeak();

 private:
  struct Pending;
  struct KeyHash {
    size_t operator()(const XBlockKey& k) const;
  };
  struct Entry {
    XBlockRef block;
    std::shared_ptr<Pending> pending;  // set while the block is being decoded
    std::list<XBlockKey>::iterator lru;
  };
  // What Get finds: a held block, a decode to wait for, or the duty to decode (the
  // decode's own outcome in `pending`).
  struct Claim {
    XBlockRef block;
    std::shared_ptr<Pending> pending;
    bool mine = false;
  };

  Claim Acquire(const XBlockKey& key);
  XBlockRef Wait(const std::shared_ptr<Pending>& pending);
  // Ends the decode of `key` (null: it failed) and keeps the block when it fits.
  void Release(const XBlockKey& key, const std::shared_ptr<Pending>& pending,
               const XBlockRef& block);
  // Both move the dropped blocks into `gone`, which the caller lets go after the lock:
  // freeing a block can give its pages back to the system, which must not hold up the
  // other threads' look-ups.
  void EvictLocked(uint64_t budget, std::vector<XBlockRef>& gone);
  void Drop(std::unordered_map<XBlockKey, Entry, KeyHash>::iterator it,
            std::vector<XBlockRef>& gone);

  mutable std::mutex m_Mutex;
  std::condition_variable m_Done;
  XBlockCacheSettings m_Settings;
  std::unordered_map<XBlockKey, Entry, KeyHash> m_Entries;
  std::list<XBlockKey> m_Lru;  // held blocks, the most recently used first
  uint64_t m_nBytes = 0;
  uint64_t m_nPeak = 0;
  uint64_t m_nLoads = 0;
  uint64_t m_nNextReader = 1;
};

template <typename Load>
XBlockRef XBlockCache::Get(const XBlockKey& key, Load&& load) {
  Claim claim = Acquire(key);
  if (claim.block) return claim.block;
  if (!claim.mine) return Wait(claim.pending);
  XBlockRef block;
  try {
    block = load();
  } catch (...) {
    Release(key, claim.pending, nullptr);
    throw;
  }
  Release(key, claim.pending, block);
  return block;
}

// Decoded bytes below which the missing blocks of a read decode in the reading thread:
// starting threads costs more than they save on small reads.
constexpr uint64_t kXParallelBytes = uint64_t(1) << 20;

// Runs fn(i) for every i below count on up to `workers` threads, this one among them;
// with one worker or one item, in this thread only. When no thread can be started, the
// threads there are do the rest.
template <typename Fn>
void XParallelFor(size_t count, uint32_t workers, Fn&& fn) {
  const size_t threads = std::min<size_t>(count, workers);
  if (threads <= 1) {
    for (size_t i = 0; i < count; i++) fn(i);
    return;
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) fn(i);
  };
  std::vector<std::thread> started;
  try {
    for (size_t t = 1; t < threads; t++) started.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& t : started) t.join();
}
