// Tests of the georeference side files: exact contents of each file, their names,
// reading back the world file and the XML georeference (ours and gdalinfo's view),
// decimals that keep geographic georeferences, and refused input.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "TestTools.h"
#include "XGeoPref.h"
#include "XGeoref.h"
#include "XPath.h"

namespace {

// Side files use the separator the process starts with: no test sets it.
class XGeorefTest : public ::testing::Test {};

// The numbers that follow "key = (" in gdalinfo's report.
bool GdalPair(const std::string& report, const std::string& key, double* a, double* b) {
  // The search includes " = (", so a mere mention of the key elsewhere in the report is not taken.
  // Those four characters are the 4 added to the offset below.
  size_t pos = report.find(key + " = (");
  if (pos == std::string::npos) return false;
  // Both numbers have to be read for success. sscanf follows the process locale: under a decimal
  // comma, "2.12,48.87" would stop after the 2, so the callers run this in a locale with a decimal
  // point.
  return std::sscanf(report.c_str() + pos + key.size() + 4, "%lf,%lf", a, b) == 2;
}

// A plain 2000 x 1000 TIFF with no georeference of its own.
bool MakePlainTiff(const std::string& dir, const std::string& name, int width, int height) {
  // The VRT describes one byte band and has no geotransform, so the TIFF made from it carries
  // none, and a position reported later can only come from a side file.
  const std::string vrt = dir + "/plain.vrt";
  vtest::WriteFile(vrt,
                   "<VRTDataset rasterXSize=\"" + std::to_string(width) + "\" rasterYSize=\"" +
                       std::to_string(height) +
                       "\">\n  <VRTRasterBand dataType=\"Byte\" band=\"1\"/>\n</VRTDataset>\n");
  auto r = vtest::RunProgram({"gdal_translate", "-q", "-of", "GTiff", vrt, dir + "/" + name});
  // The VRT is removed whether or not the conversion succeeded, so that only the TIFF stays in the
  // folder.
  std::remove(vrt.c_str());
  return r.status == 0;
}

}  // namespace

TEST_F(XGeorefTest, SideFilesOfAnOrthophoto) {
  vtest::TempDir dir;
  const std::string image = dir.File("ortho.tif");
  // The arguments are the left and top edges of the image, the pixel size, the image path, then
  // columns and rows. Here the image covers 2000 * 0.5 = 1000 m by 1000 * 0.5 = 500 m.
  XGeorefTfw tfw(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  XGeorefMapinfo tab(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  XGeorefGeocon gxt(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  gxt.ClassName = gxt.SubclassName = "Raster";
  XGeoref base(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  // The expected table further down is built with MifCoordSys(5), so it relies on this default.
  EXPECT_EQ(tab.Projection, 5);
  ASSERT_TRUE(tfw.Write());
  ASSERT_TRUE(tab.Write());
  ASSERT_TRUE(gxt.WriteGxt());
  // A null folder puts the file beside the image, and the second argument replaces only the
  // extension: .gxt and .txt get the same line.
  ASSERT_TRUE(gxt.WriteGxt(nullptr, ".txt"));
  ASSERT_TRUE(base.WriteGrf());
  ASSERT_TRUE(base.Write());

  // The scale is in pixels-per-inch terms: 0.5 * 72 / 0.0254 = 1417.322834646. The position is the
  // image centre, 600000 + 500 and 6900000 - 250.
  const std::string gxtLine =
      "1\tRaster\tRaster\tortho.tif@1417.322834646@1417.322834646@72@72\t0\t600500.000000000\t6899750.000000000\n";
  // The world file gives the centre of the first pixel, half a pixel inside the corner: 600000 +
  // 0.25 and 6900000 - 0.25. The other formats use the outer edges. Contents are compared byte for
  // byte, including the missing newline at the end of the .grf.
  struct Case {
    const char* file;
    std::string content;
  } cases[] = {
      {"ortho.tfw", "0.500\n0.\n0.\n-0.500\n600000.250\n6899999.750\n"},
      {"ortho.gxt", gxtLine},
      {"ortho.txt", gxtLine},
      {"ortho.grf",
       "Nom de l'image : ortho.tif\nX minimum : 600000.00\nY minimum : 6899500.00\nX maximum : 601000.00\n"
       "Y maximum : 6900000.00\nX centre : 600500.00\nY centre : 6899750.00\n"
       "Taille du pixel sur le terrain (en m) : 0.50\nNombre de lignes : 1000\nNombre de colonnes : 2000"},
      {"ortho.xml",
       "<georef>\n<xmin> 600000.00 </xmin>\n<ymax> 6900000.00 </ymax>\n<resolution> 0.50 </resolution>\n"
       "<image> ortho.tif </image>\n</georef>\n"},
      {"ortho.tab",
       "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"ortho.tif\"\nType \"RASTER\"\n"
       "(600000.00,6900000.00) (0,0) Label \"Pt 1\",\n(601000.00,6900000.00) (2000,0) Label \"Pt 2\",\n"
       "(601000.00,6899500.00) (2000,1000) Label \"Pt 3\",\n(600000.00,6899500.00) (0,1000) Label \"Pt 4\"\n" +
           XGeoPref::MifCoordSys(5) + "\nUnits \"m\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(vtest::ReadFile(dir.File(c.file)), c.content) << c.file;

  // The check with xmllint runs only where the tool is available; --noout makes it parse the file
  // without printing it.
  if (vtest::HaveOracle("xmllint")) {
    auto r = vtest::RunProgram({"xmllint", "--noout", dir.File("ortho.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
  }

  // An extra text, and an image of no pixels: the control points and the extent
  // collapse onto the corner.
  XGeorefGeocon extra(10, 20, 2, image.c_str(), 3, 1);
  extra.ClassName = "C";
  extra.SubclassName = "S";
  extra.Extra = "x y";
  ASSERT_TRUE(extra.WriteGxt(dir.Path().c_str(), ".gxt"));
  // The count after the two 72s goes from 0 to 1, followed by the extra text. The centre is 10 + 3
  // * 2 / 2 = 13 and 20 - 1 * 2 / 2 = 19. This file replaces the ortho.gxt written above.
  EXPECT_EQ(
      vtest::ReadFile(dir.File("ortho.gxt")),
      "1\tC\tS\tortho.tif@5669.291338582@5669.291338582@72@72\t1\tx y\t13.000000000\t19.000000000\n");
  XGeorefMapinfo empty(10, 20, 2, image.c_str());
  ASSERT_TRUE(empty.Write());
  EXPECT_NE(vtest::ReadFile(dir.File("ortho.tab"))
                .find("(10.00,20.00) (0,0) Label \"Pt 1\",\n"
                      "(10.00,20.00) (0,0) Label \"Pt 2\",\n"
                      "(10.00,20.00) (0,0) Label \"Pt 3\",\n"
                      "(10.00,20.00) (0,0) Label \"Pt 4\"\n"),
            std::string::npos);
  XGeoref point(10, 20, 2, image.c_str());
  ASSERT_TRUE(point.WriteGrf());
  EXPECT_NE(vtest::ReadFile(dir.File("ortho.grf"))
                .find("X minimum : 10.00\nY minimum : 20.00\nX maximum : 10.00\n"),
            std::string::npos);
}

TEST_F(XGeorefTest, SideFileNames) {
  vtest::TempDir dir;
  const std::string out = dir.File("out");
  const std::string old = dir.File("data.old");
  ASSERT_EQ(vtest::RunProgram({"mkdir", out, old}).status, 0);
  // A null folder means the image's own. The second image has no extension, so the last dot of its
  // path is in the folder name: cutting there would give data.tfw. The third loses only its last
  // extension. The images themselves are not created; the writers have only their names and sizes.
  struct Case {
    std::string image;
    const char* folder;
    std::string stem;  // expected side-file path without its extension
  } cases[] = {
      {"/data/ortho.tif", out.c_str(), out + "/ortho"},
      {old + "/ortho", nullptr, old + "/ortho"},
      {old + "/ortho.v2.tif", nullptr, old + "/ortho.v2"},
      {"/elsewhere/ortho.tif", old.c_str(), old + "/ortho"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    XGeorefTfw tfw(600000, 6900000, 0.5, c.image.c_str(), 2000, 1000);
    XGeorefMapinfo tab(600000, 6900000, 0.5, c.image.c_str(), 2000, 1000);
    XGeorefGeocon gxt(600000, 6900000, 0.5, c.image.c_str(), 2000, 1000);
    ASSERT_TRUE(tfw.Write(c.folder));
    ASSERT_TRUE(tab.Write(c.folder));
    ASSERT_TRUE(gxt.WriteGxt(c.folder));
    ASSERT_TRUE(gxt.WriteGxt(c.folder, ".txt"));
    ASSERT_TRUE(gxt.WriteGrf(c.folder));
    ASSERT_TRUE(gxt.Write(c.folder));  // the Geoconcept class writes the XML georeference
    for (const char* ext : {".tfw", ".tab", ".gxt", ".txt", ".grf", ".xml"}) {
      const std::string path = c.stem + ext;
      EXPECT_FALSE(vtest::ReadFile(path).empty()) << path;
      // The second and fourth cases expect the same paths, so files left by one would make the
      // other pass without writing anything.
      std::remove(path.c_str());
    }
  }
  // Nothing landed beside the folder with the dot.
  EXPECT_TRUE(vtest::ReadFile(dir.File("data.tfw")).empty());
  // A folder that does not exist: the writers fail.
  XGeoref missing(0, 0, 1, "/data/ortho.tif");
  XGeorefTfw tfw(0, 0, 1, "/data/ortho.tif");
  const std::string none = dir.File("none");
  // The writers do not create the folder; they report the failure through their return value.
  EXPECT_FALSE(missing.Write(none.c_str()));
  EXPECT_FALSE(missing.WriteGrf(none.c_str()));
  EXPECT_FALSE(tfw.Write(none.c_str()));
}

TEST_F(XGeorefTest, GdalinfoReadsTheWorldFileAndTheTable) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  VTEST_REQUIRE_TOOL("gdalinfo");
  vtest::TempDir dir;
  ASSERT_TRUE(MakePlainTiff(dir.Path(), "ortho.tif", 2000, 1000));
  const std::string image = dir.File("ortho.tif");

  XGeorefTfw tfw(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  ASSERT_TRUE(tfw.Write());
  auto r = vtest::RunProgram({"gdalinfo", "-nofl", image});
  ASSERT_EQ(r.status, 0) << r.err;
  double x = 0, y = 0, a = 0, e = 0;
  ASSERT_TRUE(GdalPair(r.out, "Origin", &x, &y)) << r.out;
  ASSERT_TRUE(GdalPair(r.out, "Pixel Size", &a, &e)) << r.out;
  EXPECT_DOUBLE_EQ(x, 600000);
  EXPECT_DOUBLE_EQ(y, 6900000);
  EXPECT_DOUBLE_EQ(a, 0.5);
  EXPECT_DOUBLE_EQ(e, -0.5);
  // The world file has to go before the table is tested, otherwise gdalinfo could take the
  // position from it and the check would prove nothing about the table.
  std::remove(dir.File("ortho.tfw").c_str());

  XGeorefMapinfo tab(600000, 6900000, 0.5, image.c_str(), 2000, 1000);
  // This projection replaces the default 5; the name looked for in the report at the end of the
  // test depends on it.
  tab.Projection = 6;
  ASSERT_TRUE(tab.Write());
  r = vtest::RunProgram({"gdalinfo", "-nofl", image});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(GdalPair(r.out, "Origin", &x, &y)) << r.out;
  ASSERT_TRUE(GdalPair(r.out, "Pixel Size", &a, &e)) << r.out;
  // The table gives control points from which the origin and pixel size are derived, so a small
  // rounding margin replaces the near-exact comparison used for the world file.
  EXPECT_NEAR(x, 600000, 1e-6);
  EXPECT_NEAR(y, 6900000, 1e-6);
  EXPECT_NEAR(a, 0.5, 1e-9);
  EXPECT_NEAR(e, -0.5, 1e-9);
  EXPECT_NE(r.out.find("RGF93 / Lambert-93"), std::string::npos) << r.out;
}

// A geographic image of 1e-5 degree pixels: every side file keeps the georeference to
// a millionth of a pixel, in the C locale even when the process runs in French.
TEST_F(XGeorefTest, GeographicGeoreferenceReadsBack) {
  vtest::TempDir dir;
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The text is copied because the next setlocale call may overwrite the string the pointer refers
  // to.
  const std::string saved = previous ? previous : "C";
  const bool french = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  // The tolerance comes to 1e-11 degrees. The usual two or three decimals would write this pixel
  // size as zero.
  const double xmin = 2.123456789, ymax = 48.87654321, pixel = 1e-5, tolerance = 1e-6 * pixel;
  // The ampersand has to be escaped in the XML for the file to be well formed, and has to come
  // back as a plain character when read.
  const std::string image = dir.File("a&b.tif");

  XGeorefTfw tfw(xmin, ymax, pixel, image.c_str(), 300, 200);
  XGeoref xml(xmin, ymax, pixel, image.c_str(), 300, 200);
  ASSERT_TRUE(tfw.Write());
  ASSERT_TRUE(xml.Write());
  ASSERT_TRUE(xml.WriteGrf());
  XGeorefTfw tfwBack;
  ASSERT_TRUE(tfwBack.Read(dir.File("a&b.tfw").c_str()));
  XGeoref xmlBack;
  xmlBack.Columns = 7;
  ASSERT_TRUE(xmlBack.Read(dir.File("a&b.xml").c_str()));
  // The locale is restored only after all writing and reading, so those steps run under the
  // decimal comma. It has to be back before GdalPair parses gdalinfo's numbers below.
  std::setlocale(LC_ALL, saved.c_str());
  if (!french)
    std::printf("locale fr_FR.UTF-8 absente : lecture et écriture en locale C seulement\n");

  for (const XGeoref* g :
       {static_cast<const XGeoref*>(&tfwBack), static_cast<const XGeoref*>(&xmlBack)}) {
    EXPECT_NEAR(g->XMin, xmin, tolerance);
    EXPECT_NEAR(g->YMax, ymax, tolerance);
    EXPECT_NEAR(g->PixelSize, pixel, tolerance);
  }
  EXPECT_EQ(xmlBack.Image, "a&b.tif");
  EXPECT_EQ(xmlBack.Columns, 7u);  // not part of the file
  // Half a pixel is 0.000005: 2.123456789 + 0.000005 = 2.123461789 and 48.87654321 - 0.000005 =
  // 48.87653821. The decimals grow as needed and no zeros are padded after them.
  EXPECT_EQ(vtest::ReadFile(dir.File("a&b.tfw")),
            "0.00001\n0.\n0.\n-0.00001\n2.123461789\n48.87653821\n");
  const std::string grf = vtest::ReadFile(dir.File("a&b.grf"));
  EXPECT_NE(grf.find("Taille du pixel sur le terrain (en m) : 0.00001\n"), std::string::npos)
      << grf;
  // The right edge is 2.123456789 + 300 * 0.00001 = 2.126456789, written with all its digits
  // although the format normally has two decimals.
  EXPECT_NE(grf.find("X maximum : 2.126456789\n"), std::string::npos) << grf;

  if (vtest::HaveOracle("xmllint")) {
    auto r = vtest::RunProgram({"xmllint", "--noout", dir.File("a&b.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  if (vtest::HaveOracle("gdal_translate") && vtest::HaveOracle("gdalinfo")) {
    ASSERT_TRUE(MakePlainTiff(dir.Path(), "a&b.tif", 300, 200));
    // With the XML gone, the origin and pixel size have to come from the world file.
    std::remove(dir.File("a&b.xml").c_str());
    auto r = vtest::RunProgram({"gdalinfo", "-nofl", image});
    ASSERT_EQ(r.status, 0) << r.err;
    double x = 0, y = 0, a = 0, e = 0;
    ASSERT_TRUE(GdalPair(r.out, "Origin", &x, &y)) << r.out;
    ASSERT_TRUE(GdalPair(r.out, "Pixel Size", &a, &e)) << r.out;
    EXPECT_NEAR(x, xmin, tolerance);
    EXPECT_NEAR(y, ymax, tolerance);
    EXPECT_NEAR(a, pixel, tolerance);
    EXPECT_NEAR(e, -pixel, tolerance);
  }
}

// The decimals of a format are a minimum: digits are added when rounding would move the value by a
// noticeable part of a pixel. With a pixel of 1e-5, writing 2.123461789 as 2.123 would be off by
// some 46 pixels.
TEST(XGeorefNumber, DecimalsThatPlaceTheValue) {
  struct Case {
    double value;
    int decimals;
    double pixel;
    const char* text;
  } cases[] = {
      {600000.25, 3, 0.5, "600000.250"},  // the format's decimals suffice
      {0.5, 2, 0.5, "0.50"},
      {-0.5, 3, 0.5, "-0.500"},
      {0.125, 2, 0.125, "0.125"},  // 0.13 would be 4 % of a pixel off
      {1e-5, 3, 1e-5, "0.00001"},
      {2.1234617890, 3, 1e-5, "2.123461789"},
      {0.1, 2, 0.0, "0.10"},  // no pixel size: the format's decimals
      {0.123456, 2, -1.0, "0.12"},
      {1234.5678, 1, 1e-30, "1234.5678"},  // a tiny pixel: as exact as the value is
  };
  for (const Case& c : cases)
    EXPECT_EQ(XGeorefNumber(c.value, c.decimals, c.pixel), c.text) << c.value;
  // NaN cannot be placed to any precision; the text comes back as "nan" whatever the decimals.
  EXPECT_EQ(XGeorefNumber(std::nan(""), 2, 1.0), "nan");
}

// A failed read has to leave the object as it was, so each case starts from known values and
// checks them afterwards. The six numbers of a world file are pixel width, two rotation terms,
// negative pixel height, then the centre of the first pixel in x and y.
TEST_F(XGeorefTest, RefusedInput) {
  vtest::TempDir dir;
  struct Case {
    const char* what;
    std::string content;
  } worldFiles[] = {
      {"five numbers", "1\n0\n0\n-1\n10\n"},
      {"a word", "1\n0\n0\n-1\nx\n20\n"},
      {"zero pixel", "0\n0\n0\n0\n10\n20\n"},
      {"negative pixel", "-1\n0\n0\n1\n10\n20\n"},
      {"pixel not a number", "nan\n0\n0\n-1\n10\n20\n"},
      {"infinite pixel", "inf\n0\n0\n-1\n10\n20\n"},
      {"infinite origin", "1\n0\n0\n-1\ninf\n20\n"},
      {"empty", ""},
  };
  for (const Case& c : worldFiles) {
    const std::string path = dir.File("bad.tfw");
    ASSERT_TRUE(vtest::WriteFile(path, c.content));
    XGeorefTfw g(1, 2, 3);
    EXPECT_FALSE(g.Read(path.c_str())) << c.what;
    EXPECT_EQ(g.XMin, 1) << c.what;
    EXPECT_EQ(g.YMax, 2) << c.what;
    EXPECT_EQ(g.PixelSize, 3) << c.what;
  }
  XGeorefTfw g(1, 2, 3);
  EXPECT_FALSE(g.Read(dir.File("missing.tfw").c_str()));
  EXPECT_FALSE(g.Read(nullptr));
  ASSERT_TRUE(vtest::WriteFile(dir.File("ok.tfw"), "  2.5 0 0\t-2.5\r\n100 200 "));
  // Spaces, tabs and line ends separate the numbers equally. The corner is half a pixel from the
  // centre given: 100 - 1.25 = 98.75 and 200 + 1.25 = 201.25. The same object had just refused two
  // reads.
  ASSERT_TRUE(g.Read(dir.File("ok.tfw").c_str()));
  EXPECT_EQ(g.PixelSize, 2.5);
  EXPECT_EQ(g.XMin, 98.75);
  EXPECT_EQ(g.YMax, 201.25);

  // The second case is well-formed XML and even has an xmin, but under another root element, so it
  // is refused rather than read as a partial georeference.
  Case xmlFiles[] = {
      {"not XML", "0.5 0 0 -0.5 1 2"},
      {"no georef element", "<other><xmin> 1 </xmin></other>"},
      {"empty", ""},
  };
  for (const Case& c : xmlFiles) {
    const std::string path = dir.File("bad.xml");
    ASSERT_TRUE(vtest::WriteFile(path, c.content));
    XGeoref x(1, 2, 3, "keep.tif");
    EXPECT_FALSE(x.Read(path.c_str())) << c.what;
    EXPECT_EQ(x.XMin, 1) << c.what;
    EXPECT_EQ(x.PixelSize, 3) << c.what;
    EXPECT_EQ(x.Image, "keep.tif") << c.what;
  }
  XGeoref x(1, 2, 3, "keep.tif");
  EXPECT_FALSE(x.Read(dir.File("missing.xml").c_str()));
  // Missing children read as 0 and "".
  ASSERT_TRUE(vtest::WriteFile(dir.File("part.xml"), "<georef>\n<xmin> 5.5 </xmin>\n</georef>\n"));
  // Unlike a refused file, an incomplete one is accepted and overwrites everything it normally
  // holds: the earlier 2 becomes 0 and "keep.tif" becomes empty.
  ASSERT_TRUE(x.Read(dir.File("part.xml").c_str()));
  EXPECT_EQ(x.XMin, 5.5);
  EXPECT_EQ(x.YMax, 0);
  EXPECT_EQ(x.Image, "");

  // The written-only formats.
  XGeorefMapinfo tab;
  XGeorefGeocon gxt;
  // ok.tfw was read successfully by XGeorefTfw above, so the refusal comes from these classes and
  // not from the file.
  EXPECT_FALSE(tab.Read(dir.File("ok.tfw").c_str()));
  EXPECT_FALSE(gxt.Read(dir.File("ok.tfw").c_str()));
}
