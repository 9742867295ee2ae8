// DIMAP documents of the cadastral-parcel product, one per cadastral sheet (".xgi",
// also read under ".xgv"): the sheet's identity, its coordinate system, the
// georeference of the sheet image, a plane Helmert similarity and a list of tie points
// pairing a position in the sheet's data with its position in the coordinate system.
// The map owns the tie points it reads and carries the tools that work on them: the
// Helmert similarity, the conversion of the old Lambert zones into Lambert II extended,
// a triangulation of the positions and the field of displacements it gives over a
// polygon or a frame, and a leave-one-out check of the tie points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "XDelaunay.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"
#include "XLambert.h"
#include "XPt2D.h"
#include "XPt3D.h"

class XError;
class XFrame;
class XGeoClass;
class XGeodConverter;
class XParserXML;
class XWait;
class XDimapFNZ;

// A tie point. Its frame holds the position in the coordinate system.
class XDimapFNZTiePt : public XGeoPoint2D {
 public:
  explicit XDimapFNZTiePt(XDimapFNZ* owner);
  ~XDimapFNZTiePt() override;

  std::string Name() const override { return Id; }
  XGeoMap* Map() const override;
  // Insee, Section, Feuille, Id, Type, Enabled, DATA_X, DATA_Y, DeltaX, DeltaY (data
  // minus position); numbers with two decimals.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  bool LoadGeom() override { return true; }
  void Unload() override {}
  bool IsTiePoint() const override { return true; }
  XPt3D TiePoint() const override { return Residual; }

  virtual std::string Type() const { return PointType; }
  // In use: Enabled is "YES" exactly.
  virtual bool IsEnabled() const { return Enabled == "YES"; }
  // Reads the index-th "Tie_Point" element from the parser's start node; false when
  // there is none.
  virtual bool XmlReadTiePoint(XParserXML* parser, int index);

  // The data position becomes x0 + k (x cos t - y sin t), y0 - k (x sin t + y cos t).
  void ApplyHelmert(double x0, double y0, double theta, double k);
  // Converts the data position and the position with the converter's pair; a point
  // the converter refuses keeps its coordinates (false).
  bool Convert(XGeodConverter* converter);

  XPt2D Position() const { return XPt2D(Bounds.Xmin, Bounds.Ymax); }
  XPt2D DataPosition() const { return XPt2D(DataX, DataY); }
  void SetPosition(double x, double y) { Bounds = XFrame(x, y, x, y); }

  XDimapFNZ* Owner = nullptr;  // the map that read the point, not owned
  std::string Id;
  std::string PointType;  // as written, such as "GCP"
  std::string Enabled;    // "YES" when the point is in use
  double DataX = 0.0;     // position in the sheet's data
  double DataY = 0.0;
  XPt3D Residual;  // displacement found by CheckTiePoints
};

class XDimapFNZ : public XGeoMap {
 public:
  XDimapFNZ();
  ~XDimapFNZ() override;

  // Reads the document; false, with code 7 to the sink, when it cannot be parsed or
  // has no Dimap_Document element. Missing elements read as "" or 0, but missing
  // Helmert elements keep the values of the constructor.
  bool Read(const char* path, XError* error = nullptr);
  // Applies the Helmert similarity to the data position of every tie point; true.
  bool ApplyHelmert();
  // Converts the tie points from the document's Lambert zone (codes 27561 to 27564 and
  // 27591 to 27594, case ignored) into Lambert II extended. A document already in
  // Lambert II extended (27572) needs nothing: true. Any other code converts nothing
  // and gives false, as does a point the converter refuses.
  bool ConvertTiePoints();
  // Makes cls the class of every tie point and lists them in it; the number of objects.
  int SetClass(XGeoClass* cls);
  // Triangulates the positions; false, leaving no triangulation, with fewer than three
  // distinct positions or when no triangle can be built.
  bool Triangulate();
  // One displacement line, from each sample (x, y) of a grid of the given step over
  // the polygon's frame that lies inside the polygon and a triangle, to its data
  // position through the triangle's affinity; each line goes to cls and target. Only
  // the part of the frame that the tie points cover is sampled, one row at a time with
  // a step of progress and a check for cancel. False without a triangulation, for a
  // step not above 0, without a target, when cancelled, and, with an Error
  // "XDimapFNZ::ComputeDisplacements" to the sink, for a frame that is not finite
  // (code 10) or a step that would give more than 2^31 samples along a side (code 2).
  bool ComputeDisplacements(XGeoMap* target, XGeoClass* cls, XGeoVector* polygon, double step,
                            XWait* wait = nullptr, XError* error = nullptr);
  // The same over a frame, without the inside test.
  bool ComputeDisplacementsInFrame(XGeoMap* target, XGeoClass* cls, const XFrame& frame,
                                   double step, XWait* wait = nullptr, XError* error = nullptr);
  // Leave-one-out check of the enabled points that are not "GCP": each one's data
  // position goes through the affinity, from data positions to positions, of the
  // triangle of the others that holds it; the difference to its position is its
  // residual. Points without triangulation or triangle are skipped. True.
  bool CheckTiePoints(std::vector<XPt2D>& locations, std::vector<XPt2D>& residuals);

  // The tie points, in map order.
  std::vector<XDimapFNZTiePt*> TiePoints() const;

  std::string HorizontalCsCode;  // the coordinate system code as written ("epsg:27592")
  XLambert Converter;            // used by ConvertTiePoints
  double UlxMap = 0.0;           // ground position of the sheet image's upper-left corner
  double UlyMap = 0.0;
  double XDim = 0.0;  // ground size of one pixel of the sheet image
  double HelmertX0 = 0.0;
  double HelmertY0 = 0.0;
  double HelmertK = 1.0;
  double HelmertTheta = 0.0;  // radians
  std::string Insee;          // municipality code
  std::string Section;        // cadastral section
  std::string NumFeuille;     // sheet number
  // Triangulation of the tie points' positions (never null).
  std::unique_ptr<XDelaunay> Triangulation;

 private:
  // The sampling of both displacement functions; polygon may be null.
  bool Displacements(XGeoMap* target, XGeoClass* cls, XGeoVector* polygon, const XFrame& frame,
                     double step, XWait* wait, XError* error);
};
