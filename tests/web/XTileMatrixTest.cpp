// The tile matrix model on one hand-written capabilities document: order of the
// matrices and their resolutions, the CRS and identifier texts, the limits of each
// matrix, the extents, and the link and set matching rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XNumberText.h"
#include "XParserXML.h"
#include "XTileMatrix.h"

namespace {

std::string Matrix(const std::string& id, double denominator, const std::string& corner) {
  return "<TileMatrix><ows:Identifier>" + id + "</ows:Identifier><ScaleDenominator>" +
         XRealText(denominator) + "</ScaleDenominator><TopLeftCorner>" + corner +
         "</TopLeftCorner><TileWidth>256</TileWidth><TileHeight>256</TileHeight>"
         "<MatrixWidth>4</MatrixWidth><MatrixHeight>2</MatrixHeight></TileMatrix>";
}

std::string Limits(const std::string& matrix, int minCol, int maxCol, int minRow, int maxRow) {
  return "<TileMatrixLimits><TileMatrix>" + matrix + "</TileMatrix><MinTileRow>" +
         std::to_string(minRow) + "</MinTileRow><MaxTileRow>" + std::to_string(maxRow) +
         "</MaxTileRow><MinTileCol>" + std::to_string(minCol) + "</MinTileCol><MaxTileCol>" +
         std::to_string(maxCol) + "</MaxTileCol></TileMatrixLimits>";
}

// Sets: "PM" (coarsest matrix written first), "Geo" (latitude first, text identifiers,
// a resolution of 1), "Empty". Links of the layer: to "PM" with two entries for matrix
// 12, to "pm", to "Geo" without limits, to "Geo" with limits.
const double kResolutionOne = 1. / 0.00028;
const std::string kDocument =
    "<Capabilities><Contents>"
    "<TileMatrixSet><ows:Identifier>PM</ows:Identifier>"
    "<ows:SupportedCRS>epsg:3857</ows:SupportedCRS>" +
    Matrix("0", 500000, "-1000 2000") + Matrix("12", 1000, "-1000 2000") +
    "</TileMatrixSet>"
    "<TileMatrixSet><ows:Identifier>Geo</ows:Identifier>"
    "<ows:SupportedCRS>urn:ogc:def:crs:EPSG::4326</ows:SupportedCRS>" +
    Matrix("00", kResolutionOne, "90 -180") + Matrix("EPSG:4326:12", 100, "90 -180") +
    "</TileMatrixSet>"
    "<TileMatrixSet><ows:Identifier>Empty</ows:Identifier>"
    "<ows:SupportedCRS>EPSG:3857</ows:SupportedCRS></TileMatrixSet>"
    "<Layer>"
    "<TileMatrixSetLink><TileMatrixSet>PM</TileMatrixSet><TileMatrixSetLimits>" +
    Limits("12", 1, 2, 0, 1) + Limits("0", 0, 0, 0, 0) + Limits("12", 3, 4, 5, 6) +
    "</TileMatrixSetLimits></TileMatrixSetLink>"
    "<TileMatrixSetLink><TileMatrixSet>pm</TileMatrixSet><TileMatrixSetLimits>" +
    Limits("0", 0, 0, 0, 0) +
    "</TileMatrixSetLimits></TileMatrixSetLink>"
    "<TileMatrixSetLink><TileMatrixSet>Geo</TileMatrixSet></TileMatrixSetLink>"
    "<TileMatrixSetLink><TileMatrixSet>Geo</TileMatrixSet><TileMatrixSetLimits>" +
    Limits("00", 3, 4, 0, 0) + Limits("0", 9, 9, 9, 9) + Limits("EPSG:4326:12", 1, 1, 1, 1) +
    "</TileMatrixSetLimits></TileMatrixSetLink>"
    "</Layer></Contents></Capabilities>";

struct Model {
  XParserXML parser;
  std::vector<XTileMatrixSet> sets;
  std::vector<XTileMatrixSetLink> links;
  std::vector<bool> linkRead;
  Model() {
    EXPECT_TRUE(parser.ParseBuffer(kDocument));
    XParserXML contents = parser.FindSubParser("/Capabilities/Contents");
    for (int k = 0;; k++) {
      XParserXML sub = contents.FindSubParser("/Contents/TileMatrixSet", k);
      XTileMatrixSet set;
      if (!set.XmlRead(sub, 0)) break;
      sets.push_back(set);
    }
    XParserXML layer = contents.FindSubParser("/Contents/Layer");
    for (int k = 0;; k++) {
      XParserXML sub = layer.FindSubParser("/Layer/TileMatrixSetLink", k);
      if (sub.IsEmpty()) break;
      XTileMatrixSetLink link;
      linkRead.push_back(link.XmlRead(sub, 0));
      links.push_back(link);
    }
  }
};

TEST(XTileMatrix, ReadsSetsLinksAndLimits) {
  Model m;
  ASSERT_EQ(m.sets.size(), 3u);
  ASSERT_EQ(m.links.size(), 4u);
  const XTileMatrixSet &pm = m.sets[0], &geo = m.sets[1], &empty = m.sets[2];

  // Finest first, whatever the document order; resolutions from the denominators.
  ASSERT_EQ(pm.PixelSizes().size(), 2u);
  EXPECT_NEAR(pm.PixelSizes()[0], 0.28, 1e-12);
  EXPECT_NEAR(pm.PixelSizes()[1], 140., 1e-9);
  EXPECT_EQ(pm.Matrices[0].IdText, "12");
  EXPECT_EQ(pm.Matrices[0].Id, 12);
  EXPECT_EQ(pm.Matrices[1].Id, 0);
  EXPECT_EQ(pm.Matrices[0].MatrixWidth, 4);
  EXPECT_EQ(pm.Matrices[0].MatrixHeight, 2);
  EXPECT_TRUE(empty.PixelSizes().empty());

  // CRS texts: letters upper-cased, the URN form kept apart.
  EXPECT_EQ(pm.SupportedCRS, "EPSG:3857");
  EXPECT_EQ(geo.SupportedCRS, "URN:OGC:DEF:CRS:EPSG::4326");
  EXPECT_EQ(empty.SupportedCRS, "EPSG:3857");

  // Matching: byte for byte, and only a set with a matrix serves.
  EXPECT_TRUE(m.links[0].Serves(pm));
  EXPECT_FALSE(m.links[1].Serves(pm));
  XTileMatrixSetLink toEmpty;
  toEmpty.TileMatrixSet = "Empty";
  EXPECT_FALSE(toEmpty.Serves(empty));

  // Limits: sorted by descending MinTileCol, the greater one wins for matrix 12.
  EXPECT_TRUE(m.linkRead[0]);
  ASSERT_EQ(m.links[0].Limits.size(), 3u);
  EXPECT_EQ(m.links[0].Limits[0].MinTileCol, 3);
  const XTileMatrixLimits* l12 = m.links[0].LimitsOf(pm.Matrices[0]);
  ASSERT_NE(l12, nullptr);
  EXPECT_EQ(l12->MinTileCol, 3);
  EXPECT_EQ(l12->MaxTileRow, 6);
  EXPECT_TRUE(l12->Contains(4, 5));
  EXPECT_FALSE(l12->Contains(5, 5));
  EXPECT_FALSE(l12->Contains(3, 7));

  // A link without limits: false, its set identifier kept.
  EXPECT_FALSE(m.linkRead[2]);
  EXPECT_EQ(m.links[2].TileMatrixSet, "Geo");
  EXPECT_TRUE(m.links[2].Limits.empty());
  EXPECT_EQ(m.links[2].LimitsOf(geo.Matrices[0]), nullptr);
}

TEST(XTileMatrix, TextIdentifiersAddressTheirOwnMatrix) {
  Model m;
  const XTileMatrixSet& geo = m.sets[1];
  const XTileMatrixSetLink& link = m.links[3];
  ASSERT_EQ(geo.Matrices.size(), 2u);
  // "00" and "0" are both the integer 0, but each limits entry names its own matrix.
  const XTileMatrix& fine = geo.Matrices[0];  // "EPSG:4326:12", resolution 0.028
  const XTileMatrix& one = geo.Matrices[1];   // "00", resolution 1
  EXPECT_EQ(fine.IdText, "EPSG:4326:12");
  EXPECT_EQ(fine.Id, 0);
  EXPECT_EQ(one.IdText, "00");
  EXPECT_EQ(one.Id, 0);
  ASSERT_NE(link.LimitsOf(one), nullptr);
  EXPECT_EQ(link.LimitsOf(one)->MinTileCol, 3);
  ASSERT_NE(link.LimitsOf(fine), nullptr);
  EXPECT_EQ(link.LimitsOf(fine)->MinTileCol, 1);

  // TopLeftCorner numbers in the order written, in a latitude-first CRS too.
  EXPECT_EQ(one.TopLeftX, 90.);
  EXPECT_EQ(one.TopLeftY, -180.);
  // Columns 3 to 4 of 256 px at resolution 1 span X0 + 768 to X0 + 1280.
  const XFrame extent = one.Extent(*link.LimitsOf(one));
  EXPECT_NEAR(extent.Xmin, 90. + 768., 1e-9);
  EXPECT_NEAR(extent.Xmax, 90. + 1280., 1e-9);
  EXPECT_NEAR(extent.Ymax, -180., 1e-9);
  EXPECT_NEAR(extent.Ymin, -180. - 256., 1e-9);
}

TEST(XTileMatrix, MatrixForAResolution) {
  Model m;
  const XTileMatrixSet& pm = m.sets[0];
  const struct {
    double r;
    int id;
  } cases[] = {{0.28, 12}, {0.289, 12}, {140.005, 0}, {1.0, 0}, {0.2, 0}};
  for (const auto& c : cases) {
    const XTileMatrix* matrix = pm.MatrixFor(c.r);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->Id, c.id) << c.r;
  }
  EXPECT_EQ(m.sets[2].MatrixFor(1.), nullptr);
}

TEST(XTileMatrix, MissingElementsChangeNothing) {
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<Contents><Other/></Contents>"));
  XTileMatrixSet set;
  set.Identifier = "kept";
  XTileMatrix matrix;
  matrix.Id = 7;
  XTileMatrixLimits limits;
  limits.MinTileCol = 5;
  XTileMatrixSetLink link;
  link.TileMatrixSet = "kept";
  EXPECT_FALSE(set.XmlRead(parser, 0));
  EXPECT_FALSE(matrix.XmlRead(parser, 0));
  EXPECT_FALSE(limits.XmlRead(parser, 0));
  EXPECT_FALSE(link.XmlRead(parser, 0));
  EXPECT_EQ(set.Identifier, "kept");
  EXPECT_EQ(matrix.Id, 7);
  EXPECT_EQ(limits.MinTileCol, 5);
  EXPECT_EQ(link.TileMatrixSet, "kept");

  // A matrix with missing numbers and a one-number corner reads zeros.
  ASSERT_TRUE(parser.ParseBuffer(
      "<TileMatrix><ows:Identifier>3</ows:Identifier><TopLeftCorner>5</TopLeftCorner>"
      "</TileMatrix>"));
  ASSERT_TRUE(matrix.XmlRead(parser, 0));
  EXPECT_EQ(matrix.Id, 3);
  EXPECT_EQ(matrix.TopLeftX, 5.);
  EXPECT_EQ(matrix.TopLeftY, 0.);
  EXPECT_EQ(matrix.TileWidth, 0);
  EXPECT_EQ(matrix.Resolution(), 0.);
}

}  // namespace
