// The source that a GeoJSON file becomes in the data base. Reading walks the file once
// and keeps, per Feature, only where its text starts, the kind, bounds and counts of its
// geometry; coordinates and properties are parsed again from the file when an object
// asks for them. Files whose first geometry lies within ±180 are taken as longitude and
// latitude in degrees and converted to the data projection as they are read.
//
// The file is read through one window per source; the drawing thread and the main
// thread both read on demand, so every such read holds the source's lock from its seek
// to its last byte.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "XFile.h"
#include "XFrame.h"
#include "XGeoMap.h"
#include "XReadWindow.h"

class XError;
class XGeoBase;
class XGeoClass;

// What a geometry object gives: its kind, bounds and counts, and, when arrays are
// given, its coordinates (the counts then being the capacities).
struct XGeoJsonGeometry {
  enum Kind { None, Point, LineString, MultiPoint, Polygon, MultiLineString, MultiPolygon };
  Kind Type = None;
  XFrame Frame;              // bounds of the positions; for a point, the point
  uint32_t NbPoint = 0;      // positions read
  uint32_t NbPart = 0;       // innermost arrays of positions read (lines, rings)
  double* XY = nullptr;      // capacity PointCapacity pairs, or none
  int32_t* Parts = nullptr;  // capacity PartCapacity starts, or none
  uint32_t PointCapacity = 0;
  uint32_t PartCapacity = 0;
};

class XGeoJson : public XGeoMap {
 public:
  // Empty name, no path, projection not yet decided.
  XGeoJson();
  ~XGeoJson() override;

  // Reads the file: one object per Feature whose geometry is a point, line, polygon or
  // one of their multiple forms. Code 3 with origin "XGeoJson::Read" when the file
  // cannot be opened; false without a message for a text that is not such a document.
  bool Read(const char* path, XError* error = nullptr);
  // Every object gets the class as its owner and joins its list.
  void SetClass(XGeoClass* cls);
  // The owner class of the first object; null when there is none.
  XGeoClass* FirstClass() const;

  // On-demand reads at a Feature's position, each under the source's lock. The
  // coordinates fill arrays of the given capacities and must match them exactly.
  bool LoadCoordinates(uint64_t position, uint32_t nbPoint, double* xy, uint32_t nbPart,
                       int32_t* parts);
  // Appends the name, value pairs of the Feature's "properties".
  bool ReadProperties(uint64_t position, std::vector<std::string>& list);
  // Called for every member of a Feature other than "properties" when properties are
  // read and MemberTexts is set; nothing here.
  virtual bool ReadMember(const std::string& key, const std::string& value,
                          std::vector<std::string>& list);

  // The parser, on any window (the file, or text in memory).
  // One value or key as text: a string decoded, an object or array as its raw text, a
  // number or literal as written. False when no value starts here.
  static bool ReadToken(XReadWindow& in, std::string& token);
  // Key, ":", value.
  static bool ReadPair(XReadWindow& in, std::string& key, std::string& value);
  // Passes over one value without keeping it.
  static bool SkipValue(XReadWindow& in);
  // [x, y] or [x, y, z]; z is dropped.
  static bool ReadPosition(XReadWindow& in, double& x, double& y);
  // A geometry object: type, bounds, counts and, with arrays, coordinates.
  static bool ReadGeometry(XReadWindow& in, XGeoJsonGeometry& geom);
  // The raw text of the balanced object starting at the next character; empty when
  // that is no brace.
  static std::string ReadObjectText(XReadWindow& in);

  const std::string& Path() const { return m_strPath; }
  // -1 until the first geometry is read; then 0 (degrees) or the data projection.
  int Projection() const { return m_nProjection; }

 protected:
  // Set by sources that read members besides "properties" (ReadMember): their texts
  // are then taken, where otherwise they are passed over.
  bool MemberTexts = false;

 private:
  // One Feature of the array, whose text starts at position.
  bool ReadObject(uint64_t position);
  void ConvertFrame(XFrame& frame) const;

  std::string m_strPath;
  XFile m_File;
  XReadWindow m_In;
  int m_nProjection = -1;
  std::mutex m_Mutex;  // held across every seek and read of m_In
};

// Reads the file into a new source, puts its objects into the class named after the
// file in the layer named after its folder, and adds the source to the parent map or,
// without one, to the base. The class, or null when the file cannot be read.
XGeoClass* ImportGeoJson(XGeoBase* base, const std::string& path, XGeoMap* parent = nullptr);
