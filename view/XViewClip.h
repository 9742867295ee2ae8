// Clipping of geometry in ground units to a rectangle, for the drawing of parts whose
// pixels would lie too far out for the painter's integer coordinates: a polyline
// becomes the pieces of it inside the rectangle, a ring the ring of its inside part
// (Sutherland-Hodgman). The geometry inside the rectangle is unchanged.
#pragma once

#include <vector>

#include "XFrame.h"
#include "XPt2D.h"

class XViewClip {
 public:
  XViewClip() = delete;

  // The pieces of the polyline inside the frame (bounds included), in order; a
  // segment that crosses the frame is cut at the bounds.
  static std::vector<std::vector<XPt2D>> Polyline(const std::vector<XPt2D>& line,
                                                  const XFrame& frame);
  // The ring clipped to the frame, as a ring that does not repeat its first point;
  // empty when nothing of it lies inside.
  static std::vector<XPt2D> Ring(const std::vector<XPt2D>& ring, const XFrame& frame);
};
