// The WMS capabilities model on small hand-written 1.1.1 and 1.3.0 documents: the
// flat list of layers and variants, inheritance, the boxes of the catalogue
// projections, the table rows, failures, and truncated documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XWmsServer.h"

namespace {

// An empty name gives the folder itself, with a trailing slash, which is how the well-formedness
// test walks the documents.
std::string Doc(const std::string& name) { return std::string(VELMOR_TEST_DATA) + "/wms/" + name; }

// Repeats are kept, in list order, so a layer followed by its variant shows as the same name
// twice.
std::vector<std::string> Names(const XWmsServer& server) {
  std::vector<std::string> names;
  for (const XWmsLayer* layer : server.Layers()) names.push_back(layer->Name);
  return names;
}

// Each text has the KIND=system form that CrsParameter gives, in the order of the boxes, so
// comparisons also check that order.
std::vector<std::string> Systems(const XWmsLayer& layer) {
  std::vector<std::string> systems;
  for (const XWmsBBox& box : layer.Boxes) systems.push_back(box.Kind + "=" + box.Crs);
  return systems;
}

// The check is not fatal, and a failure prints only the numbers found. It is reported at the line
// below, so the caller is known only from a surrounding trace.
void ExpectFrame(const XFrame& frame, double xmin, double ymin, double xmax, double ymax) {
  EXPECT_TRUE(frame.Equal(XFrame(xmin, ymin, xmax, ymax)))
      << frame.Xmin << " " << frame.Ymin << " " << frame.Xmax << " " << frame.Ymax;
}

// The top-level layer of a document as read, before any flattening.
struct ReadTree {
  XParserXML parser;
  XWmsLayer root;
  // Stays false when the file does not parse or the layer is not read, so tests assert it before
  // they touch root.
  bool ok = false;
  explicit ReadTree(const std::string& file) {
    if (!parser.Parse(file)) return;
    XParserXML top = parser.FindSubParser("/WMS_Capabilities/Capability/Layer");
    // XmlRead is handed only the Layer element, while the version is an attribute of the
    // document's root, so it is set by hand. The path above fits 1.3.0 documents alone, as 1.1.1
    // names its root element differently.
    root.Version = "1.3.0";
    ok = root.XmlRead(top, 0, nullptr);
  }
};

// Every entry of the folder goes to xmllint, so a document broken on purpose cannot be stored
// there; the truncation test makes its own in a temporary folder.
TEST(XWmsServer, DocumentsAreWellFormed) {
  VTEST_REQUIRE_TOOL("xmllint");
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Doc(""))) {
    const auto result = vtest::RunProgram({"xmllint", "--noout", entry.path().string()});
    EXPECT_EQ(result.status, 0) << entry.path() << result.err;
    count++;
  }
  // Without a minimum, an empty folder would pass. Six is the number of stored documents that the
  // tests below name.
  EXPECT_GE(count, 6);
}

TEST(XWmsServer, ANestedTreeBecomesItsLayersAndVariantsOrOneGroup) {
  XWmsServer server;
  ASSERT_TRUE(server.ReadCapabilities(Doc("nested130.xml"), nullptr, false));
  EXPECT_EQ(server.Version(), "1.3.0");
  EXPECT_EQ(server.Name(), "WMS");
  EXPECT_EQ(server.Title(), "Cartes de test");
  EXPECT_EQ(server.Formats(), (std::vector<std::string>{"image/png", "image/jpeg"}));
  // A has EPSG:2154 behind its first box and so gets a second entry holding that box alone; B has
  // only CRS:84 and gets none.
  ASSERT_EQ(Names(server), (std::vector<std::string>{"A", "A", "B"}));
  const XWmsLayer& a = *server.Layers()[0];
  const XWmsLayer& a93 = *server.Layers()[1];
  const XWmsLayer& b = *server.Layers()[2];
  EXPECT_EQ(Systems(a), (std::vector<std::string>{"CRS=EPSG:4326", "CRS=EPSG:2154", "CRS=CRS:84"}));
  EXPECT_EQ(Systems(a93), (std::vector<std::string>{"CRS=EPSG:2154"}));
  ExpectFrame(a93.Boxes[0].Frame, 100000, 6100000, 1200000, 7100000);
  EXPECT_EQ(a93.CrsParameter(), "CRS=EPSG:2154");
  EXPECT_EQ(Systems(b), (std::vector<std::string>{"CRS=CRS:84"}));
  for (const XWmsLayer* layer : server.Layers()) {
    EXPECT_EQ(layer->Version, "1.3.0");
    EXPECT_EQ(layer->Formats, server.Formats());
    EXPECT_TRUE(layer->SubLayers().empty());
    EXPECT_TRUE(layer->Srs.empty() && layer->Crs.empty()) << "flat copies carry no lists";
    EXPECT_EQ(layer->Parent(), nullptr);
  }
  EXPECT_EQ(a.Title, "Couche A");
  EXPECT_EQ(a.Abstract, "Premiere couche");
  ASSERT_EQ(a.Styles.size(), 1u);
  EXPECT_EQ(a.Styles[0].Name, "default");
  EXPECT_EQ(a.Styles[0].Title, "Par defaut");
  EXPECT_TRUE(b.Styles.empty()) << "styles are not inherited";
  // GeoFrame is not filled from the boxes: B lists a CRS:84 box, yet its geographic frame stays at
  // zeros.
  ExpectFrame(b.GeoFrame, 0, 0, 0, 0);

  // The same server reads the document again, now as one group. The references taken above belong
  // to the previous list and are not used from here on.
  ASSERT_TRUE(server.ReadCapabilities(Doc("nested130.xml"), nullptr, true));
  ASSERT_EQ(Names(server), (std::vector<std::string>{"A,B"}));
  const XWmsLayer& group = *server.Layers()[0];
  EXPECT_EQ(Systems(group), (std::vector<std::string>{"CRS=CRS:84"}));
  ExpectFrame(group.Boxes[0].Frame, -5.5, 41, 10, 51.5);
  ExpectFrame(group.GeoFrame, -5.5, 41, 10, 51.5);
  EXPECT_EQ(group.Title, "Racine");
}

// Each case is a function of its own because a failed ASSERT returns only from the function it
// stands in; the remaining cases still run.
TEST(XWmsServer, LayerRulesOfTheModel) {
  const XFrame lambert93 = XGeoPref::ProjFrame(6);
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"a single layer is listed unchanged, with its lists and no variant",
       [] {
         XWmsServer server;
         ASSERT_TRUE(server.ReadCapabilities(Doc("single111.xml")));
         EXPECT_EQ(server.Version(), "1.1.1");
         EXPECT_EQ(server.Name(), "OGC:WMS");
         ASSERT_EQ(Names(server), (std::vector<std::string>{"ortho"}));
         const XWmsLayer& ortho = *server.Layers()[0];
         // An element naming two systems stays one entry of the list, with its space; reading does
         // not split it.
         EXPECT_EQ(ortho.Srs, (std::vector<std::string>{"EPSG:4326", "EPSG:2154 EPSG:3857"}));
         EXPECT_EQ(ortho.Crs, (std::vector<std::string>{"EPSG:2972"}));
         EXPECT_EQ(Systems(ortho), (std::vector<std::string>{"SRS=EPSG:4326", "SRS=EPSG:2154"}));
         ExpectFrame(ortho.GeoFrame, -5.2, 41.3, 9.6, 51.1);
         ASSERT_EQ(ortho.Styles.size(), 2u);
         EXPECT_EQ(ortho.Styles[1].Abstract, "Fausses couleurs");
         EXPECT_EQ(ortho.CrsParameter(), "SRS=EPSG:4326");
         XWmsBBox box;
         // Neither search below may answer 7, so a FindBBox that left the index alone would be
         // noticed. A found box gives its position in Boxes, here 1 for the second.
         int index = 7;
         ASSERT_TRUE(ortho.FindBBox(6, box, index));
         EXPECT_EQ(index, 1);
         ExpectFrame(box.Frame, 99000, 6040000, 1243000, 7111000);
         // Guyane is offered by the CRS list alone: the territory's frame, no index.
         ASSERT_TRUE(ortho.FindBBox(63, box, index));
         EXPECT_EQ(index, -1);
         EXPECT_EQ(box.Kind + "=" + box.Crs, "CRS=EPSG:2972");
         EXPECT_TRUE(box.Frame.Equal(XGeoPref::ProjFrame(63)));
       }},
      {"a system named only in the CRS list gives the territory's frame",
       [&] {
         // The tree is read directly because the layers that the server lists from it have lost
         // their CRS lists, and this lookup depends on them.
         ReadTree tree(Doc("tree130.xml"));
         ASSERT_TRUE(tree.ok);
         const XWmsLayer& plain = *tree.root.SubLayers()[0];
         ASSERT_EQ(plain.Name, "plain");
         XWmsBBox box;
         int index = 7;
         ASSERT_TRUE(plain.FindBBox(6, box, index));
         EXPECT_EQ(index, -1);
         EXPECT_EQ(box.Kind, "CRS");
         EXPECT_EQ(box.Crs, "EPSG:2154");
         EXPECT_TRUE(box.Frame.Equal(lambert93));
         // The frames compared above both come from ProjFrame, so an empty one would still be
         // equal. A point in the middle of France shows that the frame is a real one.
         EXPECT_TRUE(lambert93.IsIn(XPt2D(700000, 6600000))) << "metropolitan Lambert 93";
         // Listed, the flat copy has no lists: only its variant carries that box.
         XWmsServer server;
         ASSERT_TRUE(server.ReadCapabilities(Doc("tree130.xml")));
         ASSERT_EQ(Names(server),
                   (std::vector<std::string>{"plain", "plain", "own", "lower", "deep"}));
         // A failed search must leave the caller's box as it was, which the marker text shows.
         XWmsBBox unchanged;
         unchanged.Crs = "kept";
         EXPECT_FALSE(server.Layers()[0]->FindBBox(6, unchanged, index));
         EXPECT_EQ(unchanged.Crs, "kept");
         ASSERT_TRUE(server.Layers()[1]->FindBBox(6, box, index));
         EXPECT_EQ(index, 0);
         EXPECT_TRUE(box.Frame.Equal(lambert93));
       }},
      {"boxes flow down the tree, a layer's own box winning in its system",
       [] {
         XWmsServer server;
         ASSERT_TRUE(server.ReadCapabilities(Doc("tree130.xml")));
         const auto& layers = server.Layers();
         EXPECT_EQ(Systems(*layers[0]),
                   (std::vector<std::string>{"CRS=CRS:84", "CRS=EPSG:4326", "CRS=EPSG:3857"}));
         // The layer's own EPSG:4326 box comes first, then the inherited ones without a second
         // EPSG:4326. Order matters, since CrsParameter uses the first box.
         EXPECT_EQ(Systems(*layers[2]),
                   (std::vector<std::string>{"CRS=EPSG:4326", "CRS=CRS:84", "CRS=EPSG:3857"}));
         ExpectFrame(layers[2]->Boxes[0].Frame, 43, 1, 44, 2);
         EXPECT_EQ(Systems(*layers[4]),
                   (std::vector<std::string>{"CRS=epsg:2154", "CRS=CRS:84", "CRS=EPSG:4326",
                                             "CRS=EPSG:3857"}));
       }},
      {"a system in lower case does not match",
       [] {
         ReadTree tree(Doc("tree130.xml"));
         ASSERT_TRUE(tree.ok);
         const XWmsLayer& lower = *tree.root.SubLayers()[2];
         ASSERT_EQ(lower.Name, "lower");
         XWmsBBox box;
         int index = 0;
         // Box systems are compared as written, unlike the CRS of a tile matrix set, which is
         // upper-cased on reading.
         EXPECT_FALSE(lower.FindBBox(6, box, index));
         std::vector<XWmsLayer*> variants;
         lower.AddCrsVariants(variants);
         EXPECT_TRUE(variants.empty());
       }},
      {"GetMap asks for the first known format, or the first, or PNG",
       [] {
         XWmsLayer layer;
         EXPECT_EQ(layer.GetMapFormat(), "image/png");
         layer.Formats = {"image/gif"};
         EXPECT_EQ(layer.GetMapFormat(), "image/gif");
         // The unknown GIF is passed over although it comes first, and JPEG is taken, standing
         // before PNG. With GIF alone, as above, the list's first entry is used.
         layer.Formats = {"image/gif", "image/jpeg", "image/png"};
         EXPECT_EQ(layer.GetMapFormat(), "image/jpeg");
         XWmsServer server;
         ASSERT_TRUE(server.ReadCapabilities(Doc("single111.xml")));
         EXPECT_EQ(server.Layers()[0]->GetMapFormat(), "image/jpeg");
       }},
      {"rows count the styles of the named layers",
       [] {
         XWmsServer server;
         ASSERT_TRUE(server.ReadCapabilities(Doc("styles111.xml")));
         ASSERT_EQ(Names(server), (std::vector<std::string>{"two", "none", "three", ""}));
         // The rows are 2 for "two", 1 for "none", 3 for "three" and 0 for the unnamed layer, 6 in
         // all. A named layer without styles still takes one row.
         EXPECT_EQ(server.NbLayerRows(), 6u);
         const struct {
           uint32_t row;
           const char* layer;
           uint32_t first;
         } rows[] = {
             {0, "two", 0}, {1, "two", 0}, {2, "none", 2}, {3, "three", 3}, {5, "three", 3}};
         for (const auto& r : rows) {
           // FindLayerRow sets this to the first row of the layer found: rows 3 to 5 all give 3.
           // Row 6, one past the end, leaves it alone.
           uint32_t first = 99;
           const XWmsLayer* layer = server.FindLayerRow(r.row, first);
           ASSERT_NE(layer, nullptr) << r.row;
           EXPECT_EQ(layer->Name, r.layer) << r.row;
           EXPECT_EQ(first, r.first) << r.row;
         }
         uint32_t first = 99;
         EXPECT_EQ(server.FindLayerRow(6, first), nullptr);
         EXPECT_EQ(first, 99u);
       }},
      {"a box with both attributes takes the SRS one",
       [] {
         XParserXML parser;
         ASSERT_TRUE(parser.ParseBuffer(
             "<BoundingBox CRS=\"EPSG:3857\" SRS=\"EPSG:2154\" minx=\"1\" miny=\"2\" maxx=\"3\" "
             "maxy=\"4\"/>"));
         XWmsBBox box;
         ASSERT_TRUE(box.XmlRead(parser));
         EXPECT_EQ(box.Kind, "SRS");
         EXPECT_EQ(box.Crs, "EPSG:2154");
         ExpectFrame(box.Frame, 1, 2, 3, 4);
         ASSERT_TRUE(parser.ParseBuffer("<BoundingBox minx=\"1\" miny=\"2\"/>"));
         EXPECT_FALSE(box.XmlRead(parser)) << "no system: the box is dropped";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST(XWmsServer, VariantsFollowTheOverseasProjections) {
  // Code 54 is Antilles UTM 20, EPSG:2989; the first box gives no variant.
  ASSERT_EQ(XGeoPref::EpsgCode(54), 2989);
  XWmsLayer layer;
  layer.Name = "dom";
  // The order is chosen to differ from the catalogue's. The variants come out in catalogue order,
  // so EPSG:2975 precedes EPSG:3163 although its box is written after it.
  const char* systems[] = {"EPSG:2972", "EPSG:2154", "EPSG:2989", "EPSG:3163", "EPSG:2975"};
  for (const char* system : systems) {
    XWmsBBox box;
    box.Kind = "CRS";
    box.Crs = system;
    layer.Boxes.push_back(box);
  }
  std::vector<XWmsLayer*> variants;
  layer.AddCrsVariants(variants);
  std::vector<std::string> found;
  for (XWmsLayer* variant : variants) {
    ASSERT_EQ(variant->Boxes.size(), 1u);
    EXPECT_EQ(variant->Name, "dom");
    found.push_back(variant->Boxes[0].Crs);
    // AddCrsVariants hands over ownership of the layers it adds, so they are deleted here, once
    // the system's text has been copied.
    delete variant;
  }
  EXPECT_EQ(found, (std::vector<std::string>{"EPSG:2154", "EPSG:2989", "EPSG:2975", "EPSG:3163"}));
}

TEST(XWmsServer, FailuresAreReportedOnlyForAMissingFormat) {
  vtest::TempDir dir;
  const std::string logPath = dir.File("log.xml");
  {
    // Binary mode keeps line ends as single newline bytes, which the search in the raw file below
    // relies on. The enclosing block closes the log and its stream before that file is read back.
    std::ofstream out(logPath, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<log> </log>" << std::flush;
    XErrorXml log(&out);
    XWmsServer server;
    EXPECT_FALSE(server.ReadCapabilities(Doc("noformat130.xml"), &log));
    EXPECT_EQ(log.errors, 1);
    EXPECT_EQ(server.Title(), "Sans format");
    EXPECT_EQ(server.Version(), "1.3.0");
    EXPECT_TRUE(server.Layers().empty());

    // A service exception, an absent file and an empty path all fail by the return value alone;
    // the error count stays at the 1 of the missing format.
    for (const std::string& file : {Doc("exception.xml"), dir.File("absent.xml"), std::string()})
      EXPECT_FALSE(server.ReadCapabilities(file, &log)) << file;
    EXPECT_EQ(log.errors, 1) << "nothing more reported";
    // The byte is Latin-1, and the literal is split because the "f" after it would otherwise be
    // read as a further hexadecimal digit.
    EXPECT_EQ(server.Name(),
              "Non d\xE9"
              "fini");
  }
  XParserXML parser;
  ASSERT_TRUE(parser.Parse(logPath));
  EXPECT_EQ(parser.ReadNode("/log/Error"), "Aucun format defini");
  EXPECT_EQ(
      vtest::ReadFile(logPath).find("<Error>\nAucun format defini</Error>") != std::string::npos,
      true)
      << "code 0 has no text of its own";
}

TEST(XWmsServer, ReadingAnotherDocumentStartsAfresh) {
  XWmsServer server;
  ASSERT_TRUE(server.ReadCapabilities(Doc("nested130.xml")));
  // The second document must replace the first: one format instead of an added one, and 4 layers
  // instead of 3 + 4.
  ASSERT_TRUE(server.ReadCapabilities(Doc("styles111.xml")));
  EXPECT_EQ(server.Name(),
            "Non d\xE9"
            "fini")
      << "a document without Service";
  EXPECT_EQ(server.Formats(), (std::vector<std::string>{"image/png"}));
  EXPECT_EQ(server.Layers().size(), 4u);
  server.Clear();
  EXPECT_TRUE(server.Layers().empty());
  EXPECT_EQ(server.Version(), "1.1.1") << "Clear keeps the version";
}

TEST(XWmsServer, CopiesOwnTheirSubLayers) {
  ReadTree tree(Doc("tree130.xml"));
  ASSERT_TRUE(tree.ok);
  // The count takes in every depth: "plain", "own", "lower", and "deep" inside "lower". SubLayers
  // holds the three direct ones only.
  EXPECT_EQ(tree.root.CountSubLayers(), 4);
  XWmsLayer copy(tree.root);
  EXPECT_EQ(copy.CountSubLayers(), 4);
  ASSERT_EQ(copy.SubLayers().size(), 3u);
  EXPECT_NE(copy.SubLayers()[0], tree.root.SubLayers()[0]);
  EXPECT_EQ(copy.SubLayers()[2]->SubLayers()[0]->Name, "deep");
  XWmsLayer assigned;
  assigned = copy;
  // Overwriting the source releases its sublayers. The assigned layer still counts 4, so it has
  // its own and does not share pointers.
  copy = XWmsLayer();
  EXPECT_EQ(assigned.CountSubLayers(), 4);
  EXPECT_EQ(copy.CountSubLayers(), 0);
  // The group name joins the direct sublayers; "deep" is left out, being below "lower".
  assigned.GroupName();
  EXPECT_EQ(assigned.Name, "plain,own,lower");
}

TEST(XWmsServer, TruncatedDocumentsNeverCrash) {
  const std::string whole = vtest::ReadFile(Doc("nested130.xml"));
  ASSERT_GT(whole.size(), 1000u);
  vtest::TempDir dir;
  const std::string path = dir.File("prefix.xml");
  XWmsServer server;
  int read = 0;
  // The step is odd, so the parity of the size alternates and with it the grouping flag: 0
  // grouped, 97 listed, 194 grouped. Over 1000 bytes give at least 11 prefixes.
  for (size_t size = 0; size <= whole.size(); size += 97) {
    ASSERT_TRUE(vtest::WriteFile(path, whole.substr(0, size)));
    // A cut document may be read or refused. When refused, the list must be empty, even though the
    // same server may hold layers from the prefix before.
    if (server.ReadCapabilities(path, nullptr, size % 2 == 0))
      read++;
    else
      EXPECT_TRUE(server.Layers().empty()) << size;
  }
  // The loop reaches the full length only if it is a multiple of 97, so the whole document is read
  // once more here, by a server that has been through the failures.
  EXPECT_TRUE(server.ReadCapabilities(Doc("nested130.xml")));
  EXPECT_GT(read, 0);
}

}  // namespace
