// Point or vector of the plane, with its free arithmetic and measuring functions.
#pragma once

#include <cstdint>
#include <iosfwd>

class XParserXML;
class XError;

class XPt2D {
 public:
  XPt2D() = default;
  XPt2D(double x, double y) : X(x), Y(y) {}

  // Reads the <pt2d> element that the parser's start node names; false, with code 7
  // to the sink, when it is missing (the point is then unchanged).
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <pt2d> element in the stream's current format; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  double X = 0.0;  // abscissa (easting or longitude)
  double Y = 0.0;  // ordinate (northing or latitude)
};

bool Equal(const XPt2D& a, const XPt2D& b, double tolerance);
XPt2D operator+(const XPt2D& a, const XPt2D& b);
XPt2D operator-(const XPt2D& a, const XPt2D& b);
XPt2D operator*(const XPt2D& p, double k);
XPt2D operator*(double k, const XPt2D& p);
XPt2D operator/(const XPt2D& p, double k);
bool operator==(const XPt2D& a, const XPt2D& b);
bool operator!=(const XPt2D& a, const XPt2D& b);
double Dist2(const XPt2D& a, const XPt2D& b);
double Dist(const XPt2D& a, const XPt2D& b);
double Norm(const XPt2D& v);
double DotProduct(const XPt2D& a, const XPt2D& b);
// (B - A) x (C - A): positive when C lies to the left of the line from A to B.
double CrossProduct(const XPt2D& A, const XPt2D& B, const XPt2D& C);
double TriangleArea(const XPt2D& A, const XPt2D& B, const XPt2D& C);
// The line a x + b y + c = 0 through A and B.
void LineEquation(const XPt2D& A, const XPt2D& B, double& a, double& b, double& c);
// Distance from P to the line through A and B.
double DistToLine(const XPt2D& A, const XPt2D& B, const XPt2D& P);
// Foot of the perpendicular from C on the line through A and B.
XPt2D ProjectOnLine(const XPt2D& A, const XPt2D& B, const XPt2D& C);
// True when the foot of the perpendicular from C falls on the segment AB, from A's side.
bool ProjectsInSegment(const XPt2D& A, const XPt2D& B, const XPt2D& C);
// Direction in [0, 2 pi) of the bisector at B of the angle ABC.
double BisectorAngle(const XPt2D& A, const XPt2D& B, const XPt2D& C);
