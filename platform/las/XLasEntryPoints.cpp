// The entry points of libvelmor_las.so. A handle serves as one reader or one writer:
// it owns a header (parsed by the reader, or set for the writer) and one point record,
// refilled by each read or set by the caller before each write. The functions never
// throw: a failure returns 1 and keeps its reason in the handle.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "XLasApi.h"
#include "XLasHeaderStore.h"
#include "XLasReader.h"
#include "XLasWriter.h"

// Callers look these functions up by name at run time: extern "C" keeps the names unmangled, and
// default visibility exports them even in a build that hides its other symbols.
#define LAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// State behind the opaque void* of the interface. At most one of reader and writer is set, which
// both open calls enforce. Members are destroyed in reverse order, so the reader and writer go
// before the header and the point they work with.
struct Handle {
  XLasHeaderStore header;
  XLasPoint point;
  // After a copying set_point, point.extra_bytes points into this vector, so the two must change
  // together.
  std::vector<uint8_t> pointExtra;  // the extra bytes set with set_point
  std::unique_ptr<XLasReader> reader;
  std::unique_ptr<XLasWriter> writer;
  std::string error;

  Handle() { std::memset(&point, 0, sizeof(point)); }
  // Returns the failure code itself, so that a body can record its reason and leave in one
  // statement.
  int Fail(const std::string& why) {
    error = why;
    return 1;
  }
};

Handle* Get(void* pointer) { return static_cast<Handle*>(pointer); }

// Runs an entry point's body, turning an exception (memory) into a failure.
template <class F>
int Guard(void* pointer, F body) {
  // Without a handle there is nowhere to keep a reason, so a null pointer yields the bare code 1.
  if (pointer == nullptr) return 1;
  Handle* h = Get(pointer);
  try {
    return body(*h);
  } catch (const std::exception& e) {
    return h->Fail(e.what());
  } catch (...) {
    return h->Fail("unexpected failure");
  }
}

}  // namespace

LAS_EXPORT int laszip_get_version(uint8_t* major, uint8_t* minor, uint16_t* revision,
                                  uint32_t* build) {
  if (major) *major = 1;
  if (minor) *minor = 0;
  if (revision) *revision = 0;
  if (build) *build = 0;
  return 0;
}

// Runs outside Guard because there is no handle yet. The nothrow form makes a failed allocation of
// the handle a null *pointer and a return of 1.
LAS_EXPORT int laszip_create(void** pointer) {
  if (pointer == nullptr) return 1;
  *pointer = new (std::nothrow) Handle;
  return *pointer != nullptr ? 0 : 1;
}

LAS_EXPORT int laszip_destroy(void* pointer) {
  if (pointer == nullptr) return 1;
  // Also releases a reader or writer still open, and ends the life of the header and point
  // pointers handed out earlier.
  delete Get(pointer);
  return 0;
}

LAS_EXPORT int laszip_open_reader(void* pointer, const char* path, int* isCompressed) {
  return Guard(pointer, [&](Handle& h) {
    if (path == nullptr || isCompressed == nullptr) return h.Fail("missing argument");
    // A handle serves one file at a time. After the matching close it can be opened again, since
    // closing empties the pointer tested here.
    if (h.reader || h.writer) return h.Fail("handle already open");
    auto reader = std::make_unique<XLasReader>();
    bool compressed = false;
    std::string error;
    // The reader is opened as a local and moved into the handle only on success, so a failed open
    // leaves the handle closed. The header store is filled directly, however, and isCompressed is
    // written in both cases.
    const bool ok = reader->Open(path, h.header, compressed, error);
    *isCompressed = compressed ? 1 : 0;
    if (!ok) return h.Fail(error);
    h.reader = std::move(reader);
    return 0;
  });
}

// The address stays the same until the handle is destroyed, but the arrays the header points to
// are replaced by the next open_reader or set_header, so they must be fetched again from the
// header.
LAS_EXPORT int laszip_get_header_pointer(void* pointer, XLasHeader** header) {
  return Guard(pointer, [&](Handle& h) {
    if (header == nullptr) return h.Fail("missing argument");
    *header = &h.header.Header();
    return 0;
  });
}

// Callers take this pointer once: reads refill the same record in place, and a writer's caller may
// edit it directly before write_point.
LAS_EXPORT int laszip_get_point_pointer(void* pointer, XLasPoint** point) {
  return Guard(pointer, [&](Handle& h) {
    if (point == nullptr) return h.Fail("missing argument");
    *point = &h.point;
    return 0;
  });
}

LAS_EXPORT int laszip_get_point_count(void* pointer, int64_t* count) {
  return Guard(pointer, [&](Handle& h) {
    if (count == nullptr) return h.Fail("missing argument");
    // For a reader this is the count of the opened file; for a writer, the points written so far.
    if (h.reader)
      *count = int64_t(h.reader->Count());
    else if (h.writer)
      *count = int64_t(h.writer->Written());
    else
      return h.Fail("no reader or writer open");
    return 0;
  });
}

LAS_EXPORT int laszip_read_point(void* pointer) {
  return Guard(pointer, [](Handle& h) {
    if (!h.reader) return h.Fail("no reader open");
    return h.reader->Read(h.point, h.error) ? 0 : 1;
  });
}

LAS_EXPORT int laszip_seek_point(void* pointer, int64_t index) {
  return Guard(pointer, [&](Handle& h) {
    if (!h.reader) return h.Fail("no reader open");
    // Tested before the cast: as an unsigned value, -1 would become 18446744073709551615.
    if (index < 0) return h.Fail("negative point index");
    return h.reader->Seek(uint64_t(index), h.error) ? 0 : 1;
  });
}

// There is no spatial index: asking to use one changes nothing.
LAS_EXPORT int laszip_exploit_spatial_index(void* pointer, int) {
  return Guard(pointer, [](Handle&) { return 0; });
}

LAS_EXPORT int laszip_has_spatial_index(void* pointer, int* isIndexed, int* isAppended) {
  return Guard(pointer, [&](Handle&) {
    if (isIndexed) *isIndexed = 0;
    if (isAppended) *isAppended = 0;
    return 0;
  });
}

LAS_EXPORT int laszip_close_reader(void* pointer) {
  return Guard(pointer, [](Handle& h) {
    if (!h.reader) return h.Fail("no reader open");
    h.reader.reset();
    return 0;
  });
}

LAS_EXPORT int laszip_set_header(void* pointer, const XLasHeader* header) {
  return Guard(pointer, [&](Handle& h) {
    if (header == nullptr) return h.Fail("missing argument");
    // An open reader or writer was set up from the present header, so replacing it now would make
    // the two disagree. For writing, the order is set_header, open_writer, then points.
    if (h.reader || h.writer) return h.Fail("cannot set the header of an open handle");
    std::string error;
    return h.header.CopyFrom(*header, error) ? 0 : h.Fail(error);
  });
}

LAS_EXPORT int laszip_open_writer(void* pointer, const char* path, int compress) {
  return Guard(pointer, [&](Handle& h) {
    if (path == nullptr) return h.Fail("missing argument");
    if (h.reader || h.writer) return h.Fail("handle already open");
    if (compress) return h.Fail("this library writes no compressed point data");
    auto writer = std::make_unique<XLasWriter>();
    std::string error;
    if (!writer->Open(path, h.header, error)) return h.Fail(error);
    h.writer = std::move(writer);
    return 0;
  });
}

LAS_EXPORT int laszip_set_point(void* pointer, const XLasPoint* point) {
  return Guard(pointer, [&](Handle& h) {
    if (point == nullptr) return h.Fail("missing argument");
    // A zero count may come with a null pointer; a positive count may not, as the bytes are copied
    // below.
    if (point->num_extra_bytes < 0 || (point->num_extra_bytes > 0 && !point->extra_bytes))
      return h.Fail("point without its extra bytes");
    // The caller edited the handle's own record through get_point_pointer, so there is nothing to
    // copy.
    if (point == &h.point) return 0;
    // The copy is made before the handle changes, so running out of memory leaves the old point
    // whole, and a source that lies in pointExtra itself is still read correctly.
    std::vector<uint8_t> extra(point->extra_bytes, point->extra_bytes + point->num_extra_bytes);
    h.point = *point;
    h.pointExtra.swap(extra);
    // The structure copy brought the caller's pointer along; it is redirected to the handle's
    // bytes so that the caller may free its own.
    h.point.extra_bytes = h.pointExtra.empty() ? nullptr : h.pointExtra.data();
    return 0;
  });
}

LAS_EXPORT int laszip_write_point(void* pointer) {
  return Guard(pointer, [](Handle& h) {
    if (!h.writer) return h.Fail("no writer open");
    return h.writer->Write(h.point, h.error) ? 0 : 1;
  });
}

// Without a spatial index, writing an indexed point is writing the point.
LAS_EXPORT int laszip_write_indexed_point(void* pointer) { return laszip_write_point(pointer); }

// The tests build a variant without this entry point, to check that the loader
// refuses an incomplete library.
#ifndef VELMOR_LAS_WITHOUT_INVENTORY
LAS_EXPORT int laszip_update_inventory(void* pointer) {
  return Guard(pointer, [](Handle& h) {
    if (!h.writer) return h.Fail("no writer open");
    // Passes the current record to the writer's inventory; the point must therefore be set before
    // this call.
    h.writer->Inventory(h.point);
    return 0;
  });
}
#endif

LAS_EXPORT int laszip_close_writer(void* pointer) {
  return Guard(pointer, [](Handle& h) {
    if (!h.writer) return h.Fail("no writer open");
    // Close comes before the reset because it can still fail and report why. The writer is dropped
    // either way, so the handle is free for another open even after a failure.
    const bool ok = h.writer->Close(h.error);
    h.writer.reset();
    return ok ? 0 : 1;
  });
}
