// A georeferenced image as an object of the data base (geometry type 13): its
// footprint is the frame, a closed ring of the four corners. The raster keeps the
// stored image size, the bytes a pixel of its 8-bit display form, the ground size of
// a pixel, a rotation in quarter turns, the file name and path, and its display
// context. The displayable form, which reads and draws the image, is TGeoRaster.
//
// The frame: Xmin, Ymax are the upper-left corner of the displayed image; Xmax =
// Xmin + pixel size x displayed width, Ymin = Ymax - pixel size x displayed height.
// Rotations 1 and 3 swap the stored width and height on display.
//
// A raster is drawn by the render threads while the GUI thread shows its information
// or sets its radiometry: every use of its image and its display context holds the
// raster's lock (Lock()), which the radiometry panel takes too while it writes the
// context's fields.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "XGeoRasterContext.h"
#include "XGeoVector.h"

class XGeoRaster : public XGeoVector {
 public:
  XGeoRaster() = default;
  ~XGeoRaster() override;

  std::string Name() const override { return m_Name; }
  void SetName(const std::string& name) override { m_Name = name; }
  std::string Filename() const override { return m_Path; }
  void SetFilename(const std::string& path) override { m_Path = path; }
  bool IntersectFrame(const XFrame& f) override { return Bounds.Intersect(f); }
  int TypeVector() const override { return XGeoVectorRaster; }
  uint32_t NbPt() const override { return 5; }
  // Corners as a closed ring: 0 and 4 (Xmin, Ymax), 1 (Xmax, Ymax), 2 (Xmax, Ymin),
  // 3 (Xmin, Ymin); any other index the no-data point.
  XPt2D Pt(uint32_t i) const override;
  uint32_t NbPart() const override { return 1; }
  bool IsClosed() const override { return true; }
  double PixelSize() const override { return m_dPixelSize; }
  // One pair: "Nom", the file name.
  bool ReadAttributes(std::vector<std::string>& list) const override;

  uint32_t Width() const { return m_nWidth; }
  uint32_t Height() const { return m_nHeight; }
  uint16_t NbByteOut() const { return m_nNbByteOut; }
  int16_t Rotation() const { return m_nRotation; }
  const std::string& Folder() const { return m_Folder; }
  // The displayed size: the stored one, turned for rotations 1 and 3.
  uint32_t RotatedW() const {
    return (m_nRotation == 1 || m_nRotation == 3) ? m_nHeight : m_nWidth;
  }
  uint32_t RotatedH() const {
    return (m_nRotation == 1 || m_nRotation == 3) ? m_nWidth : m_nHeight;
  }

  // Stores the upper-left corner and the pixel size.
  virtual void SetGeoref(double xmin, double ymax, double pixelSize);
  virtual void SetRotation(int16_t rotation);

  // The display context, made on demand (here: never; TGeoRaster makes it).
  virtual bool CreateContext() { return false; }
  void DeleteContext();
  XGeoRasterContext* Context() const { return m_Context; }
  // Scenes copy their context into their band rasters.
  virtual void ApplyContext() {}
  virtual bool AutoLevel(double) { return false; }
  virtual bool AutoLevelChannels(double) { return false; }
  // Every channel gets the gamma with its present levels; the context becomes active.
  virtual bool SetGamma(double gamma);

  void DeleteHisto();
  XGeoRasterHisto* Histo() const { return m_Histo; }
  bool WriteHisto(uint16_t channel, std::ostream& out);
  // Without histograms: the five counts 0 and false (endRatio untouched).
  bool HistoStat(uint16_t channel, uint16_t* first, uint16_t* last, uint16_t* nbStrong,
                 uint16_t* nbWeak, uint16_t* longestWeakRun, double* endRatio, double threshold);

  // The displayed pixel under a ground point of the frame (bounds included): the pixel
  // that holds it, the right and bottom bounds giving the last column and row. False
  // outside the frame.
  bool GroundToPixel(double x, double y, int* col, int* row) const;
  // Upper-left corner of a pixel; false past the stored size.
  bool PixelToGround(uint32_t col, uint32_t row, double* x, double* y) const;

  // The raster's lock, held across every use of its image and its display context.
  std::unique_lock<std::recursive_mutex> Lock() const {
    return std::unique_lock<std::recursive_mutex>(m_Mutex);
  }

 protected:
  // Ymin and Xmax from Xmin, Ymax, the pixel size and the displayed size.
  void UpdateFrame();

  uint32_t m_nWidth = 0;                   // columns as stored (before rotation)
  uint32_t m_nHeight = 0;                  // rows as stored
  uint16_t m_nNbByteOut = 0;               // bytes a display pixel: 1 grey or indexed, 3 RGB
  double m_dPixelSize = 0.;                // ground size of a pixel, in the units of the frame
  std::string m_Name;                      // file name
  std::string m_Path;                      // full path, '/' as separator
  std::string m_Folder;                    // the path without its last component
  int16_t m_nRotation = 0;                 // quarter turns from the stored image to its display
  XGeoRasterContext* m_Context = nullptr;  // owned
  XGeoRasterHisto* m_Histo = nullptr;      // owned
  mutable std::recursive_mutex m_Mutex;
};
