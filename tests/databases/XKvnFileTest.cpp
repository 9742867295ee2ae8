/*
 * Checks how XKvnFile turns a Latin-1 text gazetteer into sorted XKvn records. Each test writes
 * its text into a temporary directory, calls Read, then inspects Objects, frames, detail records,
 * the result or the error log. The sample built by Communes() mixes accepted lines, refused lines
 * and one line longer than the reader's buffer, so changing a line of it shifts counts and frames
 * expected in several tests. The last test shares the records with an XGeoClass until DeleteAll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "XGeoClass.h"
#include "XKvn.h"
#include "XKvnFile.h"
#include "XPath.h"

namespace {

// Paths in these tests use "/", as the main window sets it.
class XKvnFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // XPathSeparator is a global, so the old value is kept for TearDown; otherwise later tests in
    // the same process would inherit this one.
    saved_ = XPathSeparator;
    XPathSeparator = '/';
  }
  void TearDown() override { XPathSeparator = saved_; }

  static const XKvn* At(const XKvnFile& file, size_t i) {
    return dynamic_cast<const XKvn*>(file.Objects.at(i));
  }
  // Compares the bytes of the bare name, not Name() with its code in front, and returns the first
  // match, or nullptr if there is none.
  static const XKvn* Find(const XKvnFile& file, const std::string& name) {
    for (const XGeoObject* obj : file.Objects) {
      const XKvn* r = dynamic_cast<const XKvn*>(obj);
      if (r != nullptr && r->MunicipalityName == name) return r;
    }
    return nullptr;
  }

  vtest::TempDir dir_;

 private:
  char saved_ = '/';
};

// The prefix of the 1,500-character line: a whole record with its detail figures and a
// last word that runs to character 1023 exactly; the characters after it would read
// as a municipality of their own if the line did not end there.
const std::string kLongHead =
    "13 55 3 99 2 8600 24062\"Marseille\" 8950 18130 8467 18177 8929 62474 -4523 48059 52232 "
    "431746 0 640 12 ";
// Sized from kLongHead, so that the two together measure 1023 characters. kLongHead must stay
// defined first, as these constants are initialised in the order they are written.
const std::string kLongWord = std::string(1023 - kLongHead.size(), 'W');
// Starts at index 1023 of the line. Taken as a line of its own it would be a valid record of
// department 91, so a record with this name would betray a long line read in pieces.
const std::string kLongTail = "91 1 1 1 6 0 0\"Fant\xF4me\" 1 2";

// A hand-made Latin-1 gazetteer: a header, lines ending in CR LF or LF, and a last
// line without a line break.
std::string Communes() {
  const std::string n63(63, 'L');
  // 71 characters: 63 times M and eight more, none of which may reach the stored name.
  const std::string n70 = std::string(63, 'M') + "-sur-Mer";
  std::string longLine = kLongHead + kLongWord + kLongTail;
  longLine += std::string(1500 - longLine.size(), ' ');
  // Of the 17 lines after the header, 14 give a record. The x1 line does not start with a digit,
  // and A and C measure 19 characters without their line break, one below the minimum of 20 that B
  // just meets with its extra blank.
  return "DEP COM AR CT ST POP SUP NOM X Y\r\n"
         "75 56 1 99 1 21534 10540\"Paris\" 6522 68620\r\n"
         "2A 4 1 99 3 650 8203\"Ajaccio\" 8734 42340\n"
         "2B 33 2 99 3 450 1926\tBastia\t 9450 42700\r\n"
         "2C 1 1 1 6 0 0\"Deux C\" 10 20\n"
         "2a 2 1 1 6 0 0\"Deux a\" 10 20\n"
         "x1 3 1 1 6 0 0\"Rejet\" 10 20\n"
         "1 1 1 1 6 0 0\"A\"1 2\n"
         "1 2 1 1 6 0 0\"B\" 1 2\n"
         "1 3 1 1 6 0 0\"C\"1 2\r\n"
         "1 5 1 1 6 0 0\"D\" 1 2\r\n"
         "13 1 1 1 6 0 0\"" +
         n63 + "\" 30 40\n" + "13 2 1 1 6 0 0|" + n70 + "| 31 41\n" + longLine + "\n" +
         "1 4 2 3 5 12 2463\"Amb\xE9rieu-en-Bugey\" 8452 65437 8330 21340 6513 65450 -1234 "
         "51234 45678 463456 230 540 250 AMBERIEU\r\n"
         "171 20 1 10 3 170 266\"Pointe-\xE0-Pitre\" 61 16\n"
         "174 11 1 1 2 1450 14279\"Saint-Denis\" 55 20\r\n"
         "9 5 1 1 6 1 300\"Aigues-Juntes\" 15 42";
}

TEST_F(XKvnFileTest, ReadsTheTextGazetteer) {
  const std::string path = dir_.File("communes.txt");
  ASSERT_TRUE(vtest::WriteFile(path, Communes()));
  XKvnFile file;
  ASSERT_TRUE(file.Read(path.c_str(), false));
  EXPECT_EQ(file.Name(), "communes.txt");
  EXPECT_EQ(file.FilePath, path);

  std::vector<std::string> names;
  for (const XGeoObject* obj : file.Objects) names.push_back(obj->Name());
  // Not in sorted order here; the sort program orders it below. Codes join department and commune:
  // 171 and 20 give 97120, 174 and 11 give 97411.
  const std::vector<std::string> read = {"02001 Deux C",
                                         "02002 Deux a",
                                         "09005 Aigues-Juntes",
                                         "01002 B",
                                         "01004 Amb\xE9rieu-en-Bugey",
                                         "01005 D",
                                         "13001 " + std::string(63, 'L'),
                                         "13002 " + std::string(63, 'M'),
                                         "13055 Marseille",
                                         "2A004 Ajaccio",
                                         "2B033 Bastia",
                                         "75056 Paris",
                                         "97120 Pointe-\xE0-Pitre",
                                         "97411 Saint-Denis"};
  ASSERT_EQ(names.size(), read.size());

  // The order is the byte order that LC_ALL=C sort gives.
  VTEST_REQUIRE_TOOL("sort");
  std::string input;
  for (const std::string& n : read) input += n + "\n";
  vtest::ProgramResult sorted = vtest::RunProgram({"env", "LC_ALL=C", "sort"}, input);
  ASSERT_EQ(sorted.status, 0);
  std::vector<std::string> expected;
  std::istringstream lines(sorted.out);
  for (std::string line; std::getline(lines, line);) expected.push_back(line);
  EXPECT_EQ(names, expected);

  const XKvn* paris = Find(file, "Paris");
  ASSERT_NE(paris, nullptr);
  // The file holds hundreds: 6522 becomes 652200 and 68620 becomes 6862000.
  EXPECT_EQ(paris->Frame().Xmin, 652200);
  EXPECT_EQ(paris->Frame().Ymax, 6862000);
  // 2A and 2B are stored as 201 and 202. Another letter after the 2, or a lower-case a, is dropped
  // and leaves department 2.
  EXPECT_EQ(Find(file, "Ajaccio")->Department, 201);
  EXPECT_EQ(Find(file, "Bastia")->Department, 202);
  EXPECT_EQ(Find(file, "Deux C")->Department, 2);
  EXPECT_EQ(Find(file, "Deux a")->Department, 2);
  EXPECT_EQ(Find(file, "Aigues-Juntes")->Frame().Xmin, 1500);  // the last line, no break
  const XKvn* cut = Find(file, std::string(63, 'M'));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Frame().Xmin, 3100);
  EXPECT_EQ(cut->Frame().Ymin, 4100);
  EXPECT_EQ(Find(file, "Fant\xF4me"), nullptr);
  EXPECT_EQ(Find(file, "Marseille")->Detail, nullptr);  // not asked for

  // The map's frame holds every record.
  EXPECT_EQ(file.Frame().Xmin, 100);
  EXPECT_EQ(file.Frame().Ymin, 200);
  // Bastia has the largest X, 9450, and Paris the largest Y, 68620; the minimums come from B and D
  // at 1, 2.
  EXPECT_EQ(file.Frame().Xmax, 945000);
  EXPECT_EQ(file.Frame().Ymax, 6862000);
}

TEST_F(XKvnFileTest, LongLineIsUsedUpToItsBufferAndReadingGoesOn) {
  const std::string path = dir_.File("communes.txt");
  ASSERT_TRUE(vtest::WriteFile(path, Communes()));
  XKvnFile file;
  ASSERT_TRUE(file.Read(path.c_str(), true));
  ASSERT_EQ(file.Objects.size(), 14u);
  const XKvn* marseille = Find(file, "Marseille");
  ASSERT_NE(marseille, nullptr);
  ASSERT_NE(marseille->Detail, nullptr);
  EXPECT_EQ(marseille->Detail->ZChiefTown, 12);
  EXPECT_EQ(marseille->Detail->Text, kLongWord);  // cut at character 1023
  // The lines after the long one are read.
  EXPECT_NE(Find(file, "Amb\xE9rieu-en-Bugey"), nullptr);
  EXPECT_NE(Find(file, "Aigues-Juntes"), nullptr);

  // With detail, a line that ends after Y has no detail record: 6 pairs, 19 with one.
  std::vector<std::string> list;
  Find(file, "Paris")->ReadAttributes(list);
  EXPECT_EQ(list.size(), 12u);
  list.clear();
  const XKvn* amberieu = Find(file, "Amb\xE9rieu-en-Bugey");
  amberieu->ReadAttributes(list);
  ASSERT_EQ(list.size(), 38u);
  // Values sit at odd indexes: 13 is the population, 12 times 100, and 23 the Lambert 93 X, 6513
  // times 100.
  EXPECT_EQ(list[13], "1200");
  EXPECT_EQ(list[23], "651300");
}

TEST_F(XKvnFileTest, MissingEmptyAndHeaderOnlyFiles) {
  VTEST_REQUIRE_TOOL("xmllint");
  {
    dtest::ErrorLog log;
    XKvnFile file;
    EXPECT_FALSE(file.Read(dir_.File("absent.txt").c_str(), false, log.Sink()));
    EXPECT_EQ(log.Errors(), dtest::ErrorLog::One("XKvnFile::Read", 3));
  }
  struct Case {
    const char* content;
    bool result;
  };
  // An empty file has no first line to skip and gives false, yet logs nothing. A first line alone,
  // even blank or without a line break, is enough for true.
  const Case cases[] = {
      {"", false},
      {"DEP COM AR CT ST POP SUP NOM X Y\n", true},
      {"DEP COM AR CT ST POP SUP NOM X Y", true},
      {"\n", true},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("communes.txt");
    ASSERT_TRUE(vtest::WriteFile(path, c.content));
    dtest::ErrorLog log;
    XKvnFile file;
    EXPECT_EQ(file.Read(path.c_str(), false, log.Sink()), c.result) << c.content;
    EXPECT_TRUE(file.Objects.empty());
    EXPECT_EQ(log.Errors(), "0|");
  }
  // A header longer than the line buffer is skipped whole.
  const std::string path = dir_.File("communes.txt");
  ASSERT_TRUE(vtest::WriteFile(
      path, std::string(3000, 'H') + "\n75 56 1 99 1 21534 10540\"Paris\" 6522 68620"));
  XKvnFile file;
  ASSERT_TRUE(file.Read(path.c_str(), false));
  ASSERT_EQ(file.Objects.size(), 1u);
  EXPECT_EQ(At(file, 0)->Name(), "75056 Paris");
}

TEST_F(XKvnFileTest, SetClassListsTheRecords) {
  const std::string path = dir_.File("communes.txt");
  ASSERT_TRUE(vtest::WriteFile(path, Communes()));
  XKvnFile file;
  ASSERT_TRUE(file.Read(path.c_str(), false));
  // Declared after file, so destroyed before it. The class lists the same pointers as the file,
  // not copies.
  XGeoClass cls;
  file.SetClass(&cls);
  ASSERT_EQ(cls.Objects.size(), file.Objects.size());
  for (size_t i = 0; i < cls.Objects.size(); ++i) {
    EXPECT_EQ(cls.Objects[i], file.Objects[i]);
    EXPECT_EQ(cls.Objects[i]->OwnerClass, &cls);
  }
  EXPECT_EQ(cls.Frame().Xmax, file.Frame().Xmax);
  file.DeleteAll();  // the records leave the class before they are deleted
  EXPECT_TRUE(cls.Objects.empty());
}

}  // namespace
