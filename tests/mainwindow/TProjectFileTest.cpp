// The project file: the bytes the writer gives, the round trip through a fresh window,
// the reader's table of types, contexts and styles, and the database password kept out
// of the file.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "ProjectTestTools.h"
#include "TestTools.h"
#include "XGeoAnalyst.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoQuery.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XParserXML.h"
#include "XPostgreReopen.h"
#include "XShapefile.h"

namespace {

using vtest::ProjectTest;
using vtest::RecordingWin;

// The data root is made a std::string before the first +, since two string literals or char
// pointers cannot be joined with that operator.
std::string Golden(const char* name) {
  return vtest::ReadFile(std::string(VELMOR_TEST_DATA) + "/project/" + name);
}

// Binary mode keeps the text byte for byte, so a project given with \r\n line ends reaches the
// reader with them. The stream closes on return, so the file is complete before the caller passes
// its path on.
[[maybe_unused]] void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The centre written in the file, as the text of its <param>.
std::string CenterText(const std::string& bytes) {
  // The search for the opening param starts at the center type, so the params of the projection
  // and scale entries before it are passed over. The 8 is the length of the opening tag with its
  // trailing space. The text must hold a center entry with this exact spacing.
  const size_t type = bytes.find("<type> center </type>");
  const size_t open = bytes.find("<param> ", type) + 8;
  return bytes.substr(open, bytes.find(" </param>", open) - open);
}

using ProjectFile = ProjectTest;

TEST_F(ProjectFile, WritesTheGoldenBytes) {
  RecordingWin* win = Fill();
  const std::string path = Root() + "/q/p.xap";
  ASSERT_TRUE(win->WriteProject(path));
  const std::string bytes = vtest::ReadFile(path);
  std::string golden = Golden("p.xap");
  const std::string center = CenterText(bytes);
  const size_t mark = golden.find("@CENTER@");
  ASSERT_NE(mark, std::string::npos);
  // The centre is copied from the written file into the reference before the comparison, so the
  // byte check covers everything but the centre. The checks on the numbers below cover that part.
  // The 8 is the length of the marker.
  golden.replace(mark, 8, center);
  EXPECT_EQ(bytes, golden);

  // The centre reads back to the exact centre of the view frame.
  const XFrame frame = win->View->GetViewFrame();
  // The first strtod stops at the space after X and leaves end there; the second starts from end,
  // skips the space and reads Y. Equality without a tolerance means the file must carry enough
  // digits to restore each double exactly.
  char* end = nullptr;
  EXPECT_EQ(std::strtod(center.c_str(), &end), (frame.Xmin + frame.Xmax) * 0.5);
  EXPECT_EQ(std::strtod(end, nullptr), (frame.Ymin + frame.Ymax) * 0.5);
  // A status of 0 from xmllint means that a parser other than the project's own reader finds the
  // file well-formed.
  EXPECT_EQ(vtest::RunProgram({"xmllint", "--noout", path}).status, 0);
}

// A window without data still has a projection, a scale and a centre to save, but no input entry
// and no style.
TEST_F(ProjectFile, AnEmptyProjectWritesOnlyTheThreeContexts) {
  RecordingWin* win = NewWin();
  const std::string path = Root() + "/q/empty.xap";
  ASSERT_TRUE(win->WriteProject(path));
  const std::string bytes = vtest::ReadFile(path);
  EXPECT_EQ(bytes.find("<input_data>"), std::string::npos);
  EXPECT_EQ(bytes.find("<xgeorepres>"), std::string::npos);
  // Only the lines holding a type are kept, so comparing the whole list fixes the number of the
  // entries, their order and their indentation of two tabs.
  const QStringList types =
      QString::fromStdString(bytes).split('\n').filter(QRegularExpression("<type>"));
  EXPECT_EQ(types, QStringList({"\t\t<type> projection </type>", "\t\t<type> scale </type>",
                                "\t\t<type> center </type>"}));
  // An rfind limited to position 0 matches only at the very start, so nothing may come before the
  // root element.
  EXPECT_EQ(bytes.rfind("<map_project>\n", 0), 0u);
}

TEST_F(ProjectFile, ReopensInAFreshWindowAndSavesTheSameBytes) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string path = Root() + "/q/p.xap";
  RecordingWin* first = Fill();
  ASSERT_TRUE(first->WriteProject(path));
  const std::string bytes = vtest::ReadFile(path);
  const XFrame saved = first->View->GetViewFrame();

  RecordingWin* win = NewWin();
  ASSERT_TRUE(win->ReadProjectData(path));
  ASSERT_EQ(win->Base.NbClass(), 2u);
  // The expected counts come from GDAL's view of the shapefiles, not from the importer, so an
  // object lost at each import would still show.
  for (const char* name : {"a", "b"}) {
    XGeoClass* cls = win->Base.FindClass("data", name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_EQ(static_cast<long long>(cls->Objects.size()),
              vtest::OgrFeatureCount(Root() + "/data/" + name + ".shp"))
        << name;
  }
  XGeoClass* a = win->Base.FindClass("data", "a");
  XGeoClass* b = win->Base.FindClass("data", "b");
  // A shapefile holds neither flag, so the hidden and unselectable state of b can only have come
  // through the project file.
  EXPECT_TRUE(a->IsVisible() && a->Selectable());
  EXPECT_FALSE(b->IsVisible());
  EXPECT_FALSE(b->Selectable());
  EXPECT_NEAR(win->View->GetScale(), 25000, 1e-6);
  const XFrame frame = win->View->GetViewFrame();
  // The reopened centre may be off by half of one Resolution() step on each axis. With a
  // resolution of 10 the tolerance would be 5.
  const double half = 0.5 * win->View->Resolution();
  EXPECT_NEAR((frame.Xmin + frame.Xmax) * 0.5, (saved.Xmin + saved.Xmax) * 0.5, half);
  EXPECT_NEAR((frame.Ymin + frame.Ymax) * 0.5, (saved.Ymin + saved.Ymax) * 0.5, half);
  // InputData is a flat list in which each entry takes three strings: type, path and param. Paths
  // are relative to the project's folder, so from /q the file /data/a.shp is reached as
  // ../data/a.shp.
  EXPECT_EQ(win->InputData, std::vector<std::string>({"shapefile", "../data/a.shp", "", "shapefile",
                                                      "../data/b.shp", ""}));
  // Saved again in its folder, the project keeps its bytes.
  const std::string again = Root() + "/q/again.xap";
  // The second file must sit in the same folder as the first: relative paths depend on where the
  // project lies, and another depth would change the bytes.
  ASSERT_TRUE(win->WriteProject(again));
  EXPECT_EQ(vtest::ReadFile(again), bytes);
}

// The folder name becomes the layer name, so the characters that XML reserves occur both in a path
// and in a class name. Both must be escaped when written and restored when read.
TEST_F(ProjectFile, NamesWithMarkupCharactersSurvive) {
  const std::string folder = Root() + "/R&D <1>";
  QDir().mkpath(QString::fromStdString(folder));
  // A shapefile is a set of files with one base name: shapes, index, attributes and the encoding
  // of the attributes. They are copied together so that the import finds its companions.
  for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
    QFile::copy(m_Root + "/data/b" + ext, QString::fromStdString(folder + "/b" + ext));
  }
  RecordingWin* first = NewWin();
  ASSERT_NE(ImportShapefile(&first->Base, folder + "/b.shp"), nullptr);
  // ImportShapefile is given the base and not the window, so the test records the entry itself.
  // The absolute path stored here is written relative to the project, as the last check shows.
  first->InputData.insert(first->InputData.end(), {"shapefile", folder + "/b.shp", ""});
  first->InitClassRepres();
  first->Base.UpdateFrame();
  // Turning this flag off makes the project carry a state for the class, which the reader can
  // restore only if it recovers the exact layer name.
  first->Base.FindClass("R&D <1>", "b")->SetSelectable(false);
  const std::string path = Root() + "/q/p.xap";
  ASSERT_TRUE(first->WriteProject(path));
  EXPECT_EQ(vtest::RunProgram({"xmllint", "--noout", path}).status, 0);

  RecordingWin* win = NewWin();
  ASSERT_TRUE(win->ReadProjectData(path));
  XGeoClass* b = win->Base.FindClass("R&D <1>", "b");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->Selectable());
  EXPECT_TRUE(b->IsVisible());
  EXPECT_EQ(win->InputData[1], "../R&D <1>/b.shp");
}

// The sample village opens through the reader, one class per file with its own style.
TEST_F(ProjectFile, TheSampleProjectOpens) {
  RecordingWin* win = NewWin();
  const std::string path = std::string(VELMOR_TEST_DATA) + "/../../resources/sample/exemple.xap";
  ASSERT_TRUE(win->ReadProjectData(path));
  EXPECT_EQ(win->Base.NbClass(), 5u);
  XGeoClass* parcels = win->Base.FindClass("exemple", "parcelles");
  ASSERT_NE(parcels, nullptr);
  EXPECT_EQ(parcels->Objects.size(), 219u);
  EXPECT_EQ(parcels->ClassRepres.name, "parcelles");
  // A freshly built XGeoRepres gives the default colour, so a different one shows that the class
  // took its style from the project and did not merely keep the defaults.
  EXPECT_NE(parcels->ClassRepres.color, XGeoRepres().color);
  // ProjDefault is static and so shared by all windows of the process: reading a project changes
  // it for more than the window that reads.
  EXPECT_EQ(XGeoPref::ProjDefault, 6);
  EXPECT_NEAR(win->View->GetScale(), 12000, 1e-6);
}

// One project holding an entry of every type, read by a window whose seams record.
TEST_F(ProjectFile, EveryTypeReachesItsImportWithTheStoredArguments) {
  // The project lies two levels down so that both kinds of relative path can be told apart: ./
  // leads to p/q and ../ leads to p.
  const std::string folder = Root() + "/p/q";
  QDir().mkpath(QString::fromStdString(folder));
  QDir().mkpath(m_Root + "/p/data");
  // Only the plain shapefile entry is really imported and needs files on the disk. For the other
  // types the test looks at the recorded call or at the stored entry.
  QFile::copy(m_Root + "/data/a.shp", m_Root + "/p/data/a.shp");
  QFile::copy(m_Root + "/data/a.shx", m_Root + "/p/data/a.shx");
  QFile::copy(m_Root + "/data/a.dbf", m_Root + "/p/data/a.dbf");
  // One row of the table: the three texts put into the project, and the call they should lead to.
  // An @ in the call stands for the folder p, whose full path is known only at run time.
  struct Entry {
    const char* type;
    const char* path;
    const char* param;
    const char* call;  // the seam's record; "" for none
  };
  const std::string p = Root() + "/p";
  // The rows cover the separate rules for arguments. Relative paths are resolved from the
  // project's folder and /abs/m.asc stays as it is. An image without a param gets zeros for its
  // position, size and last value. The three vector folder types also pass a group map named after
  // the folder. The web types pass their identifier without a folder in front.
  const std::vector<Entry> entries = {
      {"image", "./img\\o.tif", "1000.5 2000.25 0.5 3",
       "image @/q/img/o.tif 1000.500 2000.250 0.500 3"},
      {"image", "./side.tif", "", "image @/q/side.tif 0.000 0.000 0.000 0"},
      {"image_folder", "../images", "", "image_folder @/images []"},
      {"image_catalog", "./cat.txt", "", "image_catalog @/q/cat.txt"},
      {"dtm", "/abs/m.asc", "", "dtm /abs/m.asc"},
      {"dtm_folder", "./mnt", "x", "dtm_folder @/q/mnt [x]"},
      {"gpx", "./t.gpx", "", "gpx @/q/t.gpx"},
      {"ta", "./ta.xml", "./photos", "ta @/q/ta.xml [./photos]"},
      {"shapefile", "..\\data\\a.shp", "", ""},
      {"shapefile_folder", "./shp", "", "shapefile_folder @/q/shp group @/q/shp"},
      {"mifmid_folder", "./mif", "", "mifmid_folder @/q/mif group @/q/mif"},
      {"geojson_folder", "./json", "", "geojson_folder @/q/json group @/q/json"},
      {"sylvane", "ORTHO", "", "sylvane ORTHO"},
      {"cadastre", "75056", "", "cadastre 75056 10"},
      {"openstreetmap", "tile.example.invalid", "",
       "openstreetmap tile.example.invalid [] png 256 256 19 1.0"},
      {"geopackage", "./g.gpkg", "", ""},
      {"las", "./n.laz", "", ""},
      {"made_up", "./x.bin", "p", ""},
  };
  std::string text = "<map_project>\r\n";
  for (const Entry& e : entries) {
    // The lines end in \r\n and the values are padded with spaces, yet the expected calls hold
    // neither, so the reader has to strip both.
    text += std::string("\t<input_data>\r\n\t\t<type> ") + e.type + " </type>\r\n\t\t<path> " +
            e.path + " </path>\r\n\t\t<param> " + e.param + " </param>\r\n\t</input_data>\r\n";
  }
  text += "</map_project>\r\n";
  const std::string path = folder + "/in.xap";
  WriteText(path, text);

  RecordingWin* win = NewWin();
  ASSERT_TRUE(win->ReadProjectData(path));
  std::vector<std::string> expected;
  for (const Entry& e : entries) {
    std::string call = e.call;
    // The search restarts after each replacement because a row can hold the mark twice, as the
    // folder types do. The loop ends only if p itself has no @ in it.
    for (size_t at; (at = call.find('@')) != std::string::npos;) call.replace(at, 1, p);
    if (!call.empty()) expected.push_back(call);
  }
  // Comparing the whole list also fixes the order: the imports must run in the order of the
  // entries in the file. The rows with an empty call add nothing to it.
  EXPECT_EQ(win->calls, expected);
  // Every entry is kept as stored (separators turned), the unopened ones included, and
  // the web layers are not recorded twice; the empty group maps are gone.
  ASSERT_EQ(win->InputData.size(), entries.size() * 3);
  EXPECT_EQ(win->InputData[1], "./img/o.tif");
  // Row 8, counted from 0, is the shapefile with backslashes: its type is at 24 and its path at
  // 25.
  EXPECT_EQ(win->InputData[8 * 3 + 1], "../data/a.shp");
  EXPECT_EQ(win->InputData[17 * 3], "made_up");
  // The one map left is that of the imported shapefile. The three folder imports only recorded
  // their call, so their group maps stayed empty.
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  EXPECT_NE(win->Base.FindClass("data", "a"), nullptr);

  // Saved again: the unknown, GeoPackage and LAS entries are written as they were read.
  const std::string out = folder + "/out.xap";
  ASSERT_TRUE(win->WriteProject(out));
  const std::string saved = vtest::ReadFile(out);
  // The entry was read with \r\n and is written back with plain \n, so the values survive while
  // the layout becomes the writer's own.
  EXPECT_NE(
      saved.find("<type> made_up </type>\n\t\t<path> ./x.bin </path>\n\t\t<param> p </param>"),
      std::string::npos);
  EXPECT_NE(saved.find("<path> ./g.gpkg </path>"), std::string::npos);
  EXPECT_NE(saved.find("<path> ./n.laz </path>"), std::string::npos);
}

// A group map that the folder import fills stays.
TEST_F(ProjectFile, AFilledGroupMapStays) {
  class FillingWin : public RecordingWin {
    // Filling the group received from the reader, as a real folder import would, is what separates
    // this case from the previous test, where the groups stay empty and are removed.
    bool ImportShapefileFolder(const std::string& folder, XGeoMap* group, XWait*) override {
      return ImportShapefile(&Base, folder + "/a.shp", group) != nullptr;
    }
  };
  FillingWin* win = new FillingWin;
  // NewWin() can only give a RecordingWin, so a window of another class is added to the fixture's
  // list by hand.
  m_Wins.push_back(win);
  const std::string path = Root() + "/folder.xap";
  WriteText(path,
            "<map_project><input_data><type> shapefile_folder </type><path> ./data </path>"
            "<param> </param></input_data></map_project>");
  ASSERT_TRUE(win->ReadProjectData(path));
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  // The group map is named after the resolved folder, not after the ./data that stands in the
  // file.
  EXPECT_EQ(win->Base.Maps[0]->Name(), Root() + "/data");
  EXPECT_EQ(win->Base.Maps[0]->Objects.size(), 1u);
}

TEST_F(ProjectFile, AContextOnlyProjectMovesTheOpenData) {
  RecordingWin* win = Fill();
  // The start value differs from the 5 in the file, so the check on 5 cannot pass by chance.
  XGeoPref::ProjDefault = 6;
  const XFrame frame = win->Base.Frame();
  // The target is off centre by different shares on the two axes, so a view that stayed put or
  // swapped X and Y would show. A frame from 0 to 400 by 0 to 200 gives 100 and 150.
  const double x = frame.Xmin + frame.Width() * 0.25, y = frame.Ymin + frame.Height() * 0.75;
  char text[2000];
  // The format %.17g restores a double exactly. The entries to be ignored, a centre at 1e9 and a
  // scale of abc, come after the good ones: if either were taken, it would replace the value
  // checked below. The visibility entries name a class that does not exist, a flag that is neither
  // 0 nor 1, and the pair 11.
  std::snprintf(text, sizeof(text),
                "<map_project>\n<context><type> projection </type><param> 5 </param></context>\n"
                "<context><type> scale </type><param> 5000 </param></context>\n"
                "<context><type> center </type><param> %.17g %.17g </param></context>\n"
                "<context><type> center </type><param> 1e9 1e9 </param></context>\n"
                "<context><type> scale </type><param> abc </param></context>\n"
                "<context><type> class_visibility </type><param> data:gone:00 </param></context>\n"
                "<context><type> class_visibility </type><param> data:a:1x </param></context>\n"
                "<context><type> class_visibility </type><param> data:b:11 </param></context>\n"
                "</map_project>\n",
                x, y);
  const std::string path = Root() + "/context.xap";
  WriteText(path, text);
  const size_t classes = win->Base.NbClass();
  // The result is false although the contexts are applied: a project without any input entry
  // counts as having opened no data. Callers must not take false to mean that nothing changed.
  EXPECT_FALSE(win->ReadProjectData(path));
  EXPECT_EQ(XGeoPref::ProjDefault, 5);
  // The static value is put back by hand, because it would otherwise reach the tests that run
  // after this one.
  XGeoPref::ProjDefault = 6;
  EXPECT_NEAR(win->View->GetScale(), 5000, 1e-6);
  const XFrame view = win->View->GetViewFrame();
  EXPECT_NEAR((view.Xmin + view.Xmax) * 0.5, x, win->View->Resolution());
  EXPECT_NEAR((view.Ymin + view.Ymax) * 0.5, y, win->View->Resolution());
  // An entry for an unknown class must not create that class.
  EXPECT_EQ(win->Base.NbClass(), classes);
  // The flags 1x are refused as a whole. The valid first digit is not applied alone, and the x
  // does not turn selection off.
  EXPECT_TRUE(win->Base.FindClass("data", "a")->IsVisible());
  EXPECT_TRUE(win->Base.FindClass("data", "a")->Selectable());
  // "11" states nothing: the class stays as it was.
  EXPECT_FALSE(win->Base.FindClass("data", "b")->IsVisible());
  // Fill() left two entries of three strings each, and contexts add none.
  EXPECT_EQ(win->InputData.size(), 6u);
}

TEST_F(ProjectFile, VisibilityFlagsAndTheRasterLayer) {
  RecordingWin* win = NewWin();
  struct Case {
    const char* flags;
    bool visible, selectable;
  };
  // The first digit is visibility and the second is selection. The pair 11 is missing here because
  // it changes nothing, which the context test checks.
  const std::vector<Case> cases = {{"00", false, false}, {"01", false, true}, {"10", true, false}};
  std::string text = "<map_project>";
  for (size_t i = 0; i < cases.size(); i++) {
    // The class names hold a colon on purpose. In L:x:c0:00 the layer ends at the first colon and
    // the flags start after the last, so all between them, x:c0, is the class name.
    win->Base.AddClass("L", "x:c" + std::to_string(i));
    text += "<context><type> class_visibility </type><param> L:x:c" + std::to_string(i) + ":" +
            cases[i].flags + " </param></context>";
  }
  // The layer has to exist before the reading, since no_raster_select acts on the Raster layer
  // already in the base and carries no value of its own.
  XGeoLayer* raster = win->Base.AddLayer("Raster");
  text += "<context><type> no_raster_select </type><param> </param></context></map_project>";
  const std::string path = Root() + "/flags.xap";
  WriteText(path, text);
  EXPECT_FALSE(win->ReadProjectData(path));
  for (size_t i = 0; i < cases.size(); i++) {
    XGeoClass* cls = win->Base.FindClass("L", "x:c" + std::to_string(i));
    EXPECT_EQ(cls->IsVisible(), cases[i].visible) << cases[i].flags;
    EXPECT_EQ(cls->Selectable(), cases[i].selectable) << cases[i].flags;
  }
  EXPECT_FALSE(raster->Selectable());
}

TEST_F(ProjectFile, StylesMergeByNameAndSchemasAreAppended) {
  RecordingWin* win = NewWin();
  XGeoRepres* standard = new XGeoRepres;
  standard->name = "a";
  // A start colour unlike the one in the file makes it visible that the existing style object was
  // updated in place.
  standard->color = 0x010203;
  win->StandardRepres.push_back(standard);
  XGeoRepres* other = new XGeoRepres;
  other->name = "A";
  win->StandardRepres.push_back(other);
  // Both sizes are taken after the two styles were added, so the checks below count only what the
  // reading adds.
  const size_t schemas = win->StandardSchemas.size();
  const size_t styles = win->StandardRepres.size();
  XGeoClass* a = win->Base.AddClass("data", "a");
  XGeoClass* z = win->Base.AddClass("data", "z");
  // The classes are sorted once with the depths they have before the reading, so the final order
  // has to come from a new sort inside the reader.
  win->Base.SortClass();
  const std::string path = Root() + "/styles.xap";
  // The style nested in xmntpref belongs to a palette and must not be taken for a class style. If
  // it were, the red of a would end as 7 and not 200. The schema s1 is given twice to show that
  // schemas are not merged by name.
  WriteText(path,
            "<map_project>"
            "<xgeorepres><name> a </name><color_r> 200 </color_r><color_g> 0 </color_g>"
            "<color_b> 0 </color_b><zorder> 9 </zorder></xgeorepres>"
            "<xgeorepres><name> z </name><color_r> 0 </color_r><color_g> 100 </color_g>"
            "<color_b> 0 </color_b><zorder> 1 </zorder></xgeorepres>"
            "<xmntpref><xgeopalette><xgeorepres><name> a </name><color_r> 7 </color_r>"
            "</xgeorepres></xgeopalette></xmntpref>"
            "<xgeoschema><name> s1 </name></xgeoschema><xgeoschema><name> s1 </name></xgeoschema>"
            "</map_project>");
  EXPECT_FALSE(win->ReadProjectData(path));
  // Of the two styles in the file, a updates the existing one and z is new, so the list grows by
  // one.
  EXPECT_EQ(win->StandardRepres.size(), styles + 1);
  // Red lies in bits 16 to 23 and green in bits 8 to 15: a red of 200 gives 0xC80000, and a green
  // of 100 gives 0x006400.
  EXPECT_EQ(standard->color, 200 << 16);
  EXPECT_EQ(standard->zorder, 9u);
  EXPECT_EQ(other->color, XGeoRepres().color);  // a name of another case is another style
  // Updating the list of styles is not enough: each class keeps its own ClassRepres, which has to
  // receive the style that bears the class's name.
  EXPECT_EQ(a->ClassRepres.color, 200 << 16);
  EXPECT_EQ(z->ClassRepres.color, 100 << 8);
  // Sorted again by depth: z (1) before a (9).
  EXPECT_EQ(win->Base.Class(0), z);
  EXPECT_EQ(win->Base.Class(1), a);
  ASSERT_EQ(win->StandardSchemas.size(), schemas + 2);
  EXPECT_EQ(win->StandardSchemas.back()->SchemaName, "s1");
}

TEST_F(ProjectFile, AFileThatDoesNotParseChangesNothing) {
  RecordingWin* win = NewWin();
  const std::string path = Root() + "/bad.xap";
  // The text begins with a closing tag, so it cannot be parsed. The entry after it looks valid,
  // which makes the empty lists below show that nothing is applied from a broken file.
  WriteText(path, "</map_project><input_data><type> sylvane </type></input_data>");
  EXPECT_FALSE(win->ReadProjectData(path));
  EXPECT_FALSE(win->ReadProjectContext(path));
  EXPECT_TRUE(win->InputData.empty());
  EXPECT_TRUE(win->calls.empty());
  EXPECT_FALSE(win->ReadProjectData(Root() + "/missing.xap"));
}

// A password written into a project moves to the credential store; the entry and the
// saved file lose it, and the next reading takes it from the store.
TEST_F(ProjectFile, APasswordInTheProjectMovesToTheStore) {
  RecordingWin* win = NewWin();
  const std::string path = Root() + "/db.xap";
  // The path holds host, database, user, password and port, parted by double colons. The param
  // holds the table, the key and a third part with the SQL condition. The character references in
  // it must decode to the operator that the expected call shows.
  WriteText(path,
            "<map_project><input_data><type> postgresql </type>"
            "<path> h::db::u::secret::5433 </path>"
            "<param> public.parcel::gid::surface > 10 AND nom &#60;&#62; '' </param>"
            "</input_data></map_project>");
  ASSERT_TRUE(win->ReadProjectData(path));
  ASSERT_EQ(win->calls.size(), 1u);
  // The recorded call has the port in second place, while the stored path has it last, so the
  // reader reorders the parts.
  EXPECT_EQ(win->calls[0],
            "postgresql h|5433|db|u|secret|public.parcel|gid|surface > 10 AND nom <> ''");
  std::string stored;
  // The name in the store is built from host, port, database and user, with the remaining fields
  // empty. It can therefore be rebuilt from an entry that no longer has its password.
  EXPECT_EQ(
      m_Store.Read("XUV/Movela", XPostgreStoreName({"h", "5433", "db", "u", "", "", ""}), stored),
      XSecretStatus::Found);
  EXPECT_EQ(stored, "secret");
  for (const std::string& field : win->InputData) {
    EXPECT_EQ(field.find("secret"), std::string::npos) << field;
  }
  const std::string saved = Root() + "/saved.xap";
  ASSERT_TRUE(win->WriteProject(saved));
  EXPECT_EQ(vtest::ReadFile(saved).find("secret"), std::string::npos);
  // The password's place stays in the path as an empty part between two separators. Without it the
  // port would move from fifth to fourth place and be read as the password.
  EXPECT_NE(vtest::ReadFile(saved).find("<path> h::db::u::::5433 </path>"), std::string::npos);

  RecordingWin* again = NewWin();
  ASSERT_TRUE(again->ReadProjectData(saved));
  ASSERT_EQ(again->calls.size(), 1u);
  // The saved file has no password, so an identical call means that the second window got it from
  // the store.
  EXPECT_EQ(again->calls[0], win->calls[0]);
}

TEST_F(ProjectFile, ShortPostgreEntriesAreRefused) {
  RecordingWin* win = NewWin();
  // The path needs at least four parts and the param three. Here the path has three, and in the
  // next line the param has two. Both are refused before any connection is tried.
  EXPECT_FALSE(win->ReopenPostgre("h::db::u", "t::k::f"));
  EXPECT_FALSE(win->ReopenPostgre("h::db::u::p", "t::k"));
  EXPECT_TRUE(win->calls.empty());
  // Without a port nor a stored password the connection gets empty ones.
  win->ReopenPostgre("h::db::u::", "t::k::");
  EXPECT_EQ(win->calls, std::vector<std::string>({"postgresql h||db|u||t|k|"}));
}

// Queries and analyses of the window's own kinds: a query named "finds" finds the first
// object of the base, an analysis named "places" places one; a query named "breaks"
// fails the stream halfway through its element, as a full disk does.
class AnalysisWin : public RecordingWin {
 public:
  struct Query : XGeoQuery {
    uint32_t Run(XGeoBase* base, bool) override {
      results.clear();
      // Class 0 is read only when the base has a class, and that class must hold at least one
      // object. The returned count decides whether the reader keeps the query.
      if (name == "finds" && base->NbClass() > 0) results.push_back(base->Class(0)->Objects[0]);
      return uint32_t(results.size());
    }
    bool XmlWrite(std::ostream& out) const override {
      if (name != "breaks") return XGeoQuery::XmlWrite(out);
      out << "<xgeoquery>\n<name> bre";
      // The bad bit stays set, so whatever is written to the stream afterwards fails too. The
      // half-written element is already out, which makes the output a truncated project.
      out.setstate(std::ios::badbit);
      return false;
    }
  };
  struct Analyst : XGeoAnalyst {
    int Compute(XGeoBase*) override { return name == "places" ? 1 : 0; }
  };
  // The reader creates its queries and analyses through these two factories, which is how the
  // test's kinds come to stand behind the elements of a project file.
  XGeoQuery* NewQuery() override { return new Query; }
  XGeoAnalyst* NewAnalyst() override { return new Analyst; }
};

TEST_F(ProjectFile, QueriesThatFindAndAnalysesThatApplyAreKept) {
  AnalysisWin* win = new AnalysisWin;
  m_Wins.push_back(win);
  const std::string path = Root() + "/queries.xap";
  // The shapefile gives the base the object that the query finds has to return. Each kind appears
  // twice, once with a result and once without.
  WriteText(path,
            "<map_project><input_data><type> shapefile </type><path> ./data/a.shp </path>"
            "<param> </param></input_data>"
            "<xgeoquery><name> finds </name></xgeoquery><xgeoquery><name> none </name></xgeoquery>"
            "<xgeoanalyst><name> places </name></xgeoanalyst>"
            "<xgeoanalyst><name> idle </name></xgeoanalyst></map_project>");
  ASSERT_TRUE(win->ReadProjectData(path));
  // The query none returns 0 results and the analysis idle returns 0 from Compute, so both are
  // dropped. What the kept query found becomes the selection.
  ASSERT_EQ(win->Queries.size(), 1u);
  EXPECT_EQ(win->Queries[0]->name, "finds");
  ASSERT_EQ(win->Selection.size(), 1u);
  EXPECT_EQ(win->Selection[0], win->Base.Class(0)->Objects[0]);
  ASSERT_EQ(win->Analysts.size(), 1u);
  EXPECT_EQ(win->Analysts[0]->name, "places");
  // Written again after the styles, in list order.
  const std::string saved = Root() + "/saved.xap";
  ASSERT_TRUE(win->WriteProject(saved));
  const std::string bytes = vtest::ReadFile(saved);
  // The end of the last style is compared with the start of the first query, so all styles must
  // come before all queries.
  EXPECT_LT(bytes.rfind("</xgeorepres>"), bytes.find("<xgeoquery>"));
  EXPECT_LT(bytes.find("<name> finds </name>"), bytes.find("<xgeoanalyst>"));
  EXPECT_EQ(bytes.find("none"), std::string::npos);
}

// A query list read while a project is read leaves the next web entry recorded once.
TEST_F(ProjectFile, AQueryEntryBeforeAWebLayerKeepsOneEntry) {
  RecordingWin* win = NewWin();
  // The list is a file of its own, with its own root element. Opening it means parsing a second
  // document while the project is still being read.
  WriteText(Root() + "/list.xml",
            "<xgeoquery_list><xgeoquery><name> q </name></xgeoquery>"
            "</xgeoquery_list>");
  const std::string path = Root() + "/web.xap";
  WriteText(path,
            "<map_project><input_data><type> query </type><path> ./list.xml </path>"
            "<param> </param></input_data><input_data><type> sylvane </type>"
            "<path> ORTHO </path><param> </param></input_data></map_project>");
  ASSERT_TRUE(win->ReadProjectData(path));
  EXPECT_EQ(win->calls, std::vector<std::string>({"sylvane ORTHO"}));
  // Two entries give six strings. If the web layer's import also recorded itself during the
  // reading, there would be nine.
  EXPECT_EQ(win->InputData,
            std::vector<std::string>({"query", "./list.xml", "", "sylvane", "ORTHO", ""}));
  EXPECT_FALSE(win->Loading);
}

// A save whose stream fails halfway leaves the old project as it was.
TEST_F(ProjectFile, AFailedWriteLeavesTheOldFile) {
  // This window's queries can break the stream in the middle of an element, so the save fails
  // after some bytes were produced and not at the opening of the file.
  AnalysisWin* win = new AnalysisWin;
  m_Wins.push_back(win);
  win->show();
  const std::string path = Root() + "/q/p.xap";
  WriteText(path, "<map_project>\n</map_project>\n");
  // Opening the file first makes it the current one, so the checks at the end can tell whether a
  // failed save disturbs CurFile.
  ASSERT_TRUE(win->loadFile(QString::fromStdString(path)));
  const std::string before = vtest::ReadFile(path);
  auto* query = new AnalysisWin::Query;
  query->name = "breaks";
  win->Queries.push_back(query);
  win->setWindowModified(true);
  // The answer is prepared before the save, because a modal message box holds up saveFile until
  // something closes it.
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(win->saveFile(QString::fromStdString(path)));
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  EXPECT_EQ(box->text,
            QString("Impossible d'écrire le fichier %1.").arg(QString::fromStdString(path)));
  EXPECT_EQ(vtest::ReadFile(path), before);
  // Hidden files are listed too, so a temporary file left behind by the failed save would show
  // even if its name began with a dot.
  EXPECT_EQ(QDir(m_Root + "/q").entryList(QDir::Files | QDir::Hidden), QStringList({"p.xap"}));
  // The window must stay marked as modified: the changes exist only in memory, and a cleared mark
  // would let them be lost without a question.
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_EQ(win->CurFile, QString::fromStdString(path));
}

}  // namespace
