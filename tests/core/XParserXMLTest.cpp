#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "TestTools.h"
#include "XParserXML.h"

namespace {

const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!DOCTYPE a [\n  <!ENTITY e \"v\">\n]>\n"
    "<a>\n"
    "  <b>  1  </b>\n"
    "  <b></b>\n"
    "  <!-- a comment -->\n"
    "  <b>2</b>\n"
    "  <d>first<!-- split -->second</d>\n"
    "  <e>x<![CDATA[ <not> a tag ]]>y</e>\n"
    "  <c x=\"1\" y=\"2\"/>\n"
    "</a>\n";

XParserXML ParseText(const std::string& text, bool* ok = nullptr) {
  XParserXML parser;
  bool result = parser.ParseBuffer(text);
  if (ok) *ok = result;
  return parser;
}

TEST(XParserXML, PathQueriesCountBranchesAsDocumented) {
  bool ok = false;
  XParserXML parser = ParseText(kDocument, &ok);
  ASSERT_TRUE(ok);
  // The empty b is not counted by ReadNode but is by FindNode.
  EXPECT_EQ(parser.ReadNode("/a/b", 0), "1");
  EXPECT_EQ(parser.ReadNode("/a/b", 1), "2");
  EXPECT_EQ(parser.ReadNode("/a/b", 2), "");
  EXPECT_TRUE(parser.FindNode("/a/b", 2));
  EXPECT_FALSE(parser.FindNode("/a/b", 3));
  std::vector<XNodeXML*> nodes;
  EXPECT_EQ(parser.StartNode()->FindAll("/a/b", nodes), 3u);
  // The value of the start node itself, whatever the index.
  EXPECT_EQ(parser.ReadNode("/a", 0), "");
  EXPECT_EQ(parser.ReadNode("/a", 5), "");
  EXPECT_TRUE(parser.FindNode("/a", 7));
  // Case and the leading slash matter.
  EXPECT_FALSE(parser.FindNode("/A/b"));
  EXPECT_FALSE(parser.FindNode("a/b"));
  EXPECT_EQ(parser.ReadNode("/A/b"), "");
  // A comment between two texts joins them with one space; CDATA contributes nothing.
  EXPECT_EQ(parser.ReadNode("/a/d"), "first second");
  EXPECT_EQ(parser.ReadNode("/a/e"), "x y");
}

TEST(XParserXML, AttributesBecomeFirstChildren) {
  XParserXML parser = ParseText(kDocument);
  XNodeXML* c = parser.StartNode()->Find("/a/c", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Children().size(), 2u);
  EXPECT_EQ(c->Children()[0]->Name(), "x");
  EXPECT_EQ(c->Children()[0]->Value(), "1");
  EXPECT_EQ(c->Children()[1]->Name(), "y");
  EXPECT_EQ(c->Children()[1]->Value(), "2");
  EXPECT_EQ(parser.ReadNode("/a/c/y"), "2");

  // Attributes come before the child elements; blanks around "=" stay in the name;
  // a single-quoted value stops the splitting.
  XParserXML p2 = ParseText("<r><k n=\"v\" m=\"w\"><s>t</s></k><q a =\"1\" b='2' c=\"3\"/></r>");
  XNodeXML* k = p2.StartNode()->Find("/r/k", 0);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->Children().size(), 3u);
  EXPECT_EQ(k->Children()[0]->Name(), "n");
  EXPECT_EQ(k->Children()[1]->Name(), "m");
  EXPECT_EQ(k->Children()[2]->Name(), "s");
  XNodeXML* q = p2.StartNode()->Find("/r/q", 0);
  ASSERT_NE(q, nullptr);
  // "b='2' c=\"3\"": the value after b= is taken from the next double quote.
  ASSERT_GE(q->Children().size(), 1u);
  EXPECT_EQ(q->Children()[0]->Name(), "a ");
  EXPECT_EQ(q->Children()[0]->Value(), "1");
}

TEST(XParserXML, BlanksCollapseAndTrim) {
  XParserXML parser = ParseText("<a>\n\t  one \r\n  two\t\tthree  </a>");
  EXPECT_EQ(parser.ReadNode("/a"), "one two three");
  // A no-break space (Latin-1 byte 0xA0) is not a blank.
  XParserXML latin = ParseText("<a>\xA0x\xA0</a>");
  EXPECT_EQ(latin.ReadNode("/a"), "\xA0x\xA0");
  // Text split by a child element is joined with one space.
  XParserXML split = ParseText("<a>x<b/>y</a>");
  EXPECT_EQ(split.ReadNode("/a"), "x y");
}

TEST(XParserXML, DocumentShapes) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"<a><b>1</b></a>", true},
      {"", true},                    // nothing to read
      {"text<a/>", false},           // text before the document element
      {"</a><a/>", false},           // an end tag before any start tag
      {"<a><b>1</b>", true},         // missing end tag: ends with the input
      {"<!-- c --> x <a/>", false},  // text between a comment and the element
      {"<?xml version=\"1.0\"?><a>v</a>", true},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    ParseText(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
  }

  // An element whose end tag is missing stays in the tree.
  XParserXML open = ParseText("<a><b>1</b><c>2");
  EXPECT_EQ(open.ReadNode("/a/c"), "2");
  // A mismatched end tag opens a child named with the slash that takes what follows.
  XParserXML mismatch = ParseText("<a><b>1</x><c>2</c></b></a>");
  XNodeXML* b = mismatch.StartNode()->Find("/a/b", 0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Children().size(), 1u);
  XNodeXML* stray = b->Children()[0];
  EXPECT_EQ(stray->Name(), "/x");
  ASSERT_GE(stray->Children().size(), 2u);
  EXPECT_EQ(stray->Children()[0]->Name(), "c");
  EXPECT_EQ(stray->Children()[0]->Value(), "2");
  EXPECT_EQ(stray->Children()[1]->Name(), "/b");  // takes in the rest of the input
  // The document element keeps the "/" of a self-closing start tag in its name.
  XParserXML self = ParseText("<a/>");
  EXPECT_EQ(self.StartNode()->Name(), "a/");
}

TEST(XParserXML, ParseFileSkipsLeadingBytesButStreamDoesNot) {
  vtest::TempDir dir;
  std::string path = dir.File("lead.xml");
  ASSERT_TRUE(vtest::WriteFile(path, "garbage before\n<a><b>v</b></a>"));
  XParserXML parser;
  ASSERT_TRUE(parser.Parse(path));
  EXPECT_EQ(parser.ReadNode("/a/b"), "v");
  EXPECT_EQ(parser.FileName(), path);

  std::istringstream stream("garbage before\n<a><b>v</b></a>");
  XParserXML fromStream;
  EXPECT_FALSE(fromStream.ParseStream(stream));

  XParserXML missing;
  EXPECT_FALSE(missing.Parse(""));
  EXPECT_FALSE(missing.Parse(dir.File("absent.xml")));
  ASSERT_TRUE(vtest::WriteFile(dir.File("none.xml"), "no tag at all"));
  EXPECT_FALSE(missing.Parse(dir.File("none.xml")));
}

TEST(XParserXML, ReparseReplacesTheWholeTree) {
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<old><x>1</x></old>"));
  ASSERT_TRUE(parser.ParseBuffer("<new><y>2</y></new>"));
  EXPECT_EQ(parser.StartNode()->Name(), "new");
  EXPECT_EQ(parser.ReadNode("/new/y"), "2");
  EXPECT_FALSE(parser.FindNode("/old/x"));
}

TEST(XParserXML, ValueReadersFollowTheCFormats) {
  struct Case {
    const char* text;
    double asDouble;
    uint32_t asUInt;
    int asInt;
  };
  const Case cases[] = {
      {"abc", 0., 0u, 0},
      {"0x10", 16., 0u, 0},
      {"7.9", 7.9, 7u, 7},
      {"-1", -1., 4294967295u, -1},
      {"46.5", 46.5, 46u, 46},
      {"3.7", 3.7, 3u, 3},
      {"12abc", 12., 12u, 12},
      {"+5", 5., 5u, 5},
      {"-2.5e3", -2500., 4294967294u, -2},
      {"4000000000", 4e9, 4000000000u, -294967296},  // strtol keeps it, the store truncates
      {"1e400", HUGE_VAL, 1u, 1},
      {"", 0., 0u, 0},
  };
  for (const Case& c : cases) {
    std::string doc = std::string("<r><v>") + c.text + "</v></r>";
    XParserXML parser = ParseText(doc);
    EXPECT_DOUBLE_EQ(parser.ReadNodeAsDouble("/r/v"), c.asDouble) << c.text;
    EXPECT_EQ(parser.ReadNodeAsUInt32("/r/v"), c.asUInt) << c.text;
    EXPECT_EQ(parser.ReadNodeAsInt("/r/v"), c.asInt) << c.text;
  }
  XParserXML parser = ParseText("<r><t>true</t><o>1</o><z>0</z></r>");
  EXPECT_FALSE(parser.ReadNodeAsBool("/r/t"));
  EXPECT_TRUE(parser.ReadNodeAsBool("/r/o"));
  EXPECT_FALSE(parser.ReadNodeAsBool("/r/z"));
  EXPECT_FALSE(parser.ReadNodeAsBool("/r/missing"));
  EXPECT_EQ(parser.ReadNodeAsDouble("/r/missing"), 0.);
}

TEST(XParserXML, NumbersIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
  XParserXML parser = ParseText("<r><v>46.5</v></r>");
  double value = parser.ReadNodeAsDouble("/r/v");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(value, 46.5);
}

TEST(XParserXML, ArrayReadersAppend) {
  XParserXML parser = ParseText("<r><v>1</v><v></v><v>x</v><g><v>9</v></g><v>-3</v></r>");
  std::vector<std::string> texts = {"earlier"};
  EXPECT_EQ(parser.ReadArrayNode("/r/v", texts), 5u);
  EXPECT_EQ(texts[2], "");
  std::vector<int32_t> ints;
  EXPECT_EQ(parser.ReadArrayNodeAsInt32("/r/v", ints), 4u);
  EXPECT_EQ(ints, (std::vector<int32_t>{1, 0, 0, -3}));
  std::vector<uint32_t> uints;
  parser.ReadArrayNodeAsUInt32("/r/v", uints);
  EXPECT_EQ(uints.back(), 4294967293u);
  std::vector<double> doubles = {0.5};
  EXPECT_EQ(parser.ReadArrayNodeAsDouble("/r/g/v", doubles), 2u);
  EXPECT_EQ(doubles[1], 9.);
}

TEST(XParserXML, SubParsers) {
  XParserXML parser = ParseText("<list><item><n>a</n></item><item><n>b</n></item></list>");
  XParserXML none = parser.FindSubParser("/list/nothing", 0);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.ReadNode("/list/item/n"), "");
  EXPECT_EQ(none.ReadNode("/item/n"), "");

  std::vector<XParserXML> items;
  ASSERT_EQ(parser.FindAllSubParser("/list/item", items), 2u);
  EXPECT_EQ(items[0].ReadNode("/item/n"), "a");
  EXPECT_EQ(items[1].ReadNode("/item/n"), "b");
  // A copy of a sub-parser still reads the tree it came from.
  XParserXML copy = items[1];
  EXPECT_EQ(copy.ReadNode("/item/n"), "b");

  // The reading idiom: index 0, 1, 2 ... until an empty sub-parser comes back.
  int count = 0;
  while (!parser.FindSubParser("/list/item", count).IsEmpty()) count++;
  EXPECT_EQ(count, 2);

  // A copy of a whole parser is deep: it survives the original.
  XParserXML* original = new XParserXML(ParseText("<a><b>v</b></a>"));
  XParserXML deep(*original);
  delete original;
  EXPECT_EQ(deep.ReadNode("/a/b"), "v");
}

TEST(XParserXML, KmlPlacemarkCountMatchesXmllint) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("xmllint");
  vtest::TempDir dir;
  std::ostringstream json;
  json << "{\"type\":\"FeatureCollection\",\"features\":[";
  for (int i = 0; i < 50; i++) {
    if (i) json << ",";
    json << "{\"type\":\"Feature\",\"properties\":{\"name\":\"p" << i << " & <x>\",\"n\":" << i
         << "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" << 2 + i * 0.01 << ","
         << 48 + i * 0.01 << "]}}";
  }
  json << "]}";
  ASSERT_TRUE(vtest::WriteFile(dir.File("points.geojson"), json.str()));
  auto conv = vtest::RunProgram(
      {"ogr2ogr", "-f", "KML", dir.File("points.kml"), dir.File("points.geojson")});
  ASSERT_EQ(conv.status, 0) << conv.err;
  auto count = vtest::RunProgram(
      {"xmllint", "--xpath", "count(//*[local-name()='Placemark'])", dir.File("points.kml")});
  ASSERT_EQ(count.status, 0) << count.err;

  XParserXML parser;
  ASSERT_TRUE(parser.Parse(dir.File("points.kml")));
  std::vector<XParserXML> placemarks;
  parser.FindAllSubParser("/kml/Document/Folder/Placemark", placemarks);
  EXPECT_EQ(std::to_string(placemarks.size()),
            count.out.substr(0, count.out.find_first_of("\r\n")));
  EXPECT_EQ(placemarks.size(), 50u);
  ASSERT_FALSE(placemarks.empty());
  EXPECT_FALSE(placemarks[0].ReadNode("/Placemark/Point/coordinates").empty());
}

TEST(XParserXML, HostileNestingIsRefusedQuickly) {
  std::string nested;
  for (int i = 0; i < 100000; i++) nested += "<x>";
  std::string stray = "<a>";
  for (int i = 0; i < 100000; i++) stray += "</x>";

  // Their parsing time is measured by bench/xml_parse.
  for (const std::string* doc : {&nested, &stray}) {
    XParserXML parser;
    EXPECT_FALSE(parser.ParseBuffer(*doc));
    // The tree built so far is kept, and queries, copies and deletion work on it.
    EXPECT_FALSE(parser.IsEmpty());
    XParserXML copy(parser);
    EXPECT_FALSE(copy.FindNode("/y"));
  }

  // 1,000 nested elements are fine.
  std::string deep, path;
  for (int i = 0; i < XMaxXmlDepth; i++) {
    deep += "<x>";
    path += "/x";
  }
  deep += "v";
  for (int i = 0; i < XMaxXmlDepth; i++) deep += "</x>";
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer(deep));
  EXPECT_EQ(parser.ReadNode(path), "v");
}

TEST(XParserXML, TextSplitManyTimesJoinsInOrder) {
  // 200,000 pieces of text separated by children and comments join into one value
  // (bench/xml_parse measures that the joining stays linear).
  std::string doc = "<a>";
  for (int i = 0; i < 100000; i++) doc += "xy<b/>z<!-- c -->";
  doc += "</a>";
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer(doc));
  const std::string value = parser.ReadNode("/a");
  EXPECT_EQ(value.size(), 100000u * 5 - 1);
  EXPECT_EQ(value.substr(0, 10), "xy z xy z ");
}

TEST(XParserXML, WriteTreeAndHeader) {
  XParserXML parser = ParseText("<a><b>1</b><c/></a>");
  std::ostringstream out;
  ASSERT_TRUE(parser.Write(out, "style.xsl"));
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<?xml-stylesheet type=\"text/xsl\" href=\"style.xsl\"?>\n"
            "<a>\n<b> 1 </b>\n<c>\n</c>\n</a>\n");
  // What is written reads back the same.
  XParserXML again = ParseText(out.str());
  EXPECT_EQ(again.ReadNode("/a/b"), "1");
  EXPECT_TRUE(again.FindNode("/a/c"));

  std::ostringstream header;
  EXPECT_TRUE(XmlWriteHeader(header, ""));
  EXPECT_EQ(
      header.str(),
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"\"?>\n");

  vtest::TempDir dir;
  EXPECT_TRUE(parser.WriteFile(dir.File("w.xml"), ""));
  EXPECT_FALSE(parser.WriteFile(dir.File("missing/w.xml"), ""));
}

TEST(XmlEscapes, EscapeAndUnescape) {
  EXPECT_EQ(XmlEscape("\xE9<b>&\""), "&#233;&#60;b&#62;&#38;&#34;");
  EXPECT_EQ(XmlUnescape(XmlEscape("\xE9<b>&\" ok")), "\xE9<b>&\" ok");

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"A&#66;C", "ABC"},
      {"x&y", "x&y"},                    // an "&" among the last three bytes stays
      {"a&bcd", "abcd"},                 // any other "&" is dropped
      {"a&#65bcd", "a#65bcd"},           // no ";": only the "&" goes
      {"a&#zz;bcd", "abcd"},             // not a number: the reference is dropped
      {"&#321;xyz", "Axyz"},             // the low 8 bits
      {"a&amp;b&lt;c&gt;d", "a&b<c>d"},  // the predefined entities
      {"&quot;q&quot; &apos;", "\"q\" '"},
      {"x&amp", "xamp"},                  // no ";": not an entity
      {"&ampx;&amp;amp;", "ampx;&amp;"},  // decoded once, whole names only
  };
  for (const Case& c : cases) EXPECT_EQ(XmlUnescape(c.in), c.out) << c.in;
}

TEST(XmlEscapes, ModelTextEscape) {
  EXPECT_EQ(XmlTextEscape("Routes & <chemins> \xE9"), "Routes &#38; &#60;chemins&#62; \xE9");
  EXPECT_EQ(XmlTextUnescape(XmlTextEscape("Routes & <chemins> \xE9")), "Routes & <chemins> \xE9");
  // Texts written unescaped read back as they were.
  const char* unchanged[] = {"a & b", "R&D", "&#;", "&#0;", "&#256;", "&#12", "&amp;", "x&"};
  for (const char* text : unchanged) EXPECT_EQ(XmlTextUnescape(text), text) << text;
  EXPECT_EQ(XmlTextUnescape("&#233;t&#233;"), "\xE9t\xE9");
  // Through the reader: the reference stays in the tree and is decoded by the model.
  XParserXML parser = ParseText("<r><name> " + XmlTextEscape("a<b>&c") + " </name></r>");
  EXPECT_EQ(XmlTextUnescape(parser.ReadNode("/r/name")), "a<b>&c");
}

TEST(XmlEscapes, RemovePrefix) {
  EXPECT_EQ(RemovePrefix("gml:", "gml:Point"), "Point");
  EXPECT_EQ(RemovePrefix("gml:", "Point"), "Point");
  EXPECT_EQ(RemovePrefix("gml:", "gm"), "gm");
}

}  // namespace

// The readings from a position leave it past the number, as "%lf" and "%d" stop.
TEST(XScanAtPosition, StopsPastTheNumber) {
  const struct {
    const char* text;
    size_t from;
    bool ok;
    double value;
    size_t end;
  } doubles[] = {
      {"  12.5,3", 0, true, 12.5, 6},   {"1e3 x", 0, true, 1000., 3},
      {"a,-2.25)", 2, true, -2.25, 7},  {"0x10 ", 0, true, 16., 4},
      {"inf,", 0, true, 1e308 * 10, 3}, {",5", 0, false, 0., 0},
      {"7", 5, false, 0., 5},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.text);
    size_t pos = c.from;
    double v = -1.;
    EXPECT_EQ(XScanDouble(c.text, pos, v), c.ok);
    EXPECT_EQ(pos, c.end);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  size_t pos = 1;
  int32_t i = 0;
  EXPECT_TRUE(XScanInt32("( -42,7)", pos, i));
  EXPECT_EQ(i, -42);
  EXPECT_EQ(pos, 5u);
  EXPECT_FALSE(XScanInt32("( -42,7)", pos, i));
  EXPECT_EQ(pos, 5u);
}
