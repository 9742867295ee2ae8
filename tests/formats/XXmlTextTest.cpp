#include "XXmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XGeoMap.h"
#include "XGeoPoint.h"

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

}  // namespace

TEST(XXmlText, ReadDecodesReferencesAndDeclaredCharsets) {
  const std::vector<TextCase> utf8 = {
      {"R&amp;D", "R&D"},
      {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
      {"Caf&#233;", "Caf\xC3\xA9"},
      {"&#x20AC;&#X20ac;", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      // Not references: they stay as written.
      {"a & b", "a & b"},
      {"&amp", "&amp"},
      {"&nbsp;", "&nbsp;"},
      {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
      {"&#0;&#xD800;&#x110000;&#99999999999;", "&#0;&#xD800;&#x110000;&#99999999999;"},
      // Raw bytes of a UTF-8 document stay, valid or not.
      {"Caf\xC3\xA9 \xE9", "Caf\xC3\xA9 \xE9"},
      {"", ""},
  };
  for (const TextCase& c : utf8) EXPECT_EQ(XXmlText::Read(c.in, XXmlText::Utf8), c.out) << c.in;

  const std::vector<TextCase> latin1 = {
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80\xFF", "\xC2\x80\xC3\xBF"},
      {"&#233;\xE9", "\xC3\xA9\xC3\xA9"},
  };
  for (const TextCase& c : latin1) EXPECT_EQ(XXmlText::Read(c.in, XXmlText::Latin1), c.out) << c.in;
  // windows-1252 maps 0x80-0x9F to its own characters, its holes to the Latin-1 ones.
  EXPECT_EQ(XXmlText::Read("\x80\x92\x81\xE9", XXmlText::Windows1252),
            "\xE2\x82\xAC\xE2\x80\x99\xC2\x81\xC3\xA9");
}

TEST(XXmlText, DeclaredCharset) {
  const std::vector<std::pair<std::string, XXmlText::Charset>> cases = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx/>", XXmlText::Latin1},
      {"\xEF\xBB\xBF <?xml version='1.0' encoding = 'latin1' ?>", XXmlText::Latin1},
      {"<?xml version=\"1.0\" encoding=\"Windows-1252\"?>", XXmlText::Windows1252},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", XXmlText::Utf8},
      {"<?xml version=\"1.0\"?>", XXmlText::Utf8},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", XXmlText::Utf8},
      // Only the declaration counts, not a later text that looks like one.
      {"<?xml version=\"1.0\"?><a encoding=\"latin1\"/>", XXmlText::Utf8},
      {"<gpx/>", XXmlText::Utf8},
      {"", XXmlText::Utf8},
      {"<?xml encoding=\"latin1", XXmlText::Utf8},
  };
  for (const auto& [head, charset] : cases)
    EXPECT_EQ(XXmlText::DeclaredCharset(head), charset) << head;
}

TEST(XXmlText, WriteGivesAsciiWithCodePointReferences) {
  const std::vector<TextCase> latin1 = {
      {"Caf\xE9 & <b>", "Caf&#233; &#38; &#60;b&#62;"},
      {"\"q\" 'a'", "&#34;q&#34; 'a'"},
      // C1 bytes are characters of their own in Latin-1, never raw bytes in the file.
      {"\x80\x9F\xA0\xFF", "&#128;&#159;&#160;&#255;"},
      // Control characters no XML 1.0 document may hold are left out.
      {std::string("a\x01\x1F\tb\nc\rd\0e", 11), "a\tb\nc\rde"},
  };
  for (const TextCase& c : latin1) EXPECT_EQ(XXmlText::Write(c.in, false), c.out) << c.in;
  const std::vector<TextCase> utf8 = {
      {"\xC3\xA9\xE2\x82\xAC", "&#233;&#8364;"},
      {"\xF0\x9F\x98\x80", "&#128512;"},
      // A byte that starts no valid sequence counts as its Latin-1 character.
      {"\xE9t\xC3", "&#233;t&#195;"},
      {"\xC0\xAF", "&#192;&#175;"},            // overlong form
      {"\xED\xA0\x80", "&#237;&#160;&#128;"},  // surrogate
  };
  for (const TextCase& c : utf8) EXPECT_EQ(XXmlText::Write(c.in, true), c.out) << c.in;
  // What Write gives, Read gives back as UTF-8.
  EXPECT_EQ(XXmlText::Read(XXmlText::Write("R&D \xE9", false), XXmlText::Utf8), "R&D \xC3\xA9");
}

TEST(XXmlText, SourceIsUtf8FollowsTheMapFlag) {
  class Pt : public XGeoPoint2D {
   public:
    XGeoMap* Map() const override { return map; }
    XGeoMap* map = nullptr;
  } point;
  EXPECT_FALSE(XXmlText::SourceIsUtf8(&point));
  XGeoMap map;
  point.map = &map;
  EXPECT_FALSE(XXmlText::SourceIsUtf8(&point));
  map.Utf8 = true;
  EXPECT_TRUE(XXmlText::SourceIsUtf8(&point));
}
