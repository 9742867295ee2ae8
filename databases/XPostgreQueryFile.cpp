/*
 * Saves a list of tables and an SQL condition as a small XML file and loads them again. Write
 * passes each value through Escape, and Read passes what the XML parser returns through Unescape,
 * which undoes the references. All methods are static and keep no state between calls.
 */
#include "XPostgreQueryFile.h"

#include <fstream>

#include "XParserXML.h"

namespace {

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char kRoot[] = "/postgresql_parameters";

}  // namespace

std::string XPostgreQueryFile::Escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    // Blanks other than the space become references wherever they stand, so a tab is written as
    // "&#9;".
    bool reference = c == '<' || c == '>' || c == '&' || (IsBlank(c) && c != ' ');
    // A space survives only between two other bytes and after a byte that is not blank.
    if (c == ' ')
      reference =
          i == 0 || i + 1 == value.size() || IsBlank(static_cast<unsigned char>(value[i - 1]));
    // With two spaces in "a  b", the first follows "a" and stays, while the second follows a
    // blank, giving "a &#32;b".
    if (reference)
      out += "&#" + std::to_string(c) + ";";
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string XPostgreQueryFile::Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '#') {
      size_t j = i + 2;
      unsigned code = 0;
      // The bound i + 5 allows three digits, so code cannot overflow; "&#1234;" stops before the
      // 4, finds no ";" and is copied unchanged.
      while (j < text.size() && j < i + 5 && text[j] >= '0' && text[j] <= '9')
        code = code * 10 + unsigned(text[j++] - '0');
      // One to three digits naming a byte, then ";": anything else stays as it stands.
      if (j > i + 2 && j < text.size() && text[j] == ';' && code >= 1 && code <= 255) {
        out += static_cast<char>(code);
        // Leaves i on the ";" for the loop to step over. Decoded bytes are not scanned again, so
        // "&#38;#60;" becomes the text "&#60;" and not "<".
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool XPostgreQueryFile::Write(const std::string& path,
                              const std::vector<XPostgreQueryTable>& tables,
                              const std::string& sql) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "<postgresql_parameters>\n";
  for (const XPostgreQueryTable& table : tables) {
    out << "\t<table>\n";
    out << "\t\t<name> " << Escape(table.name) << " </name>\n";
    out << "\t\t<geometry> " << Escape(table.geometry) << " </geometry>\n";
    out << "\t</table>\n";
  }
  out << "<sql_options> " << Escape(sql) << " </sql_options>\n";
  out << "</postgresql_parameters>\n";
  // Closing flushes the buffer, so a write that fails only at this point still shows in the stream
  // state returned below.
  out.close();
  return bool(out);
}

bool XPostgreQueryFile::Read(const std::string& path, std::vector<XPostgreQueryTable>& tables,
                             std::string& sql) {
  XParserXML parser;
  if (!parser.Parse(path)) return false;
  XParserXML root = parser.FindSubParser(kRoot);
  if (root.IsEmpty()) return false;
  std::vector<XParserXML> entries;
  root.FindAllSubParser(std::string(kRoot) + "/table", entries);
  // Each entry is rooted at its own table element, so the paths restart at /table. Entries are
  // appended to what the caller already holds in tables, whereas sql is replaced.
  for (XParserXML& entry : entries)
    tables.push_back(
        {Unescape(entry.ReadNode("/table/name")), Unescape(entry.ReadNode("/table/geometry"))});
  sql = Unescape(root.ReadNode(std::string(kRoot) + "/sql_options"));
  return true;
}
