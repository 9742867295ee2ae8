// The capabilities model on the documents of a real WMS server: Debian's MapServer,
// run by the test server as a CGI program, fetched by the download thread, with
// xmllint's XPath as the oracle of the layer names and boxes.
#include <regex>
#include <string>
#include <vector>

#include "WebTestTools.h"
#include "XParserXML.h"
#include "XWmsServer.h"

using namespace wtest;

namespace {

// A group of two layers with their own extents under the map's root layer; every
// layer lists the three systems and their boxes.
const char kMapfile[] = R"(MAP
  NAME "velmor"
  EXTENT -5.5 41 10 51.5
  SIZE 256 256
  PROJECTION
    "init=epsg:4326"
  END
  WEB
    METADATA
      "wms_title" "Serveur de test"
      "wms_onlineresource" "http://127.0.0.1/wms"
      "wms_srs" "EPSG:4326 EPSG:2154 EPSG:3857"
      "wms_enable_request" "*"
      "wms_bbox_extended" "true"
    END
  END
  LAYER
    NAME "alpha"
    GROUP "groupe"
    TYPE POLYGON
    STATUS ON
    EXTENT -4.5 42.5 3 49
    PROJECTION
      "init=epsg:4326"
    END
    METADATA
      "wms_title" "Alpha"
      "wms_group_title" "Groupe"
    END
    FEATURE
      POINTS -4.5 42.5 3 42.5 3 49 -4.5 49 -4.5 42.5 END
    END
  END
  LAYER
    NAME "beta"
    GROUP "groupe"
    TYPE POLYGON
    STATUS ON
    EXTENT 1 44 8 50.5
    PROJECTION
      "init=epsg:4326"
    END
    METADATA
      "wms_title" "Beta"
    END
    FEATURE
      POINTS 1 44 8 44 8 50.5 1 50.5 1 44 END
    END
  END
END
)";

// What xmllint's XPath selects in the file, as text.
std::string Select(const std::string& file, const std::string& xpath) {
  return vtest::RunProgram({"xmllint", "--xpath", xpath, file}).out;
}

// The element of a named layer, whatever the namespace of the version.
std::string LayerPath(const std::string& name) {
  return "//*[local-name()='Layer'][*[local-name()='Name']='" + name + "']";
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[1]);
  return found;
}

// A BoundingBox element as xmllint prints it: its system and frame; empty system
// when the text holds none.
XWmsBBox BoxOf(const std::string& element) {
  XWmsBBox box;
  const auto systems = Matches(element, "(?:CRS|SRS)=\"([^\"]*)\"");
  if (systems.empty()) return box;
  box.Crs = systems.front();
  auto number = [&](const char* name) {
    const auto values = Matches(element, std::string(name) + "=\"([^\"]*)\"");
    return values.empty() ? -1.0 : XScanDouble(values.front());
  };
  box.Frame = XFrame(number("minx"), number("miny"), number("maxx"), number("maxy"));
  return box;
}

// The box of a layer in a system as the document gives it, inheritance included:
// that of the nearest layer, itself or an ancestor, that has one.
XWmsBBox DocumentBox(const std::string& file, const std::string& layer, const std::string& system) {
  const std::string withSystem =
      "*[local-name()='BoundingBox'][@CRS='" + system + "' or @SRS='" + system + "']";
  return BoxOf(Select(file, "(" + LayerPath(layer) + "/ancestor-or-self::*[local-name()='Layer'][" +
                                withSystem + "])[last()]/" + withSystem));
}

// The first box a layer has in the document, inheritance included.
XWmsBBox DocumentFirstBox(const std::string& file, const std::string& layer) {
  const std::string anyBox = "*[local-name()='BoundingBox']";
  return BoxOf(Select(file, "(" + LayerPath(layer) + "/ancestor-or-self::*[local-name()='Layer'][" +
                                anyBox + "])[last()]/" + anyBox + "[1]"));
}

// The names of the listed layers, a variant (which repeats the name of the layer
// before it, or stands for an unlisted top layer) counted once.
std::vector<std::string> NamesWithoutVariants(const XWmsServer& server) {
  std::vector<std::string> names;
  for (const XWmsLayer* layer : server.Layers())
    if (names.empty() || names.back() != layer->Name) names.push_back(layer->Name);
  return names;
}

class WmsPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("xmllint");
    VTEST_REQUIRE_TOOL("mapserv");
    const std::string folder = server_.Folder();
    const std::string route = MapServerRoute(folder, kMapfile);
    ASSERT_FALSE(route.empty());
    ASSERT_TRUE(server_.Start("[" + route + "]")) << server_.Error();
  }

  // Fetches the capabilities of a version through the download thread.
  std::string Fetch(const std::string& version) {
    TFileDownloader downloader;
    const std::string file = server_.Folder() + "/capabilities-" + version + ".xml";
    EXPECT_TRUE(wtest::Fetch(
        downloader, server_.HttpUrl("/wms?SERVICE=WMS&REQUEST=GetCapabilities&VERSION=" + version),
        file));
    return file;
  }

  vtest::WebServer server_;
};

TEST_F(WmsPeerTest, LayersAndBoxesAreThoseOfTheServersDocuments) {
  XWmsServer servers[2];
  const char* versions[] = {"1.1.1", "1.3.0"};
  for (int v = 0; v < 2; v++) {
    SCOPED_TRACE(versions[v]);
    const std::string file = Fetch(versions[v]);
    XWmsServer& server = servers[v];
    ASSERT_TRUE(server.ReadCapabilities(file)) << vtest::ReadFile(file).substr(0, 500);
    EXPECT_EQ(server.Version(), versions[v]);

    const auto names = Matches(Select(file, "//*[local-name()='Layer']/*[local-name()='Name']"),
                               "<Name>([^<]*)</Name>");
    ASSERT_EQ(names, (std::vector<std::string>{"velmor", "groupe", "alpha", "beta"}));
    EXPECT_EQ(NamesWithoutVariants(server), names);

    for (const XWmsLayer* layer : server.Layers()) {
      SCOPED_TRACE(layer->Name);
      XWmsBBox ours;
      int index = 0;
      ASSERT_TRUE(layer->FindBBox(6, ours, index));
      EXPECT_GE(index, 0) << "the document has the box";
      const XWmsBBox theirs = DocumentBox(file, layer->Name, "EPSG:2154");
      ASSERT_EQ(theirs.Crs, "EPSG:2154");
      EXPECT_EQ(ours.Crs, "EPSG:2154");
      EXPECT_TRUE(ours.Frame.Equal(theirs.Frame))
          << ours.Frame.Xmin << " " << ours.Frame.Ymin << " / " << theirs.Frame.Xmin << " "
          << theirs.Frame.Ymin;
    }
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const XWmsBBox first = DocumentFirstBox(file, name);
      ASSERT_FALSE(first.Crs.empty());
      if (first.Crs == "EPSG:2154") continue;
      int variants = 0;
      for (const XWmsLayer* layer : server.Layers())
        variants +=
            layer->Name == name && layer->Boxes.size() == 1 && layer->Boxes[0].Crs == "EPSG:2154";
      EXPECT_EQ(variants, 1) << "its Lambert 93 variant";
    }
  }

  // The two versions list the same layers with the same boxes; the geographic ones
  // stand in each version's own axis order, as written.
  ASSERT_EQ(servers[0].Layers().size(), servers[1].Layers().size());
  for (size_t i = 0; i < servers[0].Layers().size(); i++) {
    const XWmsLayer& old = *servers[0].Layers()[i];
    const XWmsLayer& current = *servers[1].Layers()[i];
    SCOPED_TRACE(old.Name);
    EXPECT_EQ(old.Name, current.Name);
    ASSERT_EQ(old.Boxes.size(), current.Boxes.size());
    for (size_t b = 0; b < old.Boxes.size(); b++) {
      EXPECT_EQ(old.Boxes[b].Kind, "SRS");
      EXPECT_EQ(current.Boxes[b].Kind, "CRS");
      EXPECT_EQ(old.Boxes[b].Crs, current.Boxes[b].Crs);
      const XFrame& o = old.Boxes[b].Frame;
      const XFrame& c = current.Boxes[b].Frame;
      if (old.Boxes[b].Crs == "EPSG:4326")
        EXPECT_TRUE(o.Equal(XFrame(c.Ymin, c.Xmin, c.Ymax, c.Xmax)));
      else
        EXPECT_TRUE(o.Equal(c));
    }
  }
}

}  // namespace
