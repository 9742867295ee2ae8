#include "XGpkgMap.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

#include "XEndian.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGpkgVector.h"
#include "XNumberText.h"
#include "XPath.h"
#include "XWKBGeom.h"

namespace {

// Catalogue names go into statements as quoted identifiers.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     size_t(sqlite3_column_bytes(stmt, column)));
}

// Resets a cached statement when it goes out of scope, so that the next use starts
// from its first row with no binding left over.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : m_Stmt(stmt) {}
  ~StatementUse() {
    if (m_Stmt) {
      sqlite3_reset(m_Stmt);
      sqlite3_clear_bindings(m_Stmt);
    }
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* m_Stmt;
};

// A statement prepared for one pass over its rows, finalized afterwards.
class OneShot {
 public:
  OneShot(sqlite3* db, const std::string& sql) {
    if (db && sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_Stmt, nullptr) != SQLITE_OK)
      m_Stmt = nullptr;
  }
  ~OneShot() { sqlite3_finalize(m_Stmt); }
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;
  sqlite3_stmt* Get() const { return m_Stmt; }
  bool Step() const { return m_Stmt && sqlite3_step(m_Stmt) == SQLITE_ROW; }

 private:
  sqlite3_stmt* m_Stmt = nullptr;
};

void InitialiseSqlite() {
  // Initialised once for every source, never shut down: other sources may hold
  // connections until the program ends.
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_initialize(); });
}

// Header and geometry of one blob. The geometry is decoded when the header has no
// envelope (for the frame) or when the caller asks for its type code (the rows of a
// table declared "GEOMETRY"); once in either case.
bool ReadHeader(const unsigned char* blob, size_t size, XFrame& frame, double& zmin, double& zmax,
                int32_t* typeCode) {
  if (!blob || size < 8 || blob[0] != 'G' || blob[1] != 'P') return false;
  const int header = XGpkgMap::BlobHeaderSize(blob, size);
  if (header == 0) return false;
  const int indicator = (blob[3] >> 1) & 7;
  const bool envelope = indicator >= 1 && indicator <= 4;
  if (envelope) {
    // The envelope holds the X bounds before the Y bounds.
    frame = XFrame(XEndian::LittleDouble(blob + 8), XEndian::LittleDouble(blob + 24),
                   XEndian::LittleDouble(blob + 16), XEndian::LittleDouble(blob + 32));
    if (indicator == 2 || indicator == 4) {
      zmin = XEndian::LittleDouble(blob + 40);
      zmax = XEndian::LittleDouble(blob + 48);
    }
  }
  if (envelope && !typeCode) return true;
  XWKBGeom wkb(true);
  if (!wkb.Read(blob + header, size - size_t(header))) return true;
  if (typeCode) *typeCode = wkb.TypeCode;
  if (!envelope) {
    wkb.Frame(frame);
    wkb.ZRange(zmin, zmax);
  }
  return true;
}

// The objects of each kind, created with the row's frame (and Z range); a GeoPackage
// object learns its point count when it loads.
using Maker = XGeoVector* (*)(XGpkgMap* source, const int64_t& id, const XFrame& frame,
                              uint32_t points, double zmin, double zmax);

template <class T>
constexpr Maker Make = XDbNewObject<T, XGpkgMap, int64_t>;

// Kinds come from the table's declared type, or from each row's WKB type code in a
// table declared "GEOMETRY". Polygons always take the multipolygon classes, so that
// their rings stay parts.
struct KindClasses {
  int32_t kind;
  Maker flat;   // in a table without Z
  Maker solid;  // in a table with Z
};

const KindClasses kKinds[] = {
    {1, Make<XGpkgPoint2D>, Make<XGpkgPoint3D>},
    {2, Make<XGpkgLine2D>, Make<XGpkgLine3D>},
    {3, Make<XGpkgMPoly2D>, Make<XGpkgMPoly3D>},
    {4, Make<XGpkgMPoint2D>, Make<XGpkgMPoint3D>},
    {5, Make<XGpkgMLine2D>, Make<XGpkgMLine3D>},
    {6, Make<XGpkgMPoly2D>, Make<XGpkgMPoly3D>},
    {1001, Make<XGpkgPoint3D>, Make<XGpkgPoint3D>},
    {1002, Make<XGpkgLine3D>, Make<XGpkgLine3D>},
    {1003, Make<XGpkgMPoly3D>, Make<XGpkgMPoly3D>},
    {1004, Make<XGpkgMPoint3D>, Make<XGpkgMPoint3D>},
    {1005, Make<XGpkgMLine3D>, Make<XGpkgMLine3D>},
    {1006, Make<XGpkgMPoly3D>, Make<XGpkgMPoly3D>},
};

Maker MakerOf(int32_t kind, bool z) {
  for (const KindClasses& k : kKinds)
    if (k.kind == kind) return z ? k.solid : k.flat;
  return nullptr;
}

// The declared type of a table, compared exactly; -1 for "GEOMETRY" (kind of each
// row), 0 for any other text.
int32_t DeclaredKind(const std::string& type) {
  static const struct {
    const char* name;
    int32_t kind;
  } kDeclared[] = {{"POINT", 1},           {"LINESTRING", 2},   {"POLYGON", 6},  {"MULTIPOINT", 4},
                   {"MULTILINESTRING", 5}, {"MULTIPOLYGON", 6}, {"GEOMETRY", -1}};
  for (const auto& d : kDeclared)
    if (type == d.name) return d.kind;
  return 0;
}

bool FiniteFrame(const XFrame& f) {
  return std::isfinite(f.Xmin) && std::isfinite(f.Ymin) && std::isfinite(f.Xmax) &&
         std::isfinite(f.Ymax);
}

}  // namespace

XGpkgMap::XGpkgMap() { Utf8 = true; }

XGpkgMap::~XGpkgMap() {
  FinalizeStatements();
  if (m_Db) sqlite3_close(m_Db);
  m_Db = nullptr;
}

void XGpkgMap::FinalizeStatements() {
  for (Statements& s : m_Statements) {
    sqlite3_finalize(s.Geom);
    sqlite3_finalize(s.Info);
    sqlite3_finalize(s.Attrs);
  }
  m_Statements.clear();
}

sqlite3_stmt* XGpkgMap::Prepare(const std::string& sql) const {
  sqlite3_stmt* stmt = nullptr;
  if (!m_Db ||
      sqlite3_prepare_v2(m_Db, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return stmt;
}

bool XGpkgMap::Open(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!path) return false;
  InitialiseSqlite();
  FinalizeStatements();
  if (m_Db) sqlite3_close(m_Db);
  m_Db = nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  m_Db = db;
  // A double-quoted name that matches no column is an error, not a string literal: a
  // catalogue that names a missing column then gives no row instead of wrong ones.
  sqlite3_db_config(m_Db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(m_Db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  m_Path = path;
  m_Tables.clear();
  m_CurrentClass = nullptr;
  m_CurrentTable = -1;
  m_AttrColumns.clear();
  return ReadContents() && ReadGeometryColumns() && ReadPrimaryKeys();
}

bool XGpkgMap::ReadContents() {
  if (!m_Db) return false;
  OneShot query(m_Db, "SELECT table_name, data_type FROM gpkg_contents ;");
  while (query.Step()) {
    XGpkgTable table;
    table.TableName = ColumnText(query.Get(), 0);
    table.DataType = ColumnText(query.Get(), 1);
    m_Tables.push_back(table);
  }
  m_Statements.resize(m_Tables.size());
  return true;
}

bool XGpkgMap::ReadGeometryColumns() {
  if (!m_Db) return false;
  OneShot query(m_Db,
                "SELECT column_name, geometry_type_name, z FROM gpkg_geometry_columns "
                "WHERE table_name = ?1 ;");
  if (!query.Get()) return true;
  for (XGpkgTable& table : m_Tables) {
    if (table.DataType != "features") continue;
    sqlite3_reset(query.Get());
    sqlite3_bind_text(query.Get(), 1, table.TableName.data(), int(table.TableName.size()),
                      SQLITE_TRANSIENT);
    while (query.Step()) {
      table.GeomColumn = ColumnText(query.Get(), 0);
      table.GeomType = ColumnText(query.Get(), 1);
      table.Z = sqlite3_column_int(query.Get(), 2) != 0;
    }
  }
  return true;
}

bool XGpkgMap::ReadPrimaryKeys() {
  if (!m_Db) return false;
  OneShot query(m_Db, "SELECT name FROM pragma_table_info(?1) WHERE pk = 1 ;");
  if (!query.Get()) return true;
  for (XGpkgTable& table : m_Tables) {
    sqlite3_reset(query.Get());
    sqlite3_bind_text(query.Get(), 1, table.TableName.data(), int(table.TableName.size()),
                      SQLITE_TRANSIENT);
    if (query.Step()) table.KeyColumn = ColumnText(query.Get(), 0);
  }
  return true;
}

bool XGpkgMap::ReadTables(XGeoBase* base) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Db) return false;
  if (!base) return true;
  const std::string layer = XPath().BaseName(m_Path.c_str(), false);
  for (size_t i = 0; i < m_Tables.size(); i++) {
    if (m_Tables[i].DataType != "features") continue;
    XGeoClass* cls = base->AddClass(layer, m_Tables[i].TableName);
    if (cls) ReadTable(int(i), cls);
  }
  return true;
}

bool XGpkgMap::ReadTable(int index, XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (index < 0 || size_t(index) >= m_Tables.size() || !cls) return true;
  const XGpkgTable& table = m_Tables[size_t(index)];
  const int32_t declared = DeclaredKind(table.GeomType);
  if (declared == 0 || table.KeyColumn.empty() || table.GeomColumn.empty()) return true;

  OneShot rows(m_Db, "SELECT " + Quoted(table.KeyColumn) + ", " + Quoted(table.GeomColumn) +
                         " FROM " + Quoted(table.TableName));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  while (rows.Step()) {
    sqlite3_stmt* row = rows.Get();
    const int64_t id = sqlite3_column_int64(row, 0);
    const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(row, 1));
    const size_t size = size_t(sqlite3_column_bytes(row, 1));
    // A frame that nothing sets stays not finite, and its row gives no object.
    XFrame frame(nan, nan, nan, nan);
    double zmin = XGEO_NO_DATA, zmax = XGEO_NO_DATA;
    int32_t kind = declared;
    if (!ReadHeader(blob, size, frame, zmin, zmax, declared < 0 ? &kind : nullptr)) continue;
    if (!FiniteFrame(frame)) continue;
    const Maker make = MakerOf(kind, table.Z);
    if (!make) continue;
    XGeoVector* object = make(this, id, frame, 0, zmin, zmax);
    if (!object) continue;
    Objects.push_back(object);
    object->OwnerClass = cls;
    cls->AddVector(object);
    Bounds.Union(frame);
  }
  return true;
}

int XGpkgMap::BlobHeaderSize(const unsigned char* blob, size_t size) {
  static const int kSizes[8] = {8, 40, 56, 56, 72, 8, 8, 8};
  if (!blob || size < 4) return 0;
  const int header = kSizes[(blob[3] >> 1) & 7];
  return size < size_t(header) ? 0 : header;
}

bool XGpkgMap::ReadBlobHeader(const unsigned char* blob, size_t size, XFrame& frame, double& zmin,
                              double& zmax) {
  return ReadHeader(blob, size, frame, zmin, zmax, nullptr);
}

bool XGpkgMap::FindTable(XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return FindTableLocked(cls);
}

bool XGpkgMap::FindTableLocked(XGeoClass* cls) {
  if (!cls) return false;
  // The current class keeps its table while its name still matches: a class renamed
  // since, or a new class at the address of a deleted one, is looked up again.
  const std::string name = cls->Name();
  if (cls == m_CurrentClass && m_Tables[size_t(m_CurrentTable)].TableName == name) return true;
  for (size_t i = 0; i < m_Tables.size(); i++) {
    if (m_Tables[i].TableName != name) continue;
    m_CurrentClass = cls;
    m_CurrentTable = int32_t(i);
    return true;
  }
  return false;
}

bool XGpkgMap::ReadFieldNames(XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return ReadFieldNamesLocked(cls);
}

bool XGpkgMap::ReadFieldNamesLocked(XGeoClass* cls) {
  if (!FindTableLocked(cls)) return false;
  m_AttrColumns.clear();
  const XGpkgTable& table = m_Tables[size_t(m_CurrentTable)];
  Statements& s = m_Statements[size_t(m_CurrentTable)];
  if (!s.Info) s.Info = Prepare("SELECT name FROM pragma_table_info(?1) ;");
  if (!s.Info) return true;
  StatementUse use(s.Info);
  sqlite3_bind_text(s.Info, 1, table.TableName.data(), int(table.TableName.size()),
                    SQLITE_TRANSIENT);
  while (sqlite3_step(s.Info) == SQLITE_ROW) {
    std::string name = ColumnText(s.Info, 0);
    if (name != table.KeyColumn && name != table.GeomColumn) m_AttrColumns.push_back(name);
  }
  return true;
}

bool XGpkgMap::LoadGeom(int64_t id, XGpkgVector* object) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!object || !FindTableLocked(object->Class())) return false;
  const XGpkgTable& table = m_Tables[size_t(m_CurrentTable)];
  Statements& s = m_Statements[size_t(m_CurrentTable)];
  if (!s.Geom && !table.KeyColumn.empty() && !table.GeomColumn.empty())
    s.Geom = Prepare("SELECT " + Quoted(table.GeomColumn) + " FROM " + Quoted(table.TableName) +
                     " WHERE " + Quoted(table.KeyColumn) + " = ?1");
  if (!s.Geom) return false;
  StatementUse use(s.Geom);
  sqlite3_bind_int64(s.Geom, 1, id);
  while (sqlite3_step(s.Geom) == SQLITE_ROW) {
    const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(s.Geom, 0));
    const size_t size = size_t(sqlite3_column_bytes(s.Geom, 0));
    const int header = BlobHeaderSize(blob, size);
    if (header == 0) continue;
    XWKBGeom wkb(false);
    if (!wkb.Read(blob + header, size - size_t(header))) continue;
    object->SetGeom(wkb.NbPoint, wkb.XY, wkb.Z, wkb.NbPart, wkb.Parts);
    return true;
  }
  return false;
}

bool XGpkgMap::ReadAttributes(int64_t id, std::vector<std::string>& list, XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!ReadFieldNamesLocked(cls)) return false;
  // A table of key and geometry only has nothing to query.
  if (m_AttrColumns.empty()) return true;
  const XGpkgTable& table = m_Tables[size_t(m_CurrentTable)];
  Statements& s = m_Statements[size_t(m_CurrentTable)];
  if (s.Attrs && s.AttrColumns != m_AttrColumns) {
    sqlite3_finalize(s.Attrs);
    s.Attrs = nullptr;
  }
  if (!s.Attrs && !table.KeyColumn.empty()) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < m_AttrColumns.size(); i++)
      sql += (i ? ", " : "") + Quoted(m_AttrColumns[i]);
    sql += " FROM " + Quoted(table.TableName) + " WHERE " + Quoted(table.KeyColumn) + " = ?1";
    s.Attrs = Prepare(sql);
    s.AttrColumns = m_AttrColumns;
  }
  if (!s.Attrs) return true;
  StatementUse use(s.Attrs);
  sqlite3_bind_int64(s.Attrs, 1, id);
  while (sqlite3_step(s.Attrs) == SQLITE_ROW) {
    const int count = sqlite3_column_count(s.Attrs);
    if (size_t(count) != m_AttrColumns.size()) break;
    for (int i = 0; i < count; i++) {
      list.push_back(m_AttrColumns[size_t(i)]);
      switch (sqlite3_column_type(s.Attrs, i)) {
        case SQLITE_INTEGER:
          list.push_back(std::to_string(sqlite3_column_int64(s.Attrs, i)));
          break;
        case SQLITE_FLOAT:
          list.push_back(XRealText(sqlite3_column_double(s.Attrs, i)));
          break;
        case SQLITE_TEXT:
          list.push_back(ColumnText(s.Attrs, i));
          break;
        case SQLITE_BLOB:
          list.push_back("Blob");
          break;
        case SQLITE_NULL:
          list.push_back("Null");
          break;
        default:
          list.push_back("*");
          break;
      }
    }
  }
  return true;
}

bool ImportGpkg(XGeoBase* base, const char* path, XGeoMap* parent) {
  if (!base && !parent) return false;
  XGpkgMap* source = new (std::nothrow) XGpkgMap;
  if (!source) return false;
  if (!source->Open(path) || !source->ReadTables(base)) {
    source->DeleteAll();  // takes any object out of its class first
    delete source;
    return false;
  }
  if (parent)
    parent->AddObject(source);
  else
    base->AddMap(source);
  return true;
}
