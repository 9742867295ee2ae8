#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoInfo.h"
#include "XGeoPoint.h"

namespace {

// A point with attributes in memory.
class InfoPoint : public XGeoPoint2D {
 public:
  explicit InfoPoint(std::vector<std::string> attributes) : m_Attributes(std::move(attributes)) {}
  // Replaces whatever the caller's list held and reports success even when there are no
  // attributes.
  bool ReadAttributes(std::vector<std::string>& list) const override {
    list = m_Attributes;
    return true;
  }

 private:
  std::vector<std::string> m_Attributes;
};

// Any other kind of object, with a name.
class NamedObject : public XGeoObject {
 public:
  // The type is a parameter so that one class can play a map, a layer, a class or a plain object.
  NamedObject(int type, std::string name) : m_nType(type), m_strName(std::move(name)) {}
  int ObjectType() const override { return m_nType; }
  std::string Name() const override { return m_strName; }

 private:
  int m_nType;
  std::string m_strName;
};

// Every test starts and ends with empty program-wide titles and columns.
class XGeoInfoTest : public ::testing::Test {
 protected:
  // Clearing before the test as well removes anything that other code in the same program left in
  // the shared titles.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    XGeoInfoString::StringTitle1.clear();
    XGeoInfoString::StringTitle2.clear();
    XGeoInfoString::InfoAttribute.clear();
    XGeoInfoDouble::DoubleTitle1.clear();
    XGeoInfoDouble::DoubleTitle2.clear();
    XGeoInfoData::ColumnTitles.clear();
    XGeoInfoData::ColumnKinds.clear();
  }
};

// A row without a place reports XGEO_NO_DATA on both axes, not (0, 0), which could be a real
// position.
void ExpectNoPosition(const XGeoInfo& row) {
  EXPECT_EQ(row.Position().X, XGEO_NO_DATA);
  EXPECT_EQ(row.Position().Y, XGEO_NO_DATA);
}

TEST_F(XGeoInfoTest, ColumnsTitlesKindsAndPositions) {
  XGeoInfo plain;
  EXPECT_EQ(plain.NbColumn(), 2);
  EXPECT_EQ(plain.Title(1), "Title");
  EXPECT_EQ(plain.Data(1), "Data");
  EXPECT_EQ(plain.DataType(1), 0);
  ExpectNoPosition(plain);

  XGeoInfoString::StringTitle1 = "Classe";
  XGeoInfoString::StringTitle2 = "Erreur";
  XGeoInfoString text(nullptr, "doublon");
  EXPECT_EQ(text.NbColumn(), 3);
  // Naming an attribute gives the row already built a fourth column, so the count is worked out at
  // each call and not fixed at construction.
  XGeoInfoString::InfoAttribute = "Identifiant GéoConcept";
  EXPECT_EQ(text.NbColumn(), 4);
  EXPECT_FALSE(text.Mark);
  const std::string stringTitles[] = {"", "Classe", "Erreur", "Identifiant GéoConcept", ""};
  const std::string stringData[] = {"", "", "doublon", "", ""};
  // Index 4 is one past the last column. It must give empty texts and kind 0, as column 0 does.
  for (uint16_t c = 0; c < 5; c++) {
    EXPECT_EQ(text.Title(c), stringTitles[c]) << c;
    EXPECT_EQ(text.Data(c), stringData[c]) << c;
    EXPECT_EQ(text.DataType(c), 0) << c;
  }
  ExpectNoPosition(text);

  XGeoInfoDouble::DoubleTitle1 = "Objet";
  XGeoInfoDouble::DoubleTitle2 = "Mesure";
  XGeoInfoDouble number(nullptr, "longueur", 1234.567);
  EXPECT_EQ(number.NbColumn(), 4);
  // Only column 1 has the first title; any other index tried here, 0 and 4 included, gets the
  // second.
  const std::string doubleTitles[] = {"Mesure", "Objet", "Mesure", "Mesure", "Mesure"};
  // The number is written with two decimals and rounded: 1234.567 becomes 1234.57.
  const std::string doubleData[] = {"", "", "longueur", "1234.57", ""};
  for (uint16_t c = 0; c < 5; c++) {
    EXPECT_EQ(number.Title(c), doubleTitles[c]) << c;
    EXPECT_EQ(number.Data(c), doubleData[c]) << c;
  }
  ExpectNoPosition(number);

  XGeoInfoData::AddColumn("Nom", 0);
  XGeoInfoData::AddColumn("Population", 2);
  XGeoInfoData data(nullptr, {"Brest", "139342", "extra"});
  EXPECT_TRUE(data.Mark);
  // The count comes from the row's own values plus column 0: three values give 4, although only
  // two columns were declared. The extra value keeps its text, with an empty title and kind 0.
  EXPECT_EQ(data.NbColumn(), 4);
  const std::string dataTitles[] = {"", "Nom", "Population", "", ""};
  const std::string dataValues[] = {"", "Brest", "139342", "extra", ""};
  const int dataKinds[] = {0, 0, 2, 0, 0};
  for (uint16_t c = 0; c < 5; c++) {
    EXPECT_EQ(data.Title(c), dataTitles[c]) << c;
    EXPECT_EQ(data.Data(c), dataValues[c]) << c;
    EXPECT_EQ(data.DataType(c), dataKinds[c]) << c;
  }
  // 65535 is the largest uint16_t. Bounds arithmetic done in that type would wrap round to 0 here.
  EXPECT_EQ(data.Data(65535), "");
  ExpectNoPosition(data);

  XGeoInfoDataXY placed(nullptr, {"Brest"});
  EXPECT_EQ(placed.NbColumn(), 2);
  ExpectNoPosition(placed);
  // Until Point is set the row reports no position. Both coordinates are exact in binary, so they
  // can be compared with plain equality.
  placed.Point = XPt2D(145000.5, 6840000.25);
  EXPECT_EQ(placed.Position().X, 145000.5);
  EXPECT_EQ(placed.Position().Y, 6840000.25);
}

TEST_F(XGeoInfoTest, AddColumnIsSharedByEveryDataRow) {
  XGeoInfoData first(nullptr, {"1", "2"});
  XGeoInfoDataXY second(nullptr, {"3"});
  // Called through a row, AddColumn still writes the static lists. Each row therefore sees the
  // column added through the other, even the second one, which has a single value.
  first.AddColumn("X", 0);
  second.AddColumn("DeltaZ", 3);
  // The casts give the braced list one element type, since the two rows are of different classes.
  for (const XGeoInfoData* row :
       {static_cast<XGeoInfoData*>(&first), static_cast<XGeoInfoData*>(&second)}) {
    EXPECT_EQ(row->Title(2), "DeltaZ");
    EXPECT_EQ(row->DataType(2), 3);
    EXPECT_EQ(row->Title(1), "X");
    EXPECT_EQ(row->DataType(1), 0);
  }
  EXPECT_EQ(XGeoInfoData::ColumnTitles.size(), 2u);
  // A null title is kept as an empty one. The column still exists and keeps its kind.
  XGeoInfoData::AddColumn(nullptr, 2);
  EXPECT_EQ(first.Title(3), "");
  EXPECT_EQ(first.DataType(3), 2);
}

// Column 1 depends on the kind of object: a point shows the name of its owner class, a map, layer
// or class shows its own name, and a plain object or null shows nothing. Column 3 holds the
// attribute named by InfoAttribute.
TEST_F(XGeoInfoTest, ColumnOneNamesTheObject) {
  XGeoClass cls;
  cls.ClassName = "Bâtiments";
  InfoPoint withClass({"Identifiant GéoConcept", "G-17", "nom", "Mairie"});
  withClass.OwnerClass = &cls;
  InfoPoint withoutClass({"nom", "Halle"});
  NamedObject source(XGeoObjectMap, "carte.shp");
  NamedObject layer(XGeoObjectLayer, "Cadastre");
  NamedObject klass(XGeoObjectClass, "Parcelles");
  NamedObject plain(XGeoObjectPlain, "base");

  XGeoInfoString::InfoAttribute = "Identifiant GéoConcept";
  struct Case {
    XGeoObject* object;
    const char* column1;
    const char* column3;
  };
  const Case cases[] = {
      {&withClass, "Bâtiments", "G-17"},
      {&withoutClass, "", ""},
      {&source, "carte.shp", ""},
      {&layer, "Cadastre", ""},
      {&klass, "Parcelles", ""},
      {&plain, "", ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    XGeoInfoString text(c.object, "t");
    XGeoInfoDouble number(c.object, "t", 2.0);
    EXPECT_EQ(text.Data(1), c.column1);
    EXPECT_EQ(number.Data(1), c.column1);
    EXPECT_EQ(text.Data(3), c.column3);
    EXPECT_EQ(text.Object(), c.object);
  }
  // Attribute names are matched exactly.
  XGeoInfoString::InfoAttribute = "identifiant géoconcept";
  EXPECT_EQ(XGeoInfoString(&withClass, "t").Data(3), "");
  XGeoInfoString::InfoAttribute.clear();
  // With no attribute name set the column is empty; it does not fall back on some other attribute.
  EXPECT_EQ(XGeoInfoString(&withClass, "t").Data(3), "");
}

// Only the sign of Compare matters, so it is reduced to -1, 0 or 1 before checking: -7 gives 0 - 1
// = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(XGeoInfoTest, TextOrder) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Text goes byte by byte: "10" comes before "9" because '1' is less than '9', and capitals come
  // before small letters. The byte E9 must sort after 'z', so bytes count as unsigned.
  const Case cases[] = {
      {"10", "9", -1},        {"A", "a", -1},   {"Z", "a", -1}, {"abc", "abd", -1},
      {"ab", "abc", -1},      {"abc", "ab", 1}, {"", "a", -1},  {"abc", "abc", 0},
      {"\xe9t\xe9", "zz", 1}, {"", "", 0},
  };
  XGeoInfoData::AddColumn("Nom", 0);
  for (const Case& c : cases) {
    const XGeoInfoString sa(nullptr, c.a);
    const XGeoInfoString sb(nullptr, c.b);
    EXPECT_EQ(Sign(sa.Compare(&sb, 2)), c.sign) << c.a << " / " << c.b;
    const XGeoInfoData da(nullptr, {c.a});
    const XGeoInfoData db(nullptr, {c.b});
    EXPECT_EQ(Sign(da.Compare(&db, 1)), c.sign) << c.a << " / " << c.b;
  }
  // The number of a double row compares as text as well.
  const XGeoInfoDouble ten(nullptr, "", 10.0);
  const XGeoInfoDouble nine(nullptr, "", 9.0);
  EXPECT_LT(ten.Compare(&nine, 3), 0);
}

TEST_F(XGeoInfoTest, NumberOrder) {
  XGeoInfoData::AddColumn("Surface (ha)", 3);
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // A text that does not start with a number, such as "", "n/a" or "nan", comes before every
  // number, and two such texts compare as text. "12 ha" counts as 12, and "2.50" equals "2.5".
  const Case cases[] = {
      {"9", "10", -1},    {"10", "9", 1}, {"2.50", "2.5", 0},   {"-1", "0", -1},
      {" 7", "7", 0},     {"", "0", -1},  {"n/a", "-1e30", -1}, {"5", "n/a", 1},
      {"abc", "abd", -1}, {"x", "x", 0},  {"nan", "1", -1},     {"12 ha", "3", 1},
  };
  for (const Case& c : cases) {
    const XGeoInfoData a(nullptr, {c.a});
    const XGeoInfoData b(nullptr, {c.b});
    EXPECT_EQ(Sign(a.Compare(&b, 1)), c.sign) << c.a << " / " << c.b;
    // Swapping the rows must flip the sign, and a row must equal itself. Treating "nan" as a
    // floating-point NaN would break this, as NaN is not equal to itself.
    EXPECT_EQ(Sign(b.Compare(&a, 1)), -c.sign) << c.b << " / " << c.a;
    EXPECT_EQ(a.Compare(&a, 1), 0) << c.a;
  }
}

TEST_F(XGeoInfoTest, NumbersAreReadInTheCLocale) {
  XGeoInfoData::AddColumn("Longueur (km)", 3);
  // Copied into a string at once, because a later setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "fr_FR.utf8") == nullptr)
    VTEST_MISSING_ORACLE("locale fr_FR.UTF-8");
  // French writes a decimal comma. Read by that rule, both texts would stop at the point and give
  // 2, a tie, where 2.5 must be greater than 2.25.
  const XGeoInfoData a(nullptr, {"2.5"});
  const XGeoInfoData b(nullptr, {"2.25"});
  const int order = a.Compare(&b, 1);
  const std::string written = XGeoInfoDouble(nullptr, "", 3.14159).Data(3);
  // Results are collected first and the locale is put back before they are checked, so a failed
  // check leaves no French locale behind for later tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_GT(order, 0);
  EXPECT_EQ(written, "3.14");
}

TEST_F(XGeoInfoTest, SortingThroughCompareIsAStrictOrder) {
  XGeoInfoData::AddColumn("Nom", 0);
  XGeoInfoData::AddColumn("DeltaZ", 3);
  std::vector<std::unique_ptr<XGeoInfoData>> rows;
  const char* values[] = {"3", "1.5", "3", "sans", "-2", "3", "", "1.5", "sans", "-2"};
  // As 7 and 10 share no factor, i * 7 modulo 10 visits all ten values in mixed order (0, 7, 4, 1
  // and so on), four times over the 40 rows.
  for (int i = 0; i < 40; i++)
    rows.push_back(std::make_unique<XGeoInfoData>(
        nullptr, std::vector<std::string>{"r" + std::to_string(i), values[(i * 7) % 10]}));
  std::vector<XGeoInfoData*> order;
  for (auto& row : rows) order.push_back(row.get());
  // The pointers are sorted while rows keeps ownership. The comparison must be strictly "less
  // than": accepting 0 would make equal rows precede each other, which std::sort does not allow.
  std::sort(order.begin(), order.end(),
            [](const XGeoInfoData* a, const XGeoInfoData* b) { return a->Compare(b, 2) < 0; });
  const std::vector<std::string> expected = {"", "sans", "-2", "1.5", "3"};
  size_t group = 0;
  // The group index only moves forward. A "-2" found after a "1.5" would push it past the end of
  // the expected list and fail the check below.
  for (size_t i = 0; i < order.size(); i++) {
    while (group < expected.size() && order[i]->Data(2) != expected[group]) group++;
    ASSERT_LT(group, expected.size()) << "ligne " << i << " : " << order[i]->Data(2);
  }
  // Neighbours may be equal, since each value occurs several times.
  for (size_t i = 1; i < order.size(); i++) EXPECT_LE(order[i - 1]->Compare(order[i], 2), 0);
}

}  // namespace
