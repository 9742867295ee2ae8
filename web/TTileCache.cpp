/*
 * Counts tile files on disk with two structures that must agree: a list of paths in order of use,
 * and a map from path to list place and size. Use, Stored and Remove look at or change the disk,
 * then end in Touch or Forget, which keep list, map and byte total in step. Storing may take the
 * total past the bound; it comes down again in Trim.
 */
#include "TTileCache.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

#include "TFileTool.h"

TTileCache::TTileCache(const std::string& identifier)
    : m_Folder(TFileTool::CreateTempFolder(FolderPrefix(identifier), QString())) {}

TTileCache::~TTileCache() {
  if (!m_Folder.isEmpty()) TFileTool::RemoveFolder(m_Folder);
}

QString TTileCache::FolderPrefix(const std::string& identifier) {
  QString prefix;
  prefix.reserve(qsizetype(identifier.size()));
  for (char c : identifier) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    prefix += kept ? QLatin1Char(c) : QLatin1Char('_');
  }
  return prefix;
}

bool TTileCache::Use(const QString& path) {
  const QFileInfo info(path);
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!info.isFile()) {
    Forget(path);
    return false;
  }
  Touch(path, info.size());
  return true;
}

void TTileCache::Stored(const QString& path) {
  const QFileInfo info(path);
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (info.isFile())
    Touch(path, info.size());
  else
    Forget(path);
}

void TTileCache::Remove(const QString& path) {
  QFile::remove(path);
  std::lock_guard<std::mutex> lock(m_Mutex);
  Forget(path);
}

// With a bound of 100 and files A 60, B 30, C 40, oldest first, keeping A: A is skipped, B goes,
// and the loop ends at 100. Kept files alone may leave the total above the bound.
void TTileCache::Trim(const std::vector<QString>& keep) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_nBytes <= m_nBound) return;
  const std::set<QString> kept(keep.begin(), keep.end());
  for (auto it = m_Order.begin(); it != m_Order.end() && m_nBytes > m_nBound;) {
    const QString path = *it;
    // Moves on before Forget erases the list node, which would invalidate the iterator.
    ++it;
    if (kept.count(path)) continue;
    QFile::remove(path);
    Forget(path);
  }
}

void TTileCache::SetBound(int64_t bytes) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_nBound = std::max<int64_t>(bytes, 0);
}

int64_t TTileCache::Bound() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nBound;
}

int64_t TTileCache::Bytes() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nBytes;
}

int64_t TTileCache::PeakBytes() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nPeak;
}

// The caller holds m_Mutex, which is not recursive.
void TTileCache::Touch(const QString& path, int64_t size) {
  auto found = m_Files.find(path);
  if (found == m_Files.end()) {
    m_Order.push_back(path);
    m_Files[path] = Entry{std::prev(m_Order.end()), size};
    m_nBytes += size;
  } else {
    // Splicing moves the node itself, so the iterator stored in the entry stays valid.
    m_Order.splice(m_Order.end(), m_Order, found->second.place);
    m_nBytes += size - found->second.size;
    found->second.size = size;
  }
  m_nPeak = std::max(m_nPeak, m_nBytes);
}

void TTileCache::Forget(const QString& path) {
  auto found = m_Files.find(path);
  if (found == m_Files.end()) return;
  m_nBytes -= found->second.size;
  m_Order.erase(found->second.place);
  m_Files.erase(found);
}
