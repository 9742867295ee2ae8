// Loaders of the ECW libraries: the reading library "NCSEcw" and the compression
// library "NCSEcwC", each looked for through the dynamic linker's search path (never
// the current folder). Once loaded a library serves the whole process; a failed load
// is tried again at the next use. When a library is missing, or lacks one of its
// functions (it is then unloaded again), what it serves is unavailable, and its loader
// keeps why, with the name or path it tried, for the callers' messages.
#pragma once

#include <QString>

#include "XEcwApi.h"

struct TEcwFunctions {
  XEcwOpenFileViewFn OpenFileView = nullptr;
  XEcwGetViewFileInfoFn GetViewFileInfo = nullptr;
  XEcwCloseFileViewExFn CloseFileViewEx = nullptr;
  XEcwSetFileViewFn SetFileView = nullptr;
  XEcwReadViewLineBILFn ReadViewLineBIL = nullptr;
  XEcwReadViewLineRGBFn ReadViewLineRGB = nullptr;
  XEcwReadViewLineBGRFn ReadViewLineBGR = nullptr;
};

struct TEcwCompressFunctions {
  XEcwCompressAllocClientFn AllocClient = nullptr;
  XEcwCompressOpenFn Open = nullptr;
  XEcwCompressFreeClientFn FreeClient = nullptr;
  XEcwCompressFn Compress = nullptr;
  XEcwCompressCloseFn Close = nullptr;
};

// The reading library.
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
};

// The compression library, with the same contract.
class TEcwCompressLibrary {
 public:
  static const TEcwCompressFunctions* Functions();
  static TEcwLibrary::Status State();
  static QString Reason();
  // For tests: the library to load instead of "NCSEcwC", by absolute path.
  static void SetLibraryPath(const QString& path);
  static void Unload();
  // How many times the library was loaded and its functions resolved.
  static int LoadCount();
};
