// Reader of JPEG 2000 files of the JP2 family (JP2 and JPX, the first code-stream),
// through the JPEG 2000 layer. Areas are 8-bit display samples (one grey sample or
// R, G, B) whatever the precision; reduced reads decode the resolution level of a
// power-of-two factor, and other factors reduce the next finer level by nearest
// neighbour. Above 8 bits, the float reads give the decoded values themselves.
//
// The georeference comes from the file's boxes: the older GML form in its first XML
// box, the GMLJP2 form under the "gml.data" label, and an embedded GeoTIFF (GeoJP2)
// in the "uuid" box of its own UUID, which wins over the others. Gsd 0 means none.
// The XFile arguments are not used: the layer reads the file itself.
//
// Tiled files are read tile by tile at the level asked: decoded tiles go to the shared
// block cache under the image's key, so that windows, rows and statistics decode each
// tile once, and the one decoder of the file serves every tile. Files of one tile are
// read by regions. The decoder's thread count is the cache's setting.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "XBaseImage.h"
#include "XBlockCache.h"

class XJ2kRegionReader;
class XJ2kMessageLog;

class XJpeg2000Image : public XBaseImage {
 public:
  explicit XJpeg2000Image(const std::string& path);
  ~XJpeg2000Image() override;

  bool IsOpened() const { return m_bOpened; }
  std::string Format() override { return "JP2"; }
  // The tile height of a tiled file; else a band of rows of about 4 MB.
  uint32_t BlockHeight() override;
  std::string XmlMetadata() override { return m_strMetadata; }
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  // Not offered: the layer decodes regions, not rows.
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  // A window past the right or bottom edge keeps its (w / factor) x (h / factor)
  // layout: only the inside is decoded, the rest is white.
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;
  // Above 8 bits the decoded sample values (sign kept, never normalised); else the
  // base's reading of the display samples.
  bool GetFloatArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, float* out,
                    uint32_t* nbSample, uint32_t factor = 1, bool normalise = false) override;

  // Renders the window (x, y, w, h) reduced by `factor` into outW x outH pixels
  // (w x h when either is 0).
  virtual bool ReadRegion(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                          uint32_t factor, uint32_t outW, uint32_t outH);

  uint32_t Precision() const { return m_nPrecision; }
  // What the decoder reported while opening and reading (the last texts).
  std::string Messages() const;
  // The image's key in the block cache.
  uint64_t CacheKey() const { return m_nKey; }

  // Georeference of an XML text in the older GML form (root JPEG2000_GeoLocation)
  // for an image of width x height pixels; false when the text holds none or the
  // pixels are not square.
  static bool GeorefFromGml(const std::string& xml, uint32_t width, uint32_t height, double* xmin,
                            double* ymax, double* gsd);
  // The same for the GMLJP2 form, whose origin is the centre of the first pixel.
  static bool GeorefFromGmlJp2(const std::string& xml, uint32_t width, uint32_t height,
                               double* xmin, double* ymax, double* gsd);

 private:
  // The level that serves a factor; `exact` tells whether it is the factor itself.
  uint32_t LevelOf(uint32_t factor, bool* exact) const;
  void ReadMetadata();
  // w x h pixels at (x, y) of level r, display bytes or floats, white or 0 past the
  // level's edge: from the cached tiles of a tiled file, else decoded as a region.
  bool ReadLevel(uint32_t r, uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* out,
                 bool floats);
  bool ReadTiles(uint32_t r, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                 bool floats);

  bool m_bOpened = false;
  bool m_bTiled = false;
  XBlockCache& m_Cache;
  uint64_t m_nKey = 0;
  std::unique_ptr<XJ2kMessageLog> m_Log;
  std::mutex m_FailedMutex;
  std::set<uint64_t> m_Failed;  // tiles (level kind << 32 | tile) whose decode failed
  std::unique_ptr<XJ2kRegionReader> m_Reader;
  std::string m_strMetadata;
  uint32_t m_nPrecision = 0;
};
