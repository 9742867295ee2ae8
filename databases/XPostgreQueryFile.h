// The PostGIS parameter file of the connection dialog: the tables chosen (qualified
// name and geometry column) and the SQL condition, in a small Latin-1 XML file without
// a declaration, one tag or element per line:
//
//   <postgresql_parameters>
//   \t<table>
//   \t\t<name> public.roads </name>
//   \t\t<geometry> geom </geometry>
//   \t</table>
//   <sql_options> pop &#60; 5000 </sql_options>
//   </postgresql_parameters>
//
// The program's XML reader takes a "<" ... ">" inside a value for an element and drops
// or merges blanks, so a value is written with "<", ">", "&", the blank bytes other than
// the space, and every space that the reader would drop or merge (the first, the last,
// one after a blank) as decimal character references; reading restores "&#N;" references
// only, so files written without them read as they always did.
#pragma once

#include <string>
#include <vector>

struct XPostgreQueryTable {
  std::string name;      // schema.table
  std::string geometry;  // geometry column
  bool operator==(const XPostgreQueryTable& other) const {
    return name == other.name && geometry == other.geometry;
  }
};

class XPostgreQueryFile {
 public:
  // Creates or empties the file and writes the tables and the condition (Latin-1);
  // false when it cannot be written.
  static bool Write(const std::string& path, const std::vector<XPostgreQueryTable>& tables,
                    const std::string& sql);
  // Reads the tables, in document order (a missing name or geometry reads as ""), and the
  // condition ("" when absent). False, with both left as they were, when the file does
  // not parse or has no postgresql_parameters root.
  static bool Read(const std::string& path, std::vector<XPostgreQueryTable>& tables,
                   std::string& sql);

  // A value as written between its tags' blanks, and the value read back.
  static std::string Escape(const std::string& value);
  static std::string Unescape(const std::string& text);
};
