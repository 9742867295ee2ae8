/*
 * Finds attributes and loads coordinates on demand for shapes that keep only a row and a file
 * position. The attribute calls go through the owning source by row, and do nothing useful without
 * one. Load seeks to the geometry offset and fills the part, point and Z arrays in file order, and
 * Unload frees them. Both work under the lock of the source's .shp file, because its objects share
 * one stream and position.
 */
#include "XShapefileVector.h"

#include <istream>
#include <new>
#include <type_traits>

#include "XBase.h"
#include "XEndian.h"
#include "XFile.h"
#include "XShapefile.h"

//-----------------------------------------------------------------------------
// XShapefileVector
//-----------------------------------------------------------------------------
XGeoMap* XShapefileVector::OwnerMap() const { return m_Owner; }

bool XShapefileVector::OwnerAttributes(std::vector<std::string>& list) const {
  if (!m_Owner) return false;
  return m_Owner->ReadAttributes(m_Row, list);
}

// An empty string stands for a missing owner, an unknown field, a failed read and an empty value
// alike, so a caller cannot tell these apart.
std::string XShapefileVector::OwnerAttribute(const std::string& name, bool noCase) const {
  if (!m_Owner) return std::string();
  const int column = m_Owner->FindField(name, noCase);
  if (column < 0) return std::string();
  std::vector<std::string> list;
  if (!m_Owner->ReadAttributes(m_Row, list)) return std::string();
  // The list holds two entries per field with the value second: column 2 is found at index 5.
  const size_t at = 2 * size_t(column) + 1;
  return at < list.size() ? list[at] : std::string();
}

//-----------------------------------------------------------------------------
// XShapefileArrays
//-----------------------------------------------------------------------------
namespace {
bool ReadLittle(std::istream* in, void* dest, int size, uint64_t count) {
  if (count == 0) return true;
  XEndian endian;
  return endian.ReadArray(in, true, dest, size, uint32_t(count));
}
}  // namespace

template <class Base, XShapeLayout Layout>
bool XShapefileArrays<Base, Layout>::Load(bool withZ) {
  constexpr bool kHasZ = std::is_base_of<XGeoZArrays, Base>::value;
  XShapefile* owner = this->m_Owner;
  if (!owner) return false;
  XFileLock lock(owner->ShpFile());
  const bool wantZ = kHasZ && withZ;
  bool zLoaded = false;
  if constexpr (kHasZ) zLoaded = this->ZRangeArray != nullptr;
  // A 3D object loaded by LoadGeom2D has X and Y but no Z range, so a later LoadGeom gets past
  // this test and reads just the Z part.
  if (this->XYArray && (!wantZ || zLoaded)) return true;

  XFile& file = owner->ShpFile();
  const uint64_t n = this->PtCount;
  uint64_t partBytes = 0;
  if constexpr (Layout == XShapeLayout::SinglePart) partBytes = 4;
  if constexpr (Layout == XShapeLayout::MultiPart)
    partBytes = 4 * uint64_t(this->PartCount > 0 ? this->PartCount : 0);
  // Remembers whether this call reads X and Y. If the Z read then fails, arrays that were already
  // there must survive and only Z is freed.
  const bool xyHere = this->XYArray == nullptr;

  if (xyHere) {
    if (!file.Seek(m_GeomOffset)) return false;
    std::istream* in = file.Stream();
    if (!in) return false;
    if constexpr (Layout == XShapeLayout::SinglePart) {
      // A single-part shape still stores one part start in the file, which must be 0. Nothing is
      // allocated yet, so failing here needs no cleanup.
      int32_t first = -1;
      if (!ReadLittle(in, &first, 4, 1) || first != 0) return false;
    }
    if constexpr (Layout == XShapeLayout::MultiPart) {
      const int32_t parts = this->PartCount > 0 ? this->PartCount : 0;
      this->PartArray = XNewArray<int32_t>(parts);
      if (!this->PartArray || !ReadLittle(in, this->PartArray, 4, uint64_t(parts))) {
        this->Unload();
        return false;
      }
      // Part starts begin at 0, never decrease and stay below the point count, so that
      // every part range lies inside the point array.
      for (int32_t i = 0; i < parts; i++) {
        const int32_t start = this->PartArray[i];
        // With 10 points, the starts 0, 4, 4 pass and leave an empty part, while 0, 4, 10 is
        // refused. The unsigned cast turns a negative start into a huge one.
        const bool bad = (i == 0 && start != 0) || (i > 0 && start < this->PartArray[i - 1]) ||
                         uint64_t(uint32_t(start)) >= n;
        if (bad) {
          this->Unload();
          return false;
        }
      }
    }
    this->XYArray = XNewArray<double>(2 * n);
    if (!this->XYArray || !ReadLittle(in, this->XYArray, 8, 2 * n)) {
      this->Unload();
      return false;
    }
    if (!wantZ) return true;
  }

  if constexpr (kHasZ) {
    // Only the Z part is missing after a load of X and Y: read it where it lies.
    if (!xyHere && !file.Seek(m_GeomOffset + partBytes + 16 * n)) return false;
    std::istream* in = file.Stream();
    this->ZRangeArray = XNewArray<double>(2);
    this->ZArray = XNewArray<double>(n);
    const bool ok = in && this->ZRangeArray && this->ZArray &&
                    ReadLittle(in, this->ZRangeArray, 8, 2) && ReadLittle(in, this->ZArray, 8, n);
    if (!ok) {
      if (xyHere)
        this->Unload();
      else
        this->FreeZ();
      return false;
    }
  }
  return true;
}

template <class Base, XShapeLayout Layout>
void XShapefileArrays<Base, Layout>::Unload() {
  if (!this->m_Owner) return Base::Unload();
  // Load calls this on failure while it holds the same lock, so the lock must be re-entrant within
  // a thread.
  XFileLock lock(this->m_Owner->ShpFile());
  Base::Unload();
}

// The template bodies live here, so a new pair of base and layout needs its line in this list to
// link.
template class XShapefileArrays<XGeoMPoint2D, XShapeLayout::Points>;
template class XShapefileArrays<XGeoMPoint3D, XShapeLayout::Points>;
template class XShapefileArrays<XGeoLine2D, XShapeLayout::SinglePart>;
template class XShapefileArrays<XGeoMLine2D, XShapeLayout::MultiPart>;
template class XShapefileArrays<XGeoLine3D, XShapeLayout::SinglePart>;
template class XShapefileArrays<XGeoMLine3D, XShapeLayout::MultiPart>;
template class XShapefileArrays<XGeoPoly2D, XShapeLayout::SinglePart>;
template class XShapefileArrays<XGeoMPoly2D, XShapeLayout::MultiPart>;
template class XShapefileArrays<XGeoPoly3D, XShapeLayout::SinglePart>;
template class XShapefileArrays<XGeoMPoly3D, XShapeLayout::MultiPart>;
