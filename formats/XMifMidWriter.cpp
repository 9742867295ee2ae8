/*
 * Turns a class of vector objects into a .mif of geometry and a .mid of attribute values.
 * WriteClass opens the pair and lets WriteColumns choose where the values come from; that choice
 * and the column count are kept, and WriteObject relies on both for each object's attribute line
 * before it writes the geometry. The two files are matched by order, so objects are written one
 * after the other once the header is done. Stream errors stay in Mif and Mid, where ConvertClass
 * tests them before and after closing.
 */
#include "XMifMidWriter.h"

#include <algorithm>
#include <locale>

#include "XClassExport.h"
#include "XCsvConverter.h"
#include "XDBaseFile.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XGeoVector.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

bool Utf8Source(const XGeoVector* object) {
  const XGeoMap* map = object ? object->Map() : nullptr;
  return map != nullptr && map->Utf8;
}

std::string Latin1(const std::string& text, bool utf8) {
  return utf8 ? XStringTool::Utf8ToLatin1(text) : text;
}

// The 24-bit colour number of a colour word; no colour (every bit set) gives white.
long ColourNumber(int32_t word) { return word == -1 ? 16777215L : long(word & 0xFFFFFF); }

// The column type that follows the name of a schema attribute.
std::string ColumnType(const XGeoSchema& schema, uint32_t i) {
  // The type begins with a blank because it is appended to the column name: CODE with length 10
  // and 3 decimals becomes CODE decimal (10,3).
  const std::string length = std::to_string(schema.AttributLength(i));
  switch (schema.AttributType(i)) {
    case XGeoAttributBool:
      return " char (20)";
    case XGeoAttributInt16:
      return " smallint";
    case XGeoAttributInt32:
      return " integer";
    case XGeoAttributDouble:
      // A float keeps every digit; a fixed decimal type would round them.
      return " float";
    case XGeoAttributList:
      return " char (40)";
    case XGeoAttributNumericN:
    case XGeoAttributNumericF:
      return " decimal (" + length + "," + std::to_string(schema.AttributDecCount(i)) + ")";
    default:  // strings, and codes outside the table as strings
      return " char (" + std::to_string(XDBaseFieldLength(schema.AttributLength(i), true)) + ")";
  }
}

}  // namespace

bool XMifMidWriter::Open(const char* filename, std::ofstream& mif, std::ofstream& mid) {
  const std::string stem = XPath().RemoveExtension(filename ? filename : "");
  // The streams may still hold an earlier pair, and open fails on a stream that is already open.
  for (std::ofstream* out : {&mif, &mid}) {
    if (out->is_open()) out->close();
    out->clear();
  }
  mif.open(stem + ".mif", std::ios::out | std::ios::trunc);
  if (mif.is_open()) mid.open(stem + ".mid", std::ios::out | std::ios::trunc);
  if (!mif.is_open() || !mid.is_open()) {
    if (mif.is_open()) mif.close();
    return false;
  }
  // A new stream takes the global locale, which could write 1234.5 as 1.234,5; the classic locale
  // keeps the point and adds no grouping.
  mif.imbue(std::locale::classic());
  mid.imbue(std::locale::classic());
  // In the default notation 1234567.891 would come out as 1.23457e+06; fixed with 2 decimals it is
  // 1234567.89.
  mif.setf(std::ios::fixed, std::ios::floatfield);
  mif.precision(XGeoPref::ProjDefault == 0 ? 6 : 2);
  mif << "VERSION 300\n"
      << "Charset \"WindowsLatin1\"\n"
      << XGeoPref::MifCoordSys(XGeoPref::ProjDefault) << "\n";
  return mif.good();
}

bool XMifMidWriter::WriteClass(XGeoClass* cls, const char* folder) {
  if (!cls) return false;
  const std::string stem = XClassExport::ClassStem(folder ? folder : "", cls);
  // The extension is added because Open removes one; a stem with a dot in it could otherwise lose
  // its last part.
  if (!Open((stem + ".mif").c_str(), Mif, Mid)) return false;
  Class = cls;
  // A class without objects still gets its columns and DATA: without them no reader
  // can open the pair.
  WriteColumns(cls);
  Mif << "DATA\n";
  return Mif.good();
}

void XMifMidWriter::WriteColumns(XGeoClass* cls) {
  // The first object stands for the whole class: its map decides whether column names are
  // converted and, without a schema, its attributes or its name decide the columns.
  const XGeoVector* first = cls->Objects.empty() ? nullptr : cls->Objects.front();
  const bool utf8 = Utf8Source(first);
  const XGeoSchema& schema = cls->Schema;
  std::vector<std::string> lines;
  if (!schema.Attributes.empty()) {
    m_Columns = Columns::Schema;
    for (uint32_t i = 0; i < schema.Attributes.size(); i++)
      lines.push_back(Latin1(schema.AttributShortName(i), utf8) + ColumnType(schema, i));
  } else {
    std::vector<std::string> list;
    if (first) first->ReadAttributes(list);
    // The list alternates names and values: ID, 7, CITY, X gives the columns ID and CITY. A last
    // name without a value makes no column.
    if (list.size() >= 2) {
      m_Columns = Columns::Attributes;
      for (size_t i = 0; i + 1 < list.size(); i += 2)
        lines.push_back(Latin1(list[i], utf8) + " char (40)");
    } else if (first && !first->Name().empty()) {
      m_Columns = Columns::NameImportance;
      lines = {"NOM char (40)", "IMPORTANCE smallint"};
    } else {
      m_Columns = Columns::None;
    }
  }
  // Kept for WriteMidLine, which writes this many fields per object so that the .mid agrees with
  // COLUMNS.
  m_ColumnCount = lines.size();
  Mif << "COLUMNS " << lines.size() << "\n";
  for (const std::string& line : lines) Mif << line << "\n";
}

void XMifMidWriter::WriteMidLine(XGeoVector* object) {
  std::vector<std::string> list;
  if (Class && m_Columns == Columns::NameImportance) {
    list = {"NOM", object->Name(), "IMPORTANCE", std::to_string(int(object->Importance()))};
  } else {
    object->ReadAttributes(list);
    if (Class && m_Columns == Columns::Schema) Class->Schema.SortAttributes(list);
  }
  // With a class, one value per column, blank when the object has none; without one,
  // the object's own values.
  const size_t count = Class ? m_ColumnCount : list.size() / 2;
  if (count == 0) return;
  const bool utf8 = Utf8Source(object);
  std::string line;
  for (size_t i = 0; i < count; i++) {
    if (i > 0) line += '\t';
    // Values sit at the odd positions. A missing one still gets its separator: 3 columns with the
    // values a and b give a, tab, b, tab.
    if (2 * i + 1 < list.size()) line += XDelimitedField(Latin1(list[2 * i + 1], utf8), '\t');
  }
  Mid << line << '\n';
}

void XMifMidWriter::WriteGeometry(XGeoVector* object, bool loaded,
                                  const std::vector<XPt2D>* vertices,
                                  const std::vector<int>* parts) {
  // Replacement vertices need no loaded geometry: WriteObject passes loaded as false with them and
  // the object is still drawn.
  if (!vertices && !loaded) {
    // The geometry is not there: the object keeps its place and its .mid line.
    Mif << "NONE\n";
    return;
  }
  XGeoRepres fallback;
  const XGeoRepres* repres = object->Repres() ? object->Repres() : &fallback;
  const long colour = ColourNumber(repres->color);
  const uint32_t n = vertices ? uint32_t(vertices->size()) : object->NbPt();
  auto pt = [&](uint32_t i) { return vertices ? (*vertices)[i] : object->Pt(i); };
  const int kind = object->TypeVector();
  const std::string symbol = "    SYMBOL (" + std::to_string(repres->symbol) + ", " +
                             std::to_string(colour) + ", " + std::to_string(repres->size) + ")\n";
  if (n < 2) {
    const XFrame& f = object->Frame();
    // A point object has its position in its frame, taken here as the corner Xmin, Ymax. An empty
    // replacement list also falls back to the frame, while a single replacement vertex is used
    // itself.
    const XPt2D p = vertices && n == 1 ? (*vertices)[0] : XPt2D(f.Xmin, f.Ymax);
    Mif << "POINT " << p.X << " " << p.Y << "\n" << symbol;
    return;
  }
  if (kind == XGeoVectorMPoint2D || kind == XGeoVectorMPoint3D) {
    // Scattered points stay points.
    Mif << "MULTIPOINT " << n << "\n";
    for (uint32_t i = 0; i < n; i++) Mif << pt(i).X << " " << pt(i).Y << "\n";
    Mif << symbol;
    return;
  }

  // Part starts, each held between the one before it and the vertex count; an object
  // without part starts is one part.
  std::vector<uint32_t> starts;
  // Replacement vertices given without parts are still divided by the object's own part starts.
  const size_t count = parts ? parts->size() : object->NbPart();
  for (size_t k = 0; k < count; k++) {
    const int s = parts ? (*parts)[k] : object->Part(int(k));
    const uint32_t low = starts.empty() ? 0 : starts.back();
    // With 10 vertices, starts of 0, 4, 12 and 7 become 0, 4, 10 and 10, giving sections of 4, 6,
    // 0 and 0 vertices. Because starts never fall, the unsigned difference end - starts[k] below
    // cannot wrap.
    starts.push_back(std::min(n, std::max(low, s > 0 ? uint32_t(s) : 0u)));
  }
  if (starts.empty()) starts.push_back(0);
  const bool closed = object->IsClosed();
  if (closed)
    Mif << "REGION " << starts.size() << "\n";
  else if (starts.size() == 1)
    Mif << "PLINE\n";
  else
    Mif << "PLINE MULTIPLE " << starts.size() << "\n";
  for (size_t k = 0; k < starts.size(); k++) {
    const uint32_t end = k + 1 < starts.size() ? starts[k + 1] : n;
    Mif << end - starts[k] << "\n";
    for (uint32_t i = starts[k]; i < end; i++) Mif << pt(i).X << " " << pt(i).Y << "\n";
  }
  // A line without colour gets the empty pen, a surface without fill the empty brush.
  const uint32_t pen = repres->color == -1 ? 1u : repres->symbol;
  Mif << "    PEN (" << int(repres->size) << ", " << pen << ", " << colour << ")\n";
  if (closed) {
    if (repres->fill_color == -1)
      Mif << "    BRUSH (1, 16777215, 16777215)\n";
    else
      Mif << "    BRUSH (2, " << ColourNumber(repres->fill_color) << ", "
          << ColourNumber(repres->fill_color) << ")\n";
  }
}

bool XMifMidWriter::WriteObject(XGeoVector* object, const std::vector<XPt2D>* vertices,
                                const std::vector<int>* parts) {
  if (!object) return false;
  if (vertices) {
    WriteMidLine(object);
    WriteGeometry(object, false, vertices, parts);
    return Mif.good();
  }
  // Loaded only when it is not, and unloaded only then, so that the caller's objects
  // keep their state.
  XGeoLoad load(object);
  // The load object lives until the return, so the vertices it loaded are still there when
  // WriteGeometry reads them.
  WriteMidLine(object);
  WriteGeometry(object, load.Ok(), nullptr, parts);
  return Mif.good();
}

bool XMifMidWriter::Close() {
  Mif.close();
  Mid.close();
  return true;
}

bool XMifMidConverter::ConvertClass(XGeoClass* cls, const std::string& folder) {
  if (!cls) return false;
  XMifMidWriter writer;
  if (!writer.WriteClass(cls, folder.c_str())) return false;
  // The result of WriteObject can be ignored, as a stream error persists and is seen after the
  // loop. A hidden object that is skipped gets neither a .mif object nor a .mid line, which keeps
  // the two files in step.
  for (XGeoVector* object : cls->Objects)
    if (!VisibleOnly || object->IsVisible()) writer.WriteObject(object);
  const bool good = writer.Mif.good() && writer.Mid.good();
  // Closing flushes what is still buffered. A write that fails only then, on a full disk for
  // example, sets the fail state after good was taken, hence the second test.
  writer.Close();
  return good && !writer.Mif.fail() && !writer.Mid.fail();
}

bool XMifMidConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                   std::vector<std::string>* failed) {
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}
