// The georeference readers of the raster layer: the JPEG 2000 GML box and the side
// files, read back from hand-written files, from the system's own writers and, for the
// world file, checked against gdalinfo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RasterTestTools.h"
#include "TGeoRaster.h"
#include "TQtXImage.h"
#include "TQtXImageFixtures.h"
#include "TestTools.h"
#include "XBaseImage.h"
#include "XGeoref.h"

namespace {

using Reader = bool (*)(const std::string&, double*, double*, double*);

// One row of SideFiles: the folder to build, the reader to call and what it must return. On a row
// with ok false the three numbers are not compared, so their zeros mean nothing.
struct SideCase {
  std::string name;
  std::string image;                         // image path inside the test folder
  // Written just before the read. The image itself is not created, so the readers have to work
  // from its path alone.
  std::map<std::string, std::string> files;  // side files: path inside the folder, content
  Reader reader;
  bool ok;
  double xmin, ymax, pixelSize;
};

// xdim is text and not a number, so a row can pass an exponent form such as 1e-5 unchanged. The
// same text fills XDIM and YDIM, both positive.
std::string Dimap(const std::string& xdim) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Dimap_Document>\n<Geoposition>\n"
         "<Geoposition_Insert>\n<ULXMAP>600000.5</ULXMAP>\n<ULYMAP>6900000.25</ULYMAP>\n<XDIM>" +
         xdim + "</XDIM>\n<YDIM>" + xdim +
         "</YDIM>\n</Geoposition_Insert>\n</Geoposition>\n</Dimap_Document>\n";
}

// Y minimum stands before Y maximum, so a reader that took the first Y line would give 800 instead
// of the expected top of 900.
const char* const kGrf =
    "Nom de l'image : image.tif\nX minimum : 600\nY minimum : 800\nX maximum : 700\nY maximum : 900\n"
    "Taille du pixel sur le terrain (en m) : 0.5\nNombre de lignes : 200\n";
const char* const kTab =
    "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"image.tif\"\nType \"RASTER\"\n"
    "(1000.5,2000) (10,0) Label \"Pt 1\",\n(1000.5,1950) (10,100) Label \"Pt 2\",\n"
    "(1200,1950) (410,100) Label \"Pt 3\",\n";

// Expects text with bare line feeds; a text that already has CR LF would get a second CR.
std::string CrLf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(TGeoRasterGeorefTest, SideFiles) {
  // A world file gives the centre of the upper-left pixel and the reader returns its outer corner,
  // half a pixel away: 100.25 - 0.25 = 100 and 200.75 + 0.25 = 201. With two side files present
  // ymax tells which was read: the .tfw gives 21 + 1 = 22, the .jgw 22 + 2 = 24. In the A = 0 row
  // a good .jgw lies beside the bad .tfw and must not be used instead. For .tab columns the size
  // is (300 - 100) / (100 - 0) = 2.
  const SideCase cases[] = {
      {"world file",
       "image.tif",
       {{"image.tfw", "0.5\n0\n0\n-0.5\n100.25\n200.75\n"}},
       TGeoRaster::ReadWorldFile,
       true,
       100.,
       201.,
       0.5},
      {".tfw before .jgw",
       "image.jpg",
       {{"image.tfw", "2 0 0 -2 11 21"}, {"image.jgw", "4 0 0 -4 12 22"}},
       TGeoRaster::ReadWorldFile,
       true,
       10.,
       22.,
       2.},
      {".jgw alone, CR LF",
       "image.jpg",
       {{"image.jgw", CrLf("4\n0\n0\n-4\n12\n22\n")}},
       TGeoRaster::ReadWorldFile,
       true,
       10.,
       24.,
       4.},
      {"A = 0",
       "image.tif",
       {{"image.tfw", "0 0 0 -0.5 100 200"}, {"image.jgw", "1 0 0 -1 5 5"}},
       TGeoRaster::ReadWorldFile,
       false,
       0.,
       0.,
       0.},
      {"five numbers",
       "image.tif",
       {{"image.tfw", "0.5 0 0 -0.5 100"}},
       TGeoRaster::ReadWorldFile,
       false,
       0.,
       0.,
       0.},
      {"no world file", "image.tif", {}, TGeoRaster::ReadWorldFile, false, 0., 0., 0.},
      {"path without a dot",
       "image",
       {{"image.tfw", "1 0 0 -1 10.5 20.5"}},
       TGeoRaster::ReadWorldFile,
       true,
       10.,
       21.,
       1.},
      {"dot in a folder",
       "v1.2/image",
       {{"v1.2/image.tfw", "1 0 0 -1 10.5 20.5"}, {"v1.tfw", "3 0 0 -3 0 0"}},
       TGeoRaster::ReadWorldFile,
       true,
       10.,
       21.,
       1.},
      {".grf", "image.tif", {{"image.grf", kGrf}}, TGeoRaster::ReadGrf, true, 600., 900., 0.5},
      {".grf CR LF",
       "image.tif",
       {{"image.grf", CrLf(kGrf)}},
       TGeoRaster::ReadGrf,
       true,
       600.,
       900.,
       0.5},
      {".grf key without its blank",
       "image.tif",
       {{"image.grf",
         "X minimum : 600\nY maximum: 900\nTaille du pixel sur le terrain (en m) : 0.5\n"}},
       TGeoRaster::ReadGrf,
       false,
       0.,
       0.,
       0.},
      {".grf tiny pixel",
       "image.tif",
       {{"image.grf",
         "X minimum : 600\nY maximum : 900\nTaille du pixel sur le terrain (en m) : 0.00001\n"}},
       TGeoRaster::ReadGrf,
       false,
       0.,
       0.,
       0.},
      {".tab rows",
       "image.tif",
       {{"image.tab", kTab}},
       TGeoRaster::ReadTab,
       true,
       995.5,
       2000.,
       0.5},
      {".tab CR LF",
       "image.tif",
       {{"image.tab", CrLf(kTab)}},
       TGeoRaster::ReadTab,
       true,
       995.5,
       2000.,
       0.5},
      {".tab columns",
       "image.tif",
       {{"image.tab",
         "Type \"RASTER\"\n(100,500) (0,0) Label \"a\",\n(300,500) (100,0) Label \"b\",\n"}},
       TGeoRaster::ReadTab,
       true,
       100.,
       500.,
       2.},
      {".tab same point",
       "image.tif",
       {{"image.tab",
         "Type \"RASTER\"\n(100,500) (7,7) Label \"a\",\n(300,400) (7,7) Label \"b\",\n"}},
       TGeoRaster::ReadTab,
       false,
       0.,
       0.,
       0.},
      {".tab without its type line",
       "image.tif",
       {{"image.tab", "  Type \"RASTER\"\n(100,500) (0,0)\n(300,500) (100,0)\n"}},
       TGeoRaster::ReadTab,
       false,
       0.,
       0.,
       0.},
      {".tab short point",
       "image.tif",
       {{"image.tab", "Type \"RASTER\"\n(100,500) (0,0)\n(300,500) (100)\n"}},
       TGeoRaster::ReadTab,
       false,
       0.,
       0.,
       0.},
      {".xgi",
       "image.tif",
       {{"image.xgi", Dimap("0.5")}},
       TGeoRaster::ReadXgi,
       true,
       600000.5,
       6900000.25,
       0.5},
      {".xgi 1e-5",
       "image.tif",
       {{"image.xgi", Dimap("1e-5")}},
       TGeoRaster::ReadXgi,
       true,
       600000.5,
       6900000.25,
       1e-5},
      {".xgi 0", "image.tif", {{"image.xgi", Dimap("0")}}, TGeoRaster::ReadXgi, false, 0., 0., 0.},
      {".xgi not XML",
       "image.tif",
       {{"image.xgi", "ULXMAP 5"}},
       TGeoRaster::ReadXgi,
       false,
       0.,
       0.,
       0.},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so a side file of an earlier row cannot be found by a later one.
    vtest::TempDir dir;
    QDir().mkpath(QFile::decodeName(dir.File("v1.2").c_str()));
    for (const auto& [file, content] : c.files)
      ASSERT_TRUE(vtest::WriteFile(dir.File(file), content));
    // Start values that no row expects, so an output the reader leaves alone can be told from one
    // it sets.
    double xmin = -7., ymax = -7., pixelSize = -7.;
    EXPECT_EQ(c.reader(dir.File(c.image), &xmin, &ymax, &pixelSize), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(xmin, c.xmin);
      EXPECT_DOUBLE_EQ(ymax, c.ymax);
      EXPECT_DOUBLE_EQ(pixelSize, c.pixelSize);
    } else {
      // A failed read sets the pixel size to 0 but leaves the origin as it was.
      EXPECT_EQ(pixelSize, 0.);
      EXPECT_EQ(xmin, -7.);  // values not read are never given
      EXPECT_EQ(ymax, -7.);
    }
  }
  // The extension is looked for after the last slash, so the dot of v1.2 is not taken for one, and
  // a name without an extension gets the suffix appended.
  EXPECT_EQ(TGeoRaster::SideFileName("/data/v1.2/image", ".tfw"), "/data/v1.2/image.tfw");
  EXPECT_EQ(TGeoRaster::SideFileName("/data/v1.2/image.ecw", ".tfw"), "/data/v1.2/image.tfw");
  // Of several extensions only the last is replaced.
  EXPECT_EQ(TGeoRaster::SideFileName("image.tar.jp2", ".grf"), "image.tar.grf");
}

// What the system writes, it reads back.
TEST(TGeoRasterGeorefTest, ReadsWhatTheWritersWrite) {
  vtest::TempDir dir;
  const std::string image = dir.File("ortho.tif");
  // These variables serve all three reads. The pixel size differs each time, 0.2, 0.25 and 0.5, so
  // a value left over from the read before fails the check.
  double x = 0., y = 0., s = 0.;
  XGeorefTfw tfw(651234.5, 6861234.5, 0.2, image.c_str(), 400, 300);
  ASSERT_TRUE(tfw.Write());
  ASSERT_TRUE(TGeoRaster::ReadWorldFile(image, &x, &y, &s));
  // A tolerance here but exact equality below: the world file holds pixel centres, 651234.5 + 0.1
  // = 651234.6 in X, and the reader takes the half pixel off again. Neither 0.2 nor 0.1 is exact
  // in binary, while 0.25 and 0.5 are.
  EXPECT_NEAR(x, 651234.5, 1e-6);
  EXPECT_NEAR(y, 6861234.5, 1e-6);
  EXPECT_NEAR(s, 0.2, 1e-9);

  XGeoref grf(651234.5, 6861234.5, 0.25, image.c_str(), 400, 300);
  ASSERT_TRUE(grf.WriteGrf());
  ASSERT_TRUE(TGeoRaster::ReadGrf(image, &x, &y, &s));
  EXPECT_DOUBLE_EQ(x, 651234.5);
  EXPECT_DOUBLE_EQ(y, 6861234.5);
  EXPECT_DOUBLE_EQ(s, 0.25);

  XGeorefMapinfo tab(651234.5, 6861234.5, 0.5, image.c_str(), 400, 300);
  ASSERT_TRUE(tab.Write());
  ASSERT_TRUE(TGeoRaster::ReadTab(image, &x, &y, &s));
  EXPECT_DOUBLE_EQ(x, 651234.5);
  EXPECT_DOUBLE_EQ(y, 6861234.5);
  EXPECT_DOUBLE_EQ(s, 0.5);
}

// The world file's origin is the one gdalinfo shows for the same image.
TEST(TGeoRasterGeorefTest, WorldFileAgainstGdal) {
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  const std::string image = dir.File("plain.tif");
  const std::vector<uint8_t> pixels(8 * 6, 100);
  ASSERT_TRUE(ftest::WriteTiff(image, {8, 6, 1}, pixels.data()));
  ASSERT_TRUE(vtest::WriteFile(dir.File("plain.tfw"), "0.5\n0\n0\n-0.5\n100.25\n200.75\n"));
  double x = 0., y = 0., s = 0., gx = 0., gy = 0., gsx = 0., gsy = 0.;
  ASSERT_TRUE(TGeoRaster::ReadWorldFile(image, &x, &y, &s));
  ASSERT_TRUE(rtest::GdalOrigin(image, &gx, &gy, &gsx, &gsy));
  EXPECT_DOUBLE_EQ(x, gx);
  EXPECT_DOUBLE_EQ(y, gy);
  EXPECT_DOUBLE_EQ(s, gsx);
  // GDAL gives the Y step with its sign, negative as the rows run south; the reader returns one
  // positive size for both axes.
  EXPECT_DOUBLE_EQ(-s, gsy);
}

// The arguments go in as text without a check, so a case can give vectors of two or three
// components, in either order, or an empty origin.
std::string Gml(const std::string& origin, const std::string& v1, const std::string& v2) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<JPEG2000_GeoLocation>\n"
         "<gml:RectifiedGrid xmlns:gml=\"http://www.opengis.net/gml\" gml:id=\"JPEG2000_GeoLocation_1\" "
         "dimension=\"2\">\n<gml:origin>\n<gml:Point gml:id=\"JPEG2000_Origin\" srsName=\"epsg:2154\">\n"
         "<gml:coordinates>" +
         origin +
         "</gml:coordinates>\n</gml:Point>\n</gml:origin>\n"
         "<gml:offsetVector gml:id=\"p1\">" +
         v1 +
         "</gml:offsetVector>\n"
         "<gml:offsetVector gml:id=\"p2\">" +
         v2 +
         "</gml:offsetVector>\n</gml:RectifiedGrid>\n"
         "</JPEG2000_GeoLocation>\n";
}

TEST(TGeoRasterGeorefTest, GmlBox) {
  VTEST_REQUIRE_TOOL("opj_compress");
  const uint32_t w = 20, h = 10;
  const std::vector<uint8_t> pixels = rtest::Texture(w, h, 1);
  // With w = 20 and h = 10, rows running north put the top at 6860000 + 10 * 0.5 = 6860005, and
  // columns running west put the left edge at 650000 - 20 * 0.5 = 649990. Unlike in a world file
  // the origin is a corner, so no half pixel is taken off. The vectors are told apart by their
  // non-zero component, not by their order.
  const struct {
    std::string name, xml;
    bool ok;
    double xmin, ymax, pixelSize;
  } cases[] = {
      // The origin is the upper-left corner when the rows run south.
      {"top edge", Gml("650000,6860000", "0.5,0,0", "0,-0.5,0"), true, 650000., 6860000., 0.5},
      {"vectors in the other order", Gml("650000,6860000", "0,-0.5", "0.5,0"), true, 650000.,
       6860000., 0.5},
      // Rows running north: the origin is the lower edge.
      {"rows running north", Gml("650000,6860000", "0.5,0", "0,0.5"), true, 650000., 6860005., 0.5},
      {"columns running west", Gml("650000,6860000", "-0.5,0", "0,-0.5"), true, 649990., 6860000.,
       0.5},
      {"pixels not square", Gml("650000,6860000", "0.5,0", "0,-0.25"), false, 0., 0., 0.},
      {"no origin", Gml("", "0.5,0", "0,-0.5"), false, 0., 0., 0.},
      {"another document", "<georef><xmin>1</xmin></georef>", false, 0., 0., 0.},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TempDir dir;
    const std::string path = dir.File("image.jp2");
    ASSERT_TRUE(ftest::WriteJp2(path, w, h, 1, pixels, c.xml));
    TQtXImage image;
    ASSERT_TRUE(image.Open(QFile::decodeName(path.c_str())));
    // Settles that the file opened as JPEG 2000, so a false in the failing rows comes from the
    // content of the box and not from the opening.
    ASSERT_EQ(image.Image()->Format(), "JP2");
    double xmin = -7., ymax = -7., pixelSize = -7.;
    EXPECT_EQ(TGeoRaster::ReadGmlBox(&image, w, h, &xmin, &ymax, &pixelSize), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(xmin, c.xmin);
      EXPECT_DOUBLE_EQ(ymax, c.ymax);
      EXPECT_DOUBLE_EQ(pixelSize, c.pixelSize);
    } else {
      EXPECT_EQ(xmin, -7.);
    }
  }
  // A closed facade, or an image without XML, has no GML box.
  TQtXImage closed;
  double x = 0., y = 0., s = 0.;
  EXPECT_FALSE(TGeoRaster::ReadGmlBox(&closed, w, h, &x, &y, &s));
  EXPECT_FALSE(TGeoRaster::ReadGmlBox(nullptr, w, h, &x, &y, &s));
  vtest::TempDir dir;
  const std::string plain = dir.File("plain.jp2");
  // No XML argument this time: the image opens like the others but has no box to find.
  ASSERT_TRUE(ftest::WriteJp2(plain, w, h, 1, pixels));
  TQtXImage image;
  ASSERT_TRUE(image.Open(QFile::decodeName(plain.c_str())));
  EXPECT_FALSE(TGeoRaster::ReadGmlBox(&image, w, h, &x, &y, &s));
}

}  // namespace
