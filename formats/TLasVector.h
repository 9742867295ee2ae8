// A block of a LAS point cloud: a run of consecutive points of the file (1000, the
// last block fewer) that keeps only its first point index, its point count, its frame
// and its Z range. Its points are read again from the file whenever it is drawn or
// queried, thinned by the point step, filtered by the class filter and coloured by the
// display mode, and released after use.
//
// The display settings are shared by every LAS source of the process: the panel that
// chooses them runs in the GUI thread while the render thread draws, so each is an
// atomic value and a load takes one snapshot of them (TLasLoadSettings). The queries
// (nearest point, information page, elevation grid) read with settings of their own
// into buffers of their own, never through a block's arrays or the drawing's step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XGeoPoint.h"

class TLasFile;

// Display modes: the colour given to each loaded point.
enum TLasViewMode : int {
  TLasViewIntensity = 0,
  TLasViewClassification = 1,
  TLasViewColor = 2,
  TLasViewElevation = 3,
  TLasViewPage = 4  // the information page's intensity colours
};

// What one load reads and how it colours: keep one point in `step`, only the points
// of class `classFilter` (all when negative), colours by `mode` (none when negative)
// with the elevation ramp over [zmin, zmax].
struct TLasLoadSettings {
  uint32_t step = 1;
  int mode = -1;
  int classFilter = -1;
  double zmin = 1e99;
  double zmax = -1e99;
};

class TLasVector : public XGeoMPoint3D {
 public:
  // A block of `count` points of the file from point `first`; frame and Z range are
  // set by the reader.
  TLasVector(TLasFile* file, uint64_t first, uint32_t count);
  ~TLasVector() override;

  // Display settings.
  static void SetViewMode(int mode);
  static int ViewMode();
  // A class number (0 to 255), or a negative value for every class.
  static void SetClassif(int cls);
  static int Classif();
  // Keep one point in step; 0 lets PrepareDraw choose.
  static void SetPointStep(uint32_t step);
  static uint32_t PointStep();
  // The step of the block being drawn, set by PrepareDraw.
  static uint32_t CurrentStep();
  // The elevation range of the colour ramp: back to empty (1e99, -1e99), and widened
  // by every file opened.
  static void ResetZRange();
  static void WidenZRange(double zmin, double zmax);
  static void ElevationRange(double& zmin, double& zmax);
  // The settings of a drawing load, as they stand.
  static TLasLoadSettings DisplaySettings();

  // Colours, as words 0xRRGGBB: the 256 colours of the elevation ramp, lowest first.
  static const uint32_t* RampTable();
  static uint32_t RampColor(int index);
  // Ramp index of z over [zmin, zmax]: 255 (z - zmin) / (zmax - zmin + 0.01), to the
  // nearest integer (halves up), within 0..255. For t >= 1 the integer part of t is
  // its floor, so the rounding needs no floor call (this runs once a point drawn).
  static int RampIndex(double z, double zmin, double zmax) {
    const double t = 255.0 * (z - zmin) / (zmax - zmin + 0.01) + 0.5;
    if (!(t >= 1.0)) return 0;
    return t >= 255.0 ? 255 : int(t);
  }
  // Colour of a class number; classes without a colour of their own are black.
  static uint32_t ClassColor(unsigned cls);
  // Colour of 16-bit red, green and blue: the values when all are at most 255, else
  // the high byte of each.
  static uint32_t RgbColor(uint16_t red, uint16_t green, uint16_t blue);

  std::string Name() const override { return "LAS"; }
  XGeoMap* Map() const override;
  // The information page, from points of its own in intensity colours.
  bool WriteHtml(std::ostream& out) override;
  // The loaded count, else N / current step (at least 1).
  uint32_t NbPt() const override;
  // The header pairs of the file.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // Reads the block's points with the display settings; false when none is kept.
  bool LoadGeom() override;
  void Unload() override;
  // Chooses the current step: the chosen one, else about one point per 16 pixels of
  // the block's frame at the pixel size.
  bool PrepareDraw(const double& pixelSize) override;
  // The nearest point of the block, read at step 1 into buffers of its own; false
  // when p lies outside the frame (bounds included) or nothing is read.
  bool FindNearest(const XPt2D& p, double& z, double& dist) override;
  bool HasPointColors() const override { return true; }
  int PointColor(uint32_t i) const override;

  // The Z range is the block's own and outlives the loads.
  double ZMin() const override { return m_ZRange[0]; }
  double ZMax() const override { return m_ZRange[1]; }
  double* ZRange() const override { return const_cast<double*>(m_ZRange); }
  void SetZRange(double zmin, double zmax);

  TLasFile* File() const { return m_File; }
  uint64_t First() const { return m_First; }
  uint32_t Count() const { return PtCount; }
  uint32_t Loaded() const { return m_Loaded; }

 protected:
  // The points of the block as one load reads them: at most `capacity` kept points
  // packed from slot 0 (colors may be null), the GPS range of the kept points in gps
  // when given. The block's run of the file here; other cuts read their own runs.
  virtual uint32_t ReadPoints(uint32_t capacity, double* xy, double* z, uint32_t* colors,
                              const TLasLoadSettings& settings, double* gps);
  // The slots a load at that step allocates: N / step, at least 1.
  virtual uint32_t Capacity(uint32_t step) const;
  // A block of the same points, for the information page.
  virtual std::unique_ptr<TLasVector> NewPage() const;
  // Sets the current step: the chosen one, else about one point per `pixels` pixels
  // of the block's frame at the pixel size.
  static void ChooseStep(double points, const XFrame& frame, double pixelSize, double pixels);

  TLasFile* m_File;
  uint64_t m_First;
  std::unique_ptr<uint32_t[]> m_Colors;
  uint32_t m_Loaded = 0;
  double m_ZRange[2] = {9e99, -9e99};
  // The information page's copy of a block: intensity colours, and the dates of its
  // own points.
  bool m_bPage = false;
  double m_GpsRange[2] = {9e99, -9e99};
};
