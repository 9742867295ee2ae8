// GPX 1.1 reading: XGpxFile is the source of one GPX file. Read parses the document and
// turns every waypoint, route and track into an object held in memory, placed in the
// classes "WayPoint", "Route" and "Track" of the layer "GPX", positions converted from
// longitude and latitude to the data projection. The texts are kept as UTF-8 and the
// source is flagged UTF-8.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "XBase.h"
#include "XGeoLine.h"
#include "XGeoMap.h"
#include "XGeoMem.h"
#include "XGeoPoint.h"
#include "XXmlText.h"

class XError;
class XGeoBase;
class XParserXML;

// The fields of one waypoint, route point or track point, and its position in the
// data projection.
struct XGpxPoint {
  double Latitude = XGEO_NO_DATA;   // degrees
  double Longitude = XGEO_NO_DATA;  // degrees
  double Elevation = XGEO_NO_DATA;
  std::string Time;
  double MagVar = 0.0;
  double GeoidHeight = 0.0;
  std::string Name, Comment, Description, Source, Type, Symbol, Fix;
  uint32_t Sat = 0;
  double Hdop = 0.0, Vdop = 0.0, Pdop = 0.0, AgeOfDgpsData = 0.0;
  uint32_t DgpsId = 0;
  double X = XGEO_NO_DATA, Y = XGEO_NO_DATA;  // projected position
  double Z = XGEO_NO_DATA;                    // the elevation, 0 when the file has none

  // Reads the index-th element of path ("/wpt", "/rtept", "/trkpt") below the parser's
  // node, its texts through XXmlText::Read. An absent number reads as 0 (as do a NaN
  // or an infinite one). False when there is no such element, or when the position has
  // no conversion to the data projection.
  bool ReadXml(XParserXML& parser, int index, const std::string& path, XXmlText::Charset charset);
};

class XGpxFile : public XGeoMap {
 public:
  XGpxFile();
  ~XGpxFile() override;

  // Reads the file into the source and the three classes of the base. False, with
  // "XGpxFile::Read" to the sink, when the file cannot be parsed (code 5), has no gpx
  // root (code 7) or the classes cannot be had; else true. A waypoint that cannot be
  // read, a route of fewer than two points or a track without segment ends the reading
  // of its kind; what was read before it stays.
  bool Read(const char* path, XGeoBase* base, XError* error = nullptr);

  const std::string& Path() const { return m_strPath; }
  // The encoding of the document being read.
  XXmlText::Charset Charset() const { return m_Charset; }

  // Writing GPX 1.1. Positions go out as latitude and longitude with six decimals,
  // converted from the data projection; rasters and DTM grids are skipped; every
  // other object is loaded for its writing and unloaded after, unless it was loaded
  // already. Texts go through XXmlText::Write (the document declares ISO-8859-1 and
  // holds only ASCII). Heights are the vertex's Z, 0 where it has none.

  // The objects to a file of their own (created or truncated): a waypoint for each
  // object of one vertex, a route for each of more, named by Name(). False, with
  // "XGpxFile::Write" and code 3 to the sink, when the file cannot be opened (nothing
  // is then written); else whether every write succeeded. The source's own output
  // stream is left alone.
  bool Write(const char* path, const std::vector<XGeoVector*>& objects, XError* error = nullptr);

  // The source's own output stream: OpenFile writes the header, the writers below add
  // to it, CloseFile ends the document. The names are the objects' attribute of the
  // given name (exact case).
  // False, with "XGpxFile::OpenFile" and code 3 to the sink, when the file cannot be
  // opened; else whether the header was written.
  bool OpenFile(const char* path, XError* error = nullptr);
  // A waypoint for each object of one vertex; the others are skipped.
  bool WriteWayPoints(const std::vector<XGeoVector*>& objects, const std::string& attribute);
  // A route for each object: a one-vertex object gives its point twice.
  bool WriteRoutes(const std::vector<XGeoVector*>& objects, const std::string& attribute);
  // One route through every vertex of every object.
  bool WriteRoute(const std::vector<XGeoVector*>& objects, const std::string& attribute);
  // One track, a segment per object.
  bool WriteTracks(const std::vector<XGeoVector*>& objects, const std::string& attribute);
  // "</gpx>" and the stream closed; true.
  bool CloseFile();

 private:
  std::string m_strPath;
  XXmlText::Charset m_Charset = XXmlText::Utf8;
  std::ofstream m_Out;  // open between OpenFile and CloseFile
};

class XGpxWayPt : public XGeoPoint3D {
 public:
  explicit XGpxWayPt(XGpxFile* map = nullptr) : m_Map(map) {}
  ~XGpxWayPt() override;
  XGeoMap* Map() const override { return m_Map; }
  uint16_t Importance() const override { return 0; }
  // "Latitude", "Longitude", "Elevation" (six decimals), "Date", "Nom", "Commentaire",
  // "Description"; always true.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // Reads the index-th element of path below the parser's node; the frame becomes the
  // position, the Z the elevation.
  virtual bool ReadXml(XParserXML& parser, int index, const std::string& path);

  XGpxPoint Data;

 private:
  XGpxFile* m_Map;
};

// The texts shared by routes and tracks.
struct XGpxPathInfo {
  std::string Name, Comment, Description, Source, Type;
  uint32_t Number = 0;
  // Reads the texts and the number of the element (name "rte" or "trk") the parser is on.
  void Read(XParserXML& node, const std::string& element, XXmlText::Charset charset);
  // "Numero", "Nom", "Commentaire", "Description".
  void Attributes(std::vector<std::string>& list) const;
};

class XGpxRoute : public XGeoMemLine3D {
 public:
  explicit XGpxRoute(XGpxFile* map = nullptr);
  ~XGpxRoute() override;
  XGeoMap* Map() const override { return m_Map; }
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // Reads the index-th "/rte"; false when there is none, when it has fewer than two
  // route points or memory is short. The Z range is not filled.
  virtual bool ReadXml(XParserXML& parser, int index);

  XGpxPathInfo Info;
  std::vector<XGpxPoint> Points;

 private:
  XGpxFile* m_Map;
};

class XGpxTrackSeg {
 public:
  virtual ~XGpxTrackSeg() = default;
  // Reads the index-th "/trkseg"; false only when there is none.
  virtual bool ReadXml(XParserXML& parser, int index, XXmlText::Charset charset);

  XFrame Frame;  // the union of the points' frames
  std::vector<XGpxPoint> Points;
};

class XGpxTrack : public XGeoMLine3D {
 public:
  explicit XGpxTrack(XGpxFile* map = nullptr);
  ~XGpxTrack() override;
  XGeoMap* Map() const override { return m_Map; }
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // The geometry stays in memory.
  bool LoadGeom() override { return true; }
  void Unload() override {}
  // Reads the index-th "/trk", one part per segment; false when there is none, when it
  // has no segment or memory is short. The Z range starts from the first point of the
  // first segment, the no-data value when that segment is empty.
  virtual bool ReadXml(XParserXML& parser, int index);

  XGpxPathInfo Info;
  std::vector<XGpxTrackSeg> Segments;

 private:
  XGpxFile* m_Map;
};

// The import of a GPX file: reads it into a new source and the three classes, adds the
// source to the base and sorts the classes. The source, or null (nothing added) when
// the file cannot be read.
XGpxFile* ImportGpx(XGeoBase* base, const std::string& path, XError* error = nullptr);
