/*
 * Exercises single XKvn records in memory, with no file involved. Some tests set the fields by
 * hand through Record() and check what is derived from them: codes, display names, attribute
 * lists, status texts and importance. The others pass text lines to ReadLine and check which are
 * accepted, how the fields are split and when a Detail record exists. Detail figures are stored as
 * read; the factor of 100 appears in the frame and in some attributes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "XKvn.h"

namespace {

// A record with its identity fields set by hand.
std::unique_ptr<XKvn> Record(uint8_t department, uint16_t commune, const std::string& name,
                             uint8_t status = 6) {
  // Detail is left unset, so ReadAttributes gives just the 12 identity strings for such a record.
  auto r = std::make_unique<XKvn>();
  r->Department = department;
  r->Commune = commune;
  r->MunicipalityName = name;
  r->Status = status;
  return r;
}

TEST(XKvn, CodesOfRealMunicipalities) {
  struct Case {
    uint8_t department;
    uint16_t commune;
    const char* name;
    const char* displayName;
    uint32_t insee;
    const char* depCode;
    const char* depAttribute;
  };
  // The number is usually department times 1000 plus commune: 75 and 56 give 75056. Departments
  // 201 and 202 both count as 20, so 201 and 4 give 20004. Overseas codes such as 174 leave two
  // digits for the commune: 97000 + 400 + 11 = 97411. The same place can be held as 171 and 1 or
  // as 97 and 101; both give 97101, but their department codes differ.
  const Case cases[] = {
      {75, 56, "Paris", "75056 Paris", 75056, "75", "75"},
      {201, 4, "Ajaccio", "2A004 Ajaccio", 20004, "2A", "2A"},
      {202, 33, "Bastia", "2B033 Bastia", 20033, "2B", "2B"},
      {202, 366, "Zuani", "2B366 Zuani", 20366, "2B", "2B"},
      {174, 11, "Saint-Denis", "97411 Saint-Denis", 97411, "974", "974"},
      {9, 5, "Aigues-Juntes", "09005 Aigues-Juntes", 9005, "09", "09"},
      {171, 1, "Les Abymes", "97101 Les Abymes", 97101, "971", "971"},
      {97, 101, "Les Abymes", "97101 Les Abymes", 97101, "97", "97"},
      {1, 4, "Amb\xE9rieu-en-Bugey", "01004 Amb\xE9rieu-en-Bugey", 1004, "01", "01"},
      {100, 1, "Cent", "10001 Cent", 100001, "100", ""},
  };
  for (const Case& c : cases) {
    auto r = Record(c.department, c.commune, c.name);
    EXPECT_EQ(r->Name(), c.displayName) << c.name;
    EXPECT_EQ(r->InseeCode(), c.insee) << c.name;
    EXPECT_EQ(r->DepCode(), c.depCode) << c.name;
    EXPECT_EQ(r->NameWithDep(), std::string(c.name) + " (" + c.depCode + ")");
    std::vector<std::string> list;
    ASSERT_TRUE(r->ReadAttributes(list));
    ASSERT_EQ(list.size(), 12u);
    // Index 3 is the value of the second pair, the department code.
    EXPECT_EQ(list[3], c.depAttribute) << c.name;
  }
}

TEST(XKvn, AttributesWithAndWithoutDetail) {
  auto r = Record(1, 4, "Amb\xE9rieu-en-Bugey", 5);
  r->Canton = 3;
  r->Arrondissement = 2;
  // Strings already in the list must survive: ReadAttributes appends, so a caller who reuses a
  // list has to clear it first, as done below.
  std::vector<std::string> list = {"kept", "first"};
  ASSERT_TRUE(r->ReadAttributes(list));
  // The department code is padded to two digits, while commune, canton and arrondissement are
  // plain numbers.
  const std::vector<std::string> identity = {"kept",
                                             "first",
                                             "Nom",
                                             "Amb\xE9rieu-en-Bugey",
                                             "Code d\xE9partement",
                                             "01",
                                             "Code commune",
                                             "4",
                                             "Code canton",
                                             "3",
                                             "Code arrondissement",
                                             "2",
                                             "Statut administratif",
                                             "Chef-lieu de canton"};
  EXPECT_EQ(list, identity);  // appended, 6 pairs

  // The values go in by position, so moving a field of XKvnDetail would change what each number
  // here means.
  r->Detail = std::make_unique<XKvnDetail>();
  *r->Detail = {12,    2463,  8330,   21340, 6513, 65450, -1234,
                51234, 45678, 463456, 230,   540,  250,   "AMBERIEU"};
  // With all 32 bits set the value is -1 when taken as signed, and times 100 it shows as -100.
  r->Detail->XLambertZone = 4294967295u;  // read unsigned, shown signed
  list.clear();
  ASSERT_TRUE(r->ReadAttributes(list));
  ASSERT_EQ(list.size(), 38u);  // 19 pairs
  const std::vector<std::string> detail(list.begin() + 12, list.end());
  // Altitudes come before the coordinates here, unlike in the record. Population and Lambert
  // figures are multiplied by 100 (65450 gives 6545000); area, altitudes and angles appear as
  // stored, and Text has no pair.
  const std::vector<std::string> expected = {"Population",
                                             "1200",
                                             "Superficie en hectare",
                                             "2463",
                                             "Z minimum",
                                             "230",
                                             "Z maximum",
                                             "540",
                                             "Z chef-lieu",
                                             "250",
                                             "X (lambert 93)",
                                             "651300",
                                             "Y (lambert 93)",
                                             "6545000",
                                             "X (lambert zone)",
                                             "-100",
                                             "Y (lambert zone)",
                                             "2134000",
                                             "Longitude (en milligrade)",
                                             "-1234",
                                             "Latitude (en milligrade)",
                                             "51234",
                                             "Longitude (en dms)",
                                             "45678",
                                             "Latitude (en dms)",
                                             "463456"};
  EXPECT_EQ(detail, expected);
}

TEST(XKvn, StatusTextsAndImportance) {
  struct Case {
    uint8_t status;
    const char* text;
    uint16_t importance;
  };
  // Some texts are split after \xE9 because the f that follows is a hexadecimal digit and would be
  // taken into the escape. Codes without a text (0, 7, 9) still have an importance.
  const Case cases[] = {
      {0, "", 0},
      {1, "Capitale d'\xE9tat", 0},
      {2,
       "Pr\xE9"
       "fecture de r\xE9gion",
       0},
      {3,
       "Pr\xE9"
       "fecture",
       0},
      {4,
       "Sous-pr\xE9"
       "fecture",
       0},
      {5, "Chef-lieu de canton", 1},
      {6, "Commune", 1},
      {7, "", 1},
      {9, "", 2},
  };
  for (const Case& c : cases) {
    auto r = Record(75, 56, "Paris", c.status);
    std::vector<std::string> list;
    r->ReadAttributes(list);
    // The cast makes a failure message show a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(list[11], c.text) << int(c.status);
    EXPECT_EQ(r->Importance(), c.importance) << int(c.status);
  }
}

TEST(XKvn, ReadLineFields) {
  // A refused line gives just the first two members; the defaults of the others are not compared.
  struct Case {
    const char* line;
    bool accepted;
    int department = 0;
    int commune = 0;
    const char* name = "";
    double x = 0, y = 0;
  };
  // A number may have up to 63 characters: 62 zeros and a 7 read as department 7, and one more
  // zero gets the line refused.
  const std::string digits63 = std::string(62, '0') + "7";
  const std::string word63 = digits63 + " 1 1 1 6 0 0\"N\" 1 2";
  const std::string word64 = "0" + word63;
  // Whatever character follows the seventh number opens the name and must also close it: a quote,
  // a tab or a slash here. The name may be empty, but the closing character may not be missing.
  // Refused lines with a bad field are all longer than 20 characters, so their length is not what
  // refuses them. 70000 does not fit 16 bits and 4294967296 does not fit 32.
  const Case cases[] = {
      {"75 56 1 99 1 21534 10540\"Paris\" 6522 68620", true, 75, 56, "Paris", 652200, 6862000},
      {"2A 4 1 99 3 650 8203\tAjaccio\t 8734 42340", true, 201, 4, "Ajaccio", 873400, 4234000},
      {"2B 33 2 99 3 450 1926/Bastia/9450 42700", true, 202, 33, "Bastia", 945000, 4270000},
      {"2C 1 1 1 6 0 0\"Deux C\" 10 20", true, 2, 1, "Deux C", 1000, 2000},
      {"2a 2 1 1 6 0 0\"Deux a\" 10 20", true, 2, 2, "Deux a", 1000, 2000},
      {"+5 2 1 1 6 0 0\"Plus\" 10 20", true, 5, 2, "Plus", 1000, 2000},
      {"  75 56 1 99 1 21534 10540\"Blancs\"  6522\t68620\r", true, 75, 56, "Blancs", 652200,
       6862000},
      {"75 56 1 99 1 21534 10540\"\" 6522 68620", true, 75, 56, "", 652200, 6862000},
      {word63.c_str(), true, 7, 1, "N", 100, 200},
      {word64.c_str(), false},
      {"x1 3 1 1 6 0 0\"Rejet\" 10 20", false},
      {"75 abc 1 1 6 0 0\"Rejet\" 10 20", false},
      {"75 70000 1 1 6 0 0\"Rejet\" 10 20", false},  // beyond 16 bits
      {"75 5 x 1 6 0 0\"Rejet\" 10 20", false},
      {"75 5 1 1 6 70000 0\"Rejet\" 10 20", false},
      {"75 5 1 1 6 0 -5\"Rejet\" 10 20", false},
      {"75 5 1 1 6 0 0\"Sans fin 10 20", false},
      {"75 5 1 1 6 0 0\"Rejet\" 10", false},
      {"75 5 1 1 6 0 0\"Rejet\" ab 20", false},
      {"75 5 1 1 6 0 0\"Rejet\" 10 -20", false},
      {"75 5 1 1 6 0 0\"Rejet\" 10 4294967296", false},
      {"1 1 1 1 6 0 0\"A\"1 2", false},                       // 19 characters
      {"1 2 1 1 6 0 0\"B\" 1 2", true, 1, 2, "B", 100, 200},  // 20
      {"1 3 1 1 6 0 0\"C\"1 2\r", false},  // 19 once the carriage return is dropped
      {"1 4 1 1 6 0 0\"D\" 1 2\r\n", true, 1, 4, "D", 100, 200},
  };
  for (const Case& c : cases) {
    // A new record for each line, so that no check passes on a value left by the line before.
    XKvn r;
    ASSERT_EQ(r.ReadLine(c.line, false), c.accepted) << c.line;
    if (!c.accepted) continue;
    EXPECT_EQ(r.Department, c.department) << c.line;
    EXPECT_EQ(r.Commune, c.commune) << c.line;
    EXPECT_EQ(r.MunicipalityName, c.name) << c.line;
    // A municipality is a single point, so its frame has no width or height.
    EXPECT_EQ(r.Frame().Xmin, c.x);
    EXPECT_EQ(r.Frame().Xmax, c.x);
    EXPECT_EQ(r.Frame().Ymin, c.y);
    EXPECT_EQ(r.Frame().Ymax, c.y);
    EXPECT_EQ(r.Pt(0).X, c.x);
    EXPECT_EQ(r.Pt(0).Y, c.y);
  }
}

TEST(XKvn, ReadLineNames) {
  const std::string n63(63, 'a');
  const std::string n70 = std::string(63, 'b') + "cdefghi";
  // One record takes all three lines, so each ReadLine must replace the earlier name and position.
  XKvn r;
  ASSERT_TRUE(r.ReadLine(("13 1 1 1 6 0 0\"" + n63 + "\" 30 40").c_str(), false));
  EXPECT_EQ(r.MunicipalityName, n63);
  ASSERT_TRUE(r.ReadLine(("13 2 1 1 6 0 0|" + n70 + "| 31 41").c_str(), false));
  EXPECT_EQ(r.MunicipalityName, std::string(63, 'b'));
  EXPECT_EQ(r.Frame().Xmin, 3100);  // the rest of the name is skipped, not read as X
  EXPECT_EQ(r.Frame().Ymin, 4100);
  ASSERT_TRUE(r.ReadLine("13 3 1 1 6 0 0 Saint-Jean 31 41", false));  // a blank delimits
  EXPECT_EQ(r.MunicipalityName, "Saint-Jean");
}

TEST(XKvn, ReadLineDetail) {
  const char* full =
      "1 4 2 3 5 12 2463\"Amb\xE9rieu\" 8452 65437 8330 21340 6513 65450 -1234 51234 45678 "
      "463456 230 540 250 AMBERIEU";
  XKvn r;
  ASSERT_TRUE(r.ReadLine(full, true));
  ASSERT_NE(r.Detail, nullptr);
  const XKvnDetail& d = *r.Detail;
  // Kept as read; ReadAttributes would show this 12 as 1200.
  EXPECT_EQ(d.Population, 12);
  EXPECT_EQ(d.Area, 2463u);
  EXPECT_EQ(d.XLambertZone, 8330u);
  EXPECT_EQ(d.YLambertZone, 21340u);
  EXPECT_EQ(d.XLambert93, 6513u);
  EXPECT_EQ(d.YLambert93, 65450u);
  EXPECT_EQ(d.LongitudeMilligrade, -1234);
  EXPECT_EQ(d.LatitudeMilligrade, 51234);
  EXPECT_EQ(d.LongitudeDms, 45678);
  EXPECT_EQ(d.LatitudeDms, 463456);
  EXPECT_EQ(d.ZMinimum, 230);
  EXPECT_EQ(d.ZMaximum, 540);
  EXPECT_EQ(d.ZChiefTown, 250);
  EXPECT_EQ(d.Text, "AMBERIEU");

  // Reading the record again replaces its detail record.
  struct Case {
    const char* line;
    bool detail;
    bool hasDetail;
  };
  const Case cases[] = {
      {full, false, false},                                                         // not asked for
      {"1 4 2 3 5 12 2463\"Amb\" 8452 65437", true, false},                         // ends after Y
      {"1 4 2 3 5 12 2463\"Amb\" 8452 65437 1 2 3 4", true, false},                 // under 10 more
      {"1 4 2 3 5 12 2463\"Amb\" 8452 65437 1 2 3 4 5 6 7 8 9 x", true, false},     // bad figure
      {"1 4 2 3 5 12 2463\"Amb\" 8452 65437 1 2 3 4 5 6 7 8 9 10 11", true, true},  // no word
  };
  for (const Case& c : cases) {
    // The full line comes first so that a Detail exists before the second read, which must replace
    // or drop it. A short or bad detail does not refuse the line: ReadLine still returns true and
    // just leaves Detail null.
    XKvn again;
    ASSERT_TRUE(again.ReadLine(full, true));
    ASSERT_TRUE(again.ReadLine(c.line, c.detail)) << c.line;
    EXPECT_EQ(again.Detail != nullptr, c.hasDetail) << c.line;
    if (again.Detail) {
      // The first line gave 250 and a word, so 11 and an empty text show that nothing of the old
      // detail remains.
      EXPECT_EQ(again.Detail->ZChiefTown, 11);
      EXPECT_EQ(again.Detail->Text, "");
    }
  }
}

}  // namespace
