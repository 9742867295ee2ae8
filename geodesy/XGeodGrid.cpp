#include "XGeodGrid.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <utility>

#include "XBase.h"
#include "XError.h"
#include "XParserXML.h"

namespace {

constexpr size_t kHeaderSize = 56;
constexpr size_t kNodeSize = 24;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kBigEndianHost = true;
#else
constexpr bool kBigEndianHost = false;
#endif

// Reverses the bytes of each 8- or 4-byte value in place on a big-endian host, so that
// the file's little-endian values read and write the same everywhere.
void SwapWords(void* data, size_t count, size_t width) {
  if (!kBigEndianHost) return;
  unsigned char* p = static_cast<unsigned char*>(data);
  for (size_t k = 0; k < count; ++k, p += width)
    for (size_t a = 0, b = width - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
}

bool PositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

// Index of a coordinate on its lattice axis; the last node takes the last cell, and a
// point past the last node (when the extent claims more nodes than the grid holds) or
// a non-number is outside. Gives the cell index and the fraction within it.
bool CellOf(double value, double origin, double step, int32_t count, int32_t* cell,
            double* fraction) {
  const double pos = (value - origin) / step;
  if (!(pos >= 0.0)) return false;
  double index = std::trunc(pos);
  if (index > static_cast<double>(count - 2)) index = static_cast<double>(count - 2);
  const double f = (value - (origin + index * step)) / step;
  if (!(f <= 1.0 + 1e-9)) return false;
  *cell = static_cast<int32_t>(index);
  *fraction = f;
  return true;
}

}  // namespace

XGeodGrid::~XGeodGrid() { Free(); }

void XGeodGrid::Free() {
  delete[] GridNodes;
  GridNodes = nullptr;
}

bool XGeodGrid::HeaderValid() const {
  const int64_t nodes = static_cast<int64_t>(NLat) * static_cast<int64_t>(NLon);
  return NLat >= 2 && NLon >= 2 && nodes <= std::numeric_limits<int32_t>::max() &&
         PositiveFinite(LatStep) && PositiveFinite(LonStep);
}

bool XGeodGrid::Allocate(XError* error, const char* origin) {
  Free();
  const size_t nodes = static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
  GridNodes = new (std::nothrow) double[3 * nodes]();
  if (GridNodes == nullptr) {
    XErrorError(error, origin, XErrAlloc);
    return false;
  }
  return true;
}

bool XGeodGrid::Interpol(double lon, double lat, double* t1, double* t2, double* t3) const {
  if (GridNodes == nullptr) return false;
  if (lon < LonMin || lon > LonMax || lat < LatMin || lat > LatMax) return false;
  int32_t i, j;
  double u, v;
  if (!CellOf(lon, LonMin, LonStep, NLon, &i, &u)) return false;
  if (!CellOf(lat, LatMin, LatStep, NLat, &j, &v)) return false;
  const size_t nlat = static_cast<size_t>(NLat);
  const double* n00 = GridNodes + 3 * (static_cast<size_t>(i) * nlat + j);
  const double* n01 = n00 + 3;
  const double* n10 = n00 + 3 * nlat;
  const double* n11 = n10 + 3;
  double* out[3] = {t1, t2, t3};
  for (int k = 0; k < 3; ++k)
    *out[k] = (1.0 - u) * (1.0 - v) * n00[k] + v * (1.0 - u) * n01[k] + u * (1.0 - v) * n10[k] +
              u * v * n11[k];
  return true;
}

bool XGeodGrid::Read(const char* path, XError* error, const char* origin) {
  if (path == nullptr) return XErrorError(error, origin, XErrOpen);
  std::ifstream in(path, std::ios::binary);
  if (!in) return XErrorError(error, origin, XErrOpen);
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  unsigned char header[kHeaderSize];
  if (!in.read(reinterpret_cast<char*>(header), kHeaderSize)) {
    Free();
    return XErrorError(error, origin, XErrFormat);
  }
  double values[6];
  std::memcpy(values, header, sizeof(values));
  SwapWords(values, 6, 8);
  int32_t counts[2];
  std::memcpy(counts, header + 48, sizeof(counts));
  SwapWords(counts, 2, 4);
  LatMin = values[0];
  LatMax = values[1];
  LonMin = values[2];
  LonMax = values[3];
  LatStep = values[4];
  LonStep = values[5];
  NLat = counts[0];
  NLon = counts[1];
  // The header is checked against itself and against the file's length before anything
  // is allocated: a refused header leaves no grid.
  Free();
  if (!HeaderValid()) return XErrorError(error, origin, XErrFormat);
  const size_t nodes = static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
  if (length < static_cast<std::streamoff>(kHeaderSize + kNodeSize * nodes))
    return XErrorError(error, origin, XErrFormat);
  if (!Allocate(error, origin)) return false;
  if (!in.read(reinterpret_cast<char*>(GridNodes),
               static_cast<std::streamsize>(kNodeSize * nodes))) {
    Free();
    return false;
  }
  SwapWords(GridNodes, 3 * nodes, 8);
  return true;
}

bool XGeodGrid::Write(const char* path, XError* error, const char* origin) const {
  if (path == nullptr) return XErrorError(error, origin, XErrOpen);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return XErrorError(error, origin, XErrOpen);
  unsigned char header[kHeaderSize];
  double values[6] = {LatMin, LatMax, LonMin, LonMax, LatStep, LonStep};
  int32_t counts[2] = {NLat, NLon};
  SwapWords(values, 6, 8);
  SwapWords(counts, 2, 4);
  std::memcpy(header, values, sizeof(values));
  std::memcpy(header + 48, counts, sizeof(counts));
  out.write(reinterpret_cast<const char*>(header), kHeaderSize);
  if (GridNodes != nullptr && NLat > 0 && NLon > 0) {
    const size_t count = 3 * static_cast<size_t>(NLat) * static_cast<size_t>(NLon);
    if (kBigEndianHost) {
      for (size_t k = 0; k < count; ++k) {
        double v = GridNodes[k];
        SwapWords(&v, 1, 8);
        out.write(reinterpret_cast<const char*>(&v), 8);
      }
    } else {
      out.write(reinterpret_cast<const char*>(GridNodes), static_cast<std::streamsize>(8 * count));
    }
  }
  out.flush();
  return static_cast<bool>(out);
}

bool XGeodGrid::SetLattice(const double extent[6], XError* error, const char* origin,
                           int64_t maxNodes) {
  const double lonMin = extent[0], lonMax = extent[1], latMin = extent[2], latMax = extent[3];
  const double lonStep = extent[4], latStep = extent[5];
  // Node counts from the extent; an extent or step that gives no usable lattice is a
  // format error.
  const double spanLon = (lonMax - lonMin) / lonStep;
  const double spanLat = (latMax - latMin) / latStep;
  if (!PositiveFinite(lonStep) || !PositiveFinite(latStep) || !(spanLon >= 0.5) ||
      !(spanLat >= 0.5) || spanLon > 1e9 || spanLat > 1e9) {
    Free();
    return XErrorError(error, origin, XErrFormat);
  }
  LonMin = lonMin;
  LonMax = lonMax;
  LatMin = latMin;
  LatMax = latMax;
  LonStep = lonStep;
  LatStep = latStep;
  NLon = XRound(spanLon) + 1;
  NLat = XRound(spanLat) + 1;
  if (!HeaderValid()) {
    Free();
    return XErrorError(error, origin, XErrFormat);
  }
  // Fewer node lines than the lattice needs: the file is short, whatever its header says.
  if (static_cast<int64_t>(NLat) * NLon > maxNodes) {
    Free();
    return XErrorError(error, origin, XErrCoherence);
  }
  return Allocate(error, origin);
}

int64_t XGeodGrid::NodeLinesAtMost(std::istream& in, int words) {
  if (!in || words < 1) return 0;
  const std::streampos here = in.tellg();
  if (here < 0 || !in.seekg(0, std::ios::end)) return 0;
  const std::streampos end = in.tellg();
  in.seekg(here);
  if (end < here || !in) return 0;
  // N lines of `words` words take at least 2 x words x N - 1 characters (the last line
  // may end at the end of the file).
  return (static_cast<int64_t>(end - here) + 1) / (2 * static_cast<int64_t>(words));
}

bool XGeodGrid::ReadNodes(std::istream& in, int before, int after, XError* error,
                          const char* origin) {
  if (GridNodes == nullptr) return XErrorError(error, origin, XErrCoherence);
  XGeodGridText text(in);
  const int64_t nodes = static_cast<int64_t>(NLat) * NLon;
  for (int64_t k = 0; k < nodes; ++k) {
    std::string word;
    double values[5];  // longitude, latitude, T1, T2, T3
    bool ok = true;
    for (int w = 0; w < before && ok; ++w) ok = text.Word(word);
    ok = ok && text.Numbers(values, 5);
    for (int w = 0; w < after && ok; ++w) ok = text.Word(word);
    if (!ok) {
      Free();
      return XErrorError(error, origin, XErrCoherence);
    }
    const int32_t i = XRound((values[0] - LonMin) / LonStep);
    const int32_t j = XRound((values[1] - LatMin) / LatStep);
    if (i < 0 || i >= NLon || j < 0 || j >= NLat) {  // a node off the lattice
      Free();
      return XErrorError(error, origin, XErrCoherence);
    }
    double* node = GridNodes + 3 * (static_cast<size_t>(i) * NLat + j);
    node[0] = values[2];
    node[1] = values[3];
    node[2] = values[4];
  }
  return true;
}

bool XGeodGridText::Word(std::string& word) { return static_cast<bool>(m_In >> word); }

bool XGeodGridText::Expect(const char* word) {
  std::string w;
  return Word(w) && w == word;
}

bool XGeodGridText::Number(double& value) {
  std::string w;
  return Word(w) && XScanWholeDouble(w, value);
}

bool XGeodGridText::Numbers(double* values, int count) {
  for (int k = 0; k < count; ++k)
    if (!Number(values[k])) return false;
  return true;
}

void XGeodGridText::SkipLine() {
  char buffer[1024];
  m_In.getline(buffer, sizeof(buffer));
  if (m_In.fail() && !m_In.bad() && !m_In.eof()) m_In.clear();  // line longer than the buffer
}
