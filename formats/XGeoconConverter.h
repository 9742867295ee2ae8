// Geoconcept class export: every class of the base as one ".gxt" file in its layer's
// folder (the shared class export loop), one marker line ("//$2DOBJECT" or
// "//$3DOBJECT") and one data line per record, coordinates relative to the previous
// vertex after the first vertex of each ring. Numbers have 2 decimals, 6 for data held
// in degrees (projection 0). The format has no quoting: a tab, carriage return or line
// feed in a text is written as a blank.
//
// What cannot be written as one record is split: each part of a multi-part line is a
// record of its own, each point of a multipoint too, with the object's identifier and
// values. An object whose geometry cannot be loaded writes nothing.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class XGeoBase;
class XGeoClass;
class XGeoVector;
class XWait;

// The writing of Geoconcept numbers, shared by the export and the reprojection.
class XGeoconNumbers {
 public:
  explicit XGeoconNumbers(int decimals) : m_nDecimals(decimals) {}

  // Fixed notation with the decimals.
  std::string Fixed(double v) const;
  // A Z: fixed, or "NOZ" when it is not above -1e38.
  std::string Z(double z) const;
  // The first vertex of a ring, absolute; the offsets that follow start from the value
  // a reader takes from the written text.
  std::string FirstX(double x) { return Start(x, m_LastX); }
  std::string FirstY(double y) { return Start(y, m_LastY); }
  // The offset of a vertex from the previous one, taken from what the reader sums, so
  // that rounding does not build up along a ring.
  std::string OffsetX(double x) { return Offset(x, m_LastX); }
  std::string OffsetY(double y) { return Offset(y, m_LastY); }

 private:
  std::string Start(double v, double& last) const;
  std::string Offset(double v, double& last) const;

  int m_nDecimals;
  double m_LastX = 0, m_LastY = 0;
};

class XGeoconConverter {
 public:
  // The class into the layer folder, "/", its name as one path component, ".gxt"
  // (only the drawn objects with VisibleOnly). False when the file cannot be written.
  bool ConvertClass(XGeoClass* cls, const std::string& layerFolder);
  // Every class of every drawn layer (the shared class export loop); a class file that
  // cannot be written is listed in failed when given. False only when the user
  // cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                   std::vector<std::string>* failed = nullptr);
  // The records of one object, the i-th of its class; nothing when its geometry cannot
  // be had.
  void WriteObject(std::ostream& out, XGeoVector* object, size_t index, int decimals) const;

  bool VisibleOnly = false;  // only drawn objects (and, for the base, drawn classes)
};

// A text as one field: tabs, carriage returns and line feeds become blanks.
std::string XGeoconField(const std::string& text);
