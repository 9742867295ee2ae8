/*
 * Checks the default values, comparison, colour accessors and XML form of XGeoRepres. Most tests
 * go through Written, which turns an object into text, and ReadBack, which parses text into a new
 * object, so a round trip is one followed by the other. A new XGeoRepres starts as a copy of the
 * static XGeoRepres::Default, which the tests share, so a test that replaces it must put it back.
 * Equality leaves owned out, so that flag is checked on its own.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TestTools.h"
#include "XErrorRecorder.h"
#include "XGeoRepres.h"
#include "XParserXML.h"

namespace {

// Restores the process-wide default when a test has replaced it.
struct DefaultGuard {
  // Copied when the guard is constructed, so the guard has to exist before the default is
  // assigned.
  XGeoRepres saved = XGeoRepres::Default;
  ~DefaultGuard() { XGeoRepres::Default = saved; }
};

std::string Written(const XGeoRepres& r) {
  std::ostringstream out;
  EXPECT_TRUE(r.XmlWrite(out));
  return out.str();
}

// The object starts as a copy of XGeoRepres::Default, so a field the reader leaves alone, such as
// owned, shows the default's value. It is returned even when XmlRead fails; without ok, such a
// failure shows only in the caller's checks of the values.
XGeoRepres ReadBack(const std::string& xml, bool* ok = nullptr) {
  XParserXML parser;
  EXPECT_TRUE(parser.ParseBuffer(xml)) << xml;
  XGeoRepres r;
  bool read = r.XmlRead(parser, 0, nullptr);
  if (ok != nullptr) *ok = read;
  return r;
}

// Sets every field that the default test lists, so the result does not depend on the current
// Default. The numbers are ones the reader keeps unchanged, up to the limits for size (255) and
// transparency (100); a value it clamps or replaces would break the round trip tests.
XGeoRepres Sample() {
  XGeoRepres r;
  r.name = "Routes";
  r.font = "Times New Roman";
  r.color = 0x102030;
  r.fill_color = 0xA0B0C0;
  // Four packed bytes, from high to low: data 1, pen 2, brush 3 and cell 0x41. The symbol rows of
  // the reader cases show the same layout.
  r.symbol = 0x01020341u;
  r.zorder = 4000000000u;
  r.size = 255;
  r.font_size = 1;
  r.transparency = 100;
  r.owned = true;
  r.min_scale = 1000;
  r.max_scale = 4294967295u;
  return r;
}

}  // namespace

TEST(XGeoRepres, DefaultValuesAndCopyOfDefault) {
  // A reference, not a copy: these checks must come before the assignment below, after which d
  // shows the sample's values.
  const XGeoRepres& d = XGeoRepres::Default;
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(d.font, "");
  EXPECT_EQ(d.color, 0xFD03FE);
  EXPECT_EQ(d.fill_color, -1);
  EXPECT_EQ(d.symbol, 0u);
  EXPECT_EQ(d.zorder, 0u);
  EXPECT_EQ(d.size, 2);
  EXPECT_EQ(d.font_size, 12);
  EXPECT_EQ(d.transparency, 20);
  EXPECT_FALSE(d.owned);
  EXPECT_EQ(d.min_scale, 0u);
  EXPECT_EQ(d.max_scale, 0u);

  DefaultGuard guard;
  XGeoRepres::Default = Sample();
  XGeoRepres fresh;
  EXPECT_EQ(fresh, Sample());
  EXPECT_TRUE(fresh.owned);  // owned is copied from the default too
}

TEST(XGeoRepres, ComparisonIgnoresOwned) {
  XGeoRepres a = Sample(), b = Sample();
  b.owned = false;
  EXPECT_TRUE(a == b);
  b.font = "Arial";
  EXPECT_TRUE(a != b);
}

TEST(XGeoRepres, ColourBytes) {
  XGeoRepres r;
  r.color = 0x123456;
  r.fill_color = -1;
  uint8_t red, green, blue, alpha;
  r.Color(red, green, blue);
  EXPECT_EQ(red, 0x12);
  EXPECT_EQ(green, 0x34);
  EXPECT_EQ(blue, 0x56);
  // A fill of -1 has all bits set, so each colour byte reads 255. Alpha 255 goes with the
  // transparent fill; the real colour 0x0000FF below gives alpha 0.
  r.FillColor(red, green, blue, alpha);
  EXPECT_EQ(red, 255);
  EXPECT_EQ(green, 255);
  EXPECT_EQ(blue, 255);
  EXPECT_EQ(alpha, 255);
  r.fill_color = 0x0000FF;
  r.FillColor(red, green, blue, alpha);
  EXPECT_EQ(blue, 255);
  EXPECT_EQ(alpha, 0);
}

TEST(XGeoRepres, WriteThenReadKeepsEveryFieldButOwned) {
  XGeoRepres written = Sample();
  XGeoRepres back = ReadBack(Written(written));
  EXPECT_EQ(back, written);
  EXPECT_EQ(back.zorder, 4000000000u);
  EXPECT_EQ(back.max_scale, 4294967295u);
  EXPECT_FALSE(back.owned);  // the reader's own value (the default's) is kept

  XGeoRepres noFont = Sample();
  // An empty font gets no element at all, and the object read back still compares equal.
  noFont.font.clear();
  std::string text = Written(noFont);
  EXPECT_EQ(text.find("<font>"), std::string::npos);
  EXPECT_EQ(ReadBack(text), noFont);
}

// Pins the text byte for byte, including the uneven blanks around the two transparent flags. A
// colour of -1 is written as its flag in place of the three component lines. Size 2, font size 12
// and transparency 20 come from the default.
TEST(XGeoRepres, ExactLinesWithTransparentColours) {
  XGeoRepres r;
  r.color = -1;
  r.fill_color = -1;
  r.name = "n";
  EXPECT_EQ(Written(r),
            "\t<xgeorepres>\n"
            "\t\t<name> n </name>\n"
            "\t\t<pen_transparent>1</pen_transparent>\n"
            "\t\t<fill_transparent>1 </fill_transparent>\n"
            "\t\t<symbol> 0 </symbol>\n"
            "\t\t<size> 2 </size>\n"
            "\t\t<font_size> 12 </font_size>\n"
            "\t\t<zorder> 0 </zorder>\n"
            "\t\t<transparency> 20 </transparency>\n"
            "\t\t<min_scale> 0 </min_scale>\n"
            "\t\t<max_scale> 0 </max_scale>\n"
            "\t</xgeorepres>\n");
  XGeoRepres back = ReadBack(Written(r));
  EXPECT_EQ(back.color, -1);
  EXPECT_EQ(back.fill_color, -1);
}

TEST(XGeoRepres, ColourLines) {
  XGeoRepres r;
  r.color = 0xFF0080;
  r.fill_color = 0x000102;
  std::string text = Written(r);
  EXPECT_NE(
      text.find(
          "\t\t<color_r> 255 </color_r>\n\t\t<color_g> 0 </color_g>\n\t\t<color_b> 128 </color_b>\n"),
      std::string::npos);
  EXPECT_NE(text.find("\t\t<fill_color_r> 0 </fill_color_r>\n\t\t<fill_color_g> 1 </fill_color_g>\n"
                      "\t\t<fill_color_b> 2 </fill_color_b>\n"),
            std::string::npos);
}

// Missing children do not fall back to XGeoRepres::Default: transparency becomes 50, not 20, and
// the fill colour 0, not -1. Transparency 250 and color_r 300 are clamped to 100 and 255, whereas
// size 300 becomes 1 and font_size 256 becomes 9. The symbol parts count only when symbol is
// absent or 0: pen 3 with cell 400 gives 3 * 65536 + 255, but symbol 7 wins over pen 3.
TEST(XGeoRepres, ReaderClampsAndReplaces) {
  struct Case {
    const char* children;
    const char* field;
    // Unsigned for all fields, so a colour of -1 is expected as 0xFFFFFFFF.
    uint32_t expected;
  } cases[] = {
      {"", "transparency", 50},
      {"<transparency> 250 </transparency>", "transparency", 100},
      {"<transparency> 0 </transparency>", "transparency", 0},
      {"<size> 300 </size>", "size", 1},
      {"<size> 255 </size>", "size", 255},
      {"", "size", 0},
      {"<font_size> 0 </font_size>", "font_size", 9},
      {"", "font_size", 9},
      {"<font_size> 256 </font_size>", "font_size", 9},
      {"<font_size> 255 </font_size>", "font_size", 255},
      {"<symbol> 0 </symbol> <symbol_pen> 3 </symbol_pen> <symbol_cell> 400 </symbol_cell>",
       "symbol", 3u * 65536u + 255u},
      {"<symbol_data> 1 </symbol_data> <symbol_brush> 2 </symbol_brush>", "symbol", 0x01000200u},
      {"<symbol> 7 </symbol> <symbol_pen> 3 </symbol_pen>", "symbol", 7},
      {"<color_r> 300 </color_r>", "color", 0xFF0000},
      {"", "color", 0},
      {"<color_g> 16 </color_g> <pen_transparent>1</pen_transparent>", "color", 0xFFFFFFFFu},
      {"<fill_color_b> 9 </fill_color_b>", "fill_color", 9},
      {"", "fill_color", 0},
      {"<zorder> -1 </zorder>", "zorder", 4294967295u},
      {"<min_scale> 2500 </min_scale>", "min_scale", 2500},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<xgeorepres> ") + c.children + " </xgeorepres>";
    bool ok = false;
    XGeoRepres r = ReadBack(xml, &ok);
    ASSERT_TRUE(ok) << xml;
    std::string f = c.field;
    // A field name not tested in this chain falls through to min_scale, so a row for another field
    // needs its own branch.
    uint32_t got = f == "transparency" ? r.transparency
                   : f == "size"       ? r.size
                   : f == "font_size"  ? r.font_size
                   : f == "symbol"     ? r.symbol
                   : f == "color"      ? static_cast<uint32_t>(r.color)
                   : f == "fill_color" ? static_cast<uint32_t>(r.fill_color)
                   : f == "zorder"     ? r.zorder
                                       : r.min_scale;
    EXPECT_EQ(got, c.expected) << xml;
  }
}

TEST(XGeoRepres, MissingElementIsReportedAndChangesNothing) {
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<xgeoclass> <name> a </name> </xgeoclass>"));
  XErrorRecorder err;
  XGeoRepres r = Sample();
  EXPECT_FALSE(r.XmlRead(parser, 0, &err));
  EXPECT_EQ(err.lastOrigin, "XGeoRepres::XmlRead");
  EXPECT_EQ(err.lastCode, 7);
  EXPECT_EQ(r, Sample());
  EXPECT_TRUE(r.owned);
  // Without a sink, the return value alone tells of the failure.
  EXPECT_FALSE(r.XmlRead(parser, 0, nullptr));

  // Positioned on the element inside its owner, it reads.
  ASSERT_TRUE(
      parser.ParseBuffer("<xgeoclass> <xgeorepres> <name> b </name> </xgeorepres> </xgeoclass>"));
  XParserXML sub = parser.FindSubParser("/xgeoclass/xgeorepres");
  EXPECT_TRUE(r.XmlRead(sub, 0, &err));
  EXPECT_EQ(r.name, "b");
  EXPECT_TRUE(r.owned);
}

TEST(XGeoRepres, NamesWithMarkupAndLatin1RoundTripAsWellFormedXml) {
  VTEST_REQUIRE_TOOL("xmllint");
  XGeoRepres r;
  r.name = "Routes & <chemins> \xE9";
  r.font = "A&B <i>";
  std::string element = Written(r);
  // Markup characters become decimal references, while \xE9 stays a raw Latin-1 byte. That byte is
  // not valid UTF-8 here, so the file written below needs its ISO-8859-1 declaration to be well
  // formed.
  EXPECT_NE(element.find("<name> Routes &#38; &#60;chemins&#62; \xE9 </name>"), std::string::npos)
      << element;
  XGeoRepres back = ReadBack(element);
  EXPECT_EQ(back.name, r.name);
  EXPECT_EQ(back.font, r.font);

  vtest::TempDir dir;
  std::string path = dir.File("repres.xml");
  ASSERT_TRUE(
      vtest::WriteFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<repres_list>\n" +
                                 element + "</repres_list>\n"));
  vtest::ProgramResult lint = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;
}

TEST(XGeoRepres, UnescapedOlderFilesReadAsBefore) {
  // The bare ampersand, the named entity and the reference to 300, which is too large for a
  // Latin-1 byte, all stay literal text.
  XGeoRepres r = ReadBack("<xgeorepres> <name> Bois&Forets &amp; &#300; </name> </xgeorepres>");
  EXPECT_EQ(r.name, "Bois&Forets &amp; &#300;");
}
