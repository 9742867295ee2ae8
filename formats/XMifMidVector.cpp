/*
 * Serves a MIF/MID object's attribute row and its vertices on demand from the source that owns it.
 * Attribute calls hand the row number to the owner, while LoadGeom parses the vertices again from
 * the noted .mif position. Loading runs under the owner's mutex, and a non-null XYArray marks an
 * object as loaded. Without an owner the attributes are empty and loading fails.
 */
#include "XMifMidVector.h"

#include <mutex>
#include <new>

#include "XMifMid.h"

//-----------------------------------------------------------------------------
// XMifMidVector
//-----------------------------------------------------------------------------
XGeoMap* XMifMidVector::OwnerMap() const { return m_Owner; }

bool XMifMidVector::OwnerAttributes(std::vector<std::string>& list) const {
  list.clear();
  if (!m_Owner) return false;
  return m_Owner->ReadRow(m_Row, list);
}

std::string XMifMidVector::AttributeValue(const std::string& name) const {
  if (!m_Owner) return std::string();
  return m_Owner->ReadValue(m_Row, name);
}

//-----------------------------------------------------------------------------
// Loaders
//-----------------------------------------------------------------------------
namespace {

// The sections of a polyline or region, read under the source's lock into arrays sized
// by the counts found when the file was read.
template <class T>
bool LoadSections(T* object, uint64_t position, bool withCount) {
  XMifMid* owner = object->m_Owner;
  if (!owner) return false;
  std::lock_guard<std::mutex> lock(owner->Mutex());
  // Tested under the lock, so that of two threads loading one object the second finds the arrays
  // there.
  if (object->XYArray) return true;
  const int32_t parts = object->PartCount > 0 ? object->PartCount : 0;
  const size_t points = object->PtCount;
  object->PartArray = new (std::nothrow) int32_t[size_t(parts > 0 ? parts : 1)];
  // Zero points still get one element, so that XYArray is non-null once loaded; 3 points take 6
  // doubles.
  object->XYArray = new (std::nothrow) double[points > 0 ? 2 * points : 1];
  if (!object->PartArray || !object->XYArray ||
      !owner->ParseSections(position, withCount, parts, object->PtCount, object->PartArray,
                            object->XYArray)) {
    // The mutex is still held and is not recursive, so Unload must not lock it.
    object->Unload();
    return false;
  }
  return true;
}

}  // namespace

bool XMifMidLine2D::LoadGeom() {
  if (!m_Owner) return false;
  std::lock_guard<std::mutex> lock(m_Owner->Mutex());
  if (XYArray) return true;
  XYArray = new (std::nothrow) double[4];
  if (!XYArray || !m_Owner->ParseLine(m_Position, XYArray)) {
    Unload();
    return false;
  }
  return true;
}

bool XMifMidMLine2D::LoadGeom() { return LoadSections(this, m_Position, false); }

bool XMifMidMPoly2D::LoadGeom() { return LoadSections(this, m_Position, true); }
