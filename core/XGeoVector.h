// Base of every object a class holds: points, lines, polygons, their multi-part and 3D
// forms, the format records, the in-memory objects, rasters and DTM grids. Frame, vertex
// count and part count are valid at all times; the vertices exist only between LoadGeom
// (or LoadGeom2D) and Unload, so that data far larger than memory can be drawn and
// queried. Whoever reads vertices asks IsLoaded first, loads when needed and unloads
// only what it loaded (XGeoLoad does exactly that).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "XBase.h"
#include "XFrame.h"
#include "XGeoObject.h"
#include "XPt2D.h"
#include "XPt3D.h"

class XGeoClass;
class XGeoMap;
class XGeoRepres;

// Geometry kind answered by XGeoVector::TypeVector.
enum XGeoVectorType : int {
  XGeoVectorNull = 0,
  XGeoVectorPoint2D = 1,
  XGeoVectorPoint3D = 2,
  XGeoVectorMPoint2D = 3,
  XGeoVectorMPoint3D = 4,
  XGeoVectorLine2D = 5,
  XGeoVectorLine3D = 6,
  XGeoVectorMLine2D = 7,
  XGeoVectorMLine3D = 8,
  XGeoVectorPoly2D = 9,
  XGeoVectorPoly3D = 10,
  XGeoVectorMPoly2D = 11,
  XGeoVectorMPoly3D = 12,
  XGeoVectorRaster = 13,
  XGeoVectorDtm = 14
};

// One polygon of a grouped multi-ring object (XGeoVector::GroupRings): the part index
// of its outer ring and those of its holes, in part order.
struct XGeoPolygonRings {
  uint32_t Outer = 0;
  std::vector<uint32_t> Holes;
};

class XGeoVector : public XGeoObject {
 public:
  XGeoVector();
  ~XGeoVector() override;
  // An object is owned by one source and may own its style: it is never copied.
  XGeoVector(const XGeoVector&) = delete;
  XGeoVector& operator=(const XGeoVector&) = delete;

  int ObjectType() const override { return XGeoObjectVector; }
  // The object's own bit and, when it has a class in a layer, those of the class and layer.
  bool Selectable() const override;
  // Deletes the previous own representation when it is owned by the object.
  void SetRepres(XGeoRepres* repres) override;
  // The own representation, else the class's, else null.
  XGeoRepres* Repres() override;
  // The <xgeovector> element; writes what Pt, Z and Part answer, without loading.
  bool XmlWrite(std::ostream& out) const override;
  // p lies in the frame widened by d, bounds included.
  bool IsNear(const XPt2D& p, double d) override;
  // The information page: theme, class, attributes, measures, vertices and GeoJSON.
  bool WriteHtml(std::ostream& out) override;

  virtual XGeoMap* Map() const { return nullptr; }

  // Geometric tests (the closed-surface ones answer false for open geometries).
  virtual bool IsIn(const XPt2D& p);
  virtual bool IsInRadius(const XPt2D& p, double d);
  virtual bool IntersectSegment(const XPt2D& a, const XPt2D& b);
  virtual bool ContainsFrame(const XFrame& f);
  virtual bool IntersectFrame(const XFrame& f);
  virtual bool IsEndPoint(const XPt2D& p);
  // 3 same edge, -1 collinear with a shared end, 1 crossing, 2 shared end only, 0 none.
  virtual int SegmentRelation(const XPt2D& a, const XPt2D& b, double tol);
  virtual bool FindPoint(const XPt2D& p, uint32_t& index, double tol);

  // Geometry access; vertices, Z and parts are valid only while loaded.
  virtual int TypeVector() const { return XGeoVectorNull; }
  virtual uint32_t NbPt() const { return 0; }
  virtual XPt2D Pt(uint32_t i) const;
  virtual double* Pts() const { return nullptr; }
  virtual double Z(uint32_t i) const;
  virtual double* Zs() const { return nullptr; }
  virtual double* ZRange() const { return nullptr; }
  virtual uint32_t NbPart() const { return 0; }
  virtual int Part(int i) const;
  virtual int* Parts() const { return nullptr; }
  virtual bool Is3D() const { return false; }
  virtual bool IsClosed() const { return false; }
  virtual double PixelSize() const { return 10.0; }

  // Attributes travel as one list: name, value, name, value...
  virtual std::string FindAttribute(const std::string& name, bool lower) const;
  // Replaces the value of the named attribute; answers what WriteAttributes answers.
  virtual bool UpdateAttribute(const std::string& name, const std::string& value, bool lower);
  virtual bool ReadAttributes(std::vector<std::string>& list) const;
  virtual bool WriteAttributes(const std::vector<std::string>& list);

  // On-demand geometry.
  virtual bool LoadGeom() { return false; }
  virtual bool LoadGeom2D() { return LoadGeom(); }
  virtual void Unload() {}
  virtual bool IsLoaded() const { return false; }
  virtual bool PrepareDraw(const double& pixelSize);
  virtual std::string TypeString() const;
  // The object as a GeoJSON Feature (kinds 1 to 12; false for the others or when the
  // geometry cannot be loaded); the attributes of list when given, else its own.
  virtual bool WriteGeoJson(std::ostream& out, const std::vector<std::string>* list);
  // The GeoJSON geometry type of a type code ("Point" ... "MultiPolygon"); null for the
  // codes without one (none, raster, DTM grid).
  static const char* GeoJsonType(int type);

  // Data tests of vertices and heights. They answer true when the object passes; a
  // failed test gives the place in its output argument.
  // Heights at or under zlimit, or a jump between consecutive heights above three
  // standard deviations (where = the vertex after the jump, Z = the jump).
  virtual bool FindZAberrant(XPt3D& where, double zlimit);
  // Every height at least 0.001; else source names the origin of the data (the
  // attribute "SOURCE", "inconnue" when there is none).
  virtual bool CheckNoZ(std::string& source);
  // Fills heights under 0.1 of a 3D line in the loaded arrays, linearly along the path
  // between the present heights around each run; the geometry stays loaded.
  virtual bool InterpolateZ();
  // A vertex met twice (the last vertex and a part's closing vertex excepted; with
  // adjacent, two equal consecutive vertices count too).
  virtual bool FindAutoIntersection(XPt2D& where, bool adjacent);
  // A vertex equal to the one before it within a part.
  virtual bool FindDoublon(XPt2D& where);

  // Measures.
  virtual double Length();
  virtual double Length3D();
  virtual double LengthMinMax(double& shortest, double& longest);
  virtual double Area();
  virtual double Slope(double& min, double& max);
  virtual double SlopeStat(double& min, double& max);
  virtual double Denivele(double& climb, double& descent);
  // Heights every step along the line (missing heights filled first), appended to out.
  virtual bool SampleZ(std::vector<double>& out, double step);
  // The vertices with points every step along each segment, Z 0 (out emptied first).
  virtual bool Densify3D(std::vector<XPt3D>& out, double step);

  // Representative points.
  virtual uint16_t Importance() const { return 10; }
  virtual XPt2D LabelPosition(uint16_t* angle);
  virtual XPt2D Centroid();
  virtual XPt2D CentroidFiltered(double d);
  virtual XPt2D InteriorPoint();
  virtual XPt2D LabelPoint(double d);
  virtual XPt2D NamePosition() const;
  virtual double ZAt(const XPt2D& p);
  virtual bool FindNearest(const XPt2D& p, double& z, double& dist);
  virtual bool ShowName() const { return false; }
  // Number of vertices in f (bounds included) with a present Z, with their extremes
  // and mean; 0 and three no-data values when there is none.
  virtual uint32_t ZInFrame(const XFrame& f, double& zmax, double& zmin, double& zmean);
  // Mean of the present heights; no-data when there is none.
  virtual double ZMean();
  // Hit test in a projected 3D view; the fourth argument is not read.
  virtual bool IsNear3D(const XPt2D& p, double d, const XFrame& f, double ignored, double zref,
                        const XPt3D& u, const XPt3D& v, double zscale);
  virtual bool Simplify(std::vector<XPt2D>& out, uint32_t n);
  virtual bool FilterByAngle(std::vector<XPt2D>& out, double tol);
  virtual bool CrossingsAtY(std::vector<double>& out, double y, double tol);
  // Coverage mask, width x height bytes row by row from the top, freed with delete[].
  virtual bool Rasterize(double res, double& x0, double& y0, uint32_t& width, uint32_t& height,
                         uint8_t*& mask);
  virtual bool HasPointColors() const { return false; }
  virtual int PointColor(uint32_t i) const;

  // Vertex range [first, end) of part p, clamped to the vertex count. Geometries
  // without parts (points, multipoints) have no part and so no edge.
  void PartRange(uint32_t p, uint32_t& first, uint32_t& end) const;
  // The parts of a loaded surface grouped into polygons, as every writer of a format
  // with polygons and holes needs them: a part whose first vertex lies inside (or on a
  // vertex of) an odd number of the other parts is a hole of the smallest outer part
  // that holds it; every other part, an empty one included, is the outer ring of a
  // polygon. A hole that no outer part holds (overlapping parts) stands as a polygon
  // of its own. Polygons come in the order of their outer parts, each one's holes in
  // part order, so a single-ring object and an outer ring followed by its holes give
  // one polygon. Empty when the object has no part; call it while loaded (XGeoLoad).
  std::vector<XGeoPolygonRings> GroupRings() const;

  XGeoClass* OwnerClass = nullptr;  // the class that lists the object, not owned
  XGeoRepres* OwnRepres = nullptr;  // own style; deleted with the object when owned

 protected:
  // The class, when it belongs to a layer; else null.
  XGeoClass* ClassInLayer() const;
  // Fixed notation, 6 decimals for geographic frames (Xmax and Ymax below 180), else 2.
  void SetCoordFormat(std::ostream& out) const;
  // Rows of the information page's tables: a name and a text (both escaped), and a
  // measure with its unit.
  static void HtmlRow(std::ostream& out, const std::string& name, const std::string& value);
  static void HtmlMeasureRow(std::ostream& out, const char* label, double value, const char* unit);
  // The click test of surfaces: the frame test, then IsIn.
  bool IsNearSurface(const XPt2D& p, double d) { return XGeoVector::IsNear(p, d) && IsIn(p); }

 private:
  bool IsInRing(uint32_t first, uint32_t end, const XPt2D& p, bool& onVertex) const;
  void WriteGeoJsonPosition(std::ostream& out, uint32_t i) const;
  void WriteGeoJsonRing(std::ostream& out, uint32_t first, uint32_t end) const;
  void WriteGeoJsonPolygons(std::ostream& out) const;
};

// Load bracket: loads the object's geometry when it is not loaded (LoadGeom, or
// LoadGeom2D when X and Y suffice) and, when it goes out of scope, unloads only what
// it loaded itself, so that the caller's load state is left as found.
class XGeoLoad {
 public:
  explicit XGeoLoad(XGeoVector* object, bool xyOnly = false);
  ~XGeoLoad();
  XGeoLoad(const XGeoLoad&) = delete;
  XGeoLoad& operator=(const XGeoLoad&) = delete;
  // The geometry is available.
  bool Ok() const { return m_bOk; }

 private:
  XGeoVector* m_Object;
  bool m_bLoadedHere = false;
  bool m_bOk = false;
};

// Sort predicates on object lists: west to east, and longest first.
bool CompareXmin(XGeoVector* a, XGeoVector* b);
bool CompareLengthDesc(XGeoVector* a, XGeoVector* b);

// Storage of the X, Y arrays of the multipoint and line classes: PtCount vertices,
// X then Y of each, allocated with new[] by the loaders and freed with delete[].
class XGeoXYArray {
 public:
  uint32_t PtCount = 0;       // number of vertices, valid while unloaded too
  double* XYArray = nullptr;  // 2 x PtCount doubles; null while unloaded

 protected:
  XGeoXYArray() = default;
  ~XGeoXYArray() { FreeXY(); }
  XGeoXYArray(const XGeoXYArray&) = delete;
  XGeoXYArray& operator=(const XGeoXYArray&) = delete;
  // Vertex i when i < n and the array is present, else the no-data point.
  XPt2D XYPoint(uint32_t i, uint32_t n) const;
  void FreeXY();
};

// Storage of the Z arrays of the 3D multipoint and line classes. The Z range goes with
// the arrays: the range is absent while unloaded.
class XGeoZArrays {
 public:
  double* ZArray = nullptr;       // one Z per vertex; null while unloaded
  double* ZRangeArray = nullptr;  // smallest and largest Z; null while not given or unloaded

 protected:
  XGeoZArrays() = default;
  ~XGeoZArrays() { FreeZ(); }
  XGeoZArrays(const XGeoZArrays&) = delete;
  XGeoZArrays& operator=(const XGeoZArrays&) = delete;
  double ZValue(uint32_t i, uint32_t n) const;
  double ZRangeMin() const { return ZRangeArray != nullptr ? ZRangeArray[0] : XGEO_NO_DATA; }
  double ZRangeMax() const { return ZRangeArray != nullptr ? ZRangeArray[1] : XGEO_NO_DATA; }
  void FreeZ();
};
