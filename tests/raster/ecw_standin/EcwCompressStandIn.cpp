// A stand-in for the ECW compression library, built only for the tests. It writes the
// container that the reading stand-in (EcwStandIn.cpp) reads:
//   "VELMORECW1", width, height (uint32), bands (uint16), reserved (uint16), cell size
//   X and Y, origin X and Y (double), datum and projection (16 bytes each, NUL padded),
//   then the pixels, rows top to bottom, the bands of a pixel together.
// Each sample the read callback gives (a float from 0 to 255) is rounded to a byte.
//
// A new client record holds the defaults below. Every NCSEcwCompressOpen records the
// fields the program set, as one text that the tests read through EcwCStandInRecord;
// EcwCStandInFailAt makes one step fail, and EcwCStandInLiveClients counts the records
// not freed yet.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "XEcwApi.h"

namespace {

std::mutex g_mutex;
std::set<const XEcwCompressClient*> g_opened;
std::string g_record;
int g_failAt = 0;  // 1 alloc, 2 open, 3 compress
int g_live = 0;

template <typename T>
void Put(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

std::string Fixed(const char* text, size_t size) {
  std::string s(text, strnlen(text, size));
  s.resize(size, '\0');
  return s;
}

int FailAt() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_failAt;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) XEcwCompressClient* NCSEcwCompressAllocClient(void) {
  if (FailAt() == 1) return nullptr;
  auto* c = new XEcwCompressClient;
  std::memset(c, 0, sizeof *c);
  c->fTargetCompression = 10.f;
  c->fCellIncrementX = 1.0;
  c->fCellIncrementY = 1.0;
  std::snprintf(c->szDatum, sizeof c->szDatum, "RAW");
  std::snprintf(c->szProjection, sizeof c->szProjection, "RAW");
  std::lock_guard<std::mutex> lock(g_mutex);
  g_live++;
  return c;
}

__attribute__((visibility("default"))) int NCSEcwCompressOpen(XEcwCompressClient* record, int) {
  char text[kEcwOutputNameSize + 512];
  std::snprintf(text, sizeof text,
                "file=%s;ratio=%g;format=%u;hint=%u;size=%ux%u;bands=%u;cell=%g,%g;origin=%g,%g;"
                "units=%u;datum=%s;projection=%s",
                record->szOutputFilename, double(record->fTargetCompression),
                unsigned(record->eCompressFormat), unsigned(record->eCompressHint),
                unsigned(record->nInOutSizeX), unsigned(record->nInOutSizeY),
                unsigned(record->nInputBands), record->fCellIncrementX, record->fCellIncrementY,
                record->fOriginX, record->fOriginY, unsigned(record->eCellSizeUnits),
                Fixed(record->szDatum, kEcwNameSize).c_str(),
                Fixed(record->szProjection, kEcwNameSize).c_str());
  std::lock_guard<std::mutex> lock(g_mutex);
  g_record = text;
  if (g_failAt == 2 || record->nInOutSizeX == 0 || record->nInOutSizeY == 0 ||
      record->nInputBands == 0 || !record->pReadCallback || record->szOutputFilename[0] == 0)
    return 1;
  g_opened.insert(record);
  return 0;
}

__attribute__((visibility("default"))) int NCSEcwCompress(XEcwCompressClient* record) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_opened.count(record) || g_failAt == 3) return 1;
  }
  const uint32_t w = record->nInOutSizeX, h = record->nInOutSizeY, n = record->nInputBands;
  std::vector<std::vector<float>> bands(n, std::vector<float>(w, -1.f));
  std::vector<float*> pointers(n);
  for (uint32_t b = 0; b < n; b++) pointers[b] = bands[b].data();
  std::vector<uint8_t> pixels(size_t(w) * h * n);
  for (uint32_t y = 0; y < h; y++) {
    if (!record->pReadCallback(record, y, pointers.data())) return 2;
    for (uint32_t x = 0; x < w; x++)
      for (uint32_t b = 0; b < n; b++) {
        float v = bands[b][x];
        if (!(v >= 0.f && v <= 255.f)) return 3;  // a sample the callback did not fill
        pixels[(size_t(y) * w + x) * n + b] = uint8_t(std::lround(v));
      }
  }
  std::string s = "VELMORECW1";
  Put(s, w);
  Put(s, h);
  Put(s, uint16_t(n));
  Put(s, uint16_t(0));
  Put(s, record->fCellIncrementX);
  Put(s, record->fCellIncrementY);
  Put(s, record->fOriginX);
  Put(s, record->fOriginY);
  s += Fixed(record->szDatum, kEcwNameSize) + Fixed(record->szProjection, kEcwNameSize);
  s.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  FILE* f = std::fopen(record->szOutputFilename, "wb");
  if (!f) return 4;
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 5;
}

__attribute__((visibility("default"))) int NCSEcwCompressClose(XEcwCompressClient* record) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opened.erase(record);
  return 0;
}

__attribute__((visibility("default"))) int NCSEcwCompressFreeClient(XEcwCompressClient* record) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opened.erase(record);
  delete record;
  g_live--;
  return 0;
}

// The fields of the last record opened.
__attribute__((visibility("default"))) const char* EcwCStandInRecord() {
  std::lock_guard<std::mutex> lock(g_mutex);
  static std::string copy;
  copy = g_record;
  return copy.c_str();
}

__attribute__((visibility("default"))) void EcwCStandInFailAt(int step) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failAt = step;
}

__attribute__((visibility("default"))) int EcwCStandInLiveClients() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_live;
}

}  // extern "C"
