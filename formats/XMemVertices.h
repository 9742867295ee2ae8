// Filling of the arrays of the in-memory lines, multi-lines and polygons that the XML exchange
// readers (KML, GPX) build from a list of vertices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "XBase.h"
#include "XFrame.h"
#include "XPt3D.h"

// Replaces the X,Y and Z arrays of the object (a class with PtCount, XYArray, ZArray
// and ZRangeArray) by the points, with the Z range of the points when zRange is set;
// the frame becomes that of the points (all zero, and the range no-data, without
// points). False, the object unchanged, when there are
// more points than a count holds or memory is short.
template <class T>
bool XSetVertices(T& object, const std::vector<XPt3D>& points, bool zRange = true) {
  if (points.size() > std::numeric_limits<uint32_t>::max() / 2) return false;
  const size_t n = points.size();
  double* xy = new (std::nothrow) double[2 * n + 1];
  double* z = new (std::nothrow) double[n + 1];
  double* range = zRange ? new (std::nothrow) double[2] : nullptr;
  if (xy == nullptr || z == nullptr || (zRange && range == nullptr)) {
    delete[] xy;
    delete[] z;
    delete[] range;
    return false;
  }
  XFrame frame;
  if (range != nullptr) range[0] = range[1] = XGEO_NO_DATA;
  for (size_t i = 0; i < n; i++) {
    xy[2 * i] = points[i].X;
    xy[2 * i + 1] = points[i].Y;
    z[i] = points[i].Z;
    if (i == 0) {
      frame = XFrame(points[i].X, points[i].Y, points[i].X, points[i].Y);
      if (range != nullptr) range[0] = range[1] = points[i].Z;
    } else {
      frame.Xmin = std::min(frame.Xmin, points[i].X);
      frame.Xmax = std::max(frame.Xmax, points[i].X);
      frame.Ymin = std::min(frame.Ymin, points[i].Y);
      frame.Ymax = std::max(frame.Ymax, points[i].Y);
      if (range != nullptr) {
        range[0] = std::min(range[0], points[i].Z);
        range[1] = std::max(range[1], points[i].Z);
      }
    }
  }
  delete[] object.XYArray;
  delete[] object.ZArray;
  delete[] object.ZRangeArray;
  object.XYArray = xy;
  object.ZArray = z;
  object.ZRangeArray = range;
  object.PtCount = static_cast<uint32_t>(n);
  object.Bounds = frame;
  return true;
}

// Replaces the part-start array of the object (a class with PartCount and PartArray) by
// the starts. False, the object unchanged, when memory is short.
template <class T>
bool XSetParts(T& object, const std::vector<int32_t>& starts) {
  int32_t* parts = new (std::nothrow) int32_t[starts.size() + 1];
  if (parts == nullptr) return false;
  std::copy(starts.begin(), starts.end(), parts);
  delete[] object.PartArray;
  object.PartArray = parts;
  object.PartCount = static_cast<int32_t>(starts.size());
  return true;
}
