/*
 * Fills in-memory vector objects from three inputs: vertices appended one at a time, another
 * loaded object, or an XML element. Copies share the helpers that read vertices, heights,
 * attributes and representation out of a source, and new arrays are allocated without exceptions
 * so that a shortage comes back as false. The line, polygon and multi-polygon builders replace
 * their old arrays only once the new ones exist, whereas XGeoMemVector empties itself first and
 * ends empty on failure. The vertex arrays interleave x and y, so vertex i sits at 2i and 2i + 1.
 * Growing arrays may be longer than PtCount, and m_Room remembers by how much.
 */
#include "XGeoMem.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include "XError.h"
#include "XGeoClass.h"
#include "XParserXML.h"

namespace {

// ---------------------------------------------------------------------------------
// Copies from a source object

// The source's attributes; none when it cannot give them.
std::vector<std::string> SourceAttributes(XGeoVector* source) {
  std::vector<std::string> list;
  // A failed read may have filled part of the list, so it is emptied rather than handed on half
  // done.
  if (!source->ReadAttributes(list)) list.clear();
  return list;
}

// A copy of the source's representation when it is not its class's own (null when it
// has none or shares its class's). False when memory is short.
bool CopyOwnRepres(XGeoVector* source, XGeoRepres*& copy) {
  // Null with a true result means there is nothing to copy; null with false means the allocation
  // failed. A copy that is made belongs to the caller until SetRepres takes it.
  copy = nullptr;
  XGeoRepres* repres = source->Repres();
  if (repres == nullptr) return true;
  // A representation shared with the class is not duplicated, since a private copy would no longer
  // follow later changes to the class's own.
  if (source->OwnerClass != nullptr && repres == source->OwnerClass->Repres()) return true;
  copy = new (std::nothrow) XGeoRepres(*repres);
  return copy != nullptr;
}

// The n vertices of source into xy (2 n doubles).
void CopyVertices(XGeoVector* source, uint32_t n, double* xy) {
  const double* pts = source->Pts();
  // The block copy needs a contiguous array of x, y pairs. A source that exposes none, or that has
  // a single vertex, is read through Pt instead.
  if (pts != nullptr && n > 1) {
    std::memcpy(xy, pts, 2 * static_cast<size_t>(n) * sizeof(double));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const XPt2D p = source->Pt(i);
    xy[2 * static_cast<size_t>(i)] = p.X;
    xy[2 * static_cast<size_t>(i) + 1] = p.Y;
  }
}

// The n heights of source into z and its Z range into range; zeros for a 2D source.
void CopyHeights(XGeoVector* source, uint32_t n, double* z, double* range) {
  if (!source->Is3D()) {
    std::fill(z, z + n, 0.0);
    range[0] = range[1] = 0.0;
    return;
  }
  const double* zs = source->Zs();
  if (zs != nullptr && n > 1) {
    std::memcpy(z, zs, static_cast<size_t>(n) * sizeof(double));
  } else {
    for (uint32_t i = 0; i < n; ++i) z[i] = source->Z(i);
  }
  // The range is taken from the source as it stands, not recomputed from the copied heights.
  range[0] = source->ZMin();
  range[1] = source->ZMax();
}

// ---------------------------------------------------------------------------------
// Numbers of the <xgeovector> texts

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Calls f(word) for each blank-separated word of text, in order, while f answers true.
template <class F>
void ForEachWord(const std::string& text, F f) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && IsBlank(*p)) ++p;
    const char* start = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (p > start && !f(start, p)) return;
  }
}

// A whole word as a number, in the C locale.
template <class T>
bool WordAsNumber(const char* begin, const char* end, T& value) {
  // std::from_chars refuses a leading plus, so it is skipped here. The second test keeps "+-5"
  // from then being read as -5.
  if (begin < end && *begin == '+') {
    ++begin;
    if (begin < end && *begin == '-') return false;
  }
  if (begin == end) return false;
  auto r = std::from_chars(begin, end, value);
  // The whole word must be used up: "12abc" stops at the "a" and fails, as does a value too large
  // for T.
  return r.ec == std::errc() && r.ptr == end;
}

// The numbers at the start of text, up to the first word that is not one. Counting
// comes first, so that nothing is allocated beyond what the text holds.
size_t CountNumbers(const std::string& text) {
  // Counting stops at the first bad word, so "1 2 x 4" gives 2. Callers compare the count with
  // what they need before they allocate and call ReadNumbers.
  size_t count = 0;
  ForEachWord(text, [&count](const char* b, const char* e) {
    double v;
    if (!WordAsNumber(b, e, v)) return false;
    ++count;
    return true;
  });
  return count;
}

// The first n numbers of text into out (the text holds at least n).
void ReadNumbers(const std::string& text, size_t n, double* out) {
  size_t k = 0;
  ForEachWord(text, [&](const char* b, const char* e) {
    if (k >= n) return false;
    WordAsNumber(b, e, out[k++]);
    return true;
  });
}

// Every integer of the texts; false when a word is not one.
bool ReadIntegers(const std::vector<std::string>& texts, std::vector<int32_t>& values) {
  // Starts true because a blank text calls the lambda for no word at all, and that is not an
  // error.
  bool ok = true;
  for (const std::string& text : texts) {
    ForEachWord(text, [&](const char* b, const char* e) {
      int32_t v = 0;
      ok = WordAsNumber(b, e, v);
      if (ok) values.push_back(v);
      return ok;
    });
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Lines and polygons built point by point

template <class Base>
bool XGeoMemBuilt<Base>::AddPt(double x, double y, double z) {
  if (this->XYArray == nullptr) {
    // A first vertex: whatever was left of heights without vertices goes.
    delete[] this->ZArray;
    this->ZArray = nullptr;
    delete[] this->ZRangeArray;
    this->ZRangeArray = nullptr;
    this->PtCount = 0;
    m_Room = XGeoMemRoom();
  }
  const uint32_t n = this->PtCount;
  if (n == std::numeric_limits<uint32_t>::max()) return false;
  // The capacity is trusted only if both arrays are the ones it was recorded for. If the geometry
  // was replaced in the meantime, the arrays are taken to hold exactly n vertices, and the next
  // append reallocates.
  const bool roomKnown = this->XYArray != nullptr && m_Room.XY == this->XYArray &&
                         m_Room.Z == this->ZArray && m_Room.Capacity >= n;
  const uint32_t capacity = roomKnown ? m_Room.Capacity : n;

  if (n + 1 > capacity || this->ZArray == nullptr || this->ZRangeArray == nullptr) {
    // Capacity doubles from the current count: 1, 2, 4, 8 when starting empty, or 5 to 10 for a
    // copied line of five vertices. From 0x80000000 vertices on, doubling would overflow 32 bits,
    // so the limit itself is used. When only the heights or the range are missing, the arrays are
    // remade at their present capacity.
    uint32_t grown = n + 1;
    if (n + 1 > capacity)
      grown = (n == 0) ? 1 : (n < 0x80000000u ? 2 * n : std::numeric_limits<uint32_t>::max());
    else
      grown = capacity;
    double* xy = new (std::nothrow) double[2 * static_cast<size_t>(grown)];
    double* zs = new (std::nothrow) double[grown];
    // An existing range array is reused, so the failure path below must free only one that was
    // allocated here.
    double* range = this->ZRangeArray != nullptr ? this->ZRangeArray : new (std::nothrow) double[2];
    if (xy == nullptr || zs == nullptr || range == nullptr) {
      delete[] xy;
      delete[] zs;
      if (range != this->ZRangeArray) delete[] range;
      return false;
    }
    if (n > 0) {
      // Old contents are copied before the old arrays are freed. Vertices that had no heights so
      // far get XGEO_NO_DATA, so that indexes in both arrays keep matching.
      std::memcpy(xy, this->XYArray, 2 * static_cast<size_t>(n) * sizeof(double));
      if (this->ZArray != nullptr)
        std::memcpy(zs, this->ZArray, static_cast<size_t>(n) * sizeof(double));
      else
        std::fill(zs, zs + n, XGEO_NO_DATA);
    }
    if (range != this->ZRangeArray) {
      // A range made here covers the heights already held.
      range[0] = n > 0 ? *std::min_element(zs, zs + n) : z;
      range[1] = n > 0 ? *std::max_element(zs, zs + n) : z;
    }
    delete[] this->XYArray;
    delete[] this->ZArray;
    this->XYArray = xy;
    this->ZArray = zs;
    this->ZRangeArray = range;
    m_Room.Capacity = grown;
    m_Room.XY = xy;
    m_Room.Z = zs;
  }

  this->XYArray[2 * static_cast<size_t>(n)] = x;
  this->XYArray[2 * static_cast<size_t>(n) + 1] = y;
  this->ZArray[n] = z;
  this->PtCount = n + 1;
  // The frame widens by explicit bounds: a first vertex at the origin leaves an
  // all-zero frame, which the frame's own point adding would take for an empty one.
  XFrame& f = this->Bounds;
  // The first vertex sets the frame and the range outright, since widening would keep whatever
  // bounds were left from before.
  if (n == 0) {
    f = XFrame(x, y, x, y);
    this->ZRangeArray[0] = this->ZRangeArray[1] = z;
  } else {
    f.Xmin = std::min(f.Xmin, x);
    f.Ymin = std::min(f.Ymin, y);
    f.Xmax = std::max(f.Xmax, x);
    f.Ymax = std::max(f.Ymax, y);
    this->ZRangeArray[0] = std::min(this->ZRangeArray[0], z);
    this->ZRangeArray[1] = std::max(this->ZRangeArray[1], z);
  }
  return true;
}

// The minimum applies to the source's own count, before closing: a polygon source of two vertices
// is refused even though closing would make three. With minimums of 2 and 3, the test also
// guarantees that vertices 0 and n - 1 exist when they are compared.
template <class Base>
bool XGeoMemBuilt<Base>::CopyLine(XGeoVector* source, uint32_t minPts, bool close) {
  const uint32_t n = source->NbPt();
  if (n < minPts) return false;
  const bool closing = close && !(source->Pt(0) == source->Pt(n - 1));
  if (closing && n == std::numeric_limits<uint32_t>::max()) return false;
  const uint32_t total = closing ? n + 1 : n;
  double* xy = new (std::nothrow) double[2 * static_cast<size_t>(total)];
  double* zs = new (std::nothrow) double[total];
  double* range = new (std::nothrow) double[2];
  if (xy == nullptr || zs == nullptr || range == nullptr) {
    delete[] xy;
    delete[] zs;
    delete[] range;
    return false;
  }
  CopyVertices(source, n, xy);
  CopyHeights(source, n, zs, range);
  // An open triangle (0,0), (4,0), (4,3) has n = 3 and total = 4: xy[6] and xy[7] receive the
  // first vertex again, and zs[3] its height. Frame and Z range need no update, as no new position
  // or height appears.
  if (closing) {
    xy[2 * static_cast<size_t>(n)] = xy[0];
    xy[2 * static_cast<size_t>(n) + 1] = xy[1];
    zs[n] = zs[0];
  }
  delete[] this->XYArray;
  delete[] this->ZArray;
  delete[] this->ZRangeArray;
  this->XYArray = xy;
  this->ZArray = zs;
  this->ZRangeArray = range;
  this->PtCount = total;
  this->Bounds = source->Frame();
  // Recording the exact size lets AddPt continue from a copy; its next vertex triggers the
  // doubling.
  m_Room.Capacity = total;
  m_Room.XY = xy;
  m_Room.Z = zs;
  return true;
}

// The bodies of AddPt and CopyLine are visible only here, and the header declares these
// instantiations extern. Another geometry base needs its own line in both places or it will not
// link.
template class XGeoMemBuilt<XGeoLine3D>;
template class XGeoMemBuilt<XGeoPoly3D>;

namespace {

// The attributes and own representation of a copy, after its geometry: the
// representation copy is made first so that a shortage leaves the object unchanged.
template <class T, class CopyGeometry>
bool CopyObject(T& copy, XGeoVector* source, CopyGeometry geometry) {
  if (source == nullptr) return false;
  // Copying an object onto itself must stop here, because the steps below would free arrays they
  // are still reading from.
  if (source == &copy) return true;
  XGeoRepres* repres = nullptr;
  if (!CopyOwnRepres(source, repres)) return false;
  if (!geometry()) {
    delete repres;
    return false;
  }
  copy.AttributList = SourceAttributes(source);
  // Ownership passes to the object. A null pointer is passed on too, and removes any
  // representation the object had before.
  copy.SetRepres(repres);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// XGeoMemLine3D, XGeoMemPoly3D

XGeoMemLine3D::XGeoMemLine3D() = default;
XGeoMemLine3D::~XGeoMemLine3D() = default;

void XGeoMemLine3D::ClearGeom() {
  // Unload does nothing while KeepGeom is set, so the flag is lowered for this one call, which
  // also resets m_Room.
  KeepGeom = false;
  Unload();
  PtCount = 0;
  KeepGeom = true;
}

void XGeoMemLine3D::RemoveLastPt() {
  if (PtCount < 2) {
    ClearGeom();
    return;
  }
  // Only the count drops; the arrays and their recorded capacity stay. The next AddPt overwrites
  // the abandoned slot, without allocating if the capacity is still known.
  --PtCount;
}

bool XGeoMemLine3D::CopyGeom(XGeoVector* source) {
  return CopyObject(*this, source, [&] { return CopyLine(source, 2, false); });
}

XGeoMemPoly3D::XGeoMemPoly3D() = default;
XGeoMemPoly3D::~XGeoMemPoly3D() = default;

bool XGeoMemPoly3D::CopyGeom(XGeoVector* source) {
  return CopyObject(*this, source, [&] { return CopyLine(source, 3, true); });
}

// ---------------------------------------------------------------------------------
// XGeoMemPoint3D

XGeoMemPoint3D::XGeoMemPoint3D() {
  PointZ = XGEO_NO_DATA;
  State |= XGeoStateMarker;
  AttributList = {"Nom", "", "Importance", "10"};
}

XGeoMemPoint3D::~XGeoMemPoint3D() = default;

bool XGeoMemPoint3D::SetPosition(double x, double y, double z) {
  // The frame collapses onto the point, replacing the previous position instead of widening to
  // include it.
  Bounds = XFrame(x, y, x, y);
  PointZ = z;
  return true;
}

bool XGeoMemPoint3D::CopyGeom(XGeoVector* source) {
  return CopyObject(*this, source, [&] {
    // Returning false makes CopyObject delete the representation copy and leave this point as it
    // was.
    if (source->NbPt() == 0) return false;
    const XPt2D p = source->Pt(0);
    Bounds = XFrame(p.X, p.Y, p.X, p.Y);
    PointZ = source->Is3D() ? source->Z(0) : XGEO_NO_DATA;
    return true;
  });
}

uint16_t XGeoMemPoint3D::Rotation() const {
  int32_t value = 0;
  if (!XScanInt32(FindAttribute("rotation", true), value)) return 0;
  // The conversion wraps modulo 65536: 65626 gives 90, and -90 gives 65446.
  return static_cast<uint16_t>(static_cast<uint32_t>(value));
}

// ---------------------------------------------------------------------------------
// XGeoMemMPoly2D, XGeoMemMPoly3D

XGeoMemMPoly2D::XGeoMemMPoly2D() = default;
XGeoMemMPoly2D::~XGeoMemMPoly2D() = default;

bool XGeoMemMPoly2D::Alloc(int32_t nbPart, int32_t nbPt) {
  // An object that already has vertices cannot be allocated again, but one allocated with zero
  // vertices can.
  if (PtCount > 0 || nbPart < 0 || nbPt < 0) return false;
  double* xy = new (std::nothrow) double[2 * static_cast<size_t>(nbPt)];
  int32_t* parts = new (std::nothrow) int32_t[static_cast<size_t>(nbPart)];
  if (xy == nullptr || parts == nullptr) {
    delete[] xy;
    delete[] parts;
    return false;
  }
  // Arrays of an earlier allocation without vertices go.
  delete[] XYArray;
  delete[] PartArray;
  XYArray = xy;
  PartArray = parts;
  // Vertices and part starts not stored yet read as zero. They do not count in the frame, which
  // begins with the first SetPt.
  std::fill(xy, xy + 2 * static_cast<size_t>(nbPt), 0.0);
  std::fill(parts, parts + nbPart, 0);
  PtCount = static_cast<uint32_t>(nbPt);
  PartCount = nbPart;
  Bounds = XFrame(0, 0, 0, 0);
  m_bFrameSet = false;
  return true;
}

bool XGeoMemMPoly2D::SetPt(double x, double y, uint32_t index) {
  if (index >= PtCount || XYArray == nullptr) return false;
  XYArray[2 * static_cast<size_t>(index)] = x;
  XYArray[2 * static_cast<size_t>(index) + 1] = y;
  // Explicit bounds, so that a vertex at the origin counts like any other.
  if (!m_bFrameSet) {
    Bounds = XFrame(x, y, x, y);
    m_bFrameSet = true;
  } else {
    // The frame only grows. Storing (10,10) and then (2,2) at the same index leaves a frame from 2
    // to 10 on both axes.
    Bounds.Xmin = std::min(Bounds.Xmin, x);
    Bounds.Ymin = std::min(Bounds.Ymin, y);
    Bounds.Xmax = std::max(Bounds.Xmax, x);
    Bounds.Ymax = std::max(Bounds.Ymax, y);
  }
  return true;
}

bool XGeoMemMPoly2D::SetPart(int32_t first, uint32_t index) {
  // The sign is tested before the cast, since a negative count would turn into a huge unsigned
  // bound.
  if (PartCount <= 0 || index >= static_cast<uint32_t>(PartCount) || PartArray == nullptr)
    return false;
  PartArray[index] = first;
  return true;
}

XGeoMemMPoly3D::XGeoMemMPoly3D() = default;
XGeoMemMPoly3D::~XGeoMemMPoly3D() = default;

// ---------------------------------------------------------------------------------
// XGeoMemVector

XGeoMemVector::XGeoMemVector() = default;

XGeoMemVector::~XGeoMemVector() { Clear(); }

void XGeoMemVector::Clear() {
  // The base version is named explicitly because this class overrides Unload to do nothing; a
  // plain call would release no memory.
  XGeoMLine3D::Unload();
  DeleteOwnRepres();
  PtCount = 0;
  PartCount = 0;
  TypeCode = 0;
}

bool XGeoMemVector::CopyGeom(XGeoVector* source) {
  if (source == nullptr) return false;
  if (source == this) return true;
  Clear();
  const uint32_t n = source->NbPt();
  const uint32_t parts = source->NbPart();
  // PartCount is a signed 32-bit value, so a larger count could not be stored. The object has
  // already been cleared at this point.
  if (parts > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  Bounds = source->Frame();
  PtCount = n;
  PartCount = static_cast<int32_t>(parts);

  XYArray = new (std::nothrow) double[2 * static_cast<size_t>(n)];
  ZArray = new (std::nothrow) double[n];
  ZRangeArray = new (std::nothrow) double[2];
  PartArray = new (std::nothrow) int32_t[parts];
  // Clear releases whichever arrays were obtained and resets the counts set above, so no count is
  // left without its array.
  if (XYArray == nullptr || ZArray == nullptr || ZRangeArray == nullptr || PartArray == nullptr) {
    Clear();
    return false;
  }
  CopyVertices(source, n, XYArray);
  const int* sourceParts = source->Parts();
  for (uint32_t i = 0; i < parts; ++i)
    PartArray[i] = sourceParts != nullptr ? sourceParts[i] : source->Part(static_cast<int>(i));
  CopyHeights(source, n, ZArray, ZRangeArray);
  AttributList = SourceAttributes(source);

  // One vertex always makes a 3D point, whatever kind the source reports. Otherwise a 3D source
  // keeps its kind and a 2D kind maps to its 3D counterpart, as the heights array is now filled.
  if (n == 1) {
    TypeCode = XGeoVectorPoint3D;
  } else if (source->Is3D()) {
    TypeCode = source->TypeVector();
  } else {
    switch (source->TypeVector()) {
      case XGeoVectorMPoint2D:
        TypeCode = XGeoVectorMPoint3D;
        break;
      case XGeoVectorLine2D:
        TypeCode = XGeoVectorLine3D;
        break;
      case XGeoVectorMLine2D:
        TypeCode = XGeoVectorMLine3D;
        break;
      case XGeoVectorPoly2D:
        TypeCode = XGeoVectorPoly3D;
        break;
      case XGeoVectorMPoly2D:
        TypeCode = XGeoVectorMPoly3D;
        break;
      default:
        // A 2D kind not listed above gets the null type, yet the copy still succeeds with its
        // arrays filled.
        TypeCode = XGeoVectorNull;
    }
  }
  return true;
}

bool XGeoMemVector::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  Clear();
  XParserXML element = parser.FindSubParser("/xgeovector", static_cast<int>(index));
  if (element.IsEmpty()) return XErrorError(error, "XGeoMemVector::XmlRead", XErrFormat);
  if (ReadElement(element)) return true;
  // ReadElement can stop halfway with some arrays and counts already stored; clearing here spares
  // each of its exits from cleaning up.
  Clear();
  return false;
}

bool XGeoMemVector::ReadElement(XParserXML& element) {
  LayerName = XmlTextUnescape(element.ReadNode("/xgeovector/layer"));
  ClassName = XmlTextUnescape(element.ReadNode("/xgeovector/class"));
  TypeCode = element.ReadNodeAsInt("/xgeovector/type");
  const int32_t nbPt = element.ReadNodeAsInt("/xgeovector/nb_pt");
  const int32_t nbPart = element.ReadNodeAsInt("/xgeovector/nb_part");
  if (nbPt < 0 || nbPart < 0) return false;
  XParserXML frame = element.FindSubParser("/xgeovector/frame");
  Bounds.XmlRead(frame, 0, nullptr);  // an absent frame leaves the frame as it was

  // Part starts: every integer of the "part" elements, as many as announced.
  if (nbPart > 0) {
    std::vector<std::string> texts;
    element.ReadArrayNode("/xgeovector/part", texts);
    std::vector<int32_t> starts;
    // The starts may be spread over elements or share one: "0" and "5", or "0 5", both satisfy
    // nb_part = 2. The total must match exactly, unlike the coordinates, where surplus numbers are
    // ignored.
    if (!ReadIntegers(texts, starts) || starts.size() != static_cast<size_t>(nbPart)) return false;
    PartArray = new (std::nothrow) int32_t[starts.size()];
    if (PartArray == nullptr) return false;
    std::copy(starts.begin(), starts.end(), PartArray);
    PartCount = nbPart;
  }

  // Vertices: the text must hold the 2 x nb_pt numbers before anything is allocated.
  const size_t nbNumbers = 2 * static_cast<size_t>(nbPt);
  const std::string pt = element.ReadNode("/xgeovector/pt");
  // With nb_pt = 3, six leading numbers are required; "1 2 3 x 5 6" counts as three and fails.
  if (CountNumbers(pt) < nbNumbers) return false;
  if (nbPt > 0) {
    XYArray = new (std::nothrow) double[nbNumbers];
    if (XYArray == nullptr) return false;
    ReadNumbers(pt, nbNumbers, XYArray);
    PtCount = static_cast<uint32_t>(nbPt);

    // Heights, when the "z" text holds one for every vertex; the range covers the
    // present ones.
    const std::string z = element.ReadNode("/xgeovector/z");
    // Too few heights is not an error: the vertices are kept and the object simply has no height
    // array.
    if (CountNumbers(z) >= static_cast<size_t>(nbPt)) {
      ZArray = new (std::nothrow) double[static_cast<size_t>(nbPt)];
      if (ZArray == nullptr) return false;
      ReadNumbers(z, static_cast<size_t>(nbPt), ZArray);
      double low = 0.0, high = 0.0;
      bool present = false;
      for (int32_t i = 0; i < nbPt; ++i) {
        // Written as a negation so that a NaN, which std::from_chars accepts, is skipped along
        // with the no-data value. Heights "5 -1e38 2" give a range of 2 to 5.
        if (!(ZArray[i] > XGEO_NO_DATA)) continue;
        low = present ? std::min(low, ZArray[i]) : ZArray[i];
        high = present ? std::max(high, ZArray[i]) : ZArray[i];
        present = true;
      }
      // When no height is present, ZRangeArray stays null although ZArray is kept.
      if (present) {
        ZRangeArray = new (std::nothrow) double[2];
        if (ZRangeArray == nullptr) return false;
        ZRangeArray[0] = low;
        ZRangeArray[1] = high;
      }
    }
  }

  AttributList.clear();
  XParserXML list = element.FindSubParser("/xgeovector/attribut_list");
  std::vector<XParserXML> attributes;
  list.FindAllSubParser("/attribut_list/attribut", attributes);
  for (XParserXML& attribute : attributes) {
    const bool hasName = attribute.FindNode("/attribut/name");
    if (!hasName && !attribute.FindNode("/attribut/value"))
      break;  // an empty element ends the list
    // Name and value are pushed together even if one of the two nodes is absent, which keeps the
    // flat list in pairs.
    AttributList.push_back(XmlTextUnescape(attribute.ReadNode("/attribut/name")));
    AttributList.push_back(XmlTextUnescape(attribute.ReadNode("/attribut/value")));
  }

  XParserXML repres = element.FindSubParser("/xgeovector/xgeorepres");
  if (!repres.IsEmpty()) {
    XGeoRepres* own = new (std::nothrow) XGeoRepres;
    if (own == nullptr) return false;
    own->XmlRead(repres, 0, nullptr);
    SetRepres(own);
  }
  return true;
}
