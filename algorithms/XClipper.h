// Running polygon result on integer coordinates, combined with further polygons
// through the Clipper library: union, exclusive-or, intersection and difference with
// a ring or with another instance's result, an offset, the area, and two text forms
// (a tab-separated line and a MIF REGION).
//
// Coordinates are multiplied by the integer scale and rounded (halves towards positive
// infinity) before they enter the library, and divided by it when written, so the scale
// fixes the resolution (100 keeps hundredths of the data unit). Every execution uses
// the even-odd fill rule; the output is reversed, so that outer rings have a negative
// area. A coordinate the library cannot hold (not finite, or beyond its range once
// scaled) refuses the whole operation, which then leaves the result as it was.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <iosfwd>

class XGeoVector;
class XPolygone2D;

class XClipper {
 public:
  // The library's clip types.
  enum ClipType : int { ClipIntersection = 0, ClipUnion = 1, ClipDifference = 2, ClipXor = 3 };

  // A scale below 1 counts as 1.
  XClipper(int scale, bool strictlySimple);
  virtual ~XClipper();
  XClipper(const XClipper&) = delete;
  XClipper& operator=(const XClipper&) = delete;

  // The ring is the clip operand, the running result the subject: Difference removes
  // the ring from the result.
  virtual void Union(const XPolygone2D& ring);
  virtual void Xor(const XPolygone2D& ring);
  virtual void Intersection(const XPolygone2D& ring);
  virtual void Difference(const XPolygone2D& ring);
  // One line without its end: per path the first point, the point count minus one and
  // the steps to each further point; after the first path the count of further paths.
  virtual bool WriteTxt(std::ostream& out) const;
  // A MIF REGION clause, each ring closed by its first point.
  virtual bool WriteMif(std::ostream& out) const;

  // Appends the ring's points, scaled and rounded; false (path unchanged) when a
  // coordinate cannot be held.
  bool ToPath(const XPolygone2D& ring, ClipperLib::Path& path) const;
  // The body of the four boolean operations, with a library clip type.
  void Execute(const XPolygone2D& ring, int clipType);
  // Clips the running result by the other instance's result, taken as it is (no
  // rescaling); the other instance is not changed.
  void Combine(const XClipper& other, int clipType);
  // Empties the result, then builds it as the exclusive-or of the object's parts (a part
  // inside another becomes a hole). False, result empty, for a null object, one that is
  // not a surface, a geometry that does not load or a coordinate that cannot be held.
  bool SetVector(XGeoVector* object);
  // Replaces the result by its offset (round joins; a negative distance shrinks). The
  // next boolean operation or Combine starts again from the result before the offset.
  void Offset(double distance);
  // Sum of the signed path areas in data units (outer rings negative).
  double Area() const;

  int Scale() const { return m_nScale; }
  const ClipperLib::Paths& Solution() const { return m_Solution; }
  // The integer of a scaled coordinate; false when it cannot be held.
  static bool Round(double scaled, ClipperLib::cInt& value);

 private:
  // Runs the clip of the subject by the clip paths; the result and the subject become
  // the solution. Nothing changes when the library refuses.
  void Run(const ClipperLib::Paths& clip, int clipType);
  void Reset();
  // Decimals of the written coordinates: enough for the scale's resolution.
  int Decimals() const;
  bool Write(std::ostream& out, bool mif) const;

  int32_t m_nScale;
  ClipperLib::Clipper m_Clipper;  // the engine, loaded for each execution
  ClipperLib::Paths m_Subject;    // the running result as the next operation sees it
  ClipperLib::Paths m_Solution;   // the result of the last operation (or the offset)
};
