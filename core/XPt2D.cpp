/*
 * Reads and writes a plane point as a pt2d element and supplies the arithmetic and line geometry
 * done on such points. The free functions take points or vectors and return new values, and the
 * larger measures are built from the smaller ones. No function here tests for a zero divisor, so
 * lines and angles need distinct defining points.
 */
#include "XPt2D.h"

#include <cmath>
#include <ostream>

#include "XBase.h"
#include "XError.h"
#include "XParserXML.h"

bool XPt2D::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/pt2d", static_cast<int>(index));
  // Tested before X and Y are assigned, so a failed read leaves the previous coordinates in place.
  if (sub.IsEmpty()) return XErrorError(error, "XPt2D::XmlRead", XErrFormat);
  X = sub.ReadNodeAsDouble("/pt2d/x", 0);
  Y = sub.ReadNodeAsDouble("/pt2d/y", 0);
  return true;
}

bool XPt2D::XmlWrite(std::ostream& out) const {
  out << "<pt2d> " << std::endl;
  out << "<x> " << X << " </x>" << std::endl;
  out << "<y> " << Y << " </y>" << std::endl;
  out << "</pt2d>" << std::endl;
  return out.good();
}

bool Equal(const XPt2D& a, const XPt2D& b, double tolerance) {
  // The bound is inclusive and applies to each axis separately: with tolerance 1, (0, 0) and (1,
  // 1) are equal although they lie about 1.41 apart.
  return std::fabs(a.X - b.X) <= tolerance && std::fabs(a.Y - b.Y) <= tolerance;
}

XPt2D operator+(const XPt2D& a, const XPt2D& b) { return XPt2D(a.X + b.X, a.Y + b.Y); }
XPt2D operator-(const XPt2D& a, const XPt2D& b) { return XPt2D(a.X - b.X, a.Y - b.Y); }
XPt2D operator*(const XPt2D& p, double k) { return XPt2D(p.X * k, p.Y * k); }
XPt2D operator*(double k, const XPt2D& p) { return XPt2D(p.X * k, p.Y * k); }
XPt2D operator/(const XPt2D& p, double k) { return XPt2D(p.X / k, p.Y / k); }
bool operator==(const XPt2D& a, const XPt2D& b) { return a.X == b.X && a.Y == b.Y; }
bool operator!=(const XPt2D& a, const XPt2D& b) { return !(a == b); }

double Dist2(const XPt2D& a, const XPt2D& b) {
  double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}
double Dist(const XPt2D& a, const XPt2D& b) { return std::sqrt(Dist2(a, b)); }
double Norm(const XPt2D& v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }
double DotProduct(const XPt2D& a, const XPt2D& b) { return a.X * b.X + a.Y * b.Y; }

double CrossProduct(const XPt2D& A, const XPt2D& B, const XPt2D& C) {
  return (B.X - A.X) * (C.Y - A.Y) - (C.X - A.X) * (B.Y - A.Y);
}

double TriangleArea(const XPt2D& A, const XPt2D& B, const XPt2D& C) {
  return 0.5 * std::fabs(CrossProduct(A, B, C));
}

void LineEquation(const XPt2D& A, const XPt2D& B, double& a, double& b, double& c) {
  // (a, b) is perpendicular to AB and as long as AB, not normalised, which is why DistToLine
  // divides by its length. For A (0, 0), B (4, 3) and P (0, 5), a = 3, b = -4, c = 0 and the
  // distance is 20 / 5 = 4.
  a = B.Y - A.Y;
  b = A.X - B.X;
  c = -(a * A.X + b * A.Y);
}

double DistToLine(const XPt2D& A, const XPt2D& B, const XPt2D& P) {
  double a, b, c;
  LineEquation(A, B, a, b, c);
  return std::fabs(a * P.X + b * P.Y + c) / std::sqrt(a * a + b * b);
}

XPt2D ProjectOnLine(const XPt2D& A, const XPt2D& B, const XPt2D& C) {
  XPt2D AB = B - A;
  // t is 0 at A and 1 at B and is not clamped, so the foot may lie beyond either end: A (0, 0), B
  // (4, 0), C (6, 3) give t = 24 / 16 = 1.5 and the foot (6, 0).
  double t = DotProduct(C - A, AB) / Dist2(A, B);
  return A + t * AB;
}

bool ProjectsInSegment(const XPt2D& A, const XPt2D& B, const XPt2D& C) {
  return DotProduct(C - A, B - A) >= 0.0 && Dist2(A, C) <= Dist2(A, B);
}

double BisectorAngle(const XPt2D& A, const XPt2D& B, const XPt2D& C) {
  // Both sides are scaled to length 1 so that their sum points along the bisector whatever their
  // lengths.
  XPt2D u = (C - B) / Dist(B, C);
  XPt2D v = (A - B) / Dist(A, B);
  XPt2D s = v + u;
  double a = std::acos(s.X / Norm(s));
  // acos only covers 0 to pi, so a sum pointing below the X axis takes the mirrored angle.
  return (s.Y >= 0.0) ? a : 2 * XGEO_PI - a;
}
