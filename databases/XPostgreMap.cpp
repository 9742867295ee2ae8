/*
 * Reads the spatial tables of a PostGIS database into light objects and fetches their geometry and
 * attributes later, by key. ReadTables picks tables from the catalogue and passes each to
 * ReadTable, which streams rows through a cursor and creates an object per usable row. LoadGeom,
 * LoadGeom2D and ReadAttributes first call PrepareClass, which sets the table and column names
 * that their statements are built from. These current names, the column caches and the connection
 * are shared state, guarded by one recursive lock because the locked methods call each other. The
 * private Wire and Find helpers take no lock themselves.
 */
#include "XPostgreMap.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <type_traits>

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XNumberText.h"
#include "XPostgreConnector.h"
#include "XPostgreResult.h"
#include "XPostgreVector.h"
#include "XStringTool.h"
#include "XWKBGeom.h"
#include "XWait.h"

namespace {

// Rows fetched from the cursor per exchange with the server.
constexpr int kFetchRows = 10000;

std::string ToWire(const std::string& latin1) { return XStringTool::Latin1ToUtf8(latin1); }
std::string FromWire(const std::string& utf8) { return XStringTool::Utf8ToLatin1(utf8); }

// "BOX3D(xmin ymin zmin,xmax ymax zmax)" in the C locale; values that do not parse stay 0.
void ReadBox(const std::string& text, double v[6]) {
  // Zeroed first, so that an early return leaves defined numbers. "BOX3D(1 2 0,3 4 5)" gives 1, 2,
  // 0, 3, 4, 5: the minimum corner in 0 to 2, the maximum in 3 to 5.
  for (int i = 0; i < 6; i++) v[i] = 0.0;
  const char* p = text.c_str();
  const char* end = p + text.size();
  const char* open = std::strchr(p, '(');
  if (!open) return;
  p = open + 1;
  for (int i = 0; i < 6 && p < end; i++) {
    while (p < end && (*p == ' ' || *p == ',')) p++;
    double value = 0.0;
    auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc()) return;
    v[i] = value;
    p = r.ptr;
  }
}

// from_chars leaves n untouched on failure, so text without leading digits, or a number beyond 32
// bits, gives 0.
uint32_t ReadCount(const std::string& text) {
  uint32_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// The objects of each kind, created unloaded with the row's frame, point count, key and,
// for the 3D kinds, its Z range.
using Maker = XGeoVector* (*)(XPostgreMap* source, const std::string& key, const XFrame& frame,
                              uint32_t points, double zmin, double zmax);

template <class T>
constexpr Maker Make = XDbNewObject<T, XPostgreMap, std::string>;

// Polygons take the multipolygon classes, so that their rings stay parts.
struct KindClasses {
  const char* kind;
  Maker flat;
  Maker solid;
};

// Kinds are matched by exact, upper-case text. "GEOMETRY" has no entry because it names no single
// kind: the rows of such a table are looked up one by one.
const KindClasses kKinds[] = {
    {"POINT", Make<XPostgrePoint2D>, Make<XPostgrePoint3D>},
    {"LINESTRING", Make<XPostgreLine2D>, Make<XPostgreLine3D>},
    {"POLYGON", Make<XPostgreMPoly2D>, Make<XPostgreMPoly3D>},
    {"MULTIPOINT", Make<XPostgreMPoint2D>, Make<XPostgreMPoint3D>},
    {"MULTILINESTRING", Make<XPostgreMLine2D>, Make<XPostgreMLine3D>},
    {"MULTIPOLYGON", Make<XPostgreMPoly2D>, Make<XPostgreMPoly3D>},
};

// Returns a pointer into the static table, or null for a kind that is not listed, such as
// "GEOMETRYCOLLECTION".
const KindClasses* KindOf(const std::string& kind) {
  for (const KindClasses& k : kKinds)
    if (kind == k.kind) return &k;
  return nullptr;
}

bool IsZeroFrame(const XFrame& f) {
  return f.Xmin == 0.0 && f.Ymin == 0.0 && f.Xmax == 0.0 && f.Ymax == 0.0;
}

}  // namespace

XPostgreMap::XPostgreMap() = default;

XPostgreMap::~XPostgreMap() {
  if (m_Conn) PQfinish(m_Conn);
  m_Conn = nullptr;
}

// The old connection is closed before the new one is tried, so a failed attempt leaves the source
// unconnected, still under its earlier name.
bool XPostgreMap::Connect(const char* server, const char* port, const char* database,
                          const char* user, const char* password) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_Conn) PQfinish(m_Conn);
  m_Conn = XPostgreConnect(server, port, database, user, password);
  if (!m_Conn) return false;
  SetName(FromWire(database ? database : ""));
  return true;
}

// Identifiers cannot travel as $1 parameters, so they are quoted into the SQL text: my"tab becomes
// "my""tab", outer quotes included. libpq needs the connection for its encoding; without one, or
// for bytes invalid in that encoding, the result is empty.
std::string XPostgreMap::QuoteIdentifier(const std::string& name) const {
  if (!m_Conn) return std::string();
  char* quoted = PQescapeIdentifier(m_Conn, name.data(), name.size());
  if (!quoted) return std::string();
  std::string out(quoted);
  PQfreemem(quoted);
  return out;
}

// Runs one statement with its parameters sent as text. The null type list lets the server infer
// each type, so a key read as text also matches an integer column. A resultFormat of 1 asks for
// binary columns, 0 for text. The caller owns the result, which is null without a connection.
PGresult* XPostgreMap::Exec(const std::string& sql, const std::vector<std::string>& params,
                            int resultFormat) const {
  if (!m_Conn) return nullptr;
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const std::string& p : params) {
    // These pointers refer to the strings in params, which stay alive until PQexecParams returns.
    values.push_back(p.c_str());
    lengths.push_back(int(p.size()));
  }
  return PQexecParams(m_Conn, sql.c_str(), int(params.size()), nullptr, values.data(),
                      lengths.data(), nullptr, resultFormat);
}

// A statement that fails while the connection is still good, for instance on an SQL error, is
// returned as it is and not repeated.
PGresult* XPostgreMap::ExecObject(const std::string& sql, const std::string& key,
                                  int resultFormat) {
  PGresult* result = Exec(sql, {key}, resultFormat);
  if (PQresultStatus(result) == PGRES_TUPLES_OK || !m_Conn || PQstatus(m_Conn) == CONNECTION_OK)
    return result;
  // The server ended the connection (a restart, a terminated backend): one reset, and
  // the statement again. The connection keywords, UTF-8 included, survive the reset.
  PQclear(result);
  // The reset starts a new session, in which open transactions and cursors are gone. This path
  // therefore suits self-contained statements, not the fetches of ReadTable.
  PQreset(m_Conn);
  return Exec(sql, {key}, resultFormat);
}

// "public.roads.v2" gives the schema "public" and the table "roads.v2". A name without a dot
// returns false and leaves both outputs unchanged.
bool XPostgreMap::SplitName(XGeoClass* cls, std::string& schema, std::string& table) {
  if (!cls) return false;
  const std::string name = cls->Name();
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  schema = ToWire(name.substr(0, dot));
  table = ToWire(name.substr(dot + 1));
  return true;
}

bool XPostgreMap::TableNames(std::vector<std::string>& out) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // geometry_columns has one row per geometry column, so DISTINCT keeps a table with two of them
  // from being listed twice.
  XPostgreResult result(
      Exec("SELECT DISTINCT f_table_name, f_table_schema FROM geometry_columns "
           "ORDER BY f_table_schema, f_table_name"));
  if (!result.Rows()) return false;
  for (int i = 0; i < result.Count(); i++)
    out.push_back(FromWire(result.Value(i, 1)) + "." + FromWire(result.Value(i, 0)));
  return true;
}

std::vector<std::string> XPostgreMap::FindGeometryColumns(const std::string& schema,
                                                          const std::string& table) const {
  XPostgreResult result(
      Exec("SELECT f_geometry_column FROM geometry_columns WHERE f_table_schema = $1 AND "
           "f_table_name = $2",
           {schema, table}));
  std::vector<std::string> columns;
  for (int i = 0; i < result.Count(); i++) columns.push_back(result.Value(i, 0));
  return columns;
}

// Sorting by position in the index puts the leading key column first: a primary key on (b, a)
// gives "b", whatever the column order of the table. A table without a primary key, or a failed
// query, gives an empty string.
std::string XPostgreMap::FindKey(const std::string& schema, const std::string& table) const {
  XPostgreResult result(
      Exec("SELECT a.attname, format_type(a.atttypid, a.atttypmod) AS data_type "
           "FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
           "AND a.attnum = ANY(i.indkey) "
           "WHERE i.indrelid = (quote_ident($1) || '.' || quote_ident($2))::regclass "
           "AND i.indisprimary ORDER BY array_position(i.indkey::int2[], a.attnum)",
           {schema, table}));
  return result.Count() > 0 ? result.Value(0, 0) : std::string();
}

bool XPostgreMap::ListTables(std::vector<std::string>& out) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::vector<std::string> names;
  if (!TableNames(names)) return false;
  for (const std::string& name : names) {
    const size_t dot = name.find('.');
    const std::string schema = ToWire(name.substr(0, dot)), table = ToWire(name.substr(dot + 1));
    const std::string key = FindKey(schema, table);
    if (key.empty()) continue;  // a table without primary key cannot be read by key
    std::vector<std::string> columns = FindGeometryColumns(schema, table);
    std::sort(columns.begin(), columns.end());
    // unique drops only neighbouring duplicates, so it relies on the sort before it.
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::string geometry;
    for (const std::string& c : columns) geometry += FromWire(c) + "|";
    // The estimate of this very table; -1 when it was never analysed.
    XPostgreResult estimate(
        Exec("SELECT reltuples::bigint FROM pg_class "
             "WHERE oid = to_regclass(quote_ident($1) || '.' || quote_ident($2))",
             {schema, table}));
    const std::string rows = estimate.Count() > 0 ? estimate.Value(0, 0) : "0";
    // Each geometry column is followed by a bar, so the line ends with one:
    // "public.roads|1200|id|geom|".
    out.push_back(name + "|" + rows + "|" + FromWire(key) + "|" + geometry);
  }
  return true;
}

// Looks in the cache first, then in the catalogue, where the first column returned is taken.
// ReadTables may have stored a chosen column beforehand, and that one then wins. A failed lookup
// is not remembered, so the next call asks the server again. Callers hold the lock.
std::string XPostgreMap::WireGeometryColumn(XGeoClass* cls) {
  if (!cls) return std::string();
  const std::string name = cls->Name();
  auto found = m_GeomColumns.find(cls);
  if (found != m_GeomColumns.end() && found->second.className == name) return found->second.column;
  std::string schema, table;
  if (!SplitName(cls, schema, table)) return std::string();
  const std::vector<std::string> columns = FindGeometryColumns(schema, table);
  if (columns.empty()) return std::string();
  m_GeomColumns[cls] = {name, columns[0]};
  return columns[0];
}

std::string XPostgreMap::WireKeyColumn(XGeoClass* cls) {
  if (!cls) return std::string();
  const std::string name = cls->Name();
  auto found = m_KeyColumns.find(cls);
  if (found != m_KeyColumns.end() && found->second.className == name) return found->second.column;
  std::string schema, table;
  if (!SplitName(cls, schema, table)) return std::string();
  const std::string key = FindKey(schema, table);
  if (key.empty()) return std::string();
  m_KeyColumns[cls] = {name, key};
  return key;
}

std::string XPostgreMap::GeometryColumn(XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return FromWire(WireGeometryColumn(cls));
}

std::string XPostgreMap::KeyColumn(XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return FromWire(WireKeyColumn(cls));
}

// Tables are loaded in catalogue order, not in the order of the list, and listed names that the
// catalogue does not have are passed over. The lock is not held across the whole loop.
bool XPostgreMap::ReadTables(XGeoBase* base, XFrame* extent, XWait* wait,
                             const std::vector<std::string>* tables,
                             const std::vector<std::string>* geomColumns,
                             const std::string& condition) {
  std::vector<std::string> names;
  if (!base || !TableNames(names)) return false;
  const std::string layer = "PostgreSQL_" + Name();
  if (wait) wait->SetRange(0, int(names.size()));
  for (const std::string& name : names) {
    if (tables && std::find(tables->begin(), tables->end(), name) == tables->end()) continue;
    XWaitStatus(wait, name.c_str());
    XGeoClass* cls = base->AddClass(layer, name);
    if (!cls) return false;
    if (tables && geomColumns && tables->size() == geomColumns->size() && !tables->empty()) {
      // The filter above has already found the name in the list, so j is a valid index into both
      // lists.
      const size_t j = size_t(std::find(tables->begin(), tables->end(), name) - tables->begin());
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      // Stored before ReadTable runs, because its call to WireGeometryColumn would otherwise take
      // the first column of the catalogue.
      m_GeomColumns[cls] = {name, ToWire((*geomColumns)[j])};
    }
    ReadTable(cls, extent, condition);
    // Between tables the lock is free: the view may draw what is loaded already.
    if (wait) {
      wait->StepIt();
      if (wait->CheckCancel()) return true;
    }
  }
  return true;
}

// Rows are added to what the source and the class already hold. When a fetch fails midway, the
// result is false but the objects made so far stay.
bool XPostgreMap::ReadTable(XGeoClass* cls, XFrame* extent, const std::string& condition) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::string g = WireGeometryColumn(cls);
  if (g.empty()) return false;
  const std::string k = WireKeyColumn(cls);
  std::string schema, table;
  if (!SplitName(cls, schema, table)) return false;

  XPostgreResult declared(
      Exec("SELECT type, coord_dimension FROM geometry_columns WHERE f_table_schema = $1 AND "
           "f_table_name = $2 AND f_geometry_column = $3",
           {schema, table, g}));
  if (declared.Count() == 0) return false;
  const std::string type = declared.Value(0, 0), dimension = declared.Value(0, 1);
  static const char* const kDeclared[] = {"POINT",      "LINESTRING",      "POLYGON",
                                          "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON",
                                          "GEOMETRY"};
  if (std::none_of(std::begin(kDeclared), std::end(kDeclared),
                   [&type](const char* t) { return type == t; }))
    return false;
  if (dimension != "2" && dimension != "3" && dimension != "4") return false;
  // The declared dimension decides between flat and solid classes for the whole table, even where
  // the kind varies by row.
  const bool solid = dimension != "2";
  // Null here means a mixed table: each row then picks its classes from its own GeometryType.
  const KindClasses* fixed = type == "GEOMETRY" ? nullptr : KindOf(type);

  const std::string gq = QuoteIdentifier(g), kq = QuoteIdentifier(k);
  // The row loop reads these columns by position: 0 the box, 1 the key, 2 the point count, 3 the
  // kind.
  std::string sql = "SELECT box3d(" + gq + "), " + kq + ", ST_NPoints(" + gq + "), GeometryType(" +
                    gq + ") FROM " + QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
  std::vector<std::string> params;
  const bool spatial = extent && !IsZeroFrame(*extent);
  if (spatial) {
    const XFrame& e = *extent;
    const std::string x0 = XFixedText(e.Xmin, 6), x1 = XFixedText(e.Xmax, 6);
    const std::string y0 = XFixedText(e.Ymin, 6), y1 = XFixedText(e.Ymax, 6);
    // The ring needs five points, since WKT requires a polygon to end where it starts: top left,
    // top right, bottom right, bottom left, top left.
    params.push_back("POLYGON((" + x0 + " " + y1 + "," + x1 + " " + y1 + "," + x1 + " " + y0 + "," +
                     x0 + " " + y0 + "," + x0 + " " + y1 + "))");
    // The && operator compares bounding boxes, so a row is kept as soon as its box meets the
    // extent, even if its shape does not.
    sql += " WHERE " + gq + " && ST_GeomFromText($1)";
  }
  // The user's condition on lines of its own inside its own parentheses: neither an OR
  // nor a trailing comment reaches the extent clause.
  if (condition.size() >= 2)
    sql += std::string(spatial ? " AND" : " WHERE") + " (\n" + ToWire(condition) + "\n)";
  const std::string cursor = QuoteIdentifier("cursor_" + table);

  // A cursor declared without WITH HOLD exists only inside a transaction, so this must come before
  // DECLARE.
  XPostgreResult step(Exec("BEGIN READ ONLY"));
  if (!step.Done()) return false;
  // One statement only: the request cannot carry a second one.
  step.Reset(Exec("DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql, params));
  if (!step.Done()) {
    // After a failed DECLARE the transaction is aborted; END then rolls it back and leaves the
    // connection usable for the next table.
    step.Reset(Exec("END"));
    return false;
  }
  const std::string fetch = "FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + cursor;
  bool ok = true;
  for (;;) {
    XPostgreResult rows(Exec(fetch));
    if (!rows.Rows()) {
      ok = false;
      break;
    }
    const int n = rows.Count();
    for (int i = 0; i < n; i++) {
      const KindClasses* kind = fixed ? fixed : KindOf(rows.Value(i, 3));
      if (!kind) continue;  // a collection or a measured type in a GEOMETRY table
      double box[6];
      ReadBox(rows.Value(i, 0), box);
      // Indices 2 and 5 are the Z limits and are skipped here; they go to the object separately.
      const XFrame frame(box[0], box[1], box[3], box[4]);
      XGeoVector* object = (solid ? kind->solid : kind->flat)(
          this, rows.Value(i, 1), frame, ReadCount(rows.Value(i, 2)), box[2], box[5]);
      if (!object) continue;
      Objects.push_back(object);
      object->OwnerClass = cls;
      cls->AddVector(object);
      Bounds.Union(frame);
    }
    // A short batch means that the cursor is exhausted: 12000 rows take two fetches, of 10000 and
    // 2000. Exactly 20000 rows take a third, empty one.
    if (n < kFetchRows) break;
  }
  step.Reset(Exec("CLOSE " + cursor));
  if (!step.Done()) ok = false;
  step.Reset(Exec("END"));
  return ok;
}

// Does nothing while the same class with the same name stays current, so loading many objects of
// one table costs no catalogue query. The name is compared too, because it determines the table.
bool XPostgreMap::PrepareClass(XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::string name = cls ? cls->Name() : std::string();
  if (cls == m_CurrentClass && name == m_CurrentName) return true;
  // The column lookups below go through Exec, which does not reconnect, so a connection known to
  // be broken is reset first.
  if (m_Conn && PQstatus(m_Conn) != CONNECTION_OK) PQreset(m_Conn);
  m_CurrentClass = cls;
  m_CurrentName = name;
  m_GeomColumn = WireGeometryColumn(cls);
  m_KeyColumn = WireKeyColumn(cls);
  std::string schema, table;
  // Cleared before the split, so that a class name without a dot cannot leave the previous table
  // current.
  m_TableId.clear();
  if (SplitName(cls, schema, table))
    m_TableId = QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
  return true;
}

// Needs a result requested in binary format. WKB may contain zero bytes, so its size comes from
// PQgetlength and not from a string length. The bytes belong to the result, which must stay alive
// while they are decoded.
bool XPostgreMap::TakeWkb(const XPostgreResult& result, XPostgreVector* object) {
  if (result.Count() == 0 || result.IsNull(0, 0)) return false;
  const unsigned char* wkb = reinterpret_cast<const unsigned char*>(PQgetvalue(result.Get(), 0, 0));
  XWKBGeom decoded(false);
  if (!decoded.Read(wkb, size_t(PQgetlength(result.Get(), 0, 0)))) return false;
  object->SetGeom(decoded.NbPoint, decoded.XY, decoded.Z, decoded.NbPart, decoded.Parts);
  return true;
}

bool XPostgreMap::LoadGeom(const std::string& key, XPostgreVector* object) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!object || !m_Conn) return false;
  // Must come before the SQL is built, as it sets the column and table names used there.
  PrepareClass(object->Class());
  XPostgreResult result(ExecObject("SELECT ST_AsBinary(" + QuoteIdentifier(m_GeomColumn) +
                                       ") FROM " + m_TableId + " WHERE " +
                                       QuoteIdentifier(m_KeyColumn) + " = $1",
                                   key, 1));
  return TakeWkb(result, object);
}

// The fallback covers a failed statement only. A missing row or a NULL geometry is a successful
// query, so it ends in TakeWkb with false. LoadGeom takes the lock again, which the recursive
// mutex allows.
bool XPostgreMap::LoadGeom2D(const std::string& key, XPostgreVector* object) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!object || !m_Conn) return false;
  PrepareClass(object->Class());
  XPostgreResult result(ExecObject("SELECT ST_AsBinary(ST_Force2D(" +
                                       QuoteIdentifier(m_GeomColumn) + ")) FROM " + m_TableId +
                                       " WHERE " + QuoteIdentifier(m_KeyColumn) + " = $1",
                                   key, 1));
  // A server that refuses to drop Z still gives the whole geometry.
  if (!result.Rows()) return LoadGeom(key, object);
  return TakeWkb(result, object);
}

// Appends pairs to out without clearing it: a row with id 7 and name Oak adds "id", "7", "name",
// "Oak".
bool XPostgreMap::ReadAttributes(const std::string& key, std::vector<std::string>& out,
                                 XGeoClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!cls || !m_Conn) return false;
  PrepareClass(cls);
  XPostgreResult result(ExecObject(
      "SELECT * FROM " + m_TableId + " WHERE " + QuoteIdentifier(m_KeyColumn) + " = $1", key, 0));
  if (result.Count() == 0) return false;
  const int fields = PQnfields(result.Get());
  for (int i = 0; i < fields; i++) {
    const char* name = PQfname(result.Get(), i);
    // Compared before conversion, since both names are still UTF-8 here. Just the current geometry
    // column is left out; a second one in the table is returned as text.
    if (!name || name == m_GeomColumn) continue;
    out.push_back(FromWire(name));
    out.push_back(FromWire(result.Value(0, i)));
  }
  return true;
}
