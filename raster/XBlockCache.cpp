/*
 * Keeps decoded blocks in a hash map and a recency list under one mutex, and lets a single thread
 * decode a missing block while others asking for it wait. A request goes through Acquire, which
 * gives a held block, a decode to wait for, or the duty to decode; the thread with that duty
 * decodes without the lock and must then call Release, or the waiters sleep forever. An entry
 * under decode is in neither the recency list nor the byte count.
 */
#include "XBlockCache.h"

#include <algorithm>
#include <limits>
#include <new>
#include <thread>

// The outcome of one decode, shared by the thread that decodes and those that wait.
struct XBlockCache::Pending {
  // Both fields are read and written under m_Mutex; done with a null block means the decode
  // failed.
  bool done = false;
  XBlockRef block;
};

// A zero size still allocates one byte, so null Data() only ever means that memory was short;
// Size() is then 0.
XBlock::XBlock(size_t size)
    : m_Data(new (std::nothrow) uint8_t[size ? size : 1]), m_nSize(m_Data ? size : 0) {}

std::shared_ptr<XBlock> XNewBlock(uint64_t size) {
  // Checked before the cast to size_t, which would cut a larger value on a 32-bit platform: 2^32 +
  // 16 would become 16.
  if (size > uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
  std::shared_ptr<XBlock> block;
  try {
    // make_shared can throw for its own allocation, while the byte array reports failure as null;
    // both end as a null result.
    block = std::make_shared<XBlock>(size_t(size));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return block->Data() ? block : nullptr;
}

size_t XBlockCache::KeyHash::operator()(const XBlockKey& k) const {
  uint64_t h = k.reader * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t(k.level) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
  h ^= (k.block + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2));
  return size_t(h);
}

XBlockCache::XBlockCache(const XBlockCacheSettings& settings) : m_Settings(settings) {}

XBlockCache::~XBlockCache() = default;

XBlockCache& XBlockCache::Shared() {
  static XBlockCache cache;
  return cache;
}

XBlockCacheSettings XBlockCache::Settings() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Settings;
}

void XBlockCache::SetSettings(const XBlockCacheSettings& settings) {
  // Declared before the lock, so destroyed after it: the blocks are freed with the mutex already
  // released.
  std::vector<XBlockRef> gone;
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Settings = settings;
  EvictLocked(m_Settings.budget, gone);
}

void XBlockCache::SetBudget(uint64_t bytes) {
  std::vector<XBlockRef> gone;
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Settings.budget = bytes;
  EvictLocked(bytes, gone);
}

uint64_t XBlockCache::Budget() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Settings.budget;
}

uint64_t XBlockCache::BlockLimit() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Settings.blockLimit;
}

uint64_t XBlockCache::StreamStripBytes() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Settings.streamStripBytes;
}

uint32_t XBlockCache::DecodeThreads() const {
  uint32_t threads;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    threads = m_Settings.decodeThreads;
  }
  if (threads != 0) return threads;
  const uint32_t cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, which gives 1 thread; 6 cores give 3, 16 give 4.
  return std::clamp<uint32_t>(cores / 2, 1, 4);
}

uint64_t XBlockCache::NewReader() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nNextReader++;
}

void XBlockCache::Drop(std::unordered_map<XBlockKey, Entry, KeyHash>::iterator it,
                       std::vector<XBlockRef>& gone) {
  // A decode in flight goes on for its callers; its block will not be kept.
  if (!it->second.pending) {
    // The size must be taken off before the block is moved out, as the move leaves the reference
    // null.
    m_nBytes -= it->second.block->Size();
    m_Lru.erase(it->second.lru);
    gone.push_back(std::move(it->second.block));
  }
  m_Entries.erase(it);
}

void XBlockCache::Forget(uint64_t reader) {
  std::vector<XBlockRef> gone;
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (auto it = m_Entries.begin(); it != m_Entries.end();) {
    // Taken before Drop, which erases the entry and invalidates only its own iterator.
    auto next = std::next(it);
    if (it->first.reader == reader) Drop(it, gone);
    it = next;
  }
}

void XBlockCache::Clear() {
  std::vector<XBlockRef> gone;
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (auto it = m_Entries.begin(); it != m_Entries.end();) {
    auto next = std::next(it);
    Drop(it, gone);
    it = next;
  }
}

XBlockRef XBlockCache::Find(const XBlockKey& key) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Entries.find(key);
  // A pending entry has no valid lru iterator yet, so it must not reach the splice.
  if (it == m_Entries.end() || it->second.pending) return nullptr;
  // splice relinks the node without copying it, so the stored iterator stays valid.
  m_Lru.splice(m_Lru.begin(), m_Lru, it->second.lru);
  return it->second.block;
}

XBlockCache::Claim XBlockCache::Acquire(const XBlockKey& key) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  Claim claim;
  auto it = m_Entries.find(key);
  if (it != m_Entries.end()) {
    if (it->second.pending) {
      claim.pending = it->second.pending;
    } else {
      m_Lru.splice(m_Lru.begin(), m_Lru, it->second.lru);
      claim.block = it->second.block;
    }
    return claim;
  }
  Entry entry;
  entry.pending = std::make_shared<Pending>();
  claim.pending = entry.pending;
  // Inserted under the same lock as the look-up, so a second thread asking for this key finds the
  // pending entry.
  m_Entries.emplace(key, std::move(entry));
  claim.mine = true;
  return claim;
}

XBlockRef XBlockCache::Wait(const std::shared_ptr<Pending>& pending) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // One condition variable serves every decode, so a thread woken for another block checks its own
  // flag and sleeps again.
  m_Done.wait(lock, [&] { return pending->done; });
  return pending->block;
}

void XBlockCache::Release(const XBlockKey& key, const std::shared_ptr<Pending>& pending,
                          const XBlockRef& block) {
  std::vector<XBlockRef> gone;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (block) m_nLoads++;
    auto it = m_Entries.find(key);
    // The entry is still this decode's unless the reader was forgotten meanwhile (and
    // perhaps a new decode of the same key began).
    if (it != m_Entries.end() && it->second.pending == pending) {
      if (!block || block->Size() > m_Settings.budget) {
        m_Entries.erase(it);
      } else {
        // Makes room first: with a budget of 100, 90 bytes held and a new block of 30, blocks go
        // until at most 70 remain. The test above keeps the subtraction from wrapping, and the
        // iterator survives because a pending entry is not in the recency list.
        EvictLocked(m_Settings.budget - block->Size(), gone);
        m_Lru.push_front(key);
        it->second.pending.reset();
        it->second.block = block;
        it->second.lru = m_Lru.begin();
        m_nBytes += block->Size();
        m_nPeak = std::max(m_nPeak, m_nBytes);
      }
    }
    // Set even when the entry is gone or the block is not kept, since waiters read the outcome
    // here and not in the map.
    pending->block = block;
    pending->done = true;
  }
  m_Done.notify_all();
}

void XBlockCache::EvictLocked(uint64_t budget, std::vector<XBlockRef>& gone) {
  while (m_nBytes > budget && !m_Lru.empty()) {
    auto it = m_Entries.find(m_Lru.back());
    if (it == m_Entries.end()) {
      m_Lru.pop_back();  // cannot happen: every listed key has its entry
      continue;
    }
    Drop(it, gone);
  }
}

uint64_t XBlockCache::Bytes() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nBytes;
}

uint64_t XBlockCache::PeakBytes() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nPeak;
}

uint64_t XBlockCache::BytesOf(uint64_t reader) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  uint64_t n = 0;
  for (const auto& e : m_Entries)
    if (e.first.reader == reader && !e.second.pending) n += e.second.block->Size();
  return n;
}

uint64_t XBlockCache::Loads() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nLoads;
}

void XBlockCache::ResetPeak() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_nPeak = m_nBytes;
}
