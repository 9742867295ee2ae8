// The sample project and the run command: the generator gives the committed bytes, the
// shapefiles read with the peer's object counts, and the project names each of them with
// a style of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XError.h"
#include "XShapefile.h"

namespace {

// The order matters: the project test expects its paths in this sequence. Each name is also a
// shapefile's base name and the name of a style, so a new layer affects the counts checked below.
const std::vector<std::string> Layers = {"parcelles", "batiments", "routes", "cours_eau", "lieux"};

std::string SourceDir() { return std::string(VELMOR_TEST_DATA) + "/../.."; }
// cleanPath folds the ".." parts away, leaving a plain path to which relative names can be joined.
QString SampleDir() {
  return QDir::cleanPath(QString::fromStdString(SourceDir()) + "/resources/sample");
}

// Runs the generator into a temporary folder, then compares the two trees, first by relative file
// names and then byte by byte.
TEST(SampleProject, GeneratorGivesTheCommittedBytes) {
  VTEST_REQUIRE_TOOL("python3");
  vtest::TempDir out;
  const vtest::ProgramResult run =
      vtest::RunProgram({"python3", SourceDir() + "/tools/make_sample.py", "--out", out.Path()});
  ASSERT_EQ(run.status, 0) << run.err;
  QStringList committed;
  QDirIterator it(SampleDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) committed << QDir(SampleDir()).relativeFilePath(it.next());
  // The directory iterator promises no order, so both lists are sorted before they are compared.
  committed.sort();
  QStringList made;
  QDirIterator again(QString::fromStdString(out.Path()), QDir::Files, QDirIterator::Subdirectories);
  while (again.hasNext())
    made << QDir(QString::fromStdString(out.Path())).relativeFilePath(again.next());
  made.sort();
  // This comparison is what catches an extra generated file, since the loop below walks the
  // committed names only.
  EXPECT_EQ(made, committed);
  // 5 layers of 4 files and the project.
  EXPECT_EQ(committed.size(), 21);
  qint64 total = 0;
  for (const QString& name : committed) {
    const std::string bytes = vtest::ReadFile((SampleDir() + '/' + name).toStdString());
    total += qint64(bytes.size());
    EXPECT_EQ(vtest::ReadFile(out.File(name.toStdString())), bytes) << name.toStdString();
    // The comparison is exact, so even a trailing newline in the .cpg file fails.
    if (name.endsWith(".cpg")) {
      EXPECT_EQ(bytes, "UTF-8") << name.toStdString();
    }
  }
  // The limit is 204800 bytes for all the files together.
  EXPECT_LT(total, 200 * 1024);
}

// Our reader and ogrinfo agree on each file's objects.
TEST(SampleProject, ShapefilesReadWithThePeersCounts) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  for (const std::string& layer : Layers) {
    SCOPED_TRACE(layer);
    const std::string path = SampleDir().toStdString() + "/exemple/" + layer + ".shp";
    // The -so option gives a summary without listing the features, and -al covers all layers
    // without naming them.
    const vtest::ProgramResult info = vtest::RunProgram({"ogrinfo", "-al", "-so", path});
    ASSERT_EQ(info.status, 0) << info.err;
    const QRegularExpressionMatch count =
        QRegularExpression("Feature Count: (\\d+)").match(QString::fromStdString(info.out));
    // Without a match the captured text would be empty and convert to 0, hiding the real cause.
    ASSERT_TRUE(count.hasMatch());
    XShapefile file;
    XError error;
    ASSERT_TRUE(file.Read(path.c_str(), &error));
    EXPECT_EQ(file.Objects.size(), count.captured(1).toULongLong());
    // Two readers that both found nothing would agree, so an empty layer is ruled out separately.
    EXPECT_GT(file.Objects.size(), 0u);
    if (layer == "lieux") {
      EXPECT_NE(info.out.find("toponyme: String"), std::string::npos);
    }
  }
}

// The project opens every file of the village ("./" paths beside it) in the Lambert-93
// projection, each class with a style of its own whose colours no other class uses.
TEST(SampleProject, ProjectNamesEveryFileWithItsOwnColours) {
  QFile file(SampleDir() + "/exemple.xap");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<std::string> paths;
  std::map<std::string, std::string> context;
  std::map<std::string, std::vector<int>> colours;
  // These carry the reader's position between elements: the section last opened, and the latest
  // name and type, under which later values are filed.
  std::string element, name, type;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const QString tag = xml.name().toString();
    // The root is passed over because readElementText raises an error on an element that has
    // children; the section tags below are not read as text for the same reason.
    if (tag == "map_project") continue;
    if (tag == "input_data" || tag == "context" || tag == "xgeorepres") {
      element = tag.toStdString();
    } else {
      const std::string value = xml.readElementText().trimmed().toStdString();
      if (element == "input_data" && tag == "type") {
        EXPECT_EQ(value, "shapefile");
      }
      if (element == "input_data" && tag == "path") paths.push_back(value);
      if (element == "context" && tag == "type") type = value;
      // A param is filed under the latest type, so the type has to come first in the file:
      // "projection" followed by "6" gives context["projection"] = "6".
      if (element == "context" && tag == "param") context[type] = value;
      if (element == "xgeorepres" && tag == "name") name = value;
      if (element == "xgeorepres" && tag.contains("color_")) {
        // Each colour element holds one number, appended in file order to the style named last;
        // three in a row make one colour.
        colours[name].push_back(std::stoi(value));
      }
    }
  }
  // The loop also ends on malformed XML, so the error is checked before the collected values are
  // trusted.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  std::vector<std::string> expected;
  for (const std::string& layer : Layers) expected.push_back("./exemple/" + layer + ".shp");
  EXPECT_EQ(paths, expected);
  for (const std::string& path : paths) {
    EXPECT_TRUE(QFileInfo::exists(SampleDir() + '/' + QString::fromStdString(path))) << path;
  }
  // A missing key yields an empty string here, which fails the comparison without stopping the
  // test.
  EXPECT_EQ(context["projection"], "6");
  EXPECT_EQ(context["center"], "700000 6600000");
  EXPECT_FALSE(context["scale"].empty());
  ASSERT_EQ(colours.size(), Layers.size());
  std::set<std::vector<int>> seen;
  for (const std::string& layer : Layers) {
    const std::vector<int>& rgb = colours[layer];
    // The pen, and the fill of the two polygon classes.
    ASSERT_EQ(rgb.size(), layer == "parcelles" || layer == "batiments" ? 6u : 3u) << layer;
    // Steps through whole colours: six numbers give i = 0 and 3. The insert reports false for a
    // colour already seen, so a layer's pen and fill must differ from each other too.
    for (size_t i = 0; i < rgb.size(); i += 3) {
      EXPECT_TRUE(seen.insert({rgb[i], rgb[i + 1], rgb[i + 2]}).second) << layer;
    }
  }
}

TEST(RunCommand, WithoutADisplayItSaysSoAndStops) {
  // env removes both display variables for the child only, so the script finds no display even
  // when the tests run on a desktop.
  const vtest::ProgramResult run = vtest::RunProgram(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "bash", SourceDir() + "/scripts/run.sh"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
}

}  // namespace
