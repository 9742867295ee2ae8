/*
 * Checks how attributes get their type and short names, how a schema finds, adds and reorders
 * them, and how both are carried through XML. Round trips write with WrittenXml, read with ReadXml
 * into a second object and compare attributes with ExpectSame. Type codes are positions in a fixed
 * list of names, and code 4, string, is the fallback for an unknown one. A failed read must leave
 * the object as it was and report code 7 when a sink is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTools.h"
#include "XErrorRecorder.h"
#include "XGeoModelXml.h"
#include "XGeoSchema.h"
#include "XParserXML.h"

namespace {

// Type, length, decimals and description keep what the constructor gives them; tests that depend
// on these set them afterwards.
XGeoAttribut Attribut(const std::string& name, const std::string& shortName = "") {
  XGeoAttribut a;
  a.name = name;
  a.short_name = shortName;
  return a;
}

// Compares field by field, so a failure names the field that differs. A field added to
// XGeoAttribut has to be added here too, or the round trips will not notice its loss.
void ExpectSame(const XGeoAttribut& a, const XGeoAttribut& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.short_name, b.short_name);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.dec_count, b.dec_count);
}

// Names holding the characters that must be escaped, and a Latin-1 letter.
const std::string kAwkward =
    "Pr\xE9"
    "fecture & <sous-pr\xE9"
    "fecture>";

}  // namespace

TEST(XGeoAttribut, TypeNamesBothWays) {
  // The position in the array is the type code, so the order matters.
  const char* names[] = {"bool",   "int16", "int32",    "double",
                         "string", "list",  "numericN", "numericF"};
  for (uint32_t code = 0; code < 8; ++code) {
    EXPECT_EQ(XGeoAttribut::TypeName(code), names[code]);
    EXPECT_EQ(XGeoAttribut::TypeFromName(names[code]), code);
  }
  EXPECT_EQ(XGeoAttribut::TypeName(8), "");
  EXPECT_EQ(XGeoAttribut::TypeName(0xFFFFFFFFu), "");

  // Letter case is ignored, but the whole text must match: a trailing blank, a shortened word or a
  // longer one gives 4, as does an empty name.
  const std::vector<std::pair<std::string, uint32_t>> texts = {
      {"numericF", 7}, {"NUMERICN", 6}, {"numericn", 6}, {"Double", 3},
      {"DOUBLE", 3},   {"INT16", 1},    {"", 4},         {"float", 4},
      {"double ", 4},  {"doubl", 4},    {"doubles", 4},  {"boolean", 4}};
  for (const auto& t : texts) EXPECT_EQ(XGeoAttribut::TypeFromName(t.first), t.second) << t.first;
}

TEST(XGeoAttribut, ShortNames) {
  struct Case {
    std::string name, shortName;
    uint32_t n;
    std::string expected;
  };
  // A short name that is set is returned as it is, whatever n. Otherwise the ASCII letters of the
  // name are kept, cut to eight, and n is appended unless it is 0: "Code INSEE 2" with 3 gives
  // CodeINSEE, then CodeINSE, then CodeINSE3. The number comes after the cut, so the result can be
  // longer than eight. The literal holding \xE9 is split because the f, e and c after it would be
  // taken as more hex digits.
  const Case cases[] = {
      {"Population", "", 0, "Populati"},
      {"Population", "", 2, "Populati2"},
      {"Code INSEE 2", "", 3, "CodeINSE3"},
      {"Code_Postal", "", 0, "CodePost"},
      {"A1b2", "", 10, "Ab10"},
      {"123 456", "", 0, ""},
      {"123", "", 7, "7"},
      {"Pr\xE9"
       "fecture",
       "", 0, "Prfectur"},  // Latin-1 letters are not ASCII letters
      {"Population", "POP", 5, "POP"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Attribut(c.name, c.shortName).ShortName(c.n), c.expected) << c.name;
}

TEST(XGeoSchema, LookUpsByIndex) {
  XGeoSchema schema;
  schema.Attributes = {Attribut("Population"), Attribut("Nom", "NM"), Attribut("Population")};
  schema.Attributes[1].type = 7;
  schema.Attributes[1].length = 12;
  schema.Attributes[1].dec_count = 3;

  // The attribute's index serves as the appended number. Position 0 adds none and position 2 gives
  // Populati2, which keeps the two attributes of the same name apart.
  EXPECT_EQ(schema.AttributShortName(0), "Populati");
  EXPECT_EQ(schema.AttributShortName(1), "NM");
  EXPECT_EQ(schema.AttributShortName(2), "Populati2");
  EXPECT_EQ(schema.AttributName(1), "Nom");
  EXPECT_EQ(schema.AttributType(1), 7u);
  EXPECT_EQ(schema.AttributTypeName(1), "numericF");
  EXPECT_EQ(schema.AttributLength(1), 12u);
  EXPECT_EQ(schema.AttributDecCount(1), 3u);

  // Index 3 is the first one past the end. Names come back as one blank rather than empty, and the
  // type is 4 although the type name is empty, not string.
  for (uint32_t i : {3u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(schema.AttributName(i), " ");
    EXPECT_EQ(schema.AttributShortName(i), " ");
    EXPECT_EQ(schema.AttributType(i), 4u);
    EXPECT_EQ(schema.AttributTypeName(i), "");
    EXPECT_EQ(schema.AttributLength(i), 0u);
    EXPECT_EQ(schema.AttributDecCount(i), 0u);
  }
}

TEST(XGeoSchema, AddAttributReplacesExactNamesOnly) {
  XGeoSchema schema;
  EXPECT_TRUE(schema.AddAttribut("NOM", "", "", 4, 30, 0));
  EXPECT_TRUE(schema.AddAttribut("SURFACE", "SURF", "m2", 3, 12, 2));
  // The name matches exactly, so the entry is overwritten in place: NOM stays at position 0 and
  // the size stays 2.
  EXPECT_TRUE(schema.AddAttribut("NOM", "N", "le nom", 6, 65535, 255));
  ASSERT_EQ(schema.Attributes.size(), 2u);
  // Refers into the vector. Appending an attribute can reallocate it, so nom must not be used
  // after the next AddAttribut; the last check indexes the vector again instead.
  const XGeoAttribut& nom = schema.Attributes[0];
  EXPECT_EQ(nom.name, "NOM");
  EXPECT_EQ(nom.short_name, "N");
  EXPECT_EQ(nom.description, "le nom");
  EXPECT_EQ(nom.type, 6u);
  EXPECT_EQ(nom.length, 65535u);
  EXPECT_EQ(nom.dec_count, 255);
  EXPECT_EQ(schema.Attributes[1].name, "SURFACE");

  EXPECT_TRUE(schema.AddAttribut("Nom", "", "", 4, 10, 0));
  ASSERT_EQ(schema.Attributes.size(), 3u);
  EXPECT_EQ(schema.Attributes[2].name, "Nom");
  EXPECT_EQ(schema.Attributes[0].short_name, "N");
}

// The list is flat, with names and values in turn. SortAttributes rebuilds it in schema order, one
// pair per attribute, under the short name. In the second case Nom takes "a" from the NM pair,
// since that comes before the pair named Nom, and the output calls it NM.
TEST(XGeoSchema, SortAttributes) {
  struct Case {
    std::vector<XGeoAttribut> schema;
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      // The pair of X is dropped, a missing attribute gets one blank.
      {{Attribut("NOM"), Attribut("POPULATION")},
       {"NOM", "Paris", "X", "1"},
       {"NOM", "Paris", "POPULATI", " "}},
      // Pairs named by the short name match too; the first matching pair wins.
      {{Attribut("POPULATION"), Attribut("Nom", "NM")},
       {"NM", "a", "POPULATI", "10", "Nom", "b", "POPULATION", "20"},
       {"POPULATI", "10", "NM", "a"}},
      // The short name is built without an index at every position.
      {{Attribut("A"), Attribut("Code Commune")},
       {"Code Commune", "75056", "A", "x"},
       {"A", "x", "CodeComm", "75056"}},
      // An odd last name has no value and matches nothing.
      {{Attribut("NOM")}, {"X", "1", "NOM"}, {"NOM", " "}},
      {{}, {"NOM", "Paris"}, {}},
      {{Attribut("NOM")}, {}, {"NOM", " "}},
  };
  for (const Case& c : cases) {
    XGeoSchema schema;
    schema.Attributes = c.schema;
    // The list is rewritten in place, and the case itself is const, so each run needs its own
    // copy.
    std::vector<std::string> list = c.in;
    EXPECT_TRUE(schema.SortAttributes(list));
    EXPECT_EQ(list, c.out);
  }
}

TEST(XGeoAttribut, XmlFormAndRoundTrip) {
  XGeoAttribut a = Attribut("Code INSEE", "INSEE");
  a.description = "code de la commune";
  a.type = 7;
  a.length = 5;
  a.dec_count = 2;
  const std::string xml = WrittenXml(a);
  // One blank follows the opening tag of each child and none precedes the closing one. The reader
  // must drop that blank, or the comparison below would fail.
  EXPECT_EQ(xml,
            "<xgeoattribut>\n"
            "<name> Code INSEE</name>\n"
            "<short_name> INSEE</short_name>\n"
            "<description> code de la commune</description>\n"
            "<type> numericF</type>\n"
            "<length> 5</length>\n"
            "<dec_count> 2</dec_count>\n"
            "</xgeoattribut>\n");
  XGeoAttribut b;
  EXPECT_TRUE(ReadXml(xml, b));
  ExpectSame(a, b);
}

TEST(XGeoAttribut, RoundTripOfEscapedNamesAndEdgeValues) {
  VTEST_REQUIRE_TOOL("xmllint");
  XGeoAttribut a = Attribut(kAwkward, "A&<>");
  a.description = "x < y & \xE9t\xE9 > 0";
  // The length and decimal count are the largest that 32 and 8 bits hold. Type 0 differs from the
  // fallback 4, so a type lost on the way would show.
  a.length = 4294967295u;
  a.dec_count = 255;
  a.type = 0;
  const std::string xml = WrittenXml(a);
  EXPECT_EQ(XmllintErrors(xml), "") << xml;
  XGeoAttribut b;
  EXPECT_TRUE(ReadXml(xml, b));
  ExpectSame(a, b);
}

TEST(XGeoAttribut, UnknownTypesReadAsString) {
  // Type 9 has no name: it is written empty and reads back as a string.
  XGeoAttribut a = Attribut("X");
  a.type = 9;
  const std::string xml = WrittenXml(a);
  EXPECT_NE(xml.find("<type> </type>\n"), std::string::npos);
  XGeoAttribut b;
  // Preset to something other than 4, so the expected value can come only from the reader.
  b.type = 0;
  EXPECT_TRUE(ReadXml(xml, b));
  EXPECT_EQ(b.type, 4u);

  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"numericF", 7}, {"NUMERICN", 6}, {"entier", 4}, {"", 4}};
  for (const auto& c : cases) {
    XGeoAttribut r;
    r.type = 0;
    EXPECT_TRUE(ReadXml("<xgeoattribut><type>" + c.first + "</type></xgeoattribut>", r));
    EXPECT_EQ(r.type, c.second) << c.first;
  }
}

TEST(XGeoAttribut, MissingChildrenAndMissingElement) {
  XGeoAttribut a = Attribut("old", "o");
  a.description = "d";
  a.type = 3;
  a.length = 9;
  a.dec_count = 9;
  // Absent children reset their fields instead of keeping the old values, with 4 for the type. The
  // count 300 is 256 + 44, so 44 is stored; it is not clamped to 255.
  EXPECT_TRUE(ReadXml("<xgeoattribut> <dec_count> 300 </dec_count> </xgeoattribut>", a));
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.short_name, "");
  EXPECT_EQ(a.description, "");
  EXPECT_EQ(a.type, 4u);
  EXPECT_EQ(a.length, 0u);
  EXPECT_EQ(a.dec_count, 300 & 0xFF);  // the low eight bits

  XGeoAttribut kept = Attribut("kept");
  XErrorRecorder sink;
  // Here the element itself is absent, so nothing is reset, unlike the read above with absent
  // children.
  EXPECT_FALSE(ReadXml("<xgeoschema> <name> s </name> </xgeoschema>", kept, &sink));
  EXPECT_EQ(sink.lastOrigin, "XGeoAttribut::XmlRead");
  EXPECT_EQ(sink.lastCode, 7);
  EXPECT_EQ(kept.name, "kept");
  EXPECT_FALSE(ReadXml("<other/>", kept));  // no sink: no report, no crash
}

TEST(XGeoSchema, XmlRoundTripAppendsAfterExistingAttributes) {
  VTEST_REQUIRE_TOOL("xmllint");
  XGeoSchema schema;
  schema.SchemaName = kAwkward;
  schema.AddAttribut("NOM", "", "nom & pr\xE9nom", 4, 80, 0);
  schema.AddAttribut("<SURF>", "S", "", 3, 12, 2);
  schema.AddAttribut("Z", "", "", 6, 10, 3);
  const std::string xml = WrittenXml(schema);
  // A reverse search from position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(xml.rfind("<xgeoschema>\n<name> ", 0), 0u) << xml;
  EXPECT_EQ(XmllintErrors(xml), "") << xml;

  XGeoSchema read;
  // The entry already present shows that reading replaces the schema name but adds attributes
  // behind the existing ones, hence the shift by one in the loop below. To get just the attributes
  // of the text, start from an empty schema.
  read.AddAttribut("EXISTING", "", "", 2, 4, 0);
  EXPECT_TRUE(ReadXml(xml, read));
  EXPECT_EQ(read.SchemaName, kAwkward);
  ASSERT_EQ(read.Attributes.size(), 4u);
  EXPECT_EQ(read.Attributes[0].name, "EXISTING");
  for (size_t i = 0; i < 3; ++i) ExpectSame(read.Attributes[i + 1], schema.Attributes[i]);
}

TEST(XGeoSchema, ReadsEveryAttributeOfTheElementOnly) {
  // Attributes of a nested element and of a sibling schema are not this schema's.
  const std::string xml =
      "<root>"
      "<xgeoschema><name>A</name>"
      "<xgeoattribut><name>a1</name></xgeoattribut>"
      "<other><xgeoattribut><name>nested</name></xgeoattribut></other>"
      "<xgeoattribut><name>a2</name></xgeoattribut>"
      "</xgeoschema>"
      "<xgeoschema><name>B</name><xgeoattribut><name>b1</name></xgeoattribut></xgeoschema>"
      "</root>";
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer(xml));
  std::vector<XParserXML> schemas;
  // The count is asserted because both entries are indexed below. Each parser found stands on one
  // xgeoschema, and XmlRead takes its direct xgeoattribut children: a1 and a2 for the first, not
  // the one inside other.
  ASSERT_EQ(parser.FindAllSubParser("/root/xgeoschema", schemas), 2u);
  XGeoSchema a, b;
  EXPECT_TRUE(a.XmlRead(schemas[0]));
  EXPECT_TRUE(b.XmlRead(schemas[1]));
  ASSERT_EQ(a.Attributes.size(), 2u);
  EXPECT_EQ(a.Attributes[0].name, "a1");
  EXPECT_EQ(a.Attributes[1].name, "a2");
  EXPECT_EQ(b.SchemaName, "B");
  ASSERT_EQ(b.Attributes.size(), 1u);

  XGeoSchema missing;
  missing.SchemaName = "kept";
  XErrorRecorder sink;
  // The text has no xgeoschema element, so the read fails and the name set beforehand must
  // survive.
  EXPECT_FALSE(ReadXml("<xgeoclass/>", missing, &sink));
  EXPECT_EQ(sink.lastOrigin, "XGeoSchema::XmlRead");
  EXPECT_EQ(sink.lastCode, 7);
  EXPECT_EQ(missing.SchemaName, "kept");
}
