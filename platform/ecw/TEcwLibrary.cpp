/*
 * Loads two libraries on demand through one template, Loader, which is instantiated once per table
 * of function pointers. Functions() loads the library, resolves each listed name into a local
 * table and publishes that table only when it is complete. A mutex in each loader guards its path,
 * status, reason and table, and the static classes at the end merely forward to the two loaders.
 */
#include "TEcwLibrary.h"

#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <utility>
#include <vector>

namespace {

// One library: its name, the functions it must have and what the last load gave.
// `Fns` is the structure of typed function pointers.
template <typename Fns>
struct Loader {
  using Slots = std::vector<std::pair<const char*, QFunctionPointer*>>;

  Loader(const char* libraryName, Slots (*list)(Fns&)) : name(libraryName), entries(list) {}

  // The result points at the loader's own table, which UnloadLocked empties. Callers must ask
  // again after Unload or SetPath rather than keep the pointer or the functions copied from it.
  const Fns* Functions() {
    QMutexLocker lock(&mutex);
    // Only Loaded ends the search here; after NotFound or MissingFunction the whole load is
    // attempted again.
    if (status == TEcwLibrary::Loaded) return &functions;
    const QString file = path.isEmpty() ? QString::fromLatin1(name) : path;
    auto* lib = new QLibrary(file);
    if (!lib->load()) {
      status = TEcwLibrary::NotFound;
      reason =
          QString::fromUtf8("Bibliothèque ECW introuvable : %1 (%2)").arg(file, lib->errorString());
      delete lib;
      return nullptr;
    }
    // Resolving into a local leaves `functions` untouched when a name is missing.
    Fns f;
    QString missing;
    for (auto& [fn, slot] : entries(f)) {
      *slot = lib->resolve(fn);
      // Only the first missing name in list order is reported: if NCScbmSetFileView and
      // NCScbmReadViewLineRGB are both absent, the reason names NCScbmSetFileView.
      if (!*slot && missing.isEmpty()) missing = QString::fromLatin1(fn);
    }
    if (!missing.isEmpty()) {
      status = TEcwLibrary::MissingFunction;
      reason = QString::fromUtf8("La fonction %1 manque dans la bibliothèque ECW %2")
                   .arg(missing, lib->fileName());
      // Deleting a QLibrary does not unload the library, hence the explicit call. The reason above
      // needs fileName(), so it is built before the delete.
      lib->unload();
      delete lib;
      return nullptr;
    }
    library = lib;
    functions = f;
    status = TEcwLibrary::Loaded;
    reason.clear();
    loads++;
    return &functions;
  }

  // Reports the last attempt without loading anything: NotTried until Functions() is called.
  TEcwLibrary::Status State() {
    QMutexLocker lock(&mutex);
    return status;
  }

  QString Reason() {
    QMutexLocker lock(&mutex);
    return reason;
  }

  void SetPath(const QString& p) {
    QMutexLocker lock(&mutex);
    UnloadLocked();
    path = p;
  }

  void Unload() {
    QMutexLocker lock(&mutex);
    UnloadLocked();
  }

  int Loads() {
    QMutexLocker lock(&mutex);
    return loads;
  }

 private:
  // The caller must hold the mutex. It is not recursive, so calling Unload() from SetPath would
  // deadlock. `loads` is kept, so it counts loads across unloads.
  void UnloadLocked() {
    if (library) {
      library->unload();
      delete library;
    }
    library = nullptr;
    functions = Fns();
    status = TEcwLibrary::NotTried;
    reason.clear();
  }

  const char* name;
  Slots (*entries)(Fns&);
  QMutex mutex;
  QString path;  // empty: the library name
  QLibrary* library = nullptr;
  Fns functions;
  TEcwLibrary::Status status = TEcwLibrary::NotTried;
  QString reason;
  int loads = 0;
};

// Views the address of a typed function pointer as that of a generic one, so that the resolved
// symbol is written straight into the table's field. The signature is not checked: each name must
// be paired with the field of its own type.
template <typename Fn>
std::pair<const char*, QFunctionPointer*> Slot(const char* name, Fn& fn) {
  return {name, reinterpret_cast<QFunctionPointer*>(&fn)};
}

Loader<TEcwFunctions>::Slots ReadingSlots(TEcwFunctions& f) {
  return {Slot("NCScbmOpenFileView", f.OpenFileView),
          Slot("NCScbmGetViewFileInfo", f.GetViewFileInfo),
          Slot("NCScbmCloseFileViewEx", f.CloseFileViewEx),
          Slot("NCScbmSetFileView", f.SetFileView),
          Slot("NCScbmReadViewLineBIL", f.ReadViewLineBIL),
          Slot("NCScbmReadViewLineRGB", f.ReadViewLineRGB),
          Slot("NCScbmReadViewLineBGR", f.ReadViewLineBGR)};
}

Loader<TEcwCompressFunctions>::Slots CompressSlots(TEcwCompressFunctions& f) {
  return {Slot("NCSEcwCompressAllocClient", f.AllocClient), Slot("NCSEcwCompressOpen", f.Open),
          Slot("NCSEcwCompressFreeClient", f.FreeClient), Slot("NCSEcwCompress", f.Compress),
          Slot("NCSEcwCompressClose", f.Close)};
}

// The loader is created at first use and then lives as long as the process.
Loader<TEcwFunctions>& Reading() {
  static Loader<TEcwFunctions> loader("NCSEcw", ReadingSlots);
  return loader;
}

Loader<TEcwCompressFunctions>& Compression() {
  static Loader<TEcwCompressFunctions> loader("NCSEcwC", CompressSlots);
  return loader;
}

}  // namespace

const TEcwFunctions* TEcwLibrary::Functions() { return Reading().Functions(); }
TEcwLibrary::Status TEcwLibrary::State() { return Reading().State(); }
QString TEcwLibrary::Reason() { return Reading().Reason(); }
void TEcwLibrary::SetLibraryPath(const QString& path) { Reading().SetPath(path); }
void TEcwLibrary::Unload() { Reading().Unload(); }

const TEcwCompressFunctions* TEcwCompressLibrary::Functions() { return Compression().Functions(); }
TEcwLibrary::Status TEcwCompressLibrary::State() { return Compression().State(); }
QString TEcwCompressLibrary::Reason() { return Compression().Reason(); }
void TEcwCompressLibrary::SetLibraryPath(const QString& path) { Compression().SetPath(path); }
void TEcwCompressLibrary::Unload() { Compression().Unload(); }
int TEcwCompressLibrary::LoadCount() { return Compression().Loads(); }
