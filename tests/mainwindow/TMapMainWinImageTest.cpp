// The image import commands of the main window: one or more files, a clicked link, a
// folder laid out in rows, the close-after-use flag of large sources and the image
// catalogue. GDAL writes and reads the georeferenced fixtures; the flat images are the
// toolkit's PNGs and our own TIFFs.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EcwStandInFile.h"
#include "RasterTestTools.h"
#include "TEcwLibrary.h"
#include "TGeoRaster.h"
#include "TQtXImageFixtures.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"

namespace {

using vtest::InputRecords;
using vtest::MainWinTest;

// The first import test compares this text exactly with the filter the prompter received, so a
// change of extensions or of their order in the import dialog must be repeated here.
const char kImageFilter[] = "Images (*.tif *.jpg *.jp2 *.ecw *.png *.cog *.webp)";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A w x h TIFF of one grey level, without georeference unless pixelSize is above 0.
bool FlatTiff(const std::string& path, uint32_t w, uint32_t h, uint8_t grey = 90, double x0 = 0.,
              double y0 = 0., double pixelSize = -1.) {
  // The default pixelSize of -1 goes straight into the layout and means no georeference. A test
  // that wants a placed image must give x0, y0 and a pixelSize above 0 together.
  ftest::TiffLayout layout;
  layout.w = w;
  layout.h = h;
  layout.x0 = x0;
  layout.y0 = y0;
  layout.pixelSize = pixelSize;
  // One byte a pixel, rows packed without padding. The cast comes before the product so that it is
  // computed in size_t rather than in 32 bits.
  const std::vector<uint8_t> pixels(size_t(w) * h, grey);
  return ftest::WriteTiff(path, layout, pixels.data());
}

// A w x h PNG of one colour.
bool FlatPng(const std::string& path, int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  // The format is named, so the extension of the path does not choose the encoder: the link test
  // writes PNG data under a .jpg name this way.
  return image.save(Q(path), "PNG");
}

// gdalinfo's corners of an image of w x h pixels.
XFrame GdalFrame(const std::string& path, uint32_t w, uint32_t h) {
  // GDAL gives the north-west corner and a signed pixel height. For a north-up image sy is
  // negative, so y + sy * h is the south edge and y the north one. A failed read is reported, but
  // the frame is still returned and the caller goes on.
  double x = 0., y = 0., sx = 0., sy = 0.;
  EXPECT_TRUE(rtest::GdalOrigin(path, &x, &y, &sx, &sy)) << path;
  return XFrame(x, y + sy * h, x + sx * w, y);
}

// Edges may differ by the 4 units in the last place that EXPECT_DOUBLE_EQ allows, enough for sums
// of pixel sizes. A mismatch does not stop the test, and `what` tells which image of a loop it
// belongs to.
void ExpectFrame(const XFrame& frame, const XFrame& expected, const std::string& what) {
  EXPECT_DOUBLE_EQ(frame.Xmin, expected.Xmin) << what;
  EXPECT_DOUBLE_EQ(frame.Ymin, expected.Ymin) << what;
  EXPECT_DOUBLE_EQ(frame.Xmax, expected.Xmax) << what;
  EXPECT_DOUBLE_EQ(frame.Ymax, expected.Ymax) << what;
}

// The rasters of a source, in order.
std::vector<TGeoRaster*> Rasters(const XGeoMap* map) {
  // An object that is not a TGeoRaster leaves a null in its slot, so index n here stays index n of
  // map->Objects. A test that may meet other types has to check the pointer before using it.
  std::vector<TGeoRaster*> rasters;
  for (XGeoObject* obj : map->Objects) rasters.push_back(dynamic_cast<TGeoRaster*>(obj));
  return rasters;
}

// One catalogue record as the catalogue export writes it (little-endian).
struct CatalogueRecord {
  // The defaults describe an unturned image with 3 bytes a pixel and pixels of 1 unit, so a test
  // about classes or counts sets just a frame and a path.
  uint32_t state = 0;
  XFrame frame;
  uint32_t w = 0, h = 0;
  uint16_t nbByteOut = 3;
  double pixelSize = 1.;
  int16_t rotation = 0;
  std::string path;
};

// Appends the raw bytes of the value, so the argument's type fixes the width in the file: a
// uint16_t takes 2 bytes, a double 8. Passing a plain int where the format has an int16_t would
// shift every field after it.
template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Fields are written one by one because copying the struct would bring in its padding and the
// std::string's internals. The frame goes out as Xmin, Xmax, Ymin, Ymax, which is not the order of
// the XFrame constructor. The path follows its 32-bit length and has no terminator.
std::string RecordBytes(const CatalogueRecord& r) {
  std::string out;
  Put(out, r.state);
  Put(out, r.frame.Xmin);
  Put(out, r.frame.Xmax);
  Put(out, r.frame.Ymin);
  Put(out, r.frame.Ymax);
  Put(out, r.w);
  Put(out, r.h);
  Put(out, r.nbByteOut);
  Put(out, r.pixelSize);
  Put(out, r.rotation);
  Put(out, uint32_t(r.path.size()));
  return out + r.path;
}

// A catalogue declaring `count` records and holding those given.
std::string Catalogue(uint32_t count, const std::vector<CatalogueRecord>& records) {
  // The count is written as given, never taken from the vector, so a test can declare 300 records
  // and supply two.
  std::string out;
  Put(out, count);
  for (const CatalogueRecord& r : records) out += RecordBytes(r);
  return out;
}

// The import commands depend on process-wide state: the folder dialog hook, the DynamicLoading
// flag, the wait observer and the ECW library path. This fixture replaces or resets it around each
// test, so that tests can run in any order.
class ImageCommandsTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    // Saved before a test can call AnswerFolders, which overwrites the hook; TearDown puts this
    // pointer back.
    m_SavedFolderDialog = TFileTool::FolderDialog;
    // Importing a large source turns this static on, and the catalogue count test ends with it on.
    // Tests that check when it changes need it to start off.
    XAppPref::DynamicLoading = false;
    SetAppFilePrompter(&files);
  }
  void TearDown() override {
    TFileTool::FolderDialog = m_SavedFolderDialog;
    XAppPref::DynamicLoading = false;
    // The observer of the many-images test holds a reference to a vector local to that test. It
    // has to be gone before another import reports a step.
    TWinWait::SetTestObserver({});
    // The windows, and the ECW readers of their rasters, go before the library.
    MainWinTest::TearDown();
    TEcwLibrary::SetLibraryPath(QString());
  }

  // The folder questions answer from this list, in order ("" cancels); each asked
  // caption is noted.
  void AnswerFolders(const std::vector<std::string>& answers) {
    // FolderDialog is a plain function pointer, so the lambda below cannot capture anything. The
    // queue and the caption list are static to be reachable from it. `asked` points into the
    // current fixture, which is why the hook must not stay installed after the test.
    static std::vector<std::string> queue;
    static QStringList* asked = nullptr;
    // A second call in the same test drops the answers left from the first, while folderCaptions
    // keeps growing. Caption counts are therefore totals for the whole test.
    queue = answers;
    asked = &folderCaptions;
    TFileTool::FolderDialog = [](const QString& caption, const QString&) {
      asked->append(caption);
      // A question beyond the prepared answers behaves like a cancelled one instead of failing, so
      // an unexpected question shows only in folderCaptions.
      if (queue.empty()) return QString();
      const QString answer = Q(queue.front());
      queue.erase(queue.begin());
      return answer;
    };
  }

  // mkpath creates missing parents and accepts a folder that already exists, so a name can be
  // asked for twice.
  std::string Folder(const std::string& name) {
    const std::string folder = m_Temp.File(name);
    QDir().mkpath(Q(folder));
    return folder;
  }

  TScriptedFilePrompter files;
  QStringList folderCaptions;

 private:
  QString (*m_SavedFolderDialog)(const QString&, const QString&) = nullptr;
};

TEST_F(ImageCommandsTest, OneImageFileBecomesOneSourceAndClass) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  const std::string plans = Folder("plans");
  const std::string png = m_Temp.File("grey.png");
  ASSERT_TRUE(FlatPng(png, 40, 20, qRgb(90, 90, 90)));
  const std::string path = plans + "/dalle_12.tif";
  // -a_ullr takes west, north, east, south. 80 by 40 units over 40 by 20 pixels gives square
  // pixels of 2, so the imported frame must be (650000, 6860000, 650080, 6860040).
  ASSERT_TRUE(ftest::GdalTranslate(
      {"-of", "GTiff", "-a_srs", "EPSG:2154", "-a_ullr", "650000", "6860040", "650080", "6860000"},
      png, path));
  TMapMainWin& w = *OpenWindow();
  // An image that does not open is skipped; the start folder is still the last file's.
  const std::string bad = Folder("other") + "/bad.tif";
  ASSERT_TRUE(vtest::WriteFile(bad, "not an image"));
  files.Answer(QStringList{Q(path), Q(bad)});
  w.onImportImage();

  ASSERT_EQ(files.Questions().size(), 1u);
  const auto& question = files.Questions()[0];
  EXPECT_EQ(question.kind, TScriptedFilePrompter::Kind::OpenFiles);
  EXPECT_EQ(question.caption, "Sélectionnez le fichier image");
  EXPECT_EQ(question.filter, kImageFilter);
  EXPECT_EQ(question.folder, "");
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  XGeoMap* map = w.Base.Maps[0];
  EXPECT_EQ(map->Name(), path);
  XGeoClass* cls = w.Base.FindClass("Raster", "dalle_12.tif");
  ASSERT_NE(cls, nullptr);
  const XGeoRepres& repres = cls->ClassRepres;
  EXPECT_EQ(repres.name, "dalle_12.tif");
  EXPECT_EQ(repres.color, -1);
  EXPECT_EQ(repres.fill_color, -1);
  EXPECT_EQ(repres.zorder, 0u);
  ASSERT_EQ(map->Objects.size(), 1u);
  ExpectFrame(map->Objects[0]->Frame(), GdalFrame(path, 40, 20), "dalle_12.tif");
  // The raster is listed twice, by its map and by its class, and both must hold the same pointer,
  // not two objects for one file.
  EXPECT_EQ(cls->Objects, std::vector<XGeoVector*>{static_cast<XGeoVector*>(map->Objects[0])});
  // InputData is a flat list with three strings a record: kind, path and parameter. InputRecords
  // joins them with bars, so the empty parameter of a fresh import leaves the closing bar. The
  // file that failed to open has no record.
  EXPECT_EQ(InputRecords(w), std::vector<std::string>{"image|" + path + "|"});
  EXPECT_TRUE(w.isWindowModified());
  EXPECT_EQ(QSettings().value("image_path").toString(), Q(m_Temp.File("other")));

  // The next question opens there; a cancelled one changes nothing.
  files.Answer(QStringList());
  w.onImportImage();
  EXPECT_EQ(files.Questions()[1].folder, Q(m_Temp.File("other")));
  EXPECT_EQ(w.Base.Maps.size(), 1u);
}

TEST_F(ImageCommandsTest, AReopenedImageRecordTakesTheGeoreferenceOfItsParameter) {
  const std::string path = Folder("geo") + "/a.tif";
  ASSERT_TRUE(FlatTiff(path, 30, 20));
  // A world file gives the centre of the first pixel. With pixels of 2, (501, 899) puts the corner
  // at (500, 900), far from the position in the parameter, so the checks below fail if the world
  // file wins over the record.
  ASSERT_TRUE(vtest::WriteFile(m_Temp.File("geo/a.tfw"), "2\n0\n0\n-2\n501\n899\n"));
  TMapMainWin* w = OpenWindow();
  files.Answer(Q(path));
  w->onImportImage();
  // Exactly one record, so index 2 is its parameter: west edge, north edge, pixel size and number
  // of quarter turns.
  ASSERT_EQ(w->InputData.size(), 3u);
  // The radiometry panel's georeference edit writes the parameter.
  w->InputData[2] = "1200 4800 0.5 1";
  // The project comes back in the window returned here, so w is reassigned and the raster is
  // looked up again through it.
  w = SaveAndReopen(w, Q(m_Temp.File("geo.xap")));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Base.Maps.size(), 1u);
  auto* raster = dynamic_cast<TGeoRaster*>(w->Base.Maps[0]->Objects.at(0));
  ASSERT_NE(raster, nullptr);
  // Exact comparison is possible because these values, and 0.5, have exact binary forms.
  EXPECT_EQ(raster->Frame().Xmin, 1200.);
  EXPECT_EQ(raster->Frame().Ymax, 4800.);
  EXPECT_EQ(raster->PixelSize(), 0.5);
  EXPECT_EQ(raster->Rotation(), 1);
  // Turned a quarter: 20 pixels wide, 30 high, at 0.5.
  EXPECT_EQ(raster->Frame().Xmax, 1210.);
  // 30 rows of the file, now lying across the height, at 0.5: 4800 - 15 = 4785.
  EXPECT_EQ(raster->Frame().Ymin, 4785.);
}

TEST_F(ImageCommandsTest, ALinkedImageGoesAtTheSelectedObjectsCorner) {
  const std::string photos = Folder("photos");
  // This file carries the very name of the clicked link, yet the import must take the TIFF beside
  // it. Its 8 x 8 size also differs from the TIFF's 12 x 10, so a wrong choice shows in the frame
  // as well.
  ASSERT_TRUE(FlatPng(photos + "/IMG_0042.jpg", 8, 8, qRgb(1, 2, 3)));
  ASSERT_TRUE(FlatTiff(photos + "/IMG_0042.tif", 12, 10));
  ASSERT_TRUE(FlatTiff(photos + "/IMG_0043.tif", 6, 4));
  const std::string anchor = Folder("anchor") + "/anchor.tif";
  ASSERT_TRUE(FlatTiff(anchor, 10, 10, 50, 700000., 6600000., 2.));
  TMapMainWin& w = *OpenWindow();
  // Called directly, the worker leaves no record. InputData is thus still empty when the test
  // checks that a link click adds none either.
  ASSERT_TRUE(w.ImportImage(anchor, nullptr, nullptr, 0., 0., -1., 0));
  w.Base.UpdateFrame();
  w.SelectedObject = static_cast<XGeoVector*>(w.Base.Maps[0]->Objects[0]);
  const XFrame selected = w.SelectedObject->Frame();
  // Cleared after the preparation, so that the flag read later reflects the link alone.
  w.setWindowModified(false);

  AnswerFolders({photos});
  w.ClickImageLink(QUrl::fromLocalFile(Q(m_Temp.File("elsewhere/IMG_0042.jpg"))));
  EXPECT_EQ(folderCaptions, QStringList{"Répertoire des images"});
  ASSERT_EQ(w.Base.Maps.size(), 2u);
  EXPECT_EQ(w.Base.Maps[1]->Name(), photos + "/IMG_0042.tif");
  const XFrame placed = w.Base.Maps[1]->Objects.at(0)->Frame();
  // The new image hangs from the selected object's north-west corner. Having no georeference it
  // counts 1 unit a pixel, hence 12 wide and 10 high, whatever the selected raster's pixel size of
  // 2.
  ExpectFrame(placed,
              XFrame(selected.Xmin, selected.Ymax - 10., selected.Xmin + 12., selected.Ymax),
              "IMG_0042.tif");
  EXPECT_TRUE(w.InputData.empty());
  EXPECT_FALSE(w.isWindowModified());

  // The chosen folder is remembered: the next link asks none.
  w.ClickImageLink(QUrl::fromLocalFile("/nowhere/IMG_0043.png"));
  EXPECT_EQ(folderCaptions.size(), 1);
  ASSERT_EQ(w.Base.Maps.size(), 3u);
  EXPECT_EQ(w.Base.Maps[2]->Name(), photos + "/IMG_0043.tif");

  // Found nowhere: the warning; a cancelled folder question ends silently.
  AnswerFolders({Folder("empty"), ""});
  // The answer is prepared before the click, because a modal message box holds up the calling code
  // until it is closed.
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  w.ClickImageLink(QUrl::fromLocalFile("/nowhere/IMG_0099.jpg"));
  EXPECT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Import d'une image");
  EXPECT_EQ(box->text, "Impossible de trouver l'image dans le répertoire");
  w.ClickImageLink(QUrl::fromLocalFile("/nowhere/IMG_0099.jpg"));
  // One question for the first link and one for each of the two failed ones. A remembered folder
  // that lacks the image does not prevent a new question.
  EXPECT_EQ(folderCaptions.size(), 3);
  EXPECT_EQ(w.Base.Maps.size(), 3u);
}

TEST_F(ImageCommandsTest, AFolderOfImagesWithoutGeoreferenceIsLaidOutInRowsOfFive) {
  const std::string folder = Folder("mosaique");
  struct Image {
    int w, h;
    QRgb colour;
  };
  std::vector<Image> images;
  for (int i = 0; i < 12; i++) {
    // Sizes and colours vary with i so that a swapped or shifted image is noticed: widths run from
    // 10 to 43, heights repeat 8, 10, 12, 14. The modulo keeps blue within a byte, for example 300
    // becomes 44 for i = 5.
    images.push_back({10 + 3 * i, 8 + 2 * (i % 4), qRgb(20 * i, 255 - 20 * i, (60 * i) % 256)});
    char name[32];
    // The two-digit number makes name order equal creation order; without it img10 would sort
    // before img2 and images[n] would no longer match the n-th raster.
    std::snprintf(name, sizeof name, "/img%02d.png", i + 1);
    ASSERT_TRUE(FlatPng(folder + name, images[i].w, images[i].h, images[i].colour));
  }
  // The content is a valid TIFF, so it can be left out only because of its name.
  ASSERT_TRUE(FlatTiff(folder + "/notes.txt", 4, 4));  // not an image name: left out
  TMapMainWin& w = *OpenWindow();
  AnswerFolders({folder});
  w.onImportImageFolder();
  EXPECT_EQ(folderCaptions, QStringList{"Répertoire des images"});
  EXPECT_EQ(InputRecords(w), std::vector<std::string>{"image_folder|" + folder + "|"});
  EXPECT_FALSE(w.Loading);
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  XGeoMap* map = w.Base.Maps[0];
  EXPECT_EQ(map->Name(), folder);
  XGeoClass* cls = w.Base.FindClass("Raster", "mosaique");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Objects.size(), 12u);
  EXPECT_EQ(cls->ClassRepres.name, "mosaique");

  // Each row starts at the west edge below everything before it; the others follow on
  // the right of the previous image, top edges aligned.
  std::vector<XFrame> expected;
  XFrame all;
  // x and y are the north-west corner of image n. The first five have widths adding up to 80 and a
  // greatest height of 14, so image 5, 25 x 10, starts the second row at (0, -14) with the frame
  // (0, -24, 25, -14). Image 6 then starts at x = 25 with its top at -14 too.
  for (size_t n = 0; n < images.size(); n++) {
    double x = 0., y = 0.;
    if (n > 0 && n % 5 == 0) {
      x = all.Xmin;
      y = all.Ymin;
    } else if (n > 0) {
      x = expected.back().Xmax;
      y = expected.back().Ymax;
    }
    expected.emplace_back(x, y - images[n].h, x + images[n].w, y);
    all.Union(expected.back());
  }
  const std::vector<TGeoRaster*> rasters = Rasters(map);
  ASSERT_EQ(rasters.size(), 12u);
  for (size_t n = 0; n < rasters.size(); n++) {
    ExpectFrame(rasters[n]->Frame(), expected[n], rasters[n]->Name());
    EXPECT_EQ(rasters[n]->PixelSize(), 1.);
  }

  // Drawn over the base frame, each image shows its colour at its centre.
  const XFrame base = w.Base.Frame();
  // One canvas pixel for each unit, and the images have 1 unit a pixel, so they are drawn at their
  // own size. The black background matches none of the twelve colours, so an image that was not
  // drawn is detected.
  vtest::Canvas canvas(int(base.Xmax - base.Xmin), int(base.Ymax - base.Ymin), qRgb(0, 0, 0));
  for (TGeoRaster* raster : rasters) raster->Draw(&canvas.dc, base, 1.);
  vtest::SaveArtifact(canvas.image, "image-folder.png");
  for (size_t n = 0; n < rasters.size(); n++) {
    const XFrame& f = expected[n];
    // Canvas rows run down while Y runs up, hence the subtraction from Ymax. In a base whose
    // north-west corner is (0, 0), the second image's frame (10, -10, 23, 0) is sampled at pixel
    // (16, 5).
    const int px = int(0.5 * (f.Xmin + f.Xmax) - base.Xmin);
    const int py = int(base.Ymax - 0.5 * (f.Ymin + f.Ymax));
    EXPECT_EQ(canvas.image.pixel(px, py), images[n].colour) << rasters[n]->Name();
  }
}

TEST_F(ImageCommandsTest, AWorldFiledImageOfAFolderKeepsItsPlaceAndLeadsTheNext) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  const std::string folder = Folder("mixte");
  ASSERT_TRUE(FlatPng(folder + "/a1.png", 10, 10, qRgb(255, 0, 0)));
  ASSERT_TRUE(FlatPng(folder + "/A2.png", 12, 6, qRgb(0, 255, 0)));
  ASSERT_TRUE(FlatTiff(folder + "/a3.tif", 20, 8));
  // The centre (1000.25, 2999.75) with pixels of 0.5 gives the corner (1000, 3000), and 20 x 8
  // pixels give the frame (1000, 2996, 1010, 3000).
  ASSERT_TRUE(vtest::WriteFile(folder + "/a3.tfw", "0.5\n0\n0\n-0.5\n1000.25\n2999.75\n"));
  ASSERT_TRUE(FlatPng(folder + "/a4.png", 7, 5, qRgb(0, 0, 255)));
  TMapMainWin& w = *OpenWindow();
  ASSERT_TRUE(w.ImportImageFolder(folder, "mes images"));
  ASSERT_NE(w.Base.FindClass("Raster", "mes images"), nullptr);
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  const std::vector<TGeoRaster*> rasters = Rasters(w.Base.Maps[0]);
  ASSERT_EQ(rasters.size(), 4u);
  EXPECT_EQ(rasters[2]->Name(), "a3.tif");
  const XFrame world = GdalFrame(folder + "/a3.tif", 20, 8);
  ExpectFrame(rasters[2]->Frame(), world, "a3.tif");
  // The last image continues from the placed one, not from the row of the first two: its corner is
  // (1010, 3000). It keeps its own scale of 1 unit a pixel, which makes the frame (1010, 2995,
  // 1017, 3000).
  ExpectFrame(rasters[3]->Frame(), XFrame(world.Xmax, world.Ymax - 5., world.Xmax + 7., world.Ymax),
              "a4.png");
}

TEST_F(ImageCommandsTest, ManyImagesOfASourceAreOpenedOnlyWhileRead) {
  const std::string folder = Folder("tiffs");
  for (int i = 0; i < 300; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/t%03d.tif", i);
    ASSERT_TRUE(FlatTiff(folder + name, 2, 2));
  }
  // One sample of the flag for each progress step. Reading it after the import would not tell at
  // which image it came on.
  std::vector<bool> flags;
  TWinWait::SetTestObserver([&flags](TWinWait&, TWinWait::Event event) {
    if (event == TWinWait::Event::Step) flags.push_back(XAppPref::DynamicLoading);
  });
  TMapMainWin& w = *OpenWindow();
  ASSERT_TRUE(w.ImportImageFolder(folder, ""));
  ASSERT_EQ(flags.size(), 300u);
  // The first 256 images, indexes 0 to 255, are read with the flag off; it is on from image 257.
  // The rasters checked below follow the same limit, the later ones being closed again after
  // reading.
  for (size_t i = 0; i < flags.size(); i++) EXPECT_EQ(flags[i], i >= 256) << "image " << i + 1;
  const std::vector<TGeoRaster*> rasters = Rasters(w.Base.Maps.at(0));
  ASSERT_EQ(rasters.size(), 300u);
  for (size_t i = 0; i < rasters.size(); i++)
    EXPECT_EQ(rasters[i]->IsClosed(), i >= 256) << "image " << i + 1;
}

TEST_F(ImageCommandsTest, ManyEcwImagesLeaveTheirFilesOpen) {
  // Set before the import, which needs the library to read the .ecw files; TearDown clears it once
  // the windows are gone.
  TEcwLibrary::SetLibraryPath(Q(std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcw.so"));
  const std::string folder = Folder("ecw");
  const std::string bytes = rtest::StandInFile(2, 2, 1);
  for (int i = 0; i < 300; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/e%03d.ecw", i);
    ASSERT_TRUE(vtest::WriteFile(folder + name, bytes));
  }
  TMapMainWin& w = *OpenWindow();
  ASSERT_TRUE(w.ImportImageFolder(folder, ""));
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(w.Base.Maps[0]->Objects.size(), 300u);
  // 300 images are well past the limit that turns the flag on for TIFFs, so the source's size
  // alone does not decide.
  EXPECT_FALSE(XAppPref::DynamicLoading);
}

TEST_F(ImageCommandsTest, ACatalogueReadsBackEveryFieldWithoutOpeningTheImages) {
  // Width and height are those of the file before any turn. The second record has 200 x 100 pixels
  // of 0.5 and one quarter turn, so its frame is 50 wide and 100 high. The third has the visible
  // bit removed, to show that the state is read and not reset.
  const std::vector<CatalogueRecord> records = {
      {XGeoStateInitial, XFrame(1000., 2000., 1100., 2050.), 200, 100, 3, 0.5, 0,
       "C:\\ortho\\plan-2-1998\\a.tif"},
      {XGeoStateInitial, XFrame(1100., 2000., 1150., 2100.), 200, 100, 1, 0.5, 1,
       "/data/ortho/plan-2-1998/b.jp2"},
      {XGeoStateInitial & ~XGeoStateVisible, XFrame(0., 0., 10., 10.), 10, 10, 3, 1., 0,
       "/data/fond/c.ecw"},
  };
  const std::string path = m_Temp.File("images.cat");
  ASSERT_TRUE(vtest::WriteFile(path, Catalogue(3, records)));
  TMapMainWin& w = *OpenWindow();
  files.Answer(Q(path));
  w.onImportImageCatalog();
  ASSERT_EQ(files.Questions().size(), 1u);
  EXPECT_EQ(files.Questions()[0].kind, TScriptedFilePrompter::Kind::OpenFile);
  EXPECT_EQ(files.Questions()[0].caption, "Fichier catalogue");
  EXPECT_EQ(files.Questions()[0].filter, "");
  EXPECT_EQ(InputRecords(w), std::vector<std::string>{"image_catalog|" + path + "|"});
  EXPECT_EQ(QSettings().value("image_catalog").toString(), Q(m_Temp.Path()));
  EXPECT_TRUE(w.isWindowModified());
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(w.Base.Maps[0]->Name(), "images.cat");
  const std::vector<TGeoRaster*> rasters = Rasters(w.Base.Maps[0]);
  ASSERT_EQ(rasters.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const CatalogueRecord& r = records[i];
    TGeoRaster* raster = rasters[i];
    SCOPED_TRACE(r.path);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->State, r.state);
    ExpectFrame(raster->Frame(), r.frame, r.path);
    EXPECT_EQ(raster->Width(), r.w);
    EXPECT_EQ(raster->Height(), r.h);
    EXPECT_EQ(raster->NbByteOut(), r.nbByteOut);
    EXPECT_EQ(raster->PixelSize(), r.pixelSize);
    EXPECT_EQ(raster->Rotation(), r.rotation);
    EXPECT_TRUE(raster->IsClosed());
  }
  // Backslashes become slashes, which lets the file name and the folder be split off in the same
  // way for both path styles.
  EXPECT_EQ(rasters[0]->Filename(), "C:/ortho/plan-2-1998/a.tif");
  EXPECT_EQ(rasters[0]->Name(), "a.tif");
  // The class is named after the image's immediate folder. These two paths differ in everything
  // above it and still share one class.
  EXPECT_EQ(rasters[1]->OwnerClass, rasters[0]->OwnerClass);
  EXPECT_EQ(rasters[2]->OwnerClass->Name(), "fond");
}

TEST_F(ImageCommandsTest, TheExportsCatalogueReadsBackWithTheImagesGone) {
  // Three rasters of the classes "a1", "b2" and "c3": the second turned, the third hidden.
  std::vector<std::string> paths;
  for (int i = 0; i < 3; i++) {
    const std::string path =
        Folder("cat" + std::to_string(i)) + "/" + char('a' + i) + std::to_string(i + 1) + ".tif";
    // Size, position and pixel size all change with i, so records read in the wrong order or with
    // mixed fields cannot match.
    ASSERT_TRUE(FlatTiff(path, 20 + i, 10 + i, 80, 1000. + 100 * i, 5000., 0.5 + i));
    paths.push_back(path);
  }
  TMapMainWin* w = OpenWindow();
  files.Answer(QStringList{Q(paths[0]), Q(paths[1]), Q(paths[2])});
  w->onImportImage();
  ASSERT_EQ(w->Base.Maps.size(), 3u);
  std::vector<TGeoRaster*> originals;
  for (XGeoMap* map : w->Base.Maps) originals.push_back(Rasters(map).at(0));
  originals[1]->SetRotation(1);
  originals[2]->SetVisible(false);
  const std::string catalogue = m_Temp.File("export.cat");
  files.Answer(Q(catalogue));
  w->onExportImageCat();
  // A copy of the values to expect, taken from the live rasters after the turn and the hiding, so
  // that the frame is the turned one.
  struct Fields {
    uint32_t state;
    XFrame frame;
    uint32_t w, h;
    uint16_t nbByteOut;
    double pixelSize;
    int16_t rotation;
    std::string path;
  };
  std::vector<Fields> expected;
  for (TGeoRaster* r : originals)
    expected.push_back({r->State, r->Frame(), r->Width(), r->Height(), r->NbByteOut(),
                        r->PixelSize(), r->Rotation(), r->Filename()});
  // With the files gone, whatever the second window knows about the images must come from the
  // catalogue.
  for (const std::string& path : paths) ASSERT_TRUE(QFile::remove(Q(path)));

  TMapMainWin& fresh = *OpenWindow();
  files.Answer(Q(catalogue));
  fresh.onImportImageCatalog();
  ASSERT_EQ(fresh.Base.Maps.size(), 1u);
  const std::vector<TGeoRaster*> rasters = Rasters(fresh.Base.Maps[0]);
  ASSERT_EQ(rasters.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const Fields& e = expected[i];
    SCOPED_TRACE(e.path);
    EXPECT_EQ(rasters[i]->State, e.state);
    ExpectFrame(rasters[i]->Frame(), e.frame, e.path);
    EXPECT_EQ(rasters[i]->Width(), e.w);
    EXPECT_EQ(rasters[i]->Height(), e.h);
    EXPECT_EQ(rasters[i]->NbByteOut(), e.nbByteOut);
    EXPECT_EQ(rasters[i]->PixelSize(), e.pixelSize);
    EXPECT_EQ(rasters[i]->Rotation(), e.rotation);
    EXPECT_EQ(rasters[i]->Filename(), e.path);
    // Classes are made again from the folder names, so the names the first window gave them do not
    // come back.
    EXPECT_EQ(rasters[i]->OwnerClass->Name(), "cat" + std::to_string(i));
  }
  // The loop compares with the originals and would also pass if the turn and the hiding had had no
  // effect there; these two checks exclude that.
  EXPECT_EQ(rasters[1]->Rotation(), 1);
  EXPECT_FALSE(rasters[2]->IsVisible());
}

TEST_F(ImageCommandsTest, CatalogueClassesTakeTheirDepthFromTheFolderName) {
  std::vector<CatalogueRecord> records;
  for (const char* folder : {"plan-2-1998", "plan-2-1998", "carte-1", "fond", "plan-2-1998", "-5",
                             "carte-x", "ortho- 12"}) {
    CatalogueRecord r;
    r.frame = XFrame(0., 0., 1., 1.);
    r.path = std::string("/cat/") + folder + "/x.tif";
    records.push_back(r);
  }
  const std::string path = m_Temp.File("depths.cat");
  ASSERT_TRUE(vtest::WriteFile(path, Catalogue(uint32_t(records.size()), records)));
  TMapMainWin& w = *OpenWindow();
  ASSERT_TRUE(w.ImportImageCatalog(path));
  // The depth is the number after the first dash: 2 for "plan-2-1998", not 1998. Blanks before the
  // digits are skipped, so "ortho- 12" gives 12. A name without a dash, with no number after it,
  // or starting with the dash gives 0. The object counts add up to the eight records.
  const struct {
    const char* name;
    uint32_t depth;
    size_t objects;
  } classes[] = {{"plan-2-1998", 2, 3}, {"carte-1", 1, 1}, {"fond", 0, 1},
                 {"-5", 0, 1},          {"carte-x", 0, 1}, {"ortho- 12", 12, 1}};
  XGeoLayer* layer = w.Base.FindLayer("Raster");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Classes.size(), std::size(classes));
  for (const auto& c : classes) {
    XGeoClass* cls = w.Base.FindClass("Raster", c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_EQ(cls->ClassRepres.zorder, c.depth) << c.name;
    EXPECT_EQ(cls->ClassRepres.name, c.name);
    EXPECT_EQ(cls->ClassRepres.fill_color, -1);
    EXPECT_EQ(cls->Objects.size(), c.objects) << c.name;
  }
  // The fifth record rejoins the first class.
  const std::vector<TGeoRaster*> rasters = Rasters(w.Base.Maps.at(0));
  EXPECT_EQ(rasters[4]->OwnerClass, rasters[0]->OwnerClass);
  // The catalogue worker records nothing itself.
  EXPECT_TRUE(w.InputData.empty());
}

TEST_F(ImageCommandsTest, CatalogueCountsAndCutRecords) {
  // The blocks share this window and the loading flag, so their order matters: the flag must still
  // be off in the first one, and sources pile up, which is why later blocks find theirs by name.
  TMapMainWin& w = *OpenWindow();
  CatalogueRecord r;
  r.frame = XFrame(0., 0., 1., 1.);
  r.path = "/cat/fond/x.tif";
  {
    SCOPED_TRACE("count 0: one empty source");
    const std::string path = m_Temp.File("empty.cat");
    ASSERT_TRUE(vtest::WriteFile(path, Catalogue(0, {})));
    files.Answer(Q(path));
    w.onImportImageCatalog();
    ASSERT_EQ(w.Base.Maps.size(), 1u);
    EXPECT_EQ(w.Base.Maps[0]->Name(), "empty.cat");
    EXPECT_TRUE(w.Base.Maps[0]->Objects.empty());
    EXPECT_EQ(InputRecords(w), std::vector<std::string>{"image_catalog|" + path + "|"});
    EXPECT_FALSE(XAppPref::DynamicLoading);
  }
  {
    SCOPED_TRACE("a cut record keeps the ones before it");
    const std::string bytes = Catalogue(3, {r, r, r});
    const std::string path = m_Temp.File("cut.cat");
    // The four bytes removed are the end of the last path. Its length still announces 15
    // characters while 11 remain, so the third record is dropped and the first two stay.
    ASSERT_TRUE(vtest::WriteFile(path, bytes.substr(0, bytes.size() - 4)));
    ASSERT_TRUE(w.ImportImageCatalog(path));
    EXPECT_EQ(w.Base.FindMap("cut.cat")->Objects.size(), 2u);
  }
  {
    SCOPED_TRACE("a count above 256 sets the flag, whatever the file holds");
    const std::string path = m_Temp.File("large.cat");
    ASSERT_TRUE(vtest::WriteFile(path, Catalogue(300, {r, r})));
    ASSERT_TRUE(w.ImportImageCatalog(path));
    // The flag follows the declared count of 300, although only two records can be read.
    EXPECT_TRUE(XAppPref::DynamicLoading);
    EXPECT_EQ(w.Base.FindMap("large.cat")->Objects.size(), 2u);
  }
  {
    SCOPED_TRACE("a catalogue that cannot be opened changes nothing");
    // Counts are taken just before the attempt because the earlier blocks have already filled the
    // base.
    const size_t maps = w.Base.Maps.size();
    const size_t records = w.InputData.size();
    files.Answer(Q(m_Temp.File("absent.cat")));
    w.onImportImageCatalog();
    EXPECT_EQ(w.Base.Maps.size(), maps);
    EXPECT_EQ(w.InputData.size(), records);
  }
}

TEST_F(ImageCommandsTest, AReopenedCatalogueRecordStaysOne) {
  CatalogueRecord r;
  r.frame = XFrame(0., 0., 1., 1.);
  r.path = "/cat/fond/x.tif";
  const std::string path = m_Temp.File("one.cat");
  ASSERT_TRUE(vtest::WriteFile(path, Catalogue(1, {r})));
  TMapMainWin* w = OpenWindow();
  files.Answer(Q(path));
  w->onImportImageCatalog();
  // Reopening runs the catalogue import again from the stored record. If that run added a record
  // of its own, InputData would hold six strings instead of three.
  w = SaveAndReopen(w, Q(m_Temp.File("cat.xap")));
  ASSERT_NE(w, nullptr);
  // The reader's record (the path as the project stores it) and no other.
  ASSERT_EQ(w->InputData.size(), 3u);
  EXPECT_EQ(w->InputData[0], "image_catalog");
  ASSERT_EQ(w->Base.Maps.size(), 1u);
  EXPECT_EQ(w->Base.Maps[0]->Objects.size(), 1u);
}

}  // namespace
