// The raster layer of an XYZ tile server: square images of the spherical Web Mercator
// grid published under "https://" + server + "/" + zoom + "/" + column + "/" + row + "." +
// format. At each drawing the layer picks the zoom level of the view's resolution,
// assembles the tiles of the drawn frame into a mosaic (fetching the missing ones
// through the shared tile loop into its own bounded cache), crops and scales it to the
// frame and resamples it into the projection of the data (TTileResample).
//
// TOsmServer is one server description of the server list (<osm_server> elements).
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TGeoRaster.h"
#include "XFrame.h"

class TTileCache;
class XError;
class XParserXML;
class XTransfo;

struct TOsmServer {
  // Reads the index-th "/osm_server" element: its children name, api_key, format, tileW,
  // tileH, maxZoom and resolFactor; a missing or zero value takes its default ("png",
  // 256, 256, 19, 1.0). False, with the error "TOsmServer::XmlRead" (format) to the
  // sink, when there is no such element.
  bool XmlRead(XParserXML& parser, int index = 0, XError* error = nullptr);

  std::string name;     // the server address: host, optional port and path
  std::string api_key;  // sent with every tile request; empty: none
  std::string format = "png";
  uint16_t tileW = 256;
  uint16_t tileH = 256;
  uint16_t maxZoom = 19;
  double resolFactor = 1.;  // ground size of a tile pixel against a 256-px tile's
};

class TOsmRaster : public TGeoRaster {
 public:
  // The Referer of every tile request: the home page of the public map site of the
  // default tile server.
  static const char* const kReferer;
  // The Web Mercator sphere's radius and the world's width, in metres.
  static constexpr double kRadius = 6378137.0;
  static constexpr double kWorld = 40075016.68557849;

  TOsmRaster(const std::string& server, const std::string& apiKey, const std::string& format,
             int tileWidth, int tileHeight, int maxZoom, double resolFactor);
  // Removes the tile cache with its files.
  ~TOsmRaster() override;

  std::string Name() const override { return Server.toStdString(); }
  // "Serveur", "Format", "Requete" (the last tile request, without its key), "Tile W",
  // "Tile H"; true.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  bool OpenImage() override { return true; }
  void CloseImage() override {}
  bool PrepareImage() override { return true; }
  // Paints the frame's image over the view from its top-left corner, preparing a new
  // one when the frame or the scale changed; false, nothing painted, when no tile came.
  bool Draw(TDeviceContext* dc, const XFrame& frame, double k) override;

  // Image becomes the frame's content, width pixels wide, in the data projection.
  bool PrepareFrame(const XFrame& frame, int width);
  // Mosaic becomes the Web Mercator frame at resolution r (metres a pixel), from the
  // tiles of the zoom level of r; false, Mosaic unchanged, when no tile loaded.
  bool LoadMosaic(const XFrame& mercator, double r);
  // Image becomes the mosaic resampled through the transform.
  bool Resample(XTransfo& transfo);

  // The zoom level of a resolution: the first level whose pixel size is below 1.5 r,
  // else the maximum zoom.
  static int ZoomFor(double r, int maxZoom);

  // The cache, for the tests' figures.
  TTileCache* Cache() const { return m_Cache.get(); }

  QString Server;  // host, port and path
  QString ApiKey;
  QString Format;
  int TileWidth = 256;
  int TileHeight = 256;
  double ResolFactor = 1.;
  int MaxZoom = 19;
  QString CacheFolder;
  QString LastRequest;  // the last tile request built, without its key
  QImage Image;         // the prepared image, in the data projection
  QImage Mosaic;        // the cropped and scaled mosaic, in Web Mercator
  XFrame LastFrame;
  double LastScale = 0.;

 private:
  std::unique_ptr<TTileCache> m_Cache;
};
