// A LAS or LAZ point cloud opened as one source of the data base. Its points are never
// all in memory: Read goes through the file once and cuts it into blocks of 1000
// consecutive points (TLasVector), each keeping its first index, count, frame and Z
// range; loads read them again through the source's one reader.
//
// The render thread draws blocks while the GUI thread queries them and runs the LAS
// tools: every use of the reader (a seek and the reads after it) holds the source's
// mutex, so the loads of one source are made one at a time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "TLasVector.h"
#include "XFrame.h"
#include "XGeoMap.h"
#include "XLasApi.h"

class XError;
class XGeoClass;

class TLasFile : public XGeoMap {
 public:
  TLasFile();
  // Closes the reader; the blocks are then deleted as every source deletes its objects.
  ~TLasFile() override;

  // Binds the library, opens a reader on the path (local 8-bit) and takes over its
  // header: name, frame and Z range of the file; widens the elevation range of the
  // display. Reports to the sink with the origin "TLasFile::Open": 1 (no handle),
  // 3 (not opened), 8 (compressed data the library cannot decode), 7 (no header or
  // point record). A reader opened before is closed first.
  bool Open(const char* path, XError* error = nullptr);
  // Close, Open, then one pass over the points to build the blocks. Reports 3 with
  // the origin "TLasFile::Read" when the opening fails, 5 when a point cannot be read
  // (the source is then closed).
  bool Read(const char* path, XError* error = nullptr);
  // The same source cut by a grid of 51 by 51 cells over the header's frame: Close,
  // then an opening as Open's with the origin "TLasFile::ReadIdx" in its reports, then
  // one pass over the points that gives each cell holding points one TLasVectorIdx
  // block, appended in grid order (row by row from the south). A point outside the
  // header frame counts in the nearest cell. Reports 5 and closes the source when a
  // point cannot be read.
  bool ReadIdx(const char* path, XError* error = nullptr);
  // Closes and destroys the reader, then deletes every block; true.
  bool Close();
  // Every block gets the class as its owner and is appended to it.
  void SetClass(XGeoClass* cls);
  XGeoClass* FirstClass() const;

  // Reads from point `first` into `count` slots of the arrays (xy: 2 x count, z and
  // colors: count each; colors may be null for no colours) with the display settings;
  // the number of points kept.
  uint32_t LoadPoints(uint64_t first, uint32_t count, double* xy, double* z, uint32_t* colors);
  // The same with the given settings. Reads never pass first + count x step nor the
  // last point; a failed read ends the load. `gps`, when given, receives the GPS time
  // range of the points kept.
  uint32_t LoadPoints(uint64_t first, uint32_t count, double* xy, double* z, uint32_t* colors,
                      const TLasLoadSettings& settings, double* gps = nullptr);

  // Name, value pairs of the header, with the dates of the GPS range of the last
  // load; false when no header is held.
  bool HeaderAttributes(std::vector<std::string>& list) const;
  // The same with the dates of a given GPS range.
  bool HeaderAttributes(std::vector<std::string>& list, double gpsMin, double gpsMax) const;
  // The nearest point over every block whose frame holds p.
  bool FindNearest(const XPt2D& p, double& z, double& dist);

  // Elevation grid of the points, written as a 32-bit float TIFF: one node every
  // `step` ground units, the mean (type 0), minimum (1) or maximum (2) of the points
  // nearest each node, -9999 where there is none. The grid covers `frame` when one is
  // given and not all zero, else the source frame widened to whole steps. False when
  // the grid cannot be allocated (code 1) or the file not written.
  bool ComputeDtm(const char* path, double step, int type, const XFrame* frame = nullptr,
                  XError* error = nullptr);
  // Copies the points inside each frame to "<folder>/<name i>.las" (".laz" for a
  // compressed source), appending to an output that exists.
  bool Extract(const char* folder, const std::vector<XFrame>& frames,
               const std::vector<std::string>& names, XError* error = nullptr);
  // Copies the points inside the frame to a new file at the path.
  bool Extract(const char* path, const XFrame& frame, XError* error = nullptr);
  // A writer on the path: a new file with the given header, or, when the file
  // exists, the file rewritten with its own header and points, ready for more. Null on
  // failure (an existing file is then left as it was).
  void* OpenWriter(const char* path, const XLasHeader* header, int compress);
  // Writes a text report of the file's header and points to reportPath; with both
  // streams, a MapInfo region of the points' extent and one attribute line.
  bool StatLas(const char* lasPath, const char* reportPath, XError* error = nullptr,
               std::ostream* region = nullptr, std::ostream* attributes = nullptr);

  const std::string& Path() const { return m_strPath; }
  void* Reader() const { return m_Reader; }
  const XLasHeader* Header() const { return m_Header; }
  bool Compressed() const { return m_nCompressed != 0; }
  // Points of the header: the 32-bit count, else the 64-bit one.
  uint64_t PointCount() const;
  // GPS time range of the points of the last LoadPoints call.
  double GpsMin() const;
  double GpsMax() const;

  // The class of a point as its format holds it (8-bit in formats 6 to 10, 5-bit
  // before), and its scan angle in degrees.
  static unsigned PointClass(const XLasPoint& point, bool extended);
  static double PointAngle(const XLasPoint& point, bool extended);
  // The local date of a GPS time (adjusted standard GPS seconds), as the C library's
  // ctime writes it, line feed included; empty when the time lies out of reach.
  static std::string GpsDate(double gps);
  // A fixed-size text of the header, up to its first NUL.
  static std::string FixedText(const char* text, size_t size);

 private:
  bool Extended() const { return m_Header != nullptr && (m_Header->point_data_format & 63) >= 6; }
  bool OpenReader(const char* path, XError* error, const char* origin);
  bool BuildBlocks(XError* error);
  bool BuildGrid(XError* error);
  void CloseReader();

  mutable std::mutex m_Mutex;  // guards the reader and the GPS range
  std::string m_strPath;
  void* m_Reader = nullptr;
  XLasHeader* m_Header = nullptr;
  XLasPoint* m_Point = nullptr;
  int m_nCompressed = 0;
  double m_GpsMin = 0.0;
  double m_GpsMax = 0.0;
};
