// A stand-in for the ECW reading library, built only for the tests. It reads a tiny
// container of its own:
//   "VELMORECW1"  10 bytes
//   width, height (uint32), bands (uint16), reserved (uint16)      little-endian
//   cell size X, cell size Y, origin X, origin Y (double)          little-endian
//   datum, projection                                              16 bytes each, NUL padded
//   pixels: rows top to bottom, the bands of a pixel together, one byte each
// A view reduces its window by nearest neighbour. Every NCScbmSetFileView call is
// recorded as "bands:b0,b1,..;left,top,right,bottom;outWidth x outHeight" lines,
// which the tests read back through EcwStandInLog.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "XEcwApi.h"

namespace {

struct View {
  XEcwFileInfo info{};
  std::string datum, projection;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> bands;
  uint32_t left = 0, top = 0, right = 0, bottom = 0, outW = 0, outH = 0, line = 0;
  bool set = false;
};

std::mutex g_mutex;
std::string g_log;

template <typename T>
T Take(const std::string& b, size_t& at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof(T));
  at += sizeof(T);
  return v;
}

// Source pixel of output pixel i on the current line, band k.
uint8_t Sample(const View& v, uint32_t i, uint32_t k) {
  uint64_t sw = uint64_t(v.right) - v.left + 1, sh = uint64_t(v.bottom) - v.top + 1;
  uint64_t col = v.left + i * sw / v.outW, row = v.top + v.line * sh / v.outH;
  return v.pixels[(row * v.info.nSizeX + col) * v.info.nBands + v.bands[k]];
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int NCScbmOpenFileView(const char* path, void** view,
                                                              void*) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t head = 10 + 12 + 32 + 32;
  if (b.size() < head || b.compare(0, 10, "VELMORECW1") != 0) return 1;
  auto* v = new View;
  size_t at = 10;
  v->info.nSizeX = Take<uint32_t>(b, at);
  v->info.nSizeY = Take<uint32_t>(b, at);
  v->info.nBands = Take<uint16_t>(b, at);
  at += 2;
  v->info.fCellIncrementX = Take<double>(b, at);
  v->info.fCellIncrementY = Take<double>(b, at);
  v->info.fOriginX = Take<double>(b, at);
  v->info.fOriginY = Take<double>(b, at);
  v->datum = std::string(b.c_str() + at, strnlen(b.c_str() + at, 16));
  v->projection = std::string(b.c_str() + at + 16, strnlen(b.c_str() + at + 16, 16));
  v->info.szDatum = v->datum.c_str();
  v->info.szProjection = v->projection.c_str();
  uint64_t n = uint64_t(v->info.nSizeX) * v->info.nSizeY * v->info.nBands;
  if (n == 0 || b.size() - head < n) {
    delete v;
    return 2;
  }
  v->pixels.assign(b.begin() + long(head), b.begin() + long(head + n));
  *view = v;
  return 0;
}

__attribute__((visibility("default"))) int NCScbmGetViewFileInfo(void* view, XEcwFileInfo** info) {
  *info = &static_cast<View*>(view)->info;
  return 0;
}

__attribute__((visibility("default"))) int NCScbmCloseFileViewEx(void* view, int) {
  delete static_cast<View*>(view);
  return 0;
}

__attribute__((visibility("default"))) int NCScbmSetFileView(void* view, uint32_t bandCount,
                                                             uint32_t* bandList, uint32_t left,
                                                             uint32_t top, uint32_t right,
                                                             uint32_t bottom, uint32_t outW,
                                                             uint32_t outH) {
  auto* v = static_cast<View*>(view);
  // Written with snprintf: the library must stay free of symbols that would keep
  // it loaded after dlclose, so that the tests can see it unloaded.
  std::string entry = "bands:";
  char text[96];
  for (uint32_t k = 0; k < bandCount; k++) {
    std::snprintf(text, sizeof text, "%s%u", k ? "," : "", unsigned(bandList[k]));
    entry += text;
  }
  std::snprintf(text, sizeof text, ";%u,%u,%u,%u;%ux%u\n", unsigned(left), unsigned(top),
                unsigned(right), unsigned(bottom), unsigned(outW), unsigned(outH));
  entry += text;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log += entry;
  }
  v->set = false;
  if (bandCount == 0 || left > right || top > bottom || right >= v->info.nSizeX ||
      bottom >= v->info.nSizeY || outW == 0 || outH == 0 || outW > right - left + 1 ||
      outH > bottom - top + 1)
    return 1;
  v->bands.assign(bandList, bandList + bandCount);
  for (uint32_t b : v->bands)
    if (b >= v->info.nBands) return 1;
  v->left = left;
  v->top = top;
  v->right = right;
  v->bottom = bottom;
  v->outW = outW;
  v->outH = outH;
  v->line = 0;
  v->set = true;
  return 0;
}

__attribute__((visibility("default"))) int NCScbmReadViewLineBIL(void* view, uint8_t** lines) {
  auto* v = static_cast<View*>(view);
  if (!v->set || v->line >= v->outH) return 1;
  for (uint32_t k = 0; k < v->bands.size(); k++)
    for (uint32_t i = 0; i < v->outW; i++) lines[k][i] = Sample(*v, i, k);
  v->line++;
  return 0;
}

__attribute__((visibility("default"))) int NCScbmReadViewLineRGB(void* view, uint8_t* rgb) {
  auto* v = static_cast<View*>(view);
  if (!v->set || v->line >= v->outH || v->bands.size() != 3) return 1;
  for (uint32_t i = 0; i < v->outW; i++)
    for (uint32_t k = 0; k < 3; k++) rgb[3 * i + k] = Sample(*v, i, k);
  v->line++;
  return 0;
}

#ifndef ECW_STANDIN_WITHOUT_BGR
__attribute__((visibility("default"))) int NCScbmReadViewLineBGR(void* view, uint8_t* bgr) {
  auto* v = static_cast<View*>(view);
  if (!v->set || v->line >= v->outH || v->bands.size() != 3) return 1;
  for (uint32_t i = 0; i < v->outW; i++)
    for (uint32_t k = 0; k < 3; k++) bgr[3 * i + 2 - k] = Sample(*v, i, k);
  v->line++;
  return 0;
}
#endif

// The recorded views, and their clearing.
__attribute__((visibility("default"))) const char* EcwStandInLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  static std::string copy;
  copy = g_log;
  return copy.c_str();
}

__attribute__((visibility("default"))) void EcwStandInClearLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.clear();
}

}  // extern "C"
