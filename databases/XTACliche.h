// One photo of an aerial survey: its footprint on the ground as a closed polygon, with
// its number, image, time, quality flags, camera style, resolutions and overlaps, and
// the position and angles of the camera. Read from one cliche element of a survey
// index; the footprint always stays in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoPoly.h"
#include "XPt3D.h"

class XParserXML;
class XTAChantier;

class XTACliche : public XGeoPoly2D {
 public:
  // Quality flags, in the order their texts are listed.
  static constexpr int32_t QualityCloud = 2;
  static constexpr int32_t QualityShadow = 32;
  static constexpr int32_t QualityEngine = 4;
  static constexpr int32_t QualityOverExposed = 8;
  static constexpr int32_t QualityUnderExposed = 16;
  static constexpr int32_t QualityGlint = 64;
  static constexpr int32_t QualityDefect = 128;
  // The camera style whose resolution is a scale.
  static constexpr int32_t StyleFilm = 3;

  XTACliche();
  ~XTACliche() override;

  // The photo number.
  std::string Name() const override;
  XGeoMap* Map() const override;
  // Replaces the list with the photo's information pairs; true.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  bool LoadGeom() override { return true; }
  void Unload() override {}
  // The number is drawn at the camera position.
  XPt2D NamePosition() const override { return XPt2D(ModelPosition.X, ModelPosition.Y); }
  bool ShowName() const override { return true; }

  virtual std::string ImageName() const { return Image; }
  // Reads the photo from a parser standing on its cliche element; false when there is
  // none or it has no footprint with at least one vertex. The survey, date and
  // orientation are set by the caller first.
  virtual bool ReadCliche(XParserXML* parser);

  // The heading in degrees: 90 - kappa in degrees, plus 360 when negative.
  double Heading() const;

  XTAChantier* Survey = nullptr;  // the survey that holds the photo, not owned
  uint32_t Number = 0;
  int32_t Quality = 0;  // flags; 0 is good
  std::string Note;
  std::string Image;
  std::string Origin;
  XPt3D TrajectoryPoint;
  uint32_t Section = 0;
  bool NavInterpolated = false;
  bool InZI = false;
  int32_t Style = 0;
  int32_t Sight = 0;
  uint32_t Orientation = 0;  // of the flight's sensor
  uint32_t Date = 0;         // of the flight, DDMMYYYY
  double Time = -1.0;        // HHMMSS with decimal seconds; negative when unknown
  double ResolutionMin = 0.0;
  double ResolutionMean = 0.0;
  double ResolutionMax = 0.0;
  double Overlap = 0.0;
  double OverlapMin = 0.0;
  double OverlapMax = 0.0;
  double SunHeight = 0.0;  // radians
  XPt3D ModelPosition;     // the camera
  double Kappa = 0.0;      // radians
  double Omega = 0.0;
  double Phi = 0.0;

 private:
  // Stores the n vertices and a copy of the first as the closed footprint.
  void SetFootprint(const std::vector<XPt2D>& vertices);
  void ReadModel(XParserXML& model);
  std::string QualityText() const;
};
