// Compression of an 8-bit image into an ECW file through the ECW compression library
// loaded at run time (TEcwCompressLibrary). One TEcwFile serves one output: it holds
// the image size, the band count, the target compression ratio and the optional
// georeference, and hands the library the pixels line by line, bands interleaved
// within each pixel. Without the library every compression gives false.
#pragma once

#include <QString>

#include <cstdint>

struct XEcwCompressClient;

class TEcwFile {
 public:
  TEcwFile(uint32_t width, uint32_t height, uint16_t bands, double ratio);
  virtual ~TEcwFile();
  TEcwFile(const TEcwFile&) = delete;
  TEcwFile& operator=(const TEcwFile&) = delete;

  // Loads the compression library on first use; true once it is loaded.
  static bool LoadEcwLibrary();
  bool Loaded() const { return m_bLoaded; }

  // Georeference of the output: upper-left corner, pixel size (0 or less: none) and
  // the ECW projection and datum names (null: empty), in degrees or metres.
  void SetGeoref(double x, double y, double resolution, const char* projection, const char* datum,
                 bool degrees = false);

  // Compresses width x height pixels of `bands` bytes each, lines following each other
  // without gaps, from `pixels`. False when the size is 0, the library is missing, a
  // name does not fit its field (15 characters for the projection and the datum) or
  // the library reports an error.
  bool Compress(const char* output, const uint8_t* pixels);
  // The same with each line asked from GetLine.
  bool CompressLines(const char* output);
  // The interleaved pixels of one line, or null to stop with an error.
  virtual const uint8_t* GetLine(uint32_t line);

 private:
  using LineSource = const uint8_t* (*)(void* data, uint32_t line);
  bool Run(const char* output, LineSource source, void* data);
  bool Fill(XEcwCompressClient& client, const char* output) const;
  static int ReadCallback(XEcwCompressClient* client, uint32_t line, float** bands);

  uint32_t m_nWidth;
  uint32_t m_nHeight;
  uint16_t m_nBands;
  double m_dRatio;
  double m_dX = 0.;
  double m_dY = 0.;
  double m_dResolution = 0.;
  bool m_bDegrees = false;
  QString m_strProjection;
  QString m_strDatum;
  bool m_bLoaded = false;
};
