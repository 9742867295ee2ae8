// Shapefile export of the classes of the data base: one triple (.shp, .shx, .dbf) per
// class, in one folder per drawn layer (the shared class export loop). A class is
// written in one pass over its objects: each object's .dbf row, then its record, its
// geometry loaded, copied and released at once, so that only one object's geometry is
// in memory at a time.
//
// The .dbf fields come from the class schema, else from the first object's attribute
// names (texts of 80), else, when the first object has a name, NOM and IMPORTANCE.
// dBASE texts are Latin-1: the values and names of objects whose source holds UTF-8
// texts are converted, '?' standing for the characters Latin-1 lacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

class XDBaseFile;
class XError;
class XGeoBase;
class XGeoClass;
class XGeoVector;
class XShapefileRecord;
class XWait;

class XShapefileConverter {
 public:
  XShapefileConverter();
  virtual ~XShapefileConverter();

  // Loads the object's geometry before it is written.
  virtual bool LoadGeom(XGeoVector* object);

  // Every class of every drawn layer into its layer's folder, which the caller has
  // created (XClassExport::LayerFolder). A class whose files could not be written is
  // listed in failed when given. False only when the user cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                   std::vector<std::string>* failed = nullptr);
  // Writes the class as its ClassStem in the folder + ".shp", ".shx" and ".dbf". A
  // class without objects to write gives no file and true. Every object gets a row
  // and a record; an object whose geometry does not load gets a null shape. A class
  // whose objects do not share one shape type gives no file, and Error
  // "XShapefileConverter::ConvertClass (<class name>)", code 10, to the sink.
  bool ConvertClass(XGeoClass* cls, const std::string& folder);
  // A class of images or terrain grids: one 5-point polygon per object, its frame,
  // with the field LOCATION holding the object's file.
  bool ConvertRasterClass(XGeoClass* cls, const std::string& folder);

  bool VisibleOnly = false;  // only drawn objects (and, for the base, drawn classes)
  XError* Error = nullptr;   // reports of the class export; may be null

 private:
  // The .dbf row of an object; its record, false for a null shape.
  using RowMaker = std::function<const std::vector<std::string>&(XGeoVector*)>;
  using RecordMaker = std::function<bool(XGeoVector*, XShapefileRecord&)>;
  // The one pass over the objects to write: the shape type check, then the table
  // (its fields already added) and the two files, row and record of each object.
  bool WriteClass(XGeoClass* cls, const std::string& folder, XDBaseFile& table, const RowMaker& row,
                  const RecordMaker& shape);
};
