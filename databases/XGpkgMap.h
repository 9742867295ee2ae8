// A GeoPackage file opened as a source: one SQLite connection to the file for as long
// as the source lives. Opening reads the catalogue (gpkg_contents, gpkg_geometry_columns
// and each table's primary key); loading turns every features table into a class of a
// layer named after the file, and every row into an object that keeps its frame (from
// the blob's envelope, else from its geometry) and its feature id. Vertices and
// attributes are fetched by feature id when an object is used (XGpkgVector).
//
// Nothing is ever written to the file. The file is opened read-write without the
// create flag, so a missing file is refused rather than created.
//
// Threads: the render thread loads and unloads geometry while the GUI thread reads
// attributes of objects of the same source. One lock per source serialises the
// connection, the current table and its attribute columns; each per-object operation
// holds it from its table look-up to its last result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "XFrame.h"
#include "XGeoMap.h"

class XGeoBase;
class XGeoClass;
class XGpkgVector;
struct sqlite3;
struct sqlite3_stmt;

// One entry of the catalogue.
struct XGpkgTable {
  std::string TableName;   // table_name of gpkg_contents
  std::string DataType;    // data_type of gpkg_contents; only "features" tables load
  std::string GeomColumn;  // column_name of gpkg_geometry_columns; "" without a row there
  std::string GeomType;    // geometry_type_name of gpkg_geometry_columns
  std::string KeyColumn;   // first column of the primary key; "" when there is none
  bool Z = false;          // z of gpkg_geometry_columns is not 0
};

class XGpkgMap : public XGeoMap {
 public:
  XGpkgMap();
  ~XGpkgMap() override;

  // Opens the file and reads its catalogue. False when the file cannot be opened; a
  // file that is not a GeoPackage opens and has no table.
  bool Open(const char* path);
  bool ReadContents();
  bool ReadGeometryColumns();
  bool ReadPrimaryKeys();
  // One class per features table in the layer named after the file (classes of the
  // same names already in the base are shared); false only without a connection.
  bool ReadTables(XGeoBase* base);
  // The objects of one table: one per row whose blob gives a finite frame and whose
  // kind has a class. Always true.
  bool ReadTable(int index, XGeoClass* cls);

  // Size of the blob's header by its envelope indicator (8, 40, 56, 56, 72; 8 for the
  // invalid indicators 5 to 7); 0 when the blob is shorter than that header.
  static int BlobHeaderSize(const unsigned char* blob, size_t size);
  // False unless the blob starts with "GP" and holds its whole header. Sets the frame
  // from the envelope, or from the geometry when there is none (a refused geometry
  // leaves it as it was); sets zmin and zmax from a Z envelope, or from the Z values
  // of the geometry decoded for the frame, and leaves them untouched otherwise.
  static bool ReadBlobHeader(const unsigned char* blob, size_t size, XFrame& frame, double& zmin,
                             double& zmax);

  // Per-object operations (XGpkgVector).
  // Makes the class's table the current one: the table whose name equals the class's.
  bool FindTable(XGeoClass* cls);
  // FindTable, then the attribute columns of that table: every column in table order
  // but the key and the geometry.
  bool ReadFieldNames(XGeoClass* cls);
  // The geometry of the row of that feature id, handed to the object's SetGeom;
  // false when no row holds a decodable geometry.
  bool LoadGeom(int64_t id, XGpkgVector* object);
  // The same: a blob's geometry comes whole, Z included.
  bool LoadGeom2D(int64_t id, XGpkgVector* object) { return LoadGeom(id, object); }
  // Appends name, value pairs of the row's attribute columns to list. True with
  // nothing appended when the table has no attribute column or the row is absent.
  bool ReadAttributes(int64_t id, std::vector<std::string>& list, XGeoClass* cls);

  // The lock of the source's shared state; the objects hold it while they unload.
  std::recursive_mutex& Lock() const { return m_Lock; }

  const std::string& Path() const { return m_Path; }
  const std::vector<XGpkgTable>& Tables() const { return m_Tables; }

 private:
  // Statements of one table, prepared at their first use and reset between uses.
  struct Statements {
    sqlite3_stmt* Geom = nullptr;          // the geometry of a feature id
    sqlite3_stmt* Info = nullptr;          // pragma_table_info of the table
    sqlite3_stmt* Attrs = nullptr;         // the attribute columns of a feature id
    std::vector<std::string> AttrColumns;  // the columns Attrs was prepared for
  };

  bool FindTableLocked(XGeoClass* cls);
  bool ReadFieldNamesLocked(XGeoClass* cls);
  sqlite3_stmt* Prepare(const std::string& sql) const;
  void FinalizeStatements();

  sqlite3* m_Db = nullptr;
  std::string m_Path;
  std::vector<XGpkgTable> m_Tables;
  std::vector<Statements> m_Statements;  // one per table
  XGeoClass* m_CurrentClass = nullptr;   // not owned
  int32_t m_CurrentTable = -1;
  std::vector<std::string> m_AttrColumns;  // of the current table
  mutable std::recursive_mutex m_Lock;
};

// The import entry: a new source for the file, added to parent when one is given, else
// to the base. False, with nothing left behind, when the file cannot be opened.
bool ImportGpkg(XGeoBase* base, const char* path, XGeoMap* parent = nullptr);
