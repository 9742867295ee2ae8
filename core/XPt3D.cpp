/*
 * Gives points of space their pt3d XML form, a plain text form, and vector arithmetic. Measures
 * come in two families, one using all three coordinates and one ignoring Z, and the full squared
 * distance extends the plane one. Conversion to a plane point drops the height.
 */
#include "XPt3D.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "XError.h"
#include "XParserXML.h"

bool XPt3D::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/pt3d", static_cast<int>(index));
  // Leaving here keeps all three coordinates as they were, since none has been assigned yet.
  if (sub.IsEmpty()) return XErrorError(error, "XPt3D::XmlRead", XErrFormat);
  X = sub.ReadNodeAsDouble("/pt3d/x", 0);
  Y = sub.ReadNodeAsDouble("/pt3d/y", 0);
  Z = sub.ReadNodeAsDouble("/pt3d/z", 0);
  return true;
}

bool XPt3D::XmlWrite(std::ostream& out) const {
  // Number format and precision are the caller's: a stream with default settings keeps six
  // significant digits and writes 1234567.8 as 1.23457e+06.
  out << "<pt3d> " << std::endl;
  out << "<x> " << X << " </x>" << std::endl;
  out << "<y> " << Y << " </y>" << std::endl;
  out << "<z> " << Z << " </z>" << std::endl;
  out << "</pt3d>" << std::endl;
  return out.good();
}

XPt2D ToXPt2D(const XPt3D& p) { return XPt2D(p.X, p.Y); }
// The height becomes 0, so going to the plane and back does not restore Z.
XPt3D ToXPt3D(const XPt2D& p) { return XPt3D(p.X, p.Y, 0.0); }

bool EqualXY(const XPt3D& a, const XPt3D& b, double tolerance) {
  return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance;
}

XPt3D operator+(const XPt3D& a, const XPt3D& b) { return XPt3D(a.X + b.X, a.Y + b.Y, a.Z + b.Z); }
XPt3D operator-(const XPt3D& a, const XPt3D& b) { return XPt3D(a.X - b.X, a.Y - b.Y, a.Z - b.Z); }
XPt3D operator*(const XPt3D& p, double k) { return XPt3D(p.X * k, p.Y * k, p.Z * k); }
XPt3D operator*(double k, const XPt3D& p) { return XPt3D(p.X * k, p.Y * k, p.Z * k); }
XPt3D operator/(const XPt3D& p, double k) { return XPt3D(p.X / k, p.Y / k, p.Z / k); }
// Exact comparison, height included; EqualXY is the one that accepts a tolerance.
bool operator==(const XPt3D& a, const XPt3D& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
bool operator!=(const XPt3D& a, const XPt3D& b) { return !(a == b); }

double Dist2XY(const XPt3D& a, const XPt3D& b) {
  double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}
double Dist2(const XPt3D& a, const XPt3D& b) {
  double dz = a.Z - b.Z;
  return Dist2XY(a, b) + dz * dz;
}
double Dist(const XPt3D& a, const XPt3D& b) { return std::sqrt(Dist2(a, b)); }
double DistXY(const XPt3D& a, const XPt3D& b) { return std::sqrt(Dist2XY(a, b)); }
double DistZ(const XPt3D& a, const XPt3D& b) { return std::fabs(a.Z - b.Z); }
double Norm2XY(const XPt3D& v) { return v.X * v.X + v.Y * v.Y; }
double NormXY(const XPt3D& v) { return std::sqrt(Norm2XY(v)); }
double Norm(const XPt3D& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }
double DotProduct(const XPt3D& a, const XPt3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

XPt3D CrossProduct(const XPt3D& a, const XPt3D& b) {
  // The result is perpendicular to both vectors and follows their order: (1, 0, 0) with (0, 1, 0)
  // gives (0, 0, 1), and swapping them gives (0, 0, -1).
  return XPt3D(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}

double MixedProduct(const XPt3D& a, const XPt3D& b, const XPt3D& c) {
  // This is the signed volume of the box spanned by the three vectors, 0 when they are coplanar.
  return DotProduct(a, CrossProduct(b, c));
}

// A failure stops the later extractions but keeps the earlier ones, so the point can be partly
// updated; test the stream before using it.
std::istream& operator>>(std::istream& in, XPt3D& p) { return in >> p.X >> p.Y >> p.Z; }

std::ostream& operator<<(std::ostream& out, const XPt3D& p) {
  // The tabs count as blanks for the extraction above, but nothing follows Z, so the caller must
  // separate consecutive points.
  return out << p.X << '\t' << p.Y << '\t' << p.Z;
}
