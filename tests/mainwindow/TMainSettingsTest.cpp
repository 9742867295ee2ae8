/*
 * Checks how the window's place and preferences go to the settings store and come back.
 * TMainSettings::Read returns the place and sets process-wide statics as a side effect, so the
 * tests take a snapshot of those statics in Values and compare it with an expected one. The
 * fixture scrambles the statics before a test body runs and restores them afterwards. Where a test
 * stores something first, the writing QSettings lives in an inner block, so that its destructor
 * has flushed the file before the next step reads it.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <string>

#include "SettingsHome.h"
#include "TFileTool.h"
#include "TMainSettings.h"
#include "XAppPref.h"
#include "XGeoPref.h"

namespace {

// Every process-wide value of the window's keys, to compare a run with another.
struct Values {
  // Now(), kScrambled, kDefaults and the test's chosen values fill these fields by position, so a
  // new key needs the same place in each, and a line in Set() and operator==.
  QString input, output;
  int google, bing, sylvane;
  bool synchro, cadastre;
  int projDefault, projView;
  bool tfw, tab, gxt, xml, grf;
  uint32_t color;
  bool annotations, smooth;

  static Values Now() {
    return {TFileTool::LastInputFolder,   TFileTool::LastOutputFolder, XAppPref::GoogleMode,
            XAppPref::BingMode,           XAppPref::SylvaneMode,       XAppPref::AutoSynchro,
            XAppPref::Cadastre,           XGeoPref::ProjDefault,       XGeoPref::ProjView,
            XGeoPref::GeorefTfw,          XGeoPref::GeorefTab,         XGeoPref::GeorefGxt,
            XGeoPref::GeorefXml,          XGeoPref::GeorefGrf,         XAppPref::BackgroundColor,
            XAppPref::DynamicAnnotations, XAppPref::SmoothZoom};
  }
  // The modes are ints here but bytes in XAppPref, hence the casts; a value above 255 would wrap.
  void Set() const {
    TFileTool::LastInputFolder = input;
    TFileTool::LastOutputFolder = output;
    XAppPref::GoogleMode = static_cast<uint8_t>(google);
    XAppPref::BingMode = static_cast<uint8_t>(bing);
    XAppPref::SylvaneMode = static_cast<uint8_t>(sylvane);
    XAppPref::AutoSynchro = synchro;
    XAppPref::Cadastre = cadastre;
    XGeoPref::ProjDefault = projDefault;
    XGeoPref::ProjView = projView;
    XGeoPref::GeorefTfw = tfw;
    XGeoPref::GeorefTab = tab;
    XGeoPref::GeorefGxt = gxt;
    XGeoPref::GeorefXml = xml;
    XGeoPref::GeorefGrf = grf;
    XAppPref::BackgroundColor = color;
    XAppPref::DynamicAnnotations = annotations;
    XAppPref::SmoothZoom = smooth;
  }
  bool operator==(const Values& o) const {
    return input == o.input && output == o.output && google == o.google && bing == o.bing &&
           sylvane == o.sylvane && synchro == o.synchro && cadastre == o.cadastre &&
           projDefault == o.projDefault && projView == o.projView && tfw == o.tfw && tab == o.tab &&
           gxt == o.gxt && xml == o.xml && grf == o.grf && color == o.color &&
           annotations == o.annotations && smooth == o.smooth;
  }
};

// Values that differ from every default, so that a read that skips a key shows.
const Values kScrambled = {"/x",  "/y",  7,     7,     7,     true,       true,  99,   99,
                           false, false, false, false, false, 0x12345678, false, false};
// What Read must leave in the statics when the store holds no key.
const Values kDefaults = {"",   "",   0,    0,    0,    false,      false, 6,   6,
                          true, true, true, true, true, 0xFFFFFFFF, true,  true};

class TMainSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vtest::SettingsHome::Reset();
    // Saved before the scrambling, otherwise TearDown would hand the scrambled values to the next
    // test of the process.
    saved = Values::Now();
    kScrambled.Set();
  }
  void TearDown() override { saved.Set(); }
  Values saved{};
};

}  // namespace

TEST_F(TMainSettingsTest, AnEmptyStoreGivesTheDefaults) {
  QSettings settings;
  const TWindowPlace place = TMainSettings::Read(settings);
  EXPECT_EQ(place.pos, QPoint(200, 200));
  EXPECT_EQ(place.size, QSize(400, 400));
  for (bool shown : place.docks) EXPECT_TRUE(shown);
  EXPECT_TRUE(Values::Now() == kDefaults);
}

TEST_F(TMainSettingsTest, ClosingWritesTheWindowKeysButNotTheProjections) {
  {
    QSettings settings;
    // 60 is neither the default 6 nor the scrambled 99, so finding it later proves that it came
    // from the store.
    settings.setValue("projection_default", 60);
  }
  {
    QSettings settings;
    const TWindowPlace place = TMainSettings::Read(settings);
    EXPECT_EQ(XGeoPref::ProjDefault, 60);
    XGeoPref::ProjDefault = 8;  // a change of this run, which only the preferences store
    XGeoPref::ProjView = 9;
    TMainSettings::Write(settings, place);
  }
  QSettings settings;
  QStringList keys = settings.allKeys();
  keys.removeOne("projection_default");
  // 17 values less the two projections make 15; pos, size and four docks bring them to 21. The
  // test stored projection_default itself, so it is taken out first.
  EXPECT_EQ(keys.size(), 21) << keys.join(' ').toStdString();
  EXPECT_FALSE(settings.contains("projection_view"));
  // Still 60 and not 8: Write left the stored projection alone.
  EXPECT_EQ(settings.value("projection_default").toInt(), 60);
  const std::string file = vtest::SettingsHome::Text();
  for (const char* line :
       {"pos=@Point(200 200)", "size=@Size(400 400)", "dc_fill_color=4294967295", "google_mode=0",
        "georef_grf=true", "tab_move=true", "projection_default=60"})
    EXPECT_NE(file.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << file;
}

TEST_F(TMainSettingsTest, ARunReadsBackWhatTheLastOneWrote) {
  // The projections must be 6 here: Write leaves them out, so Read gives their default.
  const Values chosen = {QString::fromUtf8("/données/entrée"),
                         "/sorties",
                         2,
                         1,
                         3,
                         true,
                         true,
                         6,
                         6,
                         true,
                         false,
                         true,
                         false,
                         true,
                         0xFF102030,
                         false,
                         false};
  chosen.Set();
  TWindowPlace place{QPoint(-40, 25), QSize(1280, 900)};
  place.docks[TMainSettings::DockMove] = false;  // "Déplacement" closed
  {
    QSettings settings;
    TMainSettings::Write(settings, place);
  }
  // Without this, a Read that did nothing would pass, since the statics would still hold the
  // chosen values.
  kScrambled.Set();
  QSettings settings;
  const TWindowPlace read = TMainSettings::Read(settings);
  EXPECT_EQ(read.pos, place.pos);
  EXPECT_EQ(read.size, place.size);
  EXPECT_EQ(read.docks, (std::array<bool, 4>{true, true, true, false}));
  EXPECT_TRUE(Values::Now() == chosen);
}

TEST_F(TMainSettingsTest, ValuesThatAreNoNumbersGiveTheirDefaults) {
  struct Stored {
    const char* key;
    QVariant value;
  };
  {
    QSettings settings;
    // A bare cast to a byte would turn 300 into 44 and -1 into 255; both must give 0 instead.
    for (const Stored& s :
         {Stored{"google_mode", "abc"}, Stored{"ve_mode", 300}, Stored{"sylvane_mode", -1},
          Stored{"dc_fill_color", "blanc"}, Stored{"projection_view", "x"}})
      settings.setValue(s.key, s.value);
  }
  QSettings settings;
  TMainSettings::Read(settings);
  EXPECT_EQ(XAppPref::GoogleMode, 0);
  EXPECT_EQ(XAppPref::BingMode, 0);  // 300 does not fit the byte of a list index
  EXPECT_EQ(XAppPref::SylvaneMode, 0);
  EXPECT_EQ(XAppPref::BackgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(XGeoPref::ProjView, 6);
}
