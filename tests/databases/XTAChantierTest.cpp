/*
 * Checks how a survey index in XML becomes an XTAChantier holding XTACliche photos, and how one
 * photo describes itself as a list of names and values. Two tests read the shared survey.xml, one
 * against counts made by xmllint and the other against literal values. A third writes small
 * indexes, composed by Index and Footprint, to a temporary directory and also compares the logged
 * errors. The last reads no file: PhotoFixture fills a photo by hand, and each case changes at
 * most one field before looking up one name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "XGeoClass.h"
#include "XPath.h"
#include "XTAChantier.h"
#include "XTACliche.h"

namespace {

const double kPi = 3.14159265358979323846;

std::string Survey() { return std::string(VELMOR_TEST_DATA) + "/databases/survey.xml"; }

// Returns the first photo with this number, or null when there is none; objects of another type
// are skipped. The result points at the object held in survey.Objects, so it is of no use once the
// survey has deleted its objects.
const XTACliche* Photo(const XTAChantier& survey, uint32_t number) {
  for (const XGeoObject* obj : survey.Objects) {
    const XTACliche* photo = dynamic_cast<const XTACliche*>(obj);
    if (photo != nullptr && photo->Number == number) return photo;
  }
  return nullptr;
}

// Paths in these tests use "/", as the main window sets it.
class XTAChantierTest : public ::testing::Test {
 protected:
  // XPathSeparator is a global, so its value is saved here and put back in TearDown; otherwise the
  // change would reach the other tests run by the same process.
  void SetUp() override {
    saved_ = XPathSeparator;
    XPathSeparator = '/';
  }
  void TearDown() override { XPathSeparator = saved_; }
  vtest::TempDir dir_;

 private:
  char saved_ = '/';
};

TEST_F(XTAChantierTest, PhotosOfEachStripUpToTheFirstWithoutFootprint) {
  VTEST_REQUIRE_TOOL("xmllint");
  dtest::Xmllint({"--noout", Survey()});
  XTAChantier survey;
  ASSERT_TRUE(survey.XmlRead(Survey().c_str()));

  // The photos are numbered 100 x strip + rank; xmllint counts, strip by strip, the
  // cliche elements before the first one without polygon2d (all when there is none).
  std::map<uint32_t, int> read;
  for (const XGeoObject* obj : survey.Objects)
    read[dynamic_cast<const XTACliche*>(obj)->Number / 100]++;
  // XPath positions start at 1, like the strip numbers. At most one of the two counts is non-zero:
  // the first needs a cliche without polygon2d in the strip, the second needs that there be none,
  // so their sum covers both situations.
  for (int strip = 1; strip <= 3; ++strip) {
    const std::string b = "(//bande)[" + std::to_string(strip) + "]";
    const std::string expected = dtest::Xmllint(
        {"--xpath",
         "count(" + b + "/cliche[not(polygon2d)][1]/preceding-sibling::cliche) + count(" + b +
             "[not(cliche[not(polygon2d)])]/cliche)",
         Survey()});
    // xmllint ends the number it prints with a newline, so one is added to our side.
    EXPECT_EQ(std::to_string(read[strip]) + "\n", expected) << "strip " << strip;
  }
  // These are 101, 201, 202, 301 and 302, the photos that SurveyAndPhotoFields looks up.
  EXPECT_EQ(survey.Objects.size(), 5u);
  EXPECT_EQ(Photo(survey, 102), nullptr);
  EXPECT_EQ(Photo(survey, 103), nullptr);
}

TEST_F(XTAChantierTest, SurveyAndPhotoFields) {
  XTAChantier survey;
  ASSERT_TRUE(survey.XmlRead(Survey().c_str()));
  // Texts are held in Latin-1, one byte per accented letter.
  EXPECT_EQ(survey.Name(), "Vol d'\xE9t\xE9 2021");
  EXPECT_EQ(survey.Projection, "Lambert 93 & RGF93");
  EXPECT_EQ(survey.Folder, std::string(VELMOR_TEST_DATA) + "/databases");

  const XTACliche* first = Photo(survey, 101);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "101");
  EXPECT_EQ(first->Map(), &survey);
  // The date is one number, day x 1000000 + month x 10000 + year: 15042021 is 15 April 2021. A day
  // below 10 has no leading zero, as in the 1012021 of Index.
  EXPECT_EQ(first->Date, 15042021u);
  EXPECT_EQ(first->Orientation, 3u);
  EXPECT_EQ(first->Note, "Note \xE0 lire");
  EXPECT_EQ(first->ImageName(), "img_101.jp2");
  // The time is packed as hours, minutes and seconds: 102512.5 is 10 h 25 min 12.5 s.
  EXPECT_EQ(first->Time, 102512.5);
  EXPECT_EQ(first->Quality, 34);
  EXPECT_EQ(first->Style, 3);
  EXPECT_TRUE(first->InZI);
  EXPECT_EQ(first->ResolutionMean, 0.5);
  EXPECT_EQ(first->ResolutionMin, 0.5);  // absent: the mean
  EXPECT_EQ(first->ResolutionMax, 0.5);
  EXPECT_EQ(first->TrajectoryPoint, XPt3D(1, 2, 3));
  EXPECT_EQ(first->ModelPosition, XPt3D(650050, 6860040, 1500.5));
  EXPECT_EQ(first->NamePosition().X, 650050);
  EXPECT_EQ(first->NamePosition().Y, 6860040);
  EXPECT_TRUE(first->ShowName());
  EXPECT_EQ(first->Kappa, 0.1);
  EXPECT_EQ(first->Phi, 0.2);
  EXPECT_EQ(first->Omega, 0.3);

  // The footprint: the 4 vertices and the first again, with the frame of the 4.
  ASSERT_EQ(first->NbPt(), 5u);
  EXPECT_TRUE(first->IsLoaded());
  const double xy[5][2] = {{650000, 6860000},
                           {650100, 6860000},
                           {650100, 6860080},
                           {650000, 6860080},
                           {650000, 6860000}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(first->Pt(i).X, xy[i][0]) << i;
    EXPECT_EQ(first->Pt(i).Y, xy[i][1]) << i;
  }
  EXPECT_TRUE(first->Frame().Equal(XFrame(650000, 6860000, 650100, 6860080)));
  // Larger than the first photo's frame (650200 against 650100, 6860280 against 6860080), so the
  // survey's frame has to take in the other photos as well.
  EXPECT_TRUE(survey.Frame().Equal(XFrame(650000, 6860000, 650200, 6860280)));
  EXPECT_EQ(first->TypeVector(), XGeoVectorPoly2D);

  // Missing elements give 0, and time 0 becomes unknown.
  const XTACliche* plain = Photo(survey, 301);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Time, -1.0);
  EXPECT_EQ(plain->Quality, 0);
  EXPECT_EQ(plain->Note, "");
  EXPECT_EQ(plain->TrajectoryPoint, XPt3D(0, 0, 0));

  // The second flight has no sensor of its own: it keeps the first flight's.
  EXPECT_EQ(plain->Date, 16042021u);
  EXPECT_EQ(plain->Orientation, 3u);
  EXPECT_EQ(Photo(survey, 302)->Orientation, 3u);

  // actif 0 is not drawn; the others are.
  EXPECT_FALSE(Photo(survey, 201)->IsVisible());
  EXPECT_TRUE(first->IsVisible());
  EXPECT_TRUE(plain->IsVisible());

  // The quaternion, a quarter of a radian about z both ways, gives the angles.
  const XTACliche* turned = Photo(survey, 202);
  ASSERT_NE(turned, nullptr);
  // A unit quaternion holds half of the rotation angle, so a quarter of a radian gives a kappa of
  // 0.5. The tolerance allows for rounding in the trigonometry.
  EXPECT_NEAR(turned->Kappa, 0.5, 1e-12);
  EXPECT_NEAR(turned->Phi, 0.0, 1e-12);
  EXPECT_NEAR(turned->Omega, 0.0, 1e-12);

  XGeoClass cls;
  survey.SetClass(&cls);
  ASSERT_EQ(cls.Objects.size(), survey.Objects.size());
  EXPECT_EQ(cls.Objects[0]->OwnerClass, &cls);
  // Deleting the photos must also empty the class they were given to, or it would keep pointers to
  // deleted objects.
  survey.DeleteAll();
  EXPECT_TRUE(cls.Objects.empty());
}

// A survey index made of the photos given for one strip.
std::string Index(const std::string& photos) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<TA><chantier><nom>T</nom><vol>"
         "<date>1012021</date><bande>" +
         photos + "</bande></vol></chantier></TA>\n";
}

std::string Footprint(int n) {
  // The vertices are (0,1), (1,1) and so on, n of them; with n = 0 the element is present but
  // holds no coordinate, which differs from a cliche without polygon2d.
  std::string s = "<polygon2d><nb_pt>" + std::to_string(n) + "</nb_pt>";
  for (int i = 0; i < n; ++i) s += "<x>" + std::to_string(i) + "</x><y>1</y>";
  return s + "</polygon2d>";
}

TEST_F(XTAChantierTest, DocumentsAndFootprints) {
  VTEST_REQUIRE_TOOL("xmllint");
  struct Case {
    const char* name;
    std::string content;
    bool result;
    size_t photos;
  };
  // The quaternion 0, 0, 0, 1 is the identity, so its angles are all 0, while the angle elements
  // say 1, 2 and 3. The two sources disagree on purpose, to show which one wins.
  const std::string q1 =
      "<cliche><number>1</number><model><kappa>1</kappa><phi>2</phi><omega>3</omega>"
      "<quaternion><x>0</x><y>0</y><z>0</z><w>1</w></quaternion></model>" +
      Footprint(3) + "</cliche>";
  // A result of true does not imply photos: a chantier without vol is accepted with none. In the
  // nb_pt 0 case the third cliche has a good footprint but is not read either, hence 1 photo and
  // not 2.
  const Case cases[] = {
      {"not xml", "pas du XML", false, 0},
      {"no chantier", "<?xml version=\"1.0\"?>\n<TA><vol/></TA>", false, 0},
      {"other root", "<?xml version=\"1.0\"?>\n<XA><chantier/></XA>", false, 0},
      {"no vol", "<?xml version=\"1.0\"?>\n<TA><chantier><nom>Vide</nom></chantier></TA>", true, 0},
      {"nb_pt 0 ends the strip",
       Index("<cliche>" + Footprint(3) + "</cliche><cliche>" + Footprint(0) + "</cliche><cliche>" +
             Footprint(3) + "</cliche>"),
       true, 1},
      {"one vertex", Index("<cliche>" + Footprint(1) + "</cliche>"), true, 1},
      {"quaternion", Index(q1), true, 1},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("index.xml");
    ASSERT_TRUE(vtest::WriteFile(path, c.content));
    dtest::ErrorLog log;
    XTAChantier survey;
    EXPECT_EQ(survey.XmlRead(path.c_str(), log.Sink()), c.result) << c.name;
    EXPECT_EQ(survey.Objects.size(), c.photos) << c.name;
    // A file that does not parse and one with the wrong structure log the same single error, as
    // does the absent file after the loop.
    EXPECT_EQ(log.Errors(), c.result ? "0|" : dtest::ErrorLog::One("XTAChantier::XmlRead", 7))
        << c.name;
    if (std::string(c.name) == "quaternion") {
      const XTACliche* p = Photo(survey, 1);
      EXPECT_EQ(p->Kappa, 0.0);  // whatever the angle elements say
      EXPECT_EQ(p->Phi, 0.0);
      EXPECT_EQ(p->Omega, 0.0);
    }
    if (std::string(c.name) == "one vertex") {
      // This cliche has no number element, so it is found under 0. Its single vertex is repeated
      // to close the outline, which makes 2 points.
      EXPECT_EQ(Photo(survey, 0)->NbPt(), 2u);
    }
  }
  dtest::ErrorLog log;
  XTAChantier survey;
  EXPECT_FALSE(survey.XmlRead(dir_.File("absent.xml").c_str(), log.Sink()));
  EXPECT_EQ(log.Errors(), dtest::ErrorLog::One("XTAChantier::XmlRead", 7));
}

// A photo with the values that the information list shows.
struct PhotoFixture {
  XTACliche photo;
  PhotoFixture() {
    photo.Number = 42;
    photo.Image = "a.jp2";
    photo.Note = "note";
    photo.Date = 15042021;
    photo.Time = 102512.5;
    photo.ResolutionMean = 0.5;
    photo.ModelPosition = XPt3D(650050, 6860050, 1500.5);
    photo.Bounds = XFrame(650000, 6860000, 650100, 6860100);
  }
  std::string Value(const std::string& name) {
    // The two strings already present must disappear: appending to them would give 28 entries
    // instead of 26.
    std::vector<std::string> list = {"left", "over"};
    EXPECT_TRUE(photo.ReadAttributes(list));
    EXPECT_EQ(list.size(), 26u);  // replaced, 13 pairs
    // Names sit at even positions, each followed by its value; stepping by 2 keeps a value from
    // being taken for a name. The "<absent>" returned below tells a missing name from an empty
    // value.
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      if (list[i] == name) return list[i + 1];
    return "<absent>";
  }
};

TEST(XTACliche, InformationList) {
  struct Case {
    const char* what;
    std::function<void(XTACliche&)> set;
    const char* name;
    const char* value;
  };
  // Kappa is in radians and the heading is 90 minus its degrees, brought back into 0 to 360: pi
  // gives -90, so 270. Quality is a set of bits: 34 is 32 + 2 and gives two words, 1 gives none,
  // and 0 reads "Bonne". Style 3 replaces the resolution by a scale, 0.5 becoming 500.00. Some
  // literals are split after \xE9 because a following a or e would be read as another hexadecimal
  // digit.
  const Case cases[] = {
      {"number", [](XTACliche&) {}, "Num\xE9ro", "42"},
      {"image", [](XTACliche&) {}, "Image", "a.jp2"},
      {"note", [](XTACliche&) {}, "Note", "note"},
      {"style 0", [](XTACliche&) {}, "Style", "Standard"},
      {"style 2", [](XTACliche& p) { p.Style = 2; }, "Style",
       "Num\xE9rique double fauch\xE9"
       "e"},
      {"style 7", [](XTACliche& p) { p.Style = 7; }, "Style", ""},
      {"style 7 mean", [](XTACliche& p) { p.Style = 7; }, "R\xE9solution moyenne", "0.50"},
      {"style 3", [](XTACliche& p) { p.Style = 3; }, "Echelle moyenne", "500.00"},
      {"style 3 no resolution", [](XTACliche& p) { p.Style = 3; }, "R\xE9solution moyenne",
       "<absent>"},
      {"quality 0", [](XTACliche&) {}, "Qualit\xE9", "Bonne"},
      {"quality 34", [](XTACliche& p) { p.Quality = 34; }, "Qualit\xE9", " Nuage Ombre"},
      {"quality 1", [](XTACliche& p) { p.Quality = 1; }, "Qualit\xE9", ""},
      {"quality all", [](XTACliche& p) { p.Quality = 255; }, "Qualit\xE9",
       " Nuage Ombre R\xE9"
       "acteur Surexpos\xE9 Sous-expos\xE9 Reflet D\xE9"
       "faut"},
      {"altitude", [](XTACliche&) {}, "Altitude", "1500.50"},
      {"date", [](XTACliche&) {}, "Date", "15/04/2021"},
      {"no date", [](XTACliche& p) { p.Date = 0; }, "Date", "Date inconnue"},
      {"time", [](XTACliche&) {}, "Heure", "10h 25m 12.500"},
      {"no time", [](XTACliche& p) { p.Time = -1; }, "Heure", "Heure inconnue"},
      {"kappa 0", [](XTACliche&) {}, "Cap (en degr\xE9s)", "90.00"},
      {"kappa pi", [](XTACliche& p) { p.Kappa = kPi; }, "Cap (en degr\xE9s)", "270.00"},
      {"kappa pi/4", [](XTACliche& p) { p.Kappa = kPi / 4; }, "Cap (en degr\xE9s)", "45.00"},
      {"sun", [](XTACliche& p) { p.SunHeight = 0.5; }, "Hauteur du soleil (en degr\xE9s)", "28.65"},
      {"zi", [](XTACliche& p) { p.InZI = true; }, "Clich\xE9 en ZI", "Oui"},
      {"no zi", [](XTACliche&) {}, "Clich\xE9 en ZI", "Non"},
      {"link", [](XTACliche& p) { p.Kappa = kPi; }, "Lien",
       "a.jp2?xmin=650000.00&ymax=6860100.00&xmax=650100.00&ymin=6860000.00&cap=270.00"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one case's change from reaching the next.
    PhotoFixture f;
    c.set(f.photo);
    EXPECT_EQ(f.Value(c.name), c.value) << c.what;
  }
}

}  // namespace
