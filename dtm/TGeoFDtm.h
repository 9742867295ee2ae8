// Stand-in of the terrain-model object (geometry type 14) until the terrain models are
// read: it holds what the commands and the drawing ask of one (name, frame, grid step, Z
// range and the path of its float TIFF data file) and imports nothing.
#pragma once

#include <string>

#include "XDtmSource.h"
#include "XGeoVector.h"

class XGeoFDtm : public XGeoVector, public XDtmSource {
 public:
  XGeoFDtm() = default;

  // Reads the terrain model at path, converting it into the float TIFF at tempTif when its
  // format asks for it. No format is read yet: every file is refused.
  virtual bool Import(const std::string& /*path*/, const std::string& /*tempTif*/) { return false; }

  int TypeVector() const override { return XGeoVectorDtm; }
  std::string Name() const override { return m_Name; }
  void SetName(const std::string& name) override { m_Name = name; }
  double PixelSize() const override { return m_dResolution; }
  double* ZRange() const override { return m_Z; }
  std::string DataFilePath() const override { return m_DataFile; }

  // What an import fills in: the frame (Bounds), the grid step, the Z range and the
  // absolute path of the data file.
  void SetResolution(double step) { m_dResolution = step; }
  void SetZRange(double zmin, double zmax) {
    m_Z[0] = zmin;
    m_Z[1] = zmax;
  }
  void SetDataFile(const std::string& path) { m_DataFile = path; }

 protected:
  std::string m_Name;
  std::string m_DataFile;
  double m_dResolution = 1.;
  mutable double m_Z[2] = {0., 0.};
};

class TGeoFDtm : public XGeoFDtm {
 public:
  TGeoFDtm() = default;
};
