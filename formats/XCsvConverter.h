// Delimited text export: one line per object, a representative point of it (in the
// data projection, or in geographic degrees, decimal or as degrees, minutes and
// seconds), optionally a Z, then its attribute values. The export dialog fills the
// options and writes either a selection into one file (each line starting with the
// object's layer and class) or every class into its own file with a title line, in one
// folder per layer.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "XPt2D.h"

class XGeoBase;
class XGeoClass;
class XGeoVector;
class XWait;

// Representative points.
enum XCsvPointChoice : int {
  XCsvFrameCentre = 0,   // centre of the bounding frame (also any unknown value)
  XCsvCentroid = 1,      // mean of the vertices
  XCsvInteriorPoint = 2  // a point inside closed objects, on the line for the others
};

// Coordinate forms.
enum XCsvCoordForm : int {
  XCsvAsHeld = 0,      // the data projection
  XCsvDecimalDeg = 1,  // geographic decimal degrees
  XCsvDmsDeg = 2       // geographic degrees, minutes, seconds
};

// A value as one field of a delimited line: a value holding the separator or a double
// quote is written between double quotes with its quotes doubled, and a carriage
// return or line feed becomes a blank, since the files are read line by line. The
// MID tables of the MapInfo writer use it with the tab.
std::string XDelimitedField(const std::string& value, char separator);
// The same value always between double quotes (a MID text column): quotes doubled,
// carriage returns and line feeds as blanks.
std::string XQuotedField(const std::string& value);

// A value in degrees as degrees, minutes and hundredths of seconds: "-" when negative,
// the degrees, the byte B0 (the degree sign in Latin-1), the minutes, "'", the seconds
// with two decimals and a double quote. The value is rounded to hundredths of a second
// before it is cut, so that 59.996 seconds become the next minute.
std::string XDmsText(double degrees);

class XCsvConverter {
 public:
  // One object's line; true when the stream is still good.
  bool WriteObjects(std::ostream& out, XGeoVector* object);
  // The selection: every object (the drawn ones with VisibleOnly) in one file, without
  // a title line, each line starting with layer and class names (Names is switched
  // on). False when the file cannot be created or a write failed.
  bool ConvertObjects(const std::vector<XGeoVector*>& objects, const char* path);
  // The class into the folder, "/", its name as one path component, ".csv": the title
  // line of its first object when it has objects, then the line of every object (the
  // drawn ones with VisibleOnly).
  bool ConvertClass(XGeoClass* cls, const std::string& folder);
  // Every class of every drawn layer into its layer's folder (the shared class export
  // loop); a class file that cannot be written is listed in failed when given. False
  // only when the user cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                   std::vector<std::string>* failed = nullptr);

  XGeoBase* Base = nullptr;  // gives a Z from its "DTM" layer; may be null
  bool VisibleOnly = false;  // only drawn objects (and, for the base, drawn classes)
  int PointChoice = XCsvFrameCentre;
  int CoordForm = XCsvAsHeld;
  bool Names = false;   // layer and class names first
  bool WriteZ = false;  // a Z column
  char Separator = '\t';

 private:
  XPt2D RepresentativePoint(XGeoVector* object) const;
  // Decimals of coordinates and Z: 6 for decimal degrees and for data held in degrees
  // (projection 0), else 2.
  int Decimals() const;
  void WriteTitle(std::ostream& out, XGeoVector* first) const;
};
