#include "TEcwLibrary.h"

#include <QLibrary>
#include <QMutexLocker>

namespace {

const char* const kLibraryName = "NCSEcw";

struct LoaderState {
  QMutex mutex;
  QString path;  // empty: the library name
  QLibrary* library = nullptr;
  TEcwFunctions functions;
  TEcwLibrary::Status status = TEcwLibrary::NotTried;
  QString reason;
};

LoaderState& Shared() {
  static LoaderState state;
  return state;
}

template <typename Fn>
bool Resolve(QLibrary& library, const char* name, Fn& fn, QString& missing) {
  fn = reinterpret_cast<Fn>(library.resolve(name));
  if (!fn && missing.isEmpty()) missing = QString::fromLatin1(name);
  return fn != nullptr;
}

}  // namespace

const TEcwFunctions* TEcwLibrary::Functions() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  if (s.status == Loaded) return &s.functions;
  const QString name = s.path.isEmpty() ? QString::fromLatin1(kLibraryName) : s.path;
  auto* library = new QLibrary(name);
  if (!library->load()) {
    s.status = NotFound;
    s.reason = QString::fromUtf8("Bibliothèque ECW introuvable : %1 (%2)")
                   .arg(name, library->errorString());
    delete library;
    return nullptr;
  }
  TEcwFunctions f;
  QString missing;
  Resolve(*library, "NCScbmOpenFileView", f.OpenFileView, missing);
  Resolve(*library, "NCScbmGetViewFileInfo", f.GetViewFileInfo, missing);
  Resolve(*library, "NCScbmCloseFileViewEx", f.CloseFileViewEx, missing);
  Resolve(*library, "NCScbmSetFileView", f.SetFileView, missing);
  Resolve(*library, "NCScbmReadViewLineBIL", f.ReadViewLineBIL, missing);
  Resolve(*library, "NCScbmReadViewLineRGB", f.ReadViewLineRGB, missing);
  Resolve(*library, "NCScbmReadViewLineBGR", f.ReadViewLineBGR, missing);
  if (!missing.isEmpty()) {
    s.status = MissingFunction;
    s.reason = QString::fromUtf8("La fonction %1 manque dans la bibliothèque ECW %2")
                   .arg(missing, library->fileName());
    library->unload();
    delete library;
    return nullptr;
  }
  s.library = library;
  s.functions = f;
  s.status = Loaded;
  s.reason.clear();
  return &s.functions;
}

TEcwLibrary::Status TEcwLibrary::State() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  return s.status;
}

QString TEcwLibrary::Reason() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  return s.reason;
}

void TEcwLibrary::SetLibraryPath(const QString& path) {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  UnloadLocked();
  s.path = path;
}

void TEcwLibrary::Unload() {
  LoaderState& s = Shared();
  QMutexLocker lock(&s.mutex);
  UnloadLocked();
}

void TEcwLibrary::UnloadLocked() {
  LoaderState& s = Shared();
  if (s.library) {
    s.library->unload();
    delete s.library;
  }
  s.library = nullptr;
  s.functions = TEcwFunctions();
  s.status = NotTried;
  s.reason.clear();
}
