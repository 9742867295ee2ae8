/*
 * Finds a LAS library at run time and publishes its entry points in one table for the whole
 * process. LoadLasZip tries the candidates in turn and stores the first complete one; callers then
 * reach the functions through TLasZip::Functions. All of this lives in one shared state, changed
 * only under its mutex, with an atomic flag that lets later calls return without locking.
 */
#include "TLasZip.h"

#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>
#include <vector>

#include "TFileTool.h"

namespace {

struct LoaderState {
  // Not recursive, so a function that holds it must not call another one that locks it.
  QMutex mutex;
  QString path;  // the tests' library; empty: the search
  std::unique_ptr<QLibrary> library;
  TLasZipFunctions functions;
  std::atomic<bool> loaded{false};
};

LoaderState& Shared() {
  static LoaderState state;
  return state;
}

template <typename Fn>
bool Resolve(QLibrary& library, const char* name, Fn& fn) {
  // The cast checks nothing: Fn must match the real signature of the exported function.
  fn = reinterpret_cast<Fn>(library.resolve(name));
  return fn != nullptr;
}

// Every entry point, in the binding's order; false at the first one missing.
bool ResolveAll(QLibrary& library, TLasZipFunctions& f) {
  return Resolve(library, "laszip_get_version", f.get_version) &&
         Resolve(library, "laszip_create", f.create) &&
         Resolve(library, "laszip_destroy", f.destroy) &&
         Resolve(library, "laszip_open_reader", f.open_reader) &&
         Resolve(library, "laszip_get_header_pointer", f.get_header_pointer) &&
         Resolve(library, "laszip_close_reader", f.close_reader) &&
         Resolve(library, "laszip_get_point_pointer", f.get_point_pointer) &&
         Resolve(library, "laszip_get_point_count", f.get_point_count) &&
         Resolve(library, "laszip_read_point", f.read_point) &&
         Resolve(library, "laszip_exploit_spatial_index", f.exploit_spatial_index) &&
         Resolve(library, "laszip_has_spatial_index", f.has_spatial_index) &&
         Resolve(library, "laszip_seek_point", f.seek_point) &&
         Resolve(library, "laszip_set_header", f.set_header) &&
         Resolve(library, "laszip_open_writer", f.open_writer) &&
         Resolve(library, "laszip_set_point", f.set_point) &&
         Resolve(library, "laszip_write_point", f.write_point) &&
         Resolve(library, "laszip_write_indexed_point", f.write_indexed_point) &&
         Resolve(library, "laszip_update_inventory", f.update_inventory) &&
         Resolve(library, "laszip_close_writer", f.close_writer);
}

// The libraries to try, in order. A bare name goes through the dynamic linker's
// search, which never looks in the current folder; our own library is named by its
// absolute path in the program folder.
std::vector<std::unique_ptr<QLibrary>> Candidates(const QString& testPath) {
  std::vector<std::unique_ptr<QLibrary>> list;
  if (!testPath.isEmpty()) {
    list.push_back(std::make_unique<QLibrary>(testPath));
    return list;
  }
  // On Linux, version 8 asks for liblaszip.so.8, while the next entry asks for the plain
  // liblaszip.so.
  list.push_back(std::make_unique<QLibrary>(QStringLiteral("laszip"), 8));
  list.push_back(std::make_unique<QLibrary>(QStringLiteral("laszip")));
  const QString own = TFileTool::AppDir() + QStringLiteral("/libvelmor_las.so");
  list.push_back(std::make_unique<QLibrary>(own));
  return list;
}

// The caller holds the mutex. The flag and the table are cleared before the library goes, so that
// the table keeps no pointer into unloaded code.
void UnloadLocked(LoaderState& s) {
  s.loaded = false;
  s.functions = TLasZipFunctions();
  if (s.library) s.library->unload();
  s.library.reset();
}

}  // namespace

bool LoadLasZip() {
  LoaderState& s = Shared();
  if (s.loaded) return true;
  QMutexLocker lock(&s.mutex);
  // Tested again because another thread may have bound the library while this one waited for the
  // lock.
  if (s.loaded) return true;
  for (std::unique_ptr<QLibrary>& library : Candidates(s.path)) {
    if (!library->load()) continue;
    // Filled locally, since a failed ResolveAll leaves the table half set; only a complete one is
    // copied to the shared state.
    TLasZipFunctions f;
    if (!ResolveAll(*library, f)) {
      // Destroying a QLibrary does not unload it, so a rejected library must be released
      // explicitly.
      library->unload();
      continue;
    }
    s.functions = f;
    s.library = std::move(library);
    // Set last: a thread that sees true without the lock then also sees the complete table.
    s.loaded = true;
    return true;
  }
  // A failure is not remembered, so the next call searches again.
  return false;
}

// Returns the shared table itself, without locking; Unload and SetLibraryPath empty it, after
// which pointers copied from it must not be called.
const TLasZipFunctions& TLasZip::Functions() { return Shared().functions; }

QString TLasZip::LibraryFileName() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  return s.library ? s.library->fileName() : QString();
}

void TLasZip::SetLibraryPath(const QString& path) {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  UnloadLocked(s);
  s.path = path;
}

void TLasZip::Unload() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  UnloadLocked(s);
}
