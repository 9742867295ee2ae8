// Point or vector of space, with its free arithmetic and measuring functions.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "XPt2D.h"

class XParserXML;
class XError;

class XPt3D {
 public:
  XPt3D() = default;
  XPt3D(double x, double y, double z) : X(x), Y(y), Z(z) {}

  // Reads the <pt3d> element that the parser's start node names; false, with code 7
  // to the sink, when it is missing (the point is then unchanged).
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <pt3d> element in the stream's current format; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;  // height
};

XPt2D ToXPt2D(const XPt3D& p);
XPt3D ToXPt3D(const XPt2D& p);

// Compares X and Y only.
bool EqualXY(const XPt3D& a, const XPt3D& b, double tolerance);
XPt3D operator+(const XPt3D& a, const XPt3D& b);
XPt3D operator-(const XPt3D& a, const XPt3D& b);
XPt3D operator*(const XPt3D& p, double k);
XPt3D operator*(double k, const XPt3D& p);
XPt3D operator/(const XPt3D& p, double k);
bool operator==(const XPt3D& a, const XPt3D& b);
bool operator!=(const XPt3D& a, const XPt3D& b);
double Dist2(const XPt3D& a, const XPt3D& b);
double Dist(const XPt3D& a, const XPt3D& b);
double Dist2XY(const XPt3D& a, const XPt3D& b);
double DistXY(const XPt3D& a, const XPt3D& b);
double DistZ(const XPt3D& a, const XPt3D& b);
double Norm2XY(const XPt3D& v);
double NormXY(const XPt3D& v);
double Norm(const XPt3D& v);
double DotProduct(const XPt3D& a, const XPt3D& b);
XPt3D CrossProduct(const XPt3D& a, const XPt3D& b);
// a . (b x c)
double MixedProduct(const XPt3D& a, const XPt3D& b, const XPt3D& c);
// Extracts X, Y and Z, blank separated, with the stream's extraction of doubles.
std::istream& operator>>(std::istream& in, XPt3D& p);
// Inserts X, a tab, Y, a tab, Z (no end of line).
std::ostream& operator<<(std::ostream& out, const XPt3D& p);
