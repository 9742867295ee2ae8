// The orthophoto store layer over a synthetic store: JPEG 2000 tiles of 10 x 10 pixels
// made by opj_compress, placed by world files, in the department, year and product
// folders of the store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sstream>

#include "DialogAnswer.h"
#include "TStoreRaster.h"
#include "TestCanvas.h"
#include "TestTools.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XStop.h"

namespace {

// A lossless 10 x 10 JPEG 2000 tile of one colour; "" when opj_compress fails.
std::string UniformJp2(const vtest::TempDir& dir, const std::string& name, int r, int g, int b) {
  std::string ppm = "P6\n10 10\n255\n";
  for (int i = 0; i < 100; i++) ppm += {char(r), char(g), char(b)};
  const std::string source = dir.File(name + ".ppm"), out = dir.File(name + ".jp2");
  if (!vtest::WriteFile(source, ppm)) return "";
  if (vtest::RunProgram({"opj_compress", "-i", source, "-o", out, "-n", "2"}).status != 0)
    return "";
  return out;
}

// A store under dir/store: each tile is a copy of a JPEG 2000 file placed by its world
// file at its upper-left corner, with a pixel size of side / 10.
class Store {
 public:
  explicit Store(const vtest::TempDir& dir) : m_Root(dir.File("store")) {}
  const std::string& Root() const { return m_Root; }
  // The product folder of a department, year and edition, made with its parents.
  std::string Product(int d, int year, const char* edition) {
    const QString department = QString("D%1").arg(d, 3, 10, QChar('0'));
    const QString path = QString("%1/%2/%3/LUMORA_RVB-0M20_JP2-%4_RGF93LAMB93_%2_%3")
                             .arg(QString::fromStdString(m_Root), department)
                             .arg(year)
                             .arg(edition);
    QDir().mkpath(path);
    return path.toStdString();
  }
  // Copies the tile into the folder and writes its world file.
  bool Tile(const std::string& folder, const QString& name, const std::string& jp2, double x,
            double y, double side) {
    const QString path = QString::fromStdString(folder) + '/' + name;
    if (!QFile::copy(QString::fromStdString(jp2), path)) return false;
    const double a = side / 10.;
    std::ostringstream tfw;
    tfw.precision(12);
    tfw << a << "\n0\n0\n" << -a << "\n" << x + a / 2 << "\n" << y - a / 2 << "\n";
    return vtest::WriteFile(TGeoRaster::SideFileName(path.toStdString(), ".tfw"), tfw.str());
  }

 private:
  std::string m_Root;
};

class TStoreRasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("opj_compress");
    m_Red = UniformJp2(m_Dir, "red", 200, 30, 60);
    m_Blue = UniformJp2(m_Dir, "blue", 20, 40, 220);
    ASSERT_FALSE(m_Red.empty());
    ASSERT_FALSE(m_Blue.empty());
  }
  void TearDown() override { vtest::CancelDialogAnswers(); }
  // A department frames file of lines "number Xmin Xmax Ymin Ymax".
  QString DepFile(const std::string& text) {
    const std::string path = m_Dir.File("dep.txt");
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return QString::fromStdString(path);
  }
  QString NoDepFile() const { return QString::fromStdString(m_Dir.File("absent/dep.txt")); }
  QString Root() const { return QString::fromStdString(m_Store.Root()); }

  vtest::TempDir m_Dir;
  Store m_Store{m_Dir};
  std::string m_Red, m_Blue;
};

// The colour at the centre of a 100 x 100 drawing of the view at 0.2 pixels a metre.
QRgb DrawnCentre(TStoreRaster& store, const XFrame& view) {
  vtest::Canvas canvas(100, 100);
  EXPECT_TRUE(store.Draw(&canvas.dc, view, 0.2));
  return canvas.image.pixel(50, 50);
}

const XFrame kView(652300., 6862200., 652800., 6862700.);

}  // namespace

TEST_F(TStoreRasterTest, TileNamesOfBothEditions) {
  EXPECT_EQ(TStoreRaster::TileName(75, "2021", "E100", 652000., 6863000.),
            "75-2021-0652-6863-LA93-0M20-RVB-E100.jp2");
  EXPECT_EQ(TStoreRaster::TileName(75, "2021", "E080", 652000., 6863000.),
            "75-2021-0650-6865-LA93-0M20-E080.jp2");
  EXPECT_EQ(TStoreRaster::TileName(5, "2016", "E100", 99000., 6500000.),
            "05-2016-0099-6500-LA93-0M20-RVB-E100.jp2");
}

TEST_F(TStoreRasterTest, ViewCornerLoadsAndDrawsTheTileOfEachEdition) {
  struct Case {
    const char* edition;
    const char* name;
    double x, y, side;
  } cases[] = {
      {"E100", "75-2021-0652-6863-LA93-0M20-RVB-E100.jp2", 652000., 6863000., 1000.},
      {"E080", "75-2021-0650-6865-LA93-0M20-E080.jp2", 650000., 6865000., 5000.},
  };
  for (const Case& c : cases) {
    vtest::TempDir dir;
    Store store(dir);
    const std::string product = store.Product(75, 2021, c.edition);
    ASSERT_TRUE(store.Tile(product, c.name, m_Red, c.x, c.y, c.side));
    TStoreRaster layer(QString::fromStdString(store.Root()),
                       DepFile("75 600000 700000 6800000 6900000\n"));
    ASSERT_EQ(layer.Departments().count(75), 1u) << c.edition;
    EXPECT_EQ(layer.Departments().at(75).edition, c.edition);
    EXPECT_EQ(DrawnCentre(layer, kView), qRgb(200, 30, 60)) << c.edition;
    ASSERT_EQ(layer.NbTiles(), 1u) << c.edition;
    EXPECT_EQ(layer.LastTile(), QString::fromStdString(product + '/' + c.name));
    const XFrame frame = layer.Tiles()->Objects[0]->Frame();
    EXPECT_DOUBLE_EQ(frame.Xmin, c.x);
    EXPECT_DOUBLE_EQ(frame.Ymax, c.y);
    // Drawn again, the open tile is not searched again.
    EXPECT_EQ(DrawnCentre(layer, kView), qRgb(200, 30, 60));
    EXPECT_EQ(layer.NbTiles(), 1u);
  }
}

TEST_F(TStoreRasterTest, DepartmentFolders) {
  // 3: the latest year with a product; 4: the latest year has none, so it is left out;
  // 6: a year folder only; 96 lies past the departments of the store.
  m_Store.Product(3, 2019, "E100");
  m_Store.Product(3, 2021, "E080");
  m_Store.Product(4, 2020, "E100");
  QDir().mkpath(Root() + "/D004/2022");
  QDir().mkpath(Root() + "/D006/2018");
  m_Store.Product(96, 2021, "E100");
  m_Store.Product(95, 2015, "E100");  // before the first year of the store
  m_Store.Product(95, 2016, "E100");
  TStoreRaster layer(Root(), DepFile(""));
  ASSERT_EQ(layer.Departments().size(), 2u);
  EXPECT_EQ(layer.Departments().at(3).year, "2021");
  EXPECT_EQ(layer.Departments().at(3).edition, "E080");
  EXPECT_EQ(layer.Departments().at(95).year, "2016");
  EXPECT_TRUE(
      layer.Departments().at(95).folder.absolutePath().endsWith("E100_RGF93LAMB93_D095_2016"));

  // No root configured: no department, not even in the current folder.
  TStoreRaster none(QString(), DepFile(""));
  EXPECT_TRUE(none.Departments().empty());
  EXPECT_EQ(TStoreRaster::ShareRoot(), "");
}

TEST_F(TStoreRasterTest, DepartmentFramesChooseWhereToSearch) {
  // The tile is in 75 and in 92; 10 has the year's product but not the tile.
  m_Store.Product(10, 2021, "E100");
  for (int d : {75, 92})
    ASSERT_TRUE(m_Store.Tile(m_Store.Product(d, 2021, "E100"),
                             TStoreRaster::TileName(d, "2021", "E100", 652000., 6863000.),
                             d == 75 ? m_Red : m_Blue, 652000., 6863000., 1000.));

  // Frames: only 92's holds the corner (75's stops short of it); 92 appears twice, the
  // last line holding.
  {
    TStoreRaster layer(Root(), DepFile("75 600000 651999 6800000 6900000\n"
                                       "92 0 1 0 1\n"
                                       "92 640000 660000 6850000 6870000\n"));
    ASSERT_EQ(layer.DepartmentFrames().size(), 2u);
    EXPECT_DOUBLE_EQ(layer.DepartmentFrames().at(92).Xmax, 660000.);
    EXPECT_DOUBLE_EQ(layer.DepartmentFrames().at(92).Ymin, 6850000.);
    EXPECT_EQ(DrawnCentre(layer, kView), qRgb(20, 40, 220));
    EXPECT_TRUE(layer.LastTile().contains("/D092/"));
  }
  // Without the file: the box, then every department in order; 75 comes first.
  {
    auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
    TStoreRaster layer(Root(), NoDepFile());
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, "PrepareDep");
    EXPECT_EQ(seen->text, "***");
    EXPECT_TRUE(layer.DepartmentFrames().empty());
    EXPECT_EQ(DrawnCentre(layer, kView), qRgb(200, 30, 60));
    EXPECT_TRUE(layer.LastTile().contains("/D075/"));
  }
  // A frame holding the corner whose department lacks the tile: nothing drawn.
  {
    TStoreRaster layer(Root(), DepFile("10 640000 660000 6850000 6870000\n"));
    EXPECT_EQ(DrawnCentre(layer, kView), qRgb(255, 255, 255));
    EXPECT_EQ(layer.NbTiles(), 0u);
    EXPECT_EQ(layer.LastTile(), "10-2021-0652-6863-LA93-0M20-RVB-E100.jp2");
  }
}

TEST_F(TStoreRasterTest, AtMostFiftyTilesAndTheNextDrawingPurges) {
  const std::string product = m_Store.Product(75, 2021, "E100");
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) {
      const double x = 652000. + 1000. * col, y = 6863000. - 1000. * row;
      ASSERT_TRUE(m_Store.Tile(product, TStoreRaster::TileName(75, "2021", "E100", x, y), m_Red, x,
                               y, 1000.));
    }
  TStoreRaster layer(Root(), DepFile("75 600000 700000 6800000 6900000\n"));
  const XFrame eight(652000., 6855001., 659999., 6863000.);
  layer.LoadTiles(eight);
  ASSERT_EQ(layer.NbTiles(), TStoreRaster::MaxTiles);
  // Rows from the top, left to right: the 50th is the second of the seventh row.
  EXPECT_TRUE(layer.LastTile().endsWith("75-2021-0653-6857-LA93-0M20-RVB-E100.jp2"));

  // The bottom row is not open; the next drawing closes everything before loading it.
  const XFrame bottom(652000., 6855001., 659999., 6855999.);
  layer.LoadTiles(bottom);
  EXPECT_EQ(layer.NbTiles(), 8u);
  for (XGeoVector* tile : layer.Tiles()->Objects) EXPECT_DOUBLE_EQ(tile->Frame().Ymax, 6856000.);

  // The stop flag ends the loop before the next tile.
  TStoreRaster stopped(Root(), DepFile("75 600000 700000 6800000 6900000\n"));
  XStopRequested = true;
  stopped.LoadTiles(eight);
  XStopRequested = false;
  EXPECT_EQ(stopped.NbTiles(), 0u);
}

TEST_F(TStoreRasterTest, InformationPageListsDepartmentsAndOpenTiles) {
  const std::string product = m_Store.Product(75, 2021, "E100");
  m_Store.Product(13, 2018, "E080");
  const QString name = TStoreRaster::TileName(75, "2021", "E100", 652000., 6863000.);
  ASSERT_TRUE(m_Store.Tile(product, name, m_Red, 652000., 6863000., 1000.));
  TStoreRaster layer(Root(), DepFile("75 600000 700000 6800000 6900000\n"));
  XGeoLayer theme;
  theme.SetName("Orthophotos");
  XGeoClass cls;
  cls.ClassName = "Lumora";
  cls.OwnerLayer = &theme;
  layer.OwnerClass = &cls;
  DrawnCentre(layer, kView);

  std::ostringstream html;
  ASSERT_TRUE(layer.WriteHtml(html));
  const std::string root = QDir(Root()).absolutePath().toStdString();
  EXPECT_EQ(html.str(),
            "<HTML> <BODY><I>Theme</I> : Orthophotos<BR><I>Classe</I> : <B>Lumora</B><BR><BR>" +
                root + "/D013/2018/LUMORA_RVB-0M20_JP2-E080_RGF93LAMB93_D013_2018 2018 E080<BR>" +
                product + " 2021 E100<BR>" + product + "/" + name.toStdString() + "<BR>" +
                name.toStdString() + "<BR></BODY> </HTML>");
  layer.OwnerClass = nullptr;
}
