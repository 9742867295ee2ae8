// The entry points of the ECW reading library, loaded at run time, with the record
// layout of its file information. Plain C types only, so that a library built
// elsewhere (and the tests' stand-in) can share this header. Every function returns
// 0 on success.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What the library knows of an open file.
typedef struct XEcwFileInfo {
  uint32_t nSizeX;  // width in pixels
  uint32_t nSizeY;  // height in pixels
  uint16_t nBands;  // bands (samples per pixel)
  uint16_t nReserved;
  double fCellIncrementX;  // ground size of a pixel along X
  double fCellIncrementY;  // along Y (negative for north-up files)
  double fOriginX;         // ground position of the upper-left corner
  double fOriginY;
  const char* szDatum;       // datum name, such as "RGF93"
  const char* szProjection;  // projection name, such as "LMFRAN93"
} XEcwFileInfo;

// Opens a view on the file; `refresh` is an optional progressive-refresh callback.
typedef int (*XEcwOpenFileViewFn)(const char* path, void** view, void* refresh);
// The view's file information, owned by the library.
typedef int (*XEcwGetViewFileInfoFn)(void* view, XEcwFileInfo** info);
// Closes the view; `freeCachedFile` non-zero also drops the library's cached file.
typedef int (*XEcwCloseFileViewExFn)(void* view, int freeCachedFile);
// Sets the window [left, right] x [top, bottom] (inclusive) of the listed bands,
// delivered as outWidth x outHeight pixels by the line reads that follow.
typedef int (*XEcwSetFileViewFn)(void* view, uint32_t bandCount, uint32_t* bandList, uint32_t left,
                                 uint32_t top, uint32_t right, uint32_t bottom, uint32_t outWidth,
                                 uint32_t outHeight);
// The next line of the view: one array of outWidth bytes per band.
typedef int (*XEcwReadViewLineBILFn)(void* view, uint8_t** lines);
// The next line of a three-band view as R, G, B bytes, or as B, G, R bytes.
typedef int (*XEcwReadViewLineRGBFn)(void* view, uint8_t* rgb);
typedef int (*XEcwReadViewLineBGRFn)(void* view, uint8_t* bgr);

#ifdef __cplusplus
}
#endif
