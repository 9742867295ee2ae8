// The raster layer of one layer of a tiled map service, in two kinds:
//  - WMTS: tiles addressed by tile matrix, row and column, fetched with GetTile requests;
//  - tiled WMS: square tiles of a grid aligned on multiples of the tile span, fetched
//    with GetMap requests that carry TILED=true, one after the other.
// When the view is drawn, the layer chooses a level from the view's resolution, fetches
// the tiles that cover the visible part into its own bounded cache (TTileCache) through
// the shared tile loop (TTileLoop), assembles them into one image (Image), crops and
// scales it to the visible rectangle and paints it.
//
// The capabilities readers create the layers and fill the public fields; a layer becomes
// a WMTS layer once SetTileMatrixSet has taken a set. Every drawing holds the raster's
// lock, so a printout in the GUI thread and the render thread take turns on one layer.
#pragma once

#include <QImage>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "TGeoRaster.h"
#include "TTileLoop.h"
#include "XTileMatrix.h"

class TTileCache;
class XParserXML;

class TWmsCRaster : public TGeoRaster {
 public:
  // An empty tiled-WMS layer on a server address, cleaned into host, port and path:
  // tiles of 1024 x 1024 pixels, pixel size 1000.
  explicit TWmsCRaster(const std::string& server);
  // Removes the tile cache with its files.
  ~TWmsCRaster() override;

  std::string Name() const override { return Layer; }
  // The information page of the layer; true.
  bool WriteHtml(std::ostream& out) override;
  // "Couche WMC", "Projection", then the frame bounds with two decimals; true.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  bool OpenImage() override { return true; }
  void CloseImage() override {}
  bool PrepareImage() override { return true; }
  // Fetches and paints the part of the layer inside the view (k pixels a CRS unit) on
  // the context's painter, from its top-left corner; false, nothing painted, when
  // nothing is visible or no tile could be had.
  bool Draw(TDeviceContext* dc, const XFrame& view, double k) override;

  // Reads a WMTS Layer element (the index-th "/Layer" of the parser): its identifier,
  // format, default style and matrix set link; tiles become 256 x 256, and the cache
  // is made. False when there is no such element.
  virtual bool ReadLayer(XParserXML& parser, int index = 0);

  // Takes the set when it serves the layer's link: the layer becomes a WMTS layer whose
  // resolutions are those of the matrices that have limits, and whose frame is the
  // extent of the coarsest of them. False, nothing changed, for another set; false,
  // with tiles of 256 x 256 and no resolution, for a set without matrices.
  bool SetTileMatrixSet(const XTileMatrixSet& set);
  // Makes a new, empty cache named after the layer; with two resolutions or more, the
  // pixel size becomes the finest.
  void CreateCache();

  // The WMTS tile loop: Image becomes the part of the layer inside frame at width x
  // height pixels, from the level that the offset picks (see ChooseLevel). False, Image
  // unchanged, when no level fits or no tile was painted.
  bool LoadWmtsTiles(const XFrame& frame, int width, int height, int offset);
  // The tiled-WMS loop, with the same result; true even when no tile was painted.
  bool LoadWmsTiles(const XFrame& frame, int width, int height);

  // The level of the WMTS loop for a wanted resolution t (CRS units a pixel) among the
  // ascending resolutions: offset 0 takes the level one finer than the coarsest level
  // not coarser than t, offset 1 the nearer of its two neighbours (a tie keeps the
  // finer), offset k >= 2 the level k - 2 steps coarser; -1 when t is more than eight
  // times the coarsest resolution or there is none.
  static int ChooseLevel(const std::vector<double>& resolutions, double t, int offset);
  // The level of the tiled-WMS loop: the coarsest not coarser than t, or the next one
  // when t lies past the middle between them; -1 as above.
  static int ChooseWmsLevel(const std::vector<double>& resolutions, double t);

  // The GetTile request of a tile, its values encoded. False, nothing set, when the
  // tile's file is already there.
  bool PrepareTileRequest(const XTileMatrix& matrix, int64_t column, int64_t row,
                          const QString& file, TTileJob& job);
  // The GetMap request of a tiled-WMS tile (bounds taken to the nearest integer). False,
  // nothing set, when the tile's file is already there.
  bool PrepareWmsRequest(const XFrame& tile, const QString& file, TTileJob& job);

  // The cache, for the benchmark's and the tests' figures (null before CreateCache).
  TTileCache* Cache() const { return m_Cache.get(); }

  std::string Server;      // host, port and path
  std::string User;        // given to every download thread; empty: none
  std::string Password;    // never logged
  std::string Referer;     // Referer of WMTS tile requests without user and password
  std::string Layer;       // WMTS layer identifier or WMS layer name; the layer's name
  std::string Projection;  // CRS of the tiled-WMS requests; the set's CRS for WMTS
  std::string Format;      // image MIME type of the requests
  std::string Style;       // STYLES of tiled-WMS requests; STYLE of GetTile ("normal" when empty)
  std::vector<double> Resolutions;  // CRS units a pixel, finest first
  int32_t TileWidth = 1024;
  int32_t TileHeight = 1024;
  QString CacheFolder;
  std::string Request;  // the last tile request built
  QImage Image;         // the image assembled by the last successful tile loop
  XTileMatrixSetLink Link;
  XTileMatrixSet MatrixSet;
  bool IsWmts = false;

 protected:
  // The stop test of the tile loops: the drawing's stop flag.
  static bool StopRequested();
  // Crops the mosaic rectangle and scales it to width x height into Image.
  void CropInto(const QImage& mosaic, double x, double y, double cw, double ch, int width,
                int height);

  std::unique_ptr<TTileCache> m_Cache;
};
