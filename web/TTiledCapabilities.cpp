/*
 * Turns the capabilities of a WMTS or WMS server into TWmsCRaster layers appended to a result. A
 * request is downloaded into a temporary file, parsed and deleted, and the layers are then built
 * from the parsed document alone. For WMTS the download and the reading are separate steps, so a
 * caller may fetch the document its own way and pass it to ReadWmtsDocument; ReadWmtsCapabilities
 * runs both. Layers are held by a unique_ptr while they are filled and released into the result
 * once accepted.
 */
#include "TTiledCapabilities.h"

#include <QFile>
#include <QString>

#include <memory>

#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TWebAddress.h"
#include "TWmsCRaster.h"
#include "XAppPref.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XTileMatrix.h"
#include "XWebMercator.h"

namespace {

// Metres in a degree of the Web Mercator sphere's equator: the CRS:84 pyramid has the
// same ground resolutions as the projected ones.
constexpr double kMetresPerDegree = 111319.49079327357;

// One reference system offered for a WMS layer: the territory whose geographic box
// decides it and the frame that the layer gets.
struct Candidate {
  // Copied as it stands into the layer's Projection.
  const char* crs;
  int territory;
  bool geographic;  // frame: the territory's box in degrees, else the frame of `frame`
  int frame;
};

// The rows are tested one by one and each match adds a layer, so one WMS layer may give several.
// The last two test the same territory: a layer gets both or neither.
const Candidate kCandidates[] = {
    {"EPSG:2154", ProjLambert93, false, ProjLambert93},
    {"EPSG:4559", ProjAntillesRRAF, false, ProjAntillesRRAF},
    {"EPSG:2972", ProjGuyaneRGFG95, false, ProjGuyaneRGFG95},
    {"EPSG:2975", ProjReunionRGR92, false, ProjReunionRGR92},
    {"CRS:84", ProjRGF93, true, ProjRGF93},
    {"EPSG:3857", ProjRGF93, false, ProjWebMercator},
};

// The suffix is joined to the projection name of the copied layer, as in "EPSG:3857_Guyane"; the
// code selects the territory's geographic box.
struct Territory {
  const char* suffix;
  int code;
};

constexpr char kWmtsRequest[] = "&SERVICE=WMTS&VERSION=1.0.0&REQUEST=GetCapabilities";

// The capabilities request of a cleaned address: always over HTTPS.
std::string CapabilitiesUrl(const std::string& address, const char* request) {
  // The address comes without a scheme. EXCEPTIONS takes the place after the question mark, which
  // is why the request strings begin with an ampersand.
  return "https://" + address + "?EXCEPTIONS=text/xml" + request;
}

const Territory kTerritories[] = {
    {"_Métropole", ProjLambert93},  {"_Antilles", ProjAntillesRRAF}, {"_Guyane", ProjGuyaneRGFG95},
    {"_Réunion", ProjReunionRGR92}, {"_Mayotte", ProjRGM04},
};

// Fetches the capabilities document of the cleaned address into a new temporary file,
// with the reader's own downloader; the file's name, or "" (no file left) when no
// document came within the time-out.
QString FetchDocument(TFileDownloader& downloader, const std::string& address, const char* request,
                      QThread::Priority priority) {
  const QString url = QString::fromStdString(CapabilitiesUrl(address, request));
  // The name is taken at once (an empty file), not only once the reply is stored, so
  // that no other read or temporary file of the user gets it meanwhile.
  const QString file =
      TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), QStringLiteral(".xml"));
  // Without a file to store the reply in, no request is sent.
  if (file.isEmpty()) return {};
  downloader.SetUrl(url, file);
  downloader.start(priority);
  // A download cut short by the time-out is abandoned and its file deleted.
  const bool ok = downloader.WaitFor(XAppPref::WmsTimeout);
  if (!ok) {
    QFile::remove(file);
    return {};
  }
  return file;
}

}  // namespace

std::string WmtsCapabilitiesUrl(const std::string& address) {
  return CapabilitiesUrl(address, kWmtsRequest);
}

// Uses the file up: it is removed whether or not it parses, so the caller has one try and nothing
// to clean up.
bool ParseCapabilitiesFile(const QString& file, XParserXML& document) {
  const bool parsed = document.Parse(QFile::encodeName(file).toStdString());
  // Everything needed is in the parser now, and a refused file is of no use.
  QFile::remove(file);
  return parsed;
}

// The cleaned address is handed back even when the fetch fails; the caller needs it for
// ReadWmtsDocument, which gives it to the layers.
bool FetchWmtsCapabilities(const std::string& server, std::string& address, XParserXML& document) {
  static TFileDownloader downloader;
  address = TWebAddress::CleanServer(server);
  const QString file = FetchDocument(downloader, address, kWmtsRequest, QThread::HighPriority);
  return !file.isEmpty() && ParseCapabilitiesFile(file, document);
}

// Fails only before the result is touched, when Capabilities or Contents is missing. It returns
// true even if no layer could be used, so a caller that needs layers must look at the list.
bool ReadWmtsDocument(XWmtsCapabilities& result, XParserXML& document, const std::string& address,
                      const std::string& user, const std::string& password, int territories) {
  XParserXML capabilities = document.FindSubParser("/Capabilities");
  if (capabilities.IsEmpty()) return false;
  XParserXML contents = capabilities.FindSubParser("/Capabilities/Contents");
  if (contents.IsEmpty()) return false;

  // The matrix sets are read before the layers, because a layer is kept only once one of them fits
  // it. A set that cannot be read is left out.
  std::vector<XTileMatrixSet> sets;
  for (int k = 0;; k++) {
    XParserXML sub = contents.FindSubParser("/Contents/TileMatrixSet", k);
    if (sub.IsEmpty()) break;
    XTileMatrixSet set;
    if (set.XmlRead(sub, 0)) sets.push_back(std::move(set));
  }
  for (int k = 0;; k++) {
    XParserXML sub = contents.FindSubParser("/Contents/Layer", k);
    if (sub.IsEmpty()) break;
    auto layer = std::make_unique<TWmsCRaster>(address);
    layer->User = user;
    layer->Password = password;
    if (!layer->ReadLayer(sub, 0)) continue;
    // The first set the layer accepts, in document order, is the one it keeps. A layer that
    // accepts none is destroyed with its unique_ptr.
    for (const XTileMatrixSet& set : sets) {
      if (layer->SetTileMatrixSet(set)) {
        result.Layers.push_back(layer.release());
        break;
      }
    }
  }
  result.Server = address;

  if (territories != 0) {
    // The count is taken first because AddTerritoryLayer appends to this same list. Two EPSG:3857
    // layers with the five territories add ten copies, and the loop still ends after the original
    // entries.
    const size_t before = result.Layers.size();
    for (size_t i = 0; i < before; i++) {
      // Refers to the layer object and not to its slot in the vector, so it stays valid when the
      // appended copies make the vector grow.
      const TWmsCRaster& layer = *result.Layers[i];
      if (layer.Projection != "EPSG:3857") continue;
      for (const Territory& t : kTerritories)
        AddTerritoryLayer(result, layer, t.code, layer.Projection + t.suffix);
    }
  }
  return true;
}

bool ReadWmtsCapabilities(XWmtsCapabilities& result, const std::string& server,
                          const std::string& user, const std::string& password, int territories) {
  std::string address;
  XParserXML document;
  if (!FetchWmtsCapabilities(server, address, document)) return false;
  return ReadWmtsDocument(result, document, address, user, password, territories);
}

// Each child of the top layer gives one raster layer per row of kCandidates whose territory meets
// its geographic box, and none when no box meets. True means that the document was read, not that
// layers were found.
bool ReadWmsCapabilities(XWmtsCapabilities& result, const std::string& server,
                         const std::string& user, const std::string& password) {
  static TFileDownloader downloader;
  const std::string address = TWebAddress::CleanServer(server);
  const QString file =
      FetchDocument(downloader, address, "&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities",
                    QThread::NormalPriority);
  if (file.isEmpty()) return false;
  XParserXML parser;
  if (!ParseCapabilitiesFile(file, parser)) return false;
  // A server may answer the 1.3.0 request with the root element of an older WMS version. The root
  // that matched is kept, since the paths below are built on it.
  std::string root = "/WMT_MS_Capabilities";
  XParserXML capabilities = parser.FindSubParser(root);
  if (capabilities.IsEmpty()) {
    root = "/WMS_Capabilities";
    capabilities = parser.FindSubParser(root);
  }
  if (capabilities.IsEmpty()) return false;

  // PNG when the server offers it, else its first format.
  XParserXML getMap = capabilities.FindSubParser(root + "/Capability/Request/GetMap");
  std::string format = XmlUnescape(getMap.ReadNode("/GetMap/Format"));
  std::vector<std::string> formats;
  getMap.ReadArrayNode("/GetMap/Format", formats);
  for (const std::string& f : formats)
    if (XmlUnescape(f) == "image/png") format = "image/png";

  // Metres per pixel: 0.5, then the powers of two from 1 to 32768, seventeen values in all.
  std::vector<double> resolutions = {0.5};
  for (int j = 0; j <= 15; j++) resolutions.push_back(double(1 << j));

  XParserXML top = capabilities.FindSubParser(root + "/Capability/Layer");
  std::vector<XParserXML> layers;
  top.FindAllSubParser("/Layer/Layer", layers);
  for (XParserXML& sub : layers) {
    const std::string name = XmlUnescape(sub.ReadNode("/Layer/Name"));
    XParserXML styleNode = sub.FindSubParser("/Layer/Style", 0);
    // Only the first style is used; a layer without one gets an empty style name.
    const std::string style =
        styleNode.IsEmpty() ? std::string() : XmlUnescape(styleNode.ReadNode("/Style/Name"));
    XFrame box;
    XParserXML latLon = sub.FindSubParser("/Layer/LatLonBoundingBox", 0);
    if (!latLon.IsEmpty()) {
      box.Xmin = latLon.ReadNodeAsDouble("/LatLonBoundingBox/minx");
      box.Xmax = latLon.ReadNodeAsDouble("/LatLonBoundingBox/maxx");
      box.Ymax = latLon.ReadNodeAsDouble("/LatLonBoundingBox/maxy");
      box.Ymin = latLon.ReadNodeAsDouble("/LatLonBoundingBox/miny");
    }
    // Four zeros count as no box given, whether the older element is absent or reads as zeros; the
    // box is then taken from the element of WMS 1.3.0.
    if (box.Xmin == 0. && box.Xmax == 0. && box.Ymin == 0. && box.Ymax == 0.) {
      XParserXML geo = sub.FindSubParser("/Layer/EX_GeographicBoundingBox", 0);
      box.Xmin = geo.ReadNodeAsDouble("/EX_GeographicBoundingBox/westBoundLongitude");
      box.Xmax = geo.ReadNodeAsDouble("/EX_GeographicBoundingBox/eastBoundLongitude");
      box.Ymax = geo.ReadNodeAsDouble("/EX_GeographicBoundingBox/northBoundLatitude");
      box.Ymin = geo.ReadNodeAsDouble("/EX_GeographicBoundingBox/southBoundLatitude");
    }
    for (const Candidate& c : kCandidates) {
      if (!box.Intersect(XGeoPref::GeoFrame(c.territory))) continue;
      auto layer = std::make_unique<TWmsCRaster>(address);
      layer->User = user;
      layer->Password = password;
      layer->Layer = name;
      layer->Format = format;
      layer->Style = style;
      layer->Projection = c.crs;
      layer->Resolutions = resolutions;
      // CRS:84 is measured in degrees, so the steps are converted: 0.5 m becomes about 0.0000045
      // degrees per pixel.
      if (c.geographic)
        for (double& r : layer->Resolutions) r /= kMetresPerDegree;
      // The bounds are the whole frame of the candidate, not the layer's own box, which only
      // decided the match.
      layer->Bounds = c.geographic ? XGeoPref::GeoFrame(c.frame) : XGeoPref::ProjFrame(c.frame);
      layer->CreateCache();
      result.Layers.push_back(layer.release());
    }
  }
  result.Server = address;
  return true;
}

// Adds a copy that shares the original's link, matrix set and resolutions, and differs in its
// projection label and in bounds cut to one territory. The fields are copied one by one, so a new
// field of TWmsCRaster that matters here must be added by hand. The result takes the copy over.
void AddTerritoryLayer(XWmtsCapabilities& result, const TWmsCRaster& layer, int code,
                       const std::string& crs) {
  auto copy = std::make_unique<TWmsCRaster>(layer.Server);
  copy->Layer = layer.Layer;
  copy->Format = layer.Format;
  copy->Style = layer.Style;
  copy->User = layer.User;
  copy->Password = layer.Password;
  copy->Referer = layer.Referer;
  copy->Resolutions = layer.Resolutions;
  copy->TileWidth = layer.TileWidth;
  copy->TileHeight = layer.TileHeight;
  copy->Link = layer.Link;
  copy->MatrixSet = layer.MatrixSet;
  copy->IsWmts = layer.IsWmts;
  copy->Projection = crs;
  const XFrame geo = XGeoPref::GeoFrame(code);
  XWebMercator mercator;
  XFrame frame;
  // Two corners are enough, since in Web Mercator X depends on longitude alone and Y on latitude
  // alone. If the projection cannot be set up, the frame stays as constructed and the layer is
  // still added.
  if (mercator.SetProjection(ProjRGF93, ProjWebMercator)) {
    mercator.ConvertDeg(geo.Xmin, geo.Ymin, &frame.Xmin, &frame.Ymin);
    mercator.ConvertDeg(geo.Xmax, geo.Ymax, &frame.Xmax, &frame.Ymax);
  }
  copy->Bounds = frame;
  copy->CreateCache();
  result.Layers.push_back(copy.release());
}
