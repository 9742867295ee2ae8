/*
 * Exports the objects of a class as a .shp, .shx and .dbf that pair up by position: the n-th table
 * row describes the n-th shape record. ConvertClass lets the first object choose between the
 * raster route and the vector one. Either route defines the table's fields first, then hands
 * WriteClass two callbacks, one giving an object's row and one filling its shape record.
 * WriteClass picks the objects, insists on a single shape type before creating a file, then writes
 * row and record in the same turn of its loop.
 */
#include "XShapefileConverter.h"

#include <cstdio>

#include "XClassExport.h"
#include "XDBaseFile.h"
#include "XError.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoSchema.h"
#include "XGeoVector.h"
#include "XShapefileRecord.h"
#include "XShapefileWriter.h"
#include "XStringTool.h"

namespace {

// How the .dbf fields of a class were made, which decides each object's row.
enum class FieldSource { Schema, Attributes, NameImportance, None };

// An object that belongs to no map counts as not UTF-8, so its text passes through unchanged.
bool Utf8Source(const XGeoVector* object) {
  const XGeoMap* map = object->Map();
  return map != nullptr && map->Utf8;
}

std::string Latin1(const std::string& text, bool utf8) {
  return utf8 ? XStringTool::Utf8ToLatin1(text) : text;
}

// Letter, length and decimals of the field of an attribute.
void FieldOf(const XGeoSchema& schema, uint32_t i, char& letter, uint8_t& length,
             uint8_t& decimals) {
  decimals = 0;
  const uint32_t own = schema.AttributLength(i);
  // The fixed integer widths leave room for the sign: -32768 takes 6 of 8 characters, -2147483648
  // takes 11 of 12. The schema's own length counts only for the numeric N and F types and the
  // default case.
  switch (schema.AttributType(i)) {
    case XGeoAttributBool:
      letter = 'C', length = 8;
      break;
    case XGeoAttributInt16:
      letter = 'N', length = 8;
      break;
    case XGeoAttributInt32:
      letter = 'N', length = 12;
      break;
    case XGeoAttributDouble:
      letter = 'N', length = 20;
      break;
    case XGeoAttributNumericN:
    case XGeoAttributNumericF:
      letter = schema.AttributType(i) == XGeoAttributNumericN ? 'N' : 'F';
      length = XDBaseFieldLength(own, false);
      decimals = uint8_t(schema.AttributDecCount(i));
      break;
    default:  // strings, lists and codes outside the table
      letter = 'C', length = XDBaseFieldLength(own, true);
      break;
  }
}

// A table has one set of columns, so the choice is made once for the whole class: the schema if it
// has attributes, else the attributes of the first object, else its name. RowOf must be given the
// returned source to build rows that fit these columns.
FieldSource AddFields(XDBaseFile& table, const XGeoClass* cls, XGeoVector* first) {
  const XGeoSchema& schema = cls->Schema;
  const bool utf8 = Utf8Source(first);
  if (!schema.Attributes.empty()) {
    for (uint32_t i = 0; i < schema.Attributes.size(); i++) {
      char letter;
      uint8_t length, decimals;
      FieldOf(schema, i, letter, length, decimals);
      table.AddField(Latin1(schema.AttributShortName(i), utf8).c_str(), letter, length, decimals);
    }
    return FieldSource::Schema;
  }
  std::vector<std::string> list;
  first->ReadAttributes(list);
  // The list alternates names and values, so fewer than two entries hold no whole pair. The loop
  // bound drops a trailing name without a value: 5 entries give 2 fields.
  if (list.size() >= 2) {
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      table.AddField(Latin1(list[i], utf8).c_str(), 'C', 80, 0);
    return FieldSource::Attributes;
  }
  if (!first->Name().empty()) {
    table.AddField("NOM", 'C', 80, 0);
    table.AddField("IMPORTANCE", 'N', 8, 0);
    return FieldSource::NameImportance;
  }
  return FieldSource::None;
}

// The values of the object's row, by field position, in Latin-1.
void RowOf(const XGeoClass* cls, XGeoVector* object, FieldSource source,
           std::vector<std::string>& list) {
  list.clear();
  const bool utf8 = Utf8Source(object);
  switch (source) {
    case FieldSource::None:
      return;
    case FieldSource::NameImportance: {
      // The longest int, -2147483648, needs 11 characters and the terminator, so 16 are enough.
      char importance[16];
      std::snprintf(importance, sizeof(importance), "%d", int(object->Importance()));
      list = {"NOM", object->Name(), "IMPORTANCE", importance};
      break;
    }
    case FieldSource::Schema:
      object->ReadAttributes(list);
      // The fields were added in schema order, so the row has to follow that order too.
      cls->Schema.SortAttributes(list);
      break;
    case FieldSource::Attributes:
      object->ReadAttributes(list);
      break;
  }
  // Values sit at the odd positions; the names at the even ones are left as they are.
  if (utf8)
    for (size_t i = 1; i < list.size(); i += 2) list[i] = XStringTool::Utf8ToLatin1(list[i]);
}

std::vector<XGeoVector*> ObjectsToWrite(const XGeoClass* cls, bool visibleOnly) {
  std::vector<XGeoVector*> objects;
  objects.reserve(cls->Objects.size());
  for (XGeoVector* object : cls->Objects)
    if (!visibleOnly || object->IsVisible()) objects.push_back(object);
  return objects;
}

// The shape type every object gets, known from their kinds before any file is made;
// false when two objects would get different ones.
bool CommonShapeType(const std::vector<XGeoVector*>& objects, int32_t& type) {
  // The first type that is not null becomes the reference. With types 3, 3, 5 the third object
  // ends the loop with false.
  type = XShapeNull;
  for (const XGeoVector* object : objects) {
    const int32_t t = XShapefileRecord::ShapeTypeOf(object->TypeVector());
    if (type == XShapeNull) type = t;
    if (t != type) return false;
  }
  return true;
}

}  // namespace

XShapefileConverter::XShapefileConverter() = default;
XShapefileConverter::~XShapefileConverter() = default;

bool XShapefileConverter::LoadGeom(XGeoVector* object) { return object->LoadGeom(); }

bool XShapefileConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                      std::vector<std::string>* failed) {
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}

bool XShapefileConverter::ConvertClass(XGeoClass* cls, const std::string& folder) {
  if (!cls) return false;
  // A class without objects counts as a success and leaves no file.
  if (cls->Objects.empty()) return true;
  const int firstKind = cls->Objects.front()->TypeVector();
  if (firstKind == XGeoVectorRaster || firstKind == XGeoVectorDtm)
    return ConvertRasterClass(cls, folder);
  XDBaseFile table;
  const FieldSource source = AddFields(table, cls, cls->Objects.front());
  // Lives outside the row callback because that callback returns a reference to it; each call
  // overwrites the row before.
  std::vector<std::string> list;
  return WriteClass(
      cls, folder, table,
      [&](XGeoVector* object) -> const std::vector<std::string>& {
        RowOf(cls, object, source, list);
        return list;
      },
      [this](XGeoVector* object, XShapefileRecord& record) {
        // An object whose geometry is not there keeps its row as a null shape, so
        // that the rows after it stay paired with their records.
        if (!LoadGeom(object)) return false;
        // The result is kept so that the geometry is released whether or not the record was
        // filled, before the next object loads its own.
        const bool filled = record.SetObject(object);
        object->Unload();
        return filled;
      });
}

bool XShapefileConverter::ConvertRasterClass(XGeoClass* cls, const std::string& folder) {
  if (!cls) return false;
  XDBaseFile table;
  // 255 is the largest length that the one-byte field length can hold.
  table.AddField("LOCATION", 'C', 255, 0);
  std::vector<std::string> list;
  return WriteClass(
      cls, folder, table,
      [&](XGeoVector* object) -> const std::vector<std::string>& {
        list = {"LOCATION", object->Filename()};
        return list;
      },
      [](XGeoVector* object, XShapefileRecord& record) {
        // The frame is all it takes: nothing is loaded.
        const bool filled = record.SetObject(object);
        object->Unload();
        return filled;
      });
}

bool XShapefileConverter::WriteClass(XGeoClass* cls, const std::string& folder, XDBaseFile& table,
                                     const RowMaker& row, const RecordMaker& shape) {
  const std::vector<XGeoVector*> objects = ObjectsToWrite(cls, VisibleOnly);
  // When the visibility filter leaves nothing, the call succeeds without creating a file.
  if (objects.empty()) return true;
  int32_t type = XShapeNull;
  if (!CommonShapeType(objects, type)) {
    // A triple holds one shape type: a class of lines and polygons cannot be one.
    const std::string origin = "XShapefileConverter::ConvertClass (" + cls->Name() + ")";
    return XErrorError(Error, origin.c_str(), XErrCoherence);
  }
  // The row count is set before Create and must match the rows written, which holds because the
  // loop below writes one row per selected object.
  table.UpdateHeader(uint32_t(objects.size()));
  const std::string stem = XClassExport::ClassStem(folder, cls);
  if (!table.Create((stem + ".dbf").c_str())) return false;
  XShapefileWriter writer;
  if (!writer.Open(stem, XShapefileHeader(), type)) return false;
  // One record serves all objects in turn, so the callback has to refill it each time.
  XShapefileRecord record;
  for (XGeoVector* object : objects) {
    table.WriteRecord(row(object));
    // If the callback fails, Add is not called; if Add refuses the record, the same null shape
    // takes its place. Without it, later shapes would slip one row against the table.
    if (!shape(object, record) || !writer.Add(record)) writer.AddNull();
  }
  record.Unload();
  const bool written = writer.Close();
  // CloseOutput stands on the left so that the table is closed even when closing the shapes
  // failed; the other order would skip it.
  return table.CloseOutput() && written;
}
