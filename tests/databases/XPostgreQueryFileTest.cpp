// The PostGIS parameter file: its exact lines, the character references that carry the
// bytes the XML reader would otherwise change, and the files of another kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTools.h"
#include "XPostgreQueryFile.h"

namespace {

using Tables = std::vector<XPostgreQueryTable>;

}  // namespace

// The whole file is compared as one string, so indentation, the blank on each side of a value and
// the order of the tables are all part of the format. A table's elements are indented with tabs,
// while the sql_options line is not.
TEST(XPostgreQueryFile, WritesOneTagOrElementPerLine) {
  vtest::TempDir dir;
  const std::string path = dir.File("q.xml");
  ASSERT_TRUE(XPostgreQueryFile::Write(path, {{"public.roads", "geom"}, {"dlg.nine", "geom2"}},
                                       "name = 'a'"));
  EXPECT_EQ(vtest::ReadFile(path),
            "<postgresql_parameters>\n"
            "\t<table>\n\t\t<name> public.roads </name>\n\t\t<geometry> geom </geometry>\n"
            "\t</table>\n"
            "\t<table>\n\t\t<name> dlg.nine </name>\n\t\t<geometry> geom2 </geometry>\n"
            "\t</table>\n"
            "<sql_options> name = 'a' </sql_options>\n"
            "</postgresql_parameters>\n");
  // With no table and no condition only the root and sql_options remain. The empty value keeps
  // both of its surrounding blanks, hence the two blanks in the expected text.
  ASSERT_TRUE(XPostgreQueryFile::Write(path, {}, ""));
  EXPECT_EQ(vtest::ReadFile(path),
            "<postgresql_parameters>\n<sql_options>  </sql_options>\n</postgresql_parameters>\n");
  Tables tables;
  // Starts non-empty so that the check below proves Read stores an empty condition rather than
  // leaving the string alone.
  std::string sql = "x";
  ASSERT_TRUE(XPostgreQueryFile::Read(path, tables, sql));
  EXPECT_TRUE(tables.empty());
  EXPECT_EQ(sql, "");
  // The directory "missing" was not created in the fresh temporary one, and Write reports this by
  // its result.
  EXPECT_FALSE(XPostgreQueryFile::Write(dir.File("missing/q.xml"), {}, ""));
}

TEST(XPostgreQueryFile, ValuesComeBackByteForByte) {
  // Latin-1 bytes, comparisons, an ampersand, runs and outer blanks, tabs, a text that
  // looks like a reference.
  const std::string values[] = {
      "pop < 5000 AND nom = 'Le  Mans' & x > 2",
      "  deux en t\xEAte et en fin  ",
      "a\tb \t c",
      " ",
      "&#60; d\xE9j\xE0 &amp; &#x41;",
      "<sql_options>x</sql_options>",
      "sch\xE9ma.\"t able\"",
  };
  vtest::TempDir dir;
  const std::string path = dir.File("q.xml");
  for (const std::string& value : values) {
    // Each value serves as table name, condition and, with a "g" added, geometry name. The suffix
    // turns the lone blank into " g", where the blank is a leading one. The same path is reused,
    // so each Write must replace the previous content.
    ASSERT_TRUE(XPostgreQueryFile::Write(path, {{value, value + "g"}}, value));
    Tables tables;
    std::string sql;
    // References must be decoded exactly once: the text "&#60;" is stored as "&#38;#60;", and a
    // second pass would turn it into "<".
    ASSERT_TRUE(XPostgreQueryFile::Read(path, tables, sql)) << value;
    EXPECT_EQ(sql, value);
    EXPECT_EQ(tables, (Tables{{value, value + "g"}})) << value;
  }
  EXPECT_EQ(XPostgreQueryFile::Escape("pop < 5 & x > 2"), "pop &#60; 5 &#38; x &#62; 2");
  // A blank stays plain only when it is neither first, last nor preceded by another blank: of the
  // two between a and b, the second alone is written as a reference.
  EXPECT_EQ(XPostgreQueryFile::Escape(" a  b "), "&#32;a &#32;b&#32;");
}

TEST(XPostgreQueryFile, FilesWithoutReferencesReadAsTheyAlwaysDid) {
  vtest::TempDir dir;
  const std::string path = dir.File("old.xml");
  // Outer blanks dropped, runs merged, a lone "&" kept, a value cut by a "<".
  ASSERT_TRUE(vtest::WriteFile(path,
                               "<postgresql_parameters>\n"
                               "\t<table>\n\t\t<name>  public.roads  </name>\n\t</table>\n"
                               "\t<table>\n\t\t<geometry> geom </geometry>\n\t</table>\n"
                               "<sql_options> a  &  b &#9999; &#0; </sql_options>\n"
                               "</postgresql_parameters>\n"));
  Tables tables;
  std::string sql;
  ASSERT_TRUE(XPostgreQueryFile::Read(path, tables, sql));
  // A table lacking one of its two elements still gives an entry, with "" for the absent one.
  EXPECT_EQ(tables, (Tables{{"public.roads", ""}, {"", "geom"}}));
  // 9999 does not fit in a byte and 0 would put a null character in the text, so both references
  // stay as written.
  EXPECT_EQ(sql, "a & b &#9999; &#0;");

  ASSERT_TRUE(vtest::WriteFile(path,
                               "<postgresql_parameters>\n<sql_options> pop < 5000 AND x > 3 "
                               "</sql_options>\n</postgresql_parameters>\n"));
  sql = "x";
  ASSERT_TRUE(XPostgreQueryFile::Read(path, tables, sql));
  // The value stops at the "<" and its trailing blank is dropped, which is why Write has to escape
  // comparisons.
  EXPECT_EQ(sql, "pop");
}

TEST(XPostgreQueryFile, OtherDocumentsChangeNothing) {
  vtest::TempDir dir;
  const std::string path = dir.File("other.xml");
  const char* const documents[] = {
      "<autre>\n<sql_options> a </sql_options>\n</autre>\n",
      "",
  };
  for (const char* document : documents) {
    ASSERT_TRUE(vtest::WriteFile(path, document));
    // Both outputs are filled beforehand to show that a failed Read leaves the caller's values as
    // they were.
    Tables tables{{"t", "g"}};
    std::string sql = "kept";
    EXPECT_FALSE(XPostgreQueryFile::Read(path, tables, sql)) << document;
    EXPECT_EQ(sql, "kept");
    EXPECT_EQ(tables.size(), 1u);
  }
  Tables tables;
  std::string sql = "kept";
  EXPECT_FALSE(XPostgreQueryFile::Read(dir.File("absent.xml"), tables, sql));
  // The root without a table still gives the condition.
  ASSERT_TRUE(vtest::WriteFile(path,
                               "<postgresql_parameters>\n<sql_options> b = 1 "
                               "</sql_options>\n</postgresql_parameters>\n"));
  ASSERT_TRUE(XPostgreQueryFile::Read(path, tables, sql));
  EXPECT_TRUE(tables.empty());
  EXPECT_EQ(sql, "b = 1");
}
