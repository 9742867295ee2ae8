// Helpers of the tiled-layer tests: capabilities documents written from a small
// description, layers read from them, tile images, and the GetTile requests of the
// server's log.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TWmsCRaster.h"
#include "TestTools.h"
#include "WebServer.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XStop.h"

namespace wtest {

// One matrix of a test set, with the layer's limits for it (none when maxCol < minCol).
struct TestMatrix {
  std::string id;
  double resolution = 1.;
  int minCol = 0, maxCol = -1, minRow = 0, maxRow = -1;
  int matrixWidth = 0, matrixHeight = 0;  // 0: the element is left out
};

struct TestLayer {
  std::string identifier = "ortho";
  std::string set = "PM";
  std::string crs = "EPSG:3857";
  std::string format = "image/png";
  double x0 = 0., y0 = 0.;
  int tile = 256;
  std::vector<TestMatrix> matrices;
  // Styles as "id" or "*id" for the default one.
  std::vector<std::string> styles = {"night", "*day"};
  std::string getTile;  // the KVP GetTile address of the operations, when not empty
};

inline std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&#38;";
    else if (c == '<')
      out += "&#60;";
    else
      out += c;
  }
  return out;
}

// A WMTS capabilities document with one layer and its set.
inline std::string WmtsCapabilities(const TestLayer& t) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
      "xmlns:ows=\"http://www.opengis.net/ows/1.1\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.0.0\">\n";
  if (!t.getTile.empty())
    doc +=
        "<ows:OperationsMetadata><ows:Operation name=\"GetTile\"><ows:DCP><ows:HTTP>"
        "<ows:Get xlink:href=\"" +
        XmlText(t.getTile) +
        "\"><ows:Constraint name=\"GetEncoding\"><ows:AllowedValues><ows:Value>KVP"
        "</ows:Value></ows:AllowedValues></ows:Constraint></ows:Get></ows:HTTP></ows:DCP>"
        "</ows:Operation></ows:OperationsMetadata>\n";
  doc += "<Contents>\n<Layer><ows:Title>test</ows:Title><ows:Identifier>" + XmlText(t.identifier) +
         "</ows:Identifier>\n";
  for (const std::string& style : t.styles) {
    const bool isDefault = !style.empty() && style[0] == '*';
    doc += std::string("<Style") + (isDefault ? " isDefault=\"true\"" : "") + "><ows:Identifier>" +
           XmlText(isDefault ? style.substr(1) : style) + "</ows:Identifier></Style>\n";
  }
  doc += "<Format>" + XmlText(t.format) + "</Format>\n<TileMatrixSetLink><TileMatrixSet>" +
         XmlText(t.set) + "</TileMatrixSet><TileMatrixSetLimits>\n";
  for (const TestMatrix& m : t.matrices) {
    if (m.maxCol < m.minCol) continue;
    doc += "<TileMatrixLimits><TileMatrix>" + XmlText(m.id) + "</TileMatrix><MinTileRow>" +
           std::to_string(m.minRow) + "</MinTileRow><MaxTileRow>" + std::to_string(m.maxRow) +
           "</MaxTileRow><MinTileCol>" + std::to_string(m.minCol) + "</MinTileCol><MaxTileCol>" +
           std::to_string(m.maxCol) + "</MaxTileCol></TileMatrixLimits>\n";
  }
  doc += "</TileMatrixSetLimits></TileMatrixSetLink>\n</Layer>\n<TileMatrixSet><ows:Identifier>" +
         XmlText(t.set) + "</ows:Identifier><ows:SupportedCRS>" + XmlText(t.crs) +
         "</ows:SupportedCRS>\n";
  for (const TestMatrix& m : t.matrices) {
    doc += "<TileMatrix><ows:Identifier>" + XmlText(m.id) + "</ows:Identifier><ScaleDenominator>" +
           XRealText(m.resolution / 0.00028) + "</ScaleDenominator><TopLeftCorner>" +
           XRealText(t.x0) + " " + XRealText(t.y0) + "</TopLeftCorner><TileWidth>" +
           std::to_string(t.tile) + "</TileWidth><TileHeight>" + std::to_string(t.tile) +
           "</TileHeight>";
    if (m.matrixWidth > 0)
      doc += "<MatrixWidth>" + std::to_string(m.matrixWidth) + "</MatrixWidth><MatrixHeight>" +
             std::to_string(m.matrixHeight) + "</MatrixHeight>";
    doc += "</TileMatrix>\n";
  }
  doc += "</TileMatrixSet>\n</Contents>\n</Capabilities>\n";
  return doc;
}

// A layer read from the document as the capabilities reader does: the layer element,
// then the first set that serves its link.
inline std::unique_ptr<TWmsCRaster> ReadWmtsLayer(const std::string& server,
                                                  const std::string& document) {
  XParserXML parser;
  if (!parser.ParseBuffer(document)) return nullptr;
  XParserXML contents = parser.FindSubParser("/Capabilities/Contents");
  auto layer = std::make_unique<TWmsCRaster>(server);
  XParserXML element = contents.FindSubParser("/Contents/Layer");
  if (!layer->ReadLayer(element, 0)) return nullptr;
  for (int k = 0;; k++) {
    XParserXML sub = contents.FindSubParser("/Contents/TileMatrixSet", k);
    if (sub.IsEmpty()) return nullptr;
    XTileMatrixSet set;
    if (set.XmlRead(sub, 0) && layer->SetTileMatrixSet(set)) return layer;
  }
}

// PNG bytes of an image.
inline std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A tile of one colour, with a block of noise that makes its PNG about `noise`² × 3
// bytes long.
inline QImage SolidTile(int size, QRgb colour, int noise = 0, uint32_t seed = 1) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  uint32_t x = seed * 2654435761u + 7;
  for (int j = 0; j < noise && j < size; j++)
    for (int i = 0; i < noise && i < size; i++) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      image.setPixel(i, j, qRgb(int(x & 255), int((x >> 8) & 255), int((x >> 16) & 255)));
    }
  return image;
}

// The query parameters of a logged request, decoded.
inline std::map<std::string, std::string> Params(const vtest::WebRequest& request) {
  std::map<std::string, std::string> params;
  const QUrlQuery query(QString::fromStdString(request.query));
  for (const auto& item : query.queryItems(QUrl::FullyDecoded))
    params[item.first.toUpper().toStdString()] = item.second.toStdString();
  return params;
}

// (matrix, column, row) of the GetTile requests of the log.
using TileKey = std::tuple<std::string, int, int>;
inline std::multiset<TileKey> GetTiles(const std::vector<vtest::WebRequest>& requests) {
  std::multiset<TileKey> tiles;
  for (const vtest::WebRequest& request : requests) {
    auto params = Params(request);
    if (params["REQUEST"] != "GetTile") continue;
    tiles.insert(
        {params["TILEMATRIX"], std::stoi(params["TILECOL"]), std::stoi(params["TILEROW"])});
  }
  return tiles;
}

// Sets the program's stop flag once the condition holds (looked at every 10 ms), or
// after `limit` milliseconds so that no test hangs; clears the flag when done with. A
// stop tied to what the test waits for, not to a delay, lands at the same point of a
// drawing however loaded the machine is.
class StopWhen {
 public:
  explicit StopWhen(std::function<bool()> condition, int limit = 20000)
      : thread_([condition = std::move(condition), limit] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
          while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          XStopRequested = true;
        }) {}
  ~StopWhen() {
    if (thread_.joinable()) thread_.join();
    XStopRequested = false;
  }

 private:
  std::thread thread_;
};

// Sets the program's stop flag after a delay, and clears it when done with.
class StopLater : public StopWhen {
 public:
  explicit StopLater(int ms) : StopWhen([] { return false; }, ms) {}
};

// ---- Web Mercator tiles of a smooth raster ----

constexpr double kMercatorHalf = 20037508.342789244;  // half the world's width, metres

// Pixel size of a 256-px tile of zoom z.
inline double MercatorPixel(int z) { return 2. * kMercatorHalf / std::ldexp(256., z); }

// The smooth test raster at a Web Mercator point: a few sine cycles per channel over
// some ten kilometres, opaque.
inline QRgb SmoothColour(double x, double y) {
  const double k = 2. * 3.14159265358979323846;
  return qRgb(int(127.5 + 127. * std::sin(k * x / 6100.)),
              int(127.5 + 127. * std::cos(k * y / 5300.)),
              int(127.5 + 127. * std::sin(k * (x + y) / 8700.)));
}

// Tile (col, row) of zoom z of the smooth raster, 256 px, each pixel its centre's colour.
inline QImage SmoothTile(int z, int64_t col, int64_t row) {
  QImage image(256, 256, QImage::Format_ARGB32);
  const double p = MercatorPixel(z);
  for (int j = 0; j < 256; j++) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(j));
    const double y = kMercatorHalf - (double(row) * 256. + j + 0.5) * p;
    for (int i = 0; i < 256; i++)
      line[i] = SmoothColour(-kMercatorHalf + (double(col) * 256. + i + 0.5) * p, y);
  }
  return image;
}

// Writes into the folder the smooth tiles of zoom z over the Web Mercator frame, with a
// margin of one tile, and gives the routes that serve them ("," after each): route(col,
// row, file) writes one route.
inline std::string SmoothTileRoutes(
    const std::string& folder, int z, double xmin, double ymin, double xmax, double ymax,
    const std::function<std::string(int64_t, int64_t, const std::string&)>& route) {
  const double span = 256. * MercatorPixel(z);
  const int64_t c0 = int64_t(std::floor((xmin + kMercatorHalf) / span)) - 1;
  const int64_t c1 = int64_t(std::floor((xmax + kMercatorHalf) / span)) + 1;
  const int64_t r0 = int64_t(std::floor((kMercatorHalf - ymax) / span)) - 1;
  const int64_t r1 = int64_t(std::floor((kMercatorHalf - ymin) / span)) + 1;
  std::string routes;
  for (int64_t row = r0; row <= r1; row++)
    for (int64_t col = c0; col <= c1; col++) {
      const std::string name =
          "s" + std::to_string(z) + "_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
      vtest::WriteFile(folder + "/" + name, PngBytes(SmoothTile(z, col, row)));
      routes += route(col, row, name) + ",";
    }
  return routes;
}

}  // namespace wtest
