// Loader of the ECW reading library "NCSEcw", looked for through the dynamic
// linker's search path (never the current folder). Once loaded it serves the whole
// process; a failed load is tried again at the next use. When the library is
// missing, or lacks one of the seven functions (it is then unloaded again), ECW
// files do not open, and the loader keeps why, with the name or path it tried, for
// the callers' messages.
#pragma once

#include <QMutex>
#include <QString>

#include "XEcwApi.h"

class QLibrary;

struct TEcwFunctions {
  XEcwOpenFileViewFn OpenFileView = nullptr;
  XEcwGetViewFileInfoFn GetViewFileInfo = nullptr;
  XEcwCloseFileViewExFn CloseFileViewEx = nullptr;
  XEcwSetFileViewFn SetFileView = nullptr;
  XEcwReadViewLineBILFn ReadViewLineBIL = nullptr;
  XEcwReadViewLineRGBFn ReadViewLineRGB = nullptr;
  XEcwReadViewLineBGRFn ReadViewLineBGR = nullptr;
};

class TEcwLibrary {
 public:
  enum Status { NotTried, Loaded, NotFound, MissingFunction };

  // The functions of the loaded library, loading it on first use; null when it is
  // unavailable.
  static const TEcwFunctions* Functions();
  static Status State();
  // Why ECW is unavailable (French text for the user), empty once loaded.
  static QString Reason();

  // For tests: the library to load instead of "NCSEcw", by absolute path (empty:
  // back to the search by name). Unloads what is loaded.
  static void SetLibraryPath(const QString& path);
  // Forgets the library and the functions, so that the next use loads again.
  static void Unload();

 private:
  static void UnloadLocked();
};
