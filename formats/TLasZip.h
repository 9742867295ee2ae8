// The binding of the LAS point-cloud library, loaded at run time: "laszip" of version 8,
// then any "laszip", through the dynamic linker's search path (never the current
// folder), then our own libvelmor_las.so of the program folder by its absolute path.
// A library serves only when it has all nineteen entry points; one that lacks any is
// unloaded again and the next is tried. Once loaded it serves the whole process.
#pragma once

#include <QString>

#include "XLasApi.h"

// The entry points, in the order they are resolved.
struct TLasZipFunctions {
  XLasGetVersionFn get_version = nullptr;
  XLasCreateFn create = nullptr;
  XLasHandleFn destroy = nullptr;
  XLasOpenReaderFn open_reader = nullptr;
  XLasGetHeaderPointerFn get_header_pointer = nullptr;
  XLasHandleFn close_reader = nullptr;
  XLasGetPointPointerFn get_point_pointer = nullptr;
  XLasGetPointCountFn get_point_count = nullptr;
  XLasHandleFn read_point = nullptr;
  XLasExploitSpatialIndexFn exploit_spatial_index = nullptr;
  XLasHasSpatialIndexFn has_spatial_index = nullptr;
  XLasSeekPointFn seek_point = nullptr;
  XLasSetHeaderFn set_header = nullptr;
  XLasOpenWriterFn open_writer = nullptr;
  XLasSetPointFn set_point = nullptr;
  XLasHandleFn write_point = nullptr;
  XLasHandleFn write_indexed_point = nullptr;
  XLasHandleFn update_inventory = nullptr;
  XLasHandleFn close_writer = nullptr;
};

// Binds the library (true at once when it is bound already); false, with nothing
// reported, when no library with every entry point is found.
bool LoadLasZip();

class TLasZip {
 public:
  // The entry points of the bound library; valid after LoadLasZip returned true.
  static const TLasZipFunctions& Functions();
  // The file of the bound library, empty when none is bound.
  static QString LibraryFileName();

  // For tests: the one library to load, by absolute path, instead of the search
  // (empty: back to the search). Unloads what is loaded.
  static void SetLibraryPath(const QString& path);
  // Forgets the library, so that the next LoadLasZip binds again.
  static void Unload();
};
