// The project-file tests' window and data: a window whose imports of the subsystems still
// to come record their arguments, two small shapefiles copied from the sample village
// into a folder of the test, and a window showing them.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "TMapView.h"
#include "WindowHarness.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XShapefile.h"

namespace vtest {

// Each seam call as one line of text: its name and its arguments.
class RecordingWin : public TMapMainWin {
 public:
  // Only the program name is passed, so the window starts with no options.
  RecordingWin() : TMapMainWin(QStringList{"Velmor"}) {}
  // One entry per recorded call, in call order, so a test can compare both the arguments and the
  // sequence.
  std::vector<std::string> calls;
  // One value serves every bool seam; a test that needs an import to report true sets it before
  // the call.
  bool answer = false;  // what the seams answer

  // The map, class and frame pointers are left out of the text. The coordinates and gsd get three
  // decimals, so an x of 1.5 is recorded as "1.500".
  bool ImportImage(const std::string& path, XGeoMap*, XGeoClass*, double x, double y, double gsd,
                   int rotation, XFrame*) override {
    char text[200];
    std::snprintf(text, sizeof(text), "image %s %.3f %.3f %.3f %d", path.c_str(), x, y, gsd,
                  rotation);
    return Add(text);
  }
  // The brackets keep an empty second argument visible: the line then ends in "[]".
  bool ImportImageFolder(const std::string& f, const std::string& p) override {
    return Add("image_folder " + f + " [" + p + "]");
  }
  bool ImportImageCatalog(const std::string& f) override { return Add("image_catalog " + f); }
  bool ImportDtm(const std::string& f, XGeoMap*, XGeoClass*) override { return Add("dtm " + f); }
  bool ImportDtmFolder(const std::string& f, const std::string& p) override {
    return Add("dtm_folder " + f + " [" + p + "]");
  }
  bool ImportGpxKml(const std::string& f) override { return Add("gpx " + f); }
  bool ImportTa(const std::string& f, const std::string& p) override {
    return Add("ta " + f + " [" + p + "]");
  }
  // The group is recorded by name, not by address, so the text is the same on each run; g must not
  // be null.
  bool ImportShapefileFolder(const std::string& f, XGeoMap* g, XWait*) override {
    return Add("shapefile_folder " + f + " group " + g->Name());
  }
  bool ImportMifMidFolder(const std::string& f, XGeoMap* g, XWait*) override {
    return Add("mifmid_folder " + f + " group " + g->Name());
  }
  bool ImportGeoJsonFolder(const std::string& f, XGeoMap* g, XWait*) override {
    return Add("geojson_folder " + f + " group " + g->Name());
  }
  // The bars hold the place of empty fields: with an empty filter the line ends in "|".
  bool ReopenPostgreMap(const std::string& host, const std::string& port, const std::string& db,
                        const std::string& user, const std::string& password,
                        const std::string& table, const std::string& key,
                        const std::string& filter) override {
    return Add("postgresql " + host + "|" + port + "|" + db + "|" + user + "|" + password + "|" +
               table + "|" + key + "|" + filter);
  }
  // Unlike the imports, the three overrides from here on record the call and then run the window's
  // own handler. They return nothing, so "answer" has no effect on them.
  void onWmscSylvane(QString key) override {
    Add("sylvane " + key.toStdString());
    TMapMainWin::onWmscSylvane(key);
  }
  void onWmsCadastre(QString code, bool frame, bool merge) override {
    // The two flags are written as adjacent digits: frame true and merge false end the line in "
    // 10".
    Add("cadastre " + code.toStdString() + (frame ? " 1" : " 0") + (merge ? "1" : "0"));
    TMapMainWin::onWmsCadastre(code, frame, merge);
  }
  void onConnexionOsm(QString server, QString apiKey, QString format, uint32_t w, uint32_t h,
                      uint32_t zoom, double factor) override {
    char text[300];
    std::snprintf(text, sizeof(text), "openstreetmap %s [%s] %s %u %u %u %.1f",
                  server.toStdString().c_str(), apiKey.toStdString().c_str(),
                  format.toStdString().c_str(), w, h, zoom, factor);
    Add(text);
    TMapMainWin::onConnexionOsm(server, apiKey, format, w, h, zoom, factor);
  }

 private:
  // Returning "answer" here lets a seam record its call and reply in a single expression.
  bool Add(const std::string& call) {
    calls.push_back(call);
    return answer;
  }
};

// Fixture for tests that need files on disk and windows on them. It owns the windows made by
// NewWin and deletes them in TearDown.
class ProjectTest : public MainWinTest {
 protected:
  void SetUp() override {
    // The base goes first, so that the settings, credential store, temporary folder and fixed
    // clock are in place before any window is built.
    MainWinTest::SetUp();
    m_Root = QString::fromStdString(m_Temp.Path()) + "/t";
    QDir().mkpath(m_Root + "/data");
    QDir().mkpath(m_Root + "/q");
    const QString sample = QString::fromUtf8(VELMOR_TEST_DATA) + "/../../resources/sample/exemple/";
    // A shapefile is a set of files sharing one base name, so the parts are renamed together:
    // parcelles becomes a, lieux becomes b.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
      QFile::copy(sample + "parcelles" + ext, m_Root + "/data/a" + ext);
      QFile::copy(sample + "lieux" + ext, m_Root + "/data/b" + ext);
    }
  }
  void TearDown() override {
    // The windows go before the base restores the program folder and clock and withdraws the
    // credential store, so none outlives the surroundings it was built in.
    for (RecordingWin* win : m_Wins) delete win;
    MainWinTest::TearDown();
  }

  // A window of a fixed size, shown offscreen; deleted by the fixture.
  RecordingWin* NewWin() {
    RecordingWin* win = new RecordingWin;
    win->resize(900, 700);
    win->show();
    // Pending resize and layout events must be handled before the viewport is measured.
    QApplication::processEvents();
    // An even viewport: its centre falls on a pixel corner, so that a centre read back
    // gives the same frame.
    const QRect rect = win->View->ViewportRect();
    // The window grows by the remainder: a viewport 883 wide and 640 high asks for 901 x 700,
    // which makes the width even when the view takes the extra pixel.
    if (rect.width() % 2 != 0 || rect.height() % 2 != 0) {
      win->resize(900 + rect.width() % 2, 700 + rect.height() % 2);
      QApplication::processEvents();
    }
    // From here TearDown deletes the window; a test that deleted it as well would free it twice.
    m_Wins.push_back(win);
    return win;
  }

  std::string Root() const { return m_Root.toStdString(); }

  // A window with a.shp and b.shp imported, "b" hidden and unselectable, scale 25000.
  RecordingWin* Fill() {
    RecordingWin* win = NewWin();
    for (const char* name : {"a", "b"}) {
      const std::string path = Root() + "/data/" + name + ".shp";
      EXPECT_NE(ImportShapefile(&win->Base, path), nullptr) << name;
      // Each import adds three strings: the type, the path and an empty third one. The two files
      // therefore add six entries, a before b.
      win->InputData.insert(win->InputData.end(), {"shapefile", path, ""});
    }
    // These calls come after the loop so that they work on both imported classes.
    win->InitClassRepres();
    win->Base.UpdateFrame();
    win->UpdateBase(false);
    // The lookup uses the folder's name, "data", and the file's name without its extension.
    XGeoClass* b = win->Base.FindClass("data", "b");
    EXPECT_NE(b, nullptr);
    // EXPECT_NE records a failure but carries on, so the pointer is tested again before use.
    if (b != nullptr) {
      b->SetVisible(false);
      b->SetSelectable(false);
    }
    win->View->CenterView(700000, 6600000);
    win->View->ZoomScale(25000);
    return win;
  }

  QString m_Root;
  std::vector<RecordingWin*> m_Wins;
};

}  // namespace vtest
