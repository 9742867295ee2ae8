// The source that a Shapefile triple becomes in the data base. Reading the .shp keeps,
// per record, only what finds the shape again (frame, counts, row, file position);
// coordinates are read on demand through the process-wide file pool. Attributes come
// from the .dbf, opened on first need; a .cpg beside it may declare them UTF-8.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "XFile.h"
#include "XGeoMap.h"
#include "XShapefileRecord.h"

class XDBaseFile;
class XError;
class XGeodConverter;
class XGeoBase;
class XGeoClass;

class XShapefile : public XGeoMap {
 public:
  XShapefile();
  // Deletes the table and closes the .shp before the objects go.
  ~XShapefile() override;

  // The bounds of the main header.
  double XMin() const override { return m_Header.Xmin; }
  double XMax() const override { return m_Header.Xmax; }
  double YMin() const override { return m_Header.Ymin; }
  double YMax() const override { return m_Header.Ymax; }
  double ZMin() const override { return m_Header.Zmin; }
  double ZMax() const override { return m_Header.Zmax; }

  // Reads the header and walks the records, one object per record that is not a null
  // shape when the file's shape type has a class. Errors, with false: "XShapefile::Read"
  // code 3 (open), "XShapefile::Read (m_Header)" code 5. A record too short for its
  // counts, or whose box or point is not finite, gets no object and an Alert
  // ("XShapefile::Read", 7); its row still counts, and an Info sums up the records
  // refused as not finite. A record that cannot be had whole (a cut file, a content
  // length that points nowhere) ends the walk: every record before it is kept, and an
  // Alert (7) and an Info say how many records were lost (from the .shx or the .dbf)
  // and why; the result is still true.
  bool Read(const char* path, XError* error = nullptr);
  // Puts every object into the class and gives the class the schema of the .dbf; a
  // table that cannot be read is reported to the sink.
  void SetClass(XGeoClass* cls, XError* error = nullptr);
  // Opens the .dbf and reads the .cpg on the first call; true at once afterwards. The
  // .cpg declares UTF-8 text by its first word, "UTF-8" or "utf-8", after a byte-order
  // mark if it has one.
  bool OpenDBase(XError* error = nullptr);
  // The name, value pairs of a row of the .dbf.
  bool ReadAttributes(uint32_t row, std::vector<std::string>& list);
  // The 0-based column of the field; 0 when the table cannot be opened, -1 when absent.
  int FindField(const std::string& name, bool noCase);
  // A new empty record, for the reprojection.
  virtual XShapefileRecord* NewRecord();

  // Writes the held records (XShapefileRecord objects, in order) as path + ".shp" and
  // ".shx"; m_Header becomes the header of the .shx. No record: true, no file. The
  // shape type is that of the first record that is not a null shape; a record of
  // another type stops the write before any file is opened (Error "XShapefile::Write",
  // code 10). Errors: code 3 (open), "XShapefile::Write (m_Header)" code 6.
  bool Write(const char* path, XError* error = nullptr);
  // Copies the .shp at input into output's .shp and .shx with every X, Y converted,
  // one record at a time. The reports of Read for the opening and the header, and code
  // 7 for a record header that cannot be read (the records before it are written). A
  // record that does not decode, or whose points the converter refuses (Alert
  // "XShapefileRecord::Convert" 2), is written as a null shape. True when the output
  // was written and every point converted.
  bool Convert(const char* input, const char* output, XGeodConverter* converter,
               XError* error = nullptr);

  const std::string& Path() const { return m_strPath; }
  const XShapefileHeader& Header() const { return m_Header; }
  // The pooled .shp stream; callers hold an XFileLock on it across their seek and
  // reads, and the objects of the source hold it while they load or free geometry.
  XFile& ShpFile() { return m_File; }

 private:
  // Opens the .shp and reads its header; the size of the file.
  bool ReadHeader(XError* error, uint64_t& fileSize);

  std::string m_strPath;
  XShapefileHeader m_Header;
  XFile m_File;
  XDBaseFile* m_DBase = nullptr;
  std::mutex m_DBaseMutex;  // the first opening of the table happens once
};

// Reads the .shp into a new source, puts its objects into the class named after the
// file in the layer named after its folder, and adds the source to the parent map or,
// without one, to the base. The class, or null when the file cannot be read. The reports
// of the reading (lost or refused records) go to the sink, the program's error log.
XGeoClass* ImportShapefile(XGeoBase* base, const std::string& path, XGeoMap* parent = nullptr,
                           XError* error = nullptr);

// The path itself when a file is there; else the file of that folder whose name
// matches ignoring case (Windows triples often carry upper-case side files); else the
// path unchanged.
std::string XShapefileSideFile(const std::string& path);
