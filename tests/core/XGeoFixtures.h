// Vector objects for the model tests. XCountingGeom<Base> plays a format class: it
// keeps its vertices aside, as a file would, and its LoadGeom allocates fresh arrays
// from them (so a sanitizer run catches any use of arrays freed under a caller),
// counting loads and unloads. It also keeps an attribute list in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "XGeoLine.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"
#include "XGeoVector.h"
#include "XPolygone2D.h"
#include "XPt3D.h"

// Loads and unloads seen by a counting object, reachable without its exact type.
struct XLoadCounts {
  virtual ~XLoadCounts() = default;
  int loads = 0;
  int unloads = 0;
  void ResetCounts() { loads = unloads = 0; }
};

template <class Base>
class XCountingGeom : public Base, public XLoadCounts {
 public:
  static constexpr bool kHasZ = std::is_base_of<XGeoZArrays, Base>::value;
  static constexpr bool kHasParts = std::is_base_of<XGeoMLine2D, Base>::value;

  // Vertices in order; parts are the first vertex of each part (multi-part bases).
  explicit XCountingGeom(const std::vector<XPt3D>& points, const std::vector<int32_t>& parts = {0})
      : m_Points(points), m_Parts(parts) {
    this->PtCount = static_cast<uint32_t>(points.size());
    if constexpr (kHasParts) this->PartCount = static_cast<int32_t>(parts.size());
    if (!points.empty()) {
      XPolygone2D outline;
      for (const XPt3D& p : points) outline.Points.push_back(ToXPt2D(p));
      this->Bounds = outline.Frame();
    }
  }

  bool LoadGeom() override {
    ++loads;
    if (failLoad) return false;
    Base::Unload();
    const size_t n = m_Points.size();
    this->XYArray = new double[2 * n];
    for (size_t i = 0; i < n; ++i) {
      this->XYArray[2 * i] = m_Points[i].X;
      this->XYArray[2 * i + 1] = m_Points[i].Y;
    }
    if constexpr (kHasZ) {
      this->ZArray = new double[n];
      this->ZRangeArray = new double[2];
      this->ZRangeArray[0] = 1e300;
      this->ZRangeArray[1] = -1e300;
      for (size_t i = 0; i < n; ++i) {
        this->ZArray[i] = m_Points[i].Z;
        this->ZRangeArray[0] = std::min(this->ZRangeArray[0], m_Points[i].Z);
        this->ZRangeArray[1] = std::max(this->ZRangeArray[1], m_Points[i].Z);
      }
    }
    if constexpr (kHasParts) {
      this->PartArray = new int32_t[m_Parts.size()];
      std::copy(m_Parts.begin(), m_Parts.end(), this->PartArray);
    }
    return true;
  }
  void Unload() override {
    ++unloads;
    Base::Unload();
  }

  bool ReadAttributes(std::vector<std::string>& list) const override {
    if (!hasAttributes) return false;
    list.insert(list.end(), attributes.begin(), attributes.end());
    return true;
  }
  bool WriteAttributes(const std::vector<std::string>& list) override {
    if (!acceptWrite) return false;
    attributes = list;
    return true;
  }

  XGeoMap* Map() const override { return map; }

  bool failLoad = false;
  bool hasAttributes = true;
  bool acceptWrite = true;
  std::vector<std::string> attributes;
  XGeoMap* map = nullptr;  // the source the object answers, not owned

 private:
  std::vector<XPt3D> m_Points;
  std::vector<int32_t> m_Parts;
};

using XTestLine2D = XCountingGeom<XGeoLine2D>;
using XTestLine3D = XCountingGeom<XGeoLine3D>;
using XTestMLine2D = XCountingGeom<XGeoMLine2D>;
using XTestMLine3D = XCountingGeom<XGeoMLine3D>;
using XTestPoly2D = XCountingGeom<XGeoPoly2D>;
using XTestMPoly2D = XCountingGeom<XGeoMPoly2D>;
using XTestMPoly3D = XCountingGeom<XGeoMPoly3D>;
using XTestMPoint3D = XCountingGeom<XGeoMPoint3D>;

// A point of the plane as a vertex without height.
inline XPt3D P2(double x, double y) { return XPt3D(x, y, XGEO_NO_DATA); }

// A point (or label) at (x, y) with an attribute list in memory.
template <class Base = XGeoPoint2D>
class XAttrPoint : public Base {
 public:
  explicit XAttrPoint(double x, double y, const std::vector<std::string>& list = {})
      : attributes(list) {
    this->Bounds = XFrame(x, y, x, y);
  }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    if (!hasAttributes) return false;
    list.insert(list.end(), attributes.begin(), attributes.end());
    return true;
  }
  std::vector<std::string> attributes;
  bool hasAttributes = true;
};

// Operations and objects of the load-state tables.
using XGeoOperation = std::pair<std::string, std::function<void(XGeoVector&)>>;
using XGeoMaker = std::pair<std::string, std::function<std::unique_ptr<XGeoVector>()>>;

// Runs every operation on every object (counting objects of this file) and checks the
// load protocol: an object not loaded before is not loaded after, with at most one load
// (and as many unloads as loads when `balanced`); a loaded object stays loaded, nothing
// is loaded or unloaded, and its vertex array stays the same.
inline void ExpectLoadStateKept(const std::vector<XGeoMaker>& objects,
                                const std::vector<XGeoOperation>& ops, bool balanced) {
  for (const auto& object : objects) {
    for (const auto& op : ops) {
      SCOPED_TRACE(object.first + " / " + op.first);
      std::unique_ptr<XGeoVector> v = object.second();
      XLoadCounts* counts = dynamic_cast<XLoadCounts*>(v.get());
      ASSERT_NE(counts, nullptr);

      op.second(*v);
      EXPECT_FALSE(v->IsLoaded());
      EXPECT_LE(counts->loads, 1);
      if (balanced) {
        EXPECT_EQ(counts->loads, counts->unloads);
      }

      ASSERT_TRUE(v->LoadGeom());
      const double* pts = v->Pts();
      counts->ResetCounts();
      op.second(*v);
      EXPECT_TRUE(v->IsLoaded());
      EXPECT_EQ(counts->loads, 0);
      EXPECT_EQ(counts->unloads, 0);
      EXPECT_EQ(v->Pts(), pts);
    }
  }
}
