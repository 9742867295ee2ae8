// The spatial tables of a PostgreSQL/PostGIS database opened as a source, through one
// libpq connection. Each loaded table becomes a class named "schema.table" in the
// layer "PostgreSQL_" + database name, and each row an object that keeps its frame,
// point count, Z range and key; its geometry (WKB) and its attributes are fetched by
// key when it is used (XPostgreVector).
//
// Texts at this interface are Latin-1, as the rest of the program has them; on the wire
// they are UTF-8: names and conditions sent are converted from Latin-1, names and
// values received are converted to Latin-1 (a character outside it becomes "?"). Keys
// keep the server's bytes and go back unchanged, so that every row stays reachable.
//
// The source never writes: its connections default to read-only transactions, the
// table loading runs in a read-only transaction, and the user's condition travels in a
// single-statement request, inside parentheses of its own after the extent clause.
//
// Threads: the render thread loads geometry while the GUI thread reads attributes or
// loads tables. One lock per source serialises the connection, the current class and
// the column caches: each per-object operation holds it from its class change to its
// last result, each table load from "BEGIN" to "END"; it is free between tables.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "XFrame.h"
#include "XGeoMap.h"

class XGeoBase;
class XGeoClass;
class XPostgreResult;
class XPostgreVector;
class XWait;
struct pg_conn;
struct pg_result;

class XPostgreMap : public XGeoMap {
 public:
  XPostgreMap();
  ~XPostgreMap() override;

  // Opens the connection. The five values are UTF-8, as the server compares user and
  // database names and as SCRAM and md5 check the password (an accented name sent in
  // Latin-1 would never log in); a port of fewer than two characters is left out. The source is
  // then named after the database, in Latin-1 as every name of this interface.
  bool Connect(const char* server, const char* port, const char* database, const char* user,
               const char* password);
  // Appends "schema.table" of every spatial table; false when the catalogue cannot be read.
  bool TableNames(std::vector<std::string>& out);
  // The connection dialog's list, one "schema.table|estimate|key|geom|geom2|..." per
  // table with a primary key: the row estimate of the table itself (-1 for a table never
  // analysed), the first key column, its geometry columns sorted.
  bool ListTables(std::vector<std::string>& out);
  // Loads the listed tables (all spatial tables without a list) into classes of the
  // base; geomColumns gives the geometry column of each listed table when both lists
  // have the same size. An all-zero extent means no spatial restriction; a condition of
  // fewer than two characters means none. False only when the catalogue cannot be read
  // or a class cannot be made; a table that fails to load leaves its class as it is.
  // A cancel through the wait stops after the current table, with true.
  bool ReadTables(XGeoBase* base, XFrame* extent, XWait* wait,
                  const std::vector<std::string>* tables,
                  const std::vector<std::string>* geomColumns, const std::string& condition);
  // One table into one class, through a server-side cursor.
  bool ReadTable(XGeoClass* cls, XFrame* extent, const std::string& condition);
  // The class's geometry and key columns (Latin-1); "" when not found.
  std::string GeometryColumn(XGeoClass* cls);
  std::string KeyColumn(XGeoClass* cls);

  // Per-object operations (XPostgreVector). PrepareClass makes the class current.
  bool PrepareClass(XGeoClass* cls);
  bool LoadGeom(const std::string& key, XPostgreVector* object);
  // X and Y only: the server drops Z; falls back on LoadGeom when it refuses.
  bool LoadGeom2D(const std::string& key, XPostgreVector* object);
  // Every column of the row but the geometry column, name then value (NULL as "").
  bool ReadAttributes(const std::string& key, std::vector<std::string>& out, XGeoClass* cls);

  std::recursive_mutex& Lock() const { return m_Lock; }
  bool Connected() const { return m_Conn != nullptr; }

 private:
  // A catalogue name remembered for a class, with the class name it was found for: a
  // renamed class, or a new class at the address of a deleted one, is looked up again.
  struct Cached {
    std::string className;
    std::string column;  // UTF-8
  };

  // The schema and the table of a class name, split at its first ".", as UTF-8.
  static bool SplitName(XGeoClass* cls, std::string& schema, std::string& table);
  std::string QuoteIdentifier(const std::string& name) const;
  pg_result* Exec(const std::string& sql, const std::vector<std::string>& params = {},
                  int resultFormat = 0) const;
  // A per-object statement: when it fails on a connection that turns out broken, the
  // connection is reset once and the statement runs again.
  pg_result* ExecObject(const std::string& sql, const std::string& key, int resultFormat);
  std::string WireGeometryColumn(XGeoClass* cls);
  std::string WireKeyColumn(XGeoClass* cls);
  std::string FindKey(const std::string& schema, const std::string& table) const;
  std::vector<std::string> FindGeometryColumns(const std::string& schema,
                                               const std::string& table) const;
  // Decodes the WKB of the first row into the object; false for no row, NULL or a
  // refused geometry.
  static bool TakeWkb(const XPostgreResult& result, XPostgreVector* object);

  pg_conn* m_Conn = nullptr;
  XGeoClass* m_CurrentClass = nullptr;  // not owned
  std::string m_CurrentName;            // its name when it became current
  std::string m_TableId;                // "schema"."table" of the current class
  std::string m_GeomColumn;             // of the current class, UTF-8
  std::string m_KeyColumn;              // of the current class, UTF-8
  std::map<XGeoClass*, Cached> m_GeomColumns;
  std::map<XGeoClass*, Cached> m_KeyColumns;
  mutable std::recursive_mutex m_Lock;
};
