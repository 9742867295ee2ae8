// Exact signs of the two geometric tests of the triangulations: the orientation of
// three points and the position of a point against the circle through three others.
// A floating evaluation answers when its error bound allows; otherwise the sign is
// computed exactly on expansions (sums of non-overlapping doubles), so collinear and
// cocircular points are recognised as such whatever their coordinates.
#pragma once

// Sign of (b - a) x (c - a): +1 when a, b, c turn anticlockwise (c left of a -> b),
// -1 when clockwise, 0 when collinear.
int XOrientSign(double ax, double ay, double bx, double by, double cx, double cy);

// For a, b, c turning anticlockwise: +1 when d lies inside their circle, -1 outside,
// 0 on it (the sign is reversed for a clockwise a, b, c).
int XInCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy);
