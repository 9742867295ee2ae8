// The entry points of the ECW reading library and of the ECW compression library,
// both loaded at run time, with the record layouts of the file information and of the
// compression client. Plain C types only, so that a library built elsewhere (and the
// tests' stand-ins) can share this header. Every function returns 0 on success.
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

// Compression. The library allocates the client record (with its own defaults for
// every field), the program fills the fields it knows, then opens, compresses (the
// library asks the read callback for each line in turn), closes and frees it.
struct XEcwCompressClient;

// Fills `bands[i][c]` with sample i of column c of `line`, as a value from 0 to 255;
// returns non-zero to go on, 0 to stop the compression with an error.
typedef int (*XEcwReadCallback)(struct XEcwCompressClient* client, uint32_t line, float** bands);

enum {
  kEcwFormatGreyscale = 1,
  kEcwFormatMultiband = 3,
  kEcwFormatRgb = 4,
  kEcwHintBest = 2,
  kEcwUnitsMeters = 1,
  kEcwUnitsDegrees = 2,
  kEcwOutputNameSize = 4096,
  kEcwNameSize = 16
};

typedef struct XEcwCompressClient {
  char szOutputFilename[kEcwOutputNameSize];  // zero-terminated
  float fTargetCompression;                   // target compression ratio
  uint32_t eCompressFormat;                   // kEcwFormat...
  uint32_t eCompressHint;                     // kEcwHintBest
  uint32_t nInOutSizeX;                       // width
  uint32_t nInOutSizeY;                       // height
  uint32_t nInputBands;
  double fCellIncrementX;  // ground size of a pixel along X
  double fCellIncrementY;  // along Y (negative for north-up images)
  double fOriginX;         // ground position of the upper-left corner
  double fOriginY;
  uint32_t eCellSizeUnits;          // kEcwUnitsMeters or kEcwUnitsDegrees
  char szDatum[kEcwNameSize];       // zero-terminated, such as "RGF93"
  char szProjection[kEcwNameSize];  // zero-terminated, such as "LMFRAN93"
  XEcwReadCallback pReadCallback;
  void* pClientData;  // handed back to the callback through the record
} XEcwCompressClient;

typedef XEcwCompressClient* (*XEcwCompressAllocClientFn)(void);
// `progressive` is 0 here.
typedef int (*XEcwCompressOpenFn)(XEcwCompressClient* client, int progressive);
typedef int (*XEcwCompressFn)(XEcwCompressClient* client);
typedef int (*XEcwCompressCloseFn)(XEcwCompressClient* client);
typedef int (*XEcwCompressFreeClientFn)(XEcwCompressClient* client);

#ifdef __cplusplus
}
#endif
