// Writes vector objects as MapInfo interchange pairs: a .mif with a header and one
// graphic object per data object, with its style clauses, and a .mid with one
// tab-separated line of attribute values per object. Coordinates are written as held,
// in the data projection, with 2 decimals (6 for geographic degrees), and every number
// in the classic locale.
//
// Three kinds of caller: the class export (XMifMidConverter), writers of their own
// columns that take the header's first lines from Open and write into the two streams
// themselves, and callers that write one class with replacement geometry:
//
//   XMifMidWriter writer;
//   writer.WriteClass(cls, folder);            // header, columns, DATA
//   writer.WriteObject(object, &vertices, &parts);
//   writer.Close();
//
// MapInfo texts are Latin-1: the values and column names of objects whose source
// holds UTF-8 texts are converted, '?' standing for the characters Latin-1 lacks. A
// value holding the tab or a double quote is written between double quotes, a line
// break as a blank, so that every object keeps one .mid line of its own columns.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "XPt2D.h"

class XGeoBase;
class XGeoClass;
class XGeoVector;
class XWait;

class XMifMidWriter {
 public:
  // Opens, truncating, the file name without its extension + ".mif" on the first
  // stream and + ".mid" on the second; when both opened, sets the number format of
  // the .mif (fixed, the data projection's decimals, classic locale), writes the lines
  // VERSION 300, the character set and the coordinate system of the data projection,
  // and returns true. False, nothing written, when either cannot be opened.
  static bool Open(const char* filename, std::ofstream& mif, std::ofstream& mid);

  // Opens the class's pair in the folder (its ClassStem + ".mif" and ".mid") on the
  // writer's own streams and writes the header; for a class with objects, its columns
  // and DATA. The objects are written by WriteObject. False when a file cannot be
  // opened.
  bool WriteClass(XGeoClass* cls, const char* folder);
  // Writes the object and its .mid line. With replacement vertices (and part starts),
  // they stand for the object's own and nothing is loaded; otherwise the geometry is
  // loaded first (an object that does not load is written as NONE, its .mid line
  // kept) and, for lines and areas, unloaded after. After WriteClass the line holds
  // one value per column of the class; without a class, the object's own values (and
  // no line when it has none).
  bool WriteObject(XGeoVector* object, const std::vector<XPt2D>* vertices = nullptr,
                   const std::vector<int>* parts = nullptr);
  // Closes both streams; true (a failed close leaves the stream's fail state).
  bool Close();

  std::ofstream Mif;
  std::ofstream Mid;
  XGeoClass* Class = nullptr;  // the class whose columns order the values; not owned

 private:
  // How the columns of the class were made, which decides each object's .mid line.
  enum class Columns { None, Schema, Attributes, NameImportance };

  void WriteColumns(XGeoClass* cls);
  void WriteMidLine(XGeoVector* object);
  void WriteGeometry(XGeoVector* object, bool loaded, const std::vector<XPt2D>* vertices,
                     const std::vector<int>* parts);

  Columns m_Columns = Columns::None;
  size_t m_ColumnCount = 0;
};

// The MIF/MID class export: one pair per class, in one folder per drawn layer.
class XMifMidConverter {
 public:
  // The class as its ClassStem in the folder + ".mif" and ".mid": header, columns,
  // DATA and every object to write. True when both files opened and the .mif was
  // written whole.
  bool ConvertClass(XGeoClass* cls, const std::string& folder);
  // Every class of every drawn layer into its layer's folder, which the caller has
  // created; a class whose pair could not be written is listed in failed when given.
  // False only when the user cancelled.
  bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                   std::vector<std::string>* failed = nullptr);

  bool VisibleOnly = false;  // only drawn objects (and, for the base, drawn classes)
};
