// The rules every panel shares: names and object texts into display text, number cells,
// their copies, and the meta-types the panels' signals and user roles carry.
#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

#include <cmath>
#include <limits>

#include "TPanelTools.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"

using namespace TPanelTools;

namespace {

// The value counts only where number is true; for the refused texts the 0 is filler and the text
// itself is the expected result.
struct CellCase {
  const char* text;
  bool number;
  double value;
};

TEST(TPanelTools, NumberCellTakesWholeFiniteCNumbersOnly) {
  // Blanks around a number and leading zeros are accepted. A comma is refused both as decimal sign
  // and as group separator, and 1e999 stays text because it overflows a double to infinity.
  const CellCase cases[] = {
      {"007", true, 7.0}, {" 12.5 ", true, 12.5}, {"1e3", true, 1000.0}, {"-0.25", true, -0.25},
      {"1.5", true, 1.5}, {"1,5", false, 0},      {"1,500", false, 0},   {"INF", false, 0},
      {"inf", false, 0},  {"nan", false, 0},      {"1e999", false, 0},   {"", false, 0},
      {"12 m", false, 0}, {"0x10", false, 0},
  };
  for (const CellCase& c : cases) {
    const QVariant cell = NumberCell(QString::fromLatin1(c.text));
    if (c.number) {
      // The type is checked before the value because a text variant holding "007" would also
      // convert to 7.0, so the value alone would not prove a number cell.
      ASSERT_EQ(cell.typeId(), QMetaType::Double) << c.text;
      EXPECT_DOUBLE_EQ(cell.toDouble(), c.value) << c.text;
    } else {
      ASSERT_EQ(cell.typeId(), QMetaType::QString) << c.text;
      EXPECT_EQ(cell.toString(), QString::fromLatin1(c.text));
    }
  }
}

TEST(TPanelTools, CopyTextWritesGeneralFormatWithFifteenDigits) {
  // The switch to an exponent depends on the fifteen significant digits: 123456789012345 has
  // exactly fifteen and is written in full, while 1e15 would need sixteen and becomes 1e+15.
  // Unsigned cells are written as whole numbers up to 4294967295, and texts pass through
  // unchanged.
  const struct {
    QVariant cell;
    const char* text;
  } cases[] = {
      {QVariant(1.0 / 3.0), "0.333333333333333"},
      {QVariant(1000000.0), "1000000"},
      {QVariant(123456789012345.0), "123456789012345"},
      {QVariant(1e15), "1e+15"},
      {QVariant(0.5), "0.5"},
      {QVariant(-2.0), "-2"},
      {QVariant(1e-7), "1e-07"},
      {QVariant(120u), "120"},
      {QVariant(4294967295u), "4294967295"},
      {QVariant(QStringLiteral("1,5")), "1,5"},
      {QVariant(QString()), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyText(c.cell), QString::fromLatin1(c.text)) << c.text;
}

TEST(TPanelTools, NamesShowValidUtf8AsUtf8AndTheRestAsLatin1) {
  // "forêt" from a file path (UTF-8) and from a Latin-1 text.
  EXPECT_EQ(ShownName("for\xC3\xAA"
                      "t"),
            QString::fromUtf8("for\xC3\xAA"
                              "t"));
  EXPECT_EQ(ShownName("for\xEA"
                      "t"),
            QString::fromUtf8("for\xC3\xAA"
                              "t"));
  EXPECT_EQ(ShownName("routes"), QStringLiteral("routes"));
  // A lone continuation byte or a cut sequence is not UTF-8.
  EXPECT_EQ(ShownName("a\xA9"), QString::fromLatin1("a\xA9"));
  EXPECT_EQ(ShownName("a\xC3"), QString::fromLatin1("a\xC3"));
  // NameBytes leaves the byte 0xEA as it is, whereas ShownName turns it into the character shown.
  EXPECT_EQ(NameBytes("for\xEA"
                      "t"),
            QByteArray("for\xEA"
                       "t"));
}

// A point of a source whose texts may be UTF-8.
class Utf8Source : public XGeoMap {};

// The map is only pointed to, never deleted here, and may be null for a point without a source.
class PointOf : public XGeoPoint2D {
 public:
  explicit PointOf(XGeoMap* map) : m_Map(map) {}
  XGeoMap* Map() const override { return m_Map; }

 private:
  XGeoMap* m_Map;
};

TEST(TPanelTools, ObjectTextsFollowTheirSourceFlag) {
  const std::string cafe = "Caf\xC3\xA9";
  Utf8Source utf8;
  utf8.Utf8 = true;
  // The flag is left at its default, which has to mean Latin-1. Both maps have the same type, so
  // the flag alone makes the difference.
  Utf8Source latin1;
  PointOf a(&utf8), b(&latin1), alone(nullptr);
  // The same five bytes give four characters when read as UTF-8 and five when read as Latin-1.
  // Without a map or without an object, Latin-1 applies.
  EXPECT_EQ(ObjectText(cafe, &a), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(ObjectText(cafe, &b), QString::fromLatin1("Caf\xC3\xA9"));
  EXPECT_EQ(ObjectText(cafe, &alone), QString::fromLatin1("Caf\xC3\xA9"));
  EXPECT_EQ(ObjectText(cafe, nullptr), QString::fromLatin1("Caf\xC3\xA9"));
}

TEST(TPanelTools, PointersTravelInVariantsAndByName) {
  // Registration must come before the lookups, since fromName finds a type only once its name is
  // known to the meta-type system.
  RegisterMetaTypes();
  for (const char* name : {"XGeoVector*", "XGeoClass*", "XGeoInfo*", "XFrame*", "XPt2D"})
    EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
  PointOf p(nullptr);
  // The pointer is stored under its base type because value<XGeoVector*>() asks for that type; an
  // empty variant gives null.
  XGeoVector* object = &p;
  const QVariant v = QVariant::fromValue(object);
  EXPECT_EQ(v.value<XGeoVector*>(), object);
  EXPECT_EQ(QVariant().value<XGeoVector*>(), nullptr);
}

}  // namespace
