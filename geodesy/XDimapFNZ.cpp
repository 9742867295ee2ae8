/*
 * Reads a cadastral sheet's DIMAP document into a map of tie points, then transforms, triangulates
 * and checks those points. Read comes first and fills the fields that the other steps use:
 * ApplyHelmert rewrites the data positions, ConvertTiePoints rewrites both positions of each
 * point, and both work in place. Triangulate must follow any change of the positions and come
 * before the displacement functions, which return false without triangles. Triangulation corners
 * are the tie points themselves, so an affinity uses the data positions they hold at that moment.
 * CheckTiePoints builds its own triangulations and leaves the shared one alone.
 */
#include "XDimapFNZ.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "XError.h"
#include "XFrame.h"
#include "XGeoClass.h"
#include "XGeoMem.h"
#include "XGeodConverter.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XStringTool.h"
#include "XTransfo.h"
#include "XWait.h"

namespace {

const char* const kReadOrigin = "XDimapFNZ::Read";

std::string ReadText(XParserXML& parser, const std::string& path) {
  return XmlUnescape(parser.ReadNode(path));
}

// The affinity of a triangle of tie points: from data positions to positions when
// fromData, else from positions to data positions.
bool TriangleAffinity(const XDelaunay& triangulation, int triangle, bool fromData,
                      XAffinity2D& affinity) {
  XGeoVector* corners[3] = {nullptr, nullptr, nullptr};
  if (!triangulation.Triangle(triangle, &corners[0], &corners[1], &corners[2])) return false;
  std::vector<XPt2D> sources;
  std::vector<XPt2D> targets;
  for (XGeoVector* corner : corners) {
    // The triangulation hands out plain XGeoVector pointers; the cast recovers the tie point,
    // which carries the data position. A corner of another type makes the triangle unusable.
    const XDimapFNZTiePt* point = dynamic_cast<const XDimapFNZTiePt*>(corner);
    if (point == nullptr) return false;
    sources.push_back(fromData ? point->DataPosition() : point->Position());
    targets.push_back(fromData ? point->Position() : point->DataPosition());
  }
  // Estimate takes the arrival points first and the starting points second; swapping them would
  // give the inverse mapping. Three pairs fix the six coefficients of an affinity, unless the
  // starting corners lie on one line.
  return affinity.Estimate(targets, sources);
}

// A triangulation of the points with at least one triangle; false otherwise, the
// triangulation then being left empty by the caller.
bool BuildTriangulation(XDelaunay& triangulation, const std::vector<XDimapFNZTiePt*>& points) {
  for (XDimapFNZTiePt* point : points) triangulation.AddPoint(point);
  // The count is taken from the triangulation and not from the input, so points it did not keep do
  // not help to reach three.
  if (triangulation.Points().size() < 3) return false;
  return triangulation.Triangulate() && triangulation.TriangleCount() > 0;
}

}  // namespace

//-----------------------------------------------------------------------------
// XDimapFNZTiePt
//-----------------------------------------------------------------------------
XDimapFNZTiePt::XDimapFNZTiePt(XDimapFNZ* owner) : Owner(owner), Residual(0.0, 0.0, 0.0) {}

XDimapFNZTiePt::~XDimapFNZTiePt() = default;

XGeoMap* XDimapFNZTiePt::Map() const { return Owner; }

// The list alternates names and values, so its size is twice the number of pairs. A point without
// an owner gives empty sheet fields. With DataX 105.5 and a position X of 100, DeltaX reads 5.50.
bool XDimapFNZTiePt::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  const XPt2D position = Position();
  const std::string pairs[][2] = {
      {"Insee", Owner != nullptr ? Owner->Insee : std::string()},
      {"Section", Owner != nullptr ? Owner->Section : std::string()},
      {"Feuille", Owner != nullptr ? Owner->NumFeuille : std::string()},
      {"Id", Id},
      {"Type", PointType},
      {"Enabled", Enabled},
      {"DATA_X", XFixedText(DataX, 2)},
      {"DATA_Y", XFixedText(DataY, 2)},
      {"DeltaX", XFixedText(DataX - position.X, 2)},
      {"DeltaY", XFixedText(DataY - position.Y, 2)},
  };
  for (const auto& pair : pairs) {
    list.push_back(pair[0]);
    list.push_back(pair[1]);
  }
  return true;
}

bool XDimapFNZTiePt::XmlReadTiePoint(XParserXML* parser, int index) {
  if (parser == nullptr) return false;
  XParserXML tie = parser->FindSubParser("/Tie_Point", index);
  // Leaving before the first assignment keeps the point as it was when the element is missing.
  if (tie.IsEmpty()) return false;
  Id = ReadText(tie, "/Tie_Point/id");
  PointType = ReadText(tie, "/Tie_Point/type");
  Enabled = ReadText(tie, "/Tie_Point/enabled");
  DataX = tie.ReadNodeAsDouble("/Tie_Point/TIE_POINT_DATA_X");
  DataY = tie.ReadNodeAsDouble("/Tie_Point/TIE_POINT_DATA_Y");
  SetPosition(tie.ReadNodeAsDouble("/Tie_Point/TIE_POINT_CRS_X"),
              tie.ReadNodeAsDouble("/Tie_Point/TIE_POINT_CRS_Y"));
  return true;
}

// Both inputs are copied first because DataX is overwritten before DataY is computed. The minus
// sign on y turns the axis over: with x0 = 100, y0 = 200, theta = 0 and k = 2, the data position
// (10, 20) becomes (120, 160). A second call transforms the result again.
void XDimapFNZTiePt::ApplyHelmert(double x0, double y0, double theta, double k) {
  const double x = DataX;
  const double y = DataY;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  DataX = x0 + k * (x * c - y * s);
  DataY = y0 - k * (x * s + y * c);
}

bool XDimapFNZTiePt::Convert(XGeodConverter* converter) {
  if (converter == nullptr) return false;
  double dataX = 0.0, dataY = 0.0, x = 0.0, y = 0.0;
  const XPt2D position = Position();
  // Both conversions go to local variables before anything is stored, so a refusal of the second
  // one cannot leave the point with one position converted and the other not.
  if (!converter->ConvertDeg(DataX, DataY, &dataX, &dataY, 0.0)) return false;
  if (!converter->ConvertDeg(position.X, position.Y, &x, &y, 0.0)) return false;
  DataX = dataX;
  DataY = dataY;
  SetPosition(x, y);
  return true;
}

//-----------------------------------------------------------------------------
// XDimapFNZ
//-----------------------------------------------------------------------------
XDimapFNZ::XDimapFNZ() : Triangulation(std::make_unique<XDelaunay>()) {}

XDimapFNZ::~XDimapFNZ() = default;

// The vector is rebuilt from Objects on each call and holds borrowed pointers: the map keeps the
// points, and other kinds of object in it are passed over.
std::vector<XDimapFNZTiePt*> XDimapFNZ::TiePoints() const {
  std::vector<XDimapFNZTiePt*> points;
  for (XGeoObject* object : Objects) {
    if (object == nullptr || object->ObjectType() != XGeoObjectVector) continue;
    if (XDimapFNZTiePt* point = dynamic_cast<XDimapFNZTiePt*>(object)) points.push_back(point);
  }
  return points;
}

bool XDimapFNZ::Read(const char* path, XError* error) {
  XParserXML parser;
  if (path == nullptr || !parser.Parse(path))
    return XErrorError(error, kReadOrigin, XErrFormat) != 0;
  XParserXML doc = parser.FindSubParser("/Dimap_Document");
  // Up to here no field has been touched, so a file that fails to parse or has another root leaves
  // the map unchanged.
  if (doc.IsEmpty()) return XErrorError(error, kReadOrigin, XErrFormat) != 0;

  Insee = ReadText(doc, "/Dimap_Document/Dataset_Id/PCI/INSEE");
  Section = ReadText(doc, "/Dimap_Document/Dataset_Id/PCI/SECTION");
  NumFeuille = ReadText(doc, "/Dimap_Document/Dataset_Id/PCI/NUM_FEUILLE");
  HorizontalCsCode =
      ReadText(doc, "/Dimap_Document/Coordinate_Reference_System/Horizontal_CS/HORIZONTAL_CS_CODE");
  UlxMap = doc.ReadNodeAsDouble("/Dimap_Document/Geoposition/Geoposition_Insert/ULXMAP");
  UlyMap = doc.ReadNodeAsDouble("/Dimap_Document/Geoposition/Geoposition_Insert/ULYMAP");
  XDim = doc.ReadNodeAsDouble("/Dimap_Document/Geoposition/Geoposition_Insert/XDIM");
  // A missing Helmert element keeps the identity's value: a missing scale read as 0
  // would collapse every data position onto the translation.
  const struct {
    const char* path;
    double* value;
  } helmert[] = {
      {"/Dimap_Document/Geoposition/Geoposition_Helmert/HELMERT_X0", &HelmertX0},
      {"/Dimap_Document/Geoposition/Geoposition_Helmert/HELMERT_Y0", &HelmertY0},
      {"/Dimap_Document/Geoposition/Geoposition_Helmert/HELMERT_THETA", &HelmertTheta},
      {"/Dimap_Document/Geoposition/Geoposition_Helmert/HELMERT_K", &HelmertK},
  };
  for (const auto& element : helmert)
    if (doc.FindNode(element.path)) *element.value = doc.ReadNodeAsDouble(element.path);

  XParserXML points = doc.FindSubParser("/Dimap_Document/Geoposition/Geoposition_Points");
  // A document without a tie point section is still a successful read; the sheet's own fields are
  // already filled.
  if (points.IsEmpty()) return true;
  std::vector<XParserXML> ties;
  points.FindAllSubParser("/Geoposition_Points/Tie_Point", ties);
  for (XParserXML& tie : ties) {
    XDimapFNZTiePt* point = new XDimapFNZTiePt(this);
    // Each parser in ties starts at its own Tie_Point element, hence index 0. A point is deleted
    // here on failure because the map has not received it yet; the points read before it stay, and
    // Read still gives true.
    if (!point->XmlReadTiePoint(&tie, 0)) {
      delete point;
      break;
    }
    AddObject(point);
  }
  return true;
}

bool XDimapFNZ::ApplyHelmert() {
  for (XDimapFNZTiePt* point : TiePoints())
    point->ApplyHelmert(HelmertX0, HelmertY0, HelmertTheta, HelmertK);
  return true;
}

// The converted coordinates replace the old ones while HorizontalCsCode keeps its value, so this
// is to be called once per document read.
bool XDimapFNZ::ConvertTiePoints() {
  const std::string code = XStringTool::AsciiLower(HorizontalCsCode);
  // Lambert II extended already: nothing to convert.
  if (code == "epsg:27572") return true;
  const struct {
    const char* zone;
    const char* carto;
    int projection;
  } zones[] = {
      {"epsg:27561", "epsg:27591", 1},
      {"epsg:27562", "epsg:27592", 2},
      {"epsg:27563", "epsg:27593", 3},
      {"epsg:27564", "epsg:27594", 4},
  };
  int source = 0;
  for (const auto& zone : zones)
    if (code == zone.zone || code == zone.carto) source = zone.projection;
  // 0 marks a code found in neither column; leaving here keeps the tie points untouched.
  if (source == 0) return false;
  if (!Converter.SetProjection(source, 5)) return false;
  bool ok = true;
  // Convert stands before ok in the expression so that it runs for every point. With the operands
  // swapped, the first refusal would stop the conversion of all later points.
  for (XDimapFNZTiePt* point : TiePoints()) ok = point->Convert(&Converter) && ok;
  return ok;
}

int XDimapFNZ::SetClass(XGeoClass* cls) {
  if (cls != nullptr) {
    for (XGeoObject* object : Objects) {
      XGeoVector* vector = dynamic_cast<XGeoVector*>(object);
      if (vector == nullptr) continue;
      vector->OwnerClass = cls;
      cls->AddVector(vector);
    }
  }
  // The count covers all objects of the map, vectors or not, and is returned for a null class too.
  return static_cast<int>(Objects.size());
}

bool XDimapFNZ::Triangulate() {
  // A fresh triangulation, so that positions changed since the last one count.
  Triangulation = std::make_unique<XDelaunay>();
  if (BuildTriangulation(*Triangulation, TiePoints())) return true;
  // A failed build may already have received points; an empty triangulation replaces it, so the
  // displacement functions see no triangles.
  Triangulation = std::make_unique<XDelaunay>();
  return false;
}

bool XDimapFNZ::ComputeDisplacements(XGeoMap* target, XGeoClass* cls, XGeoVector* polygon,
                                     double step, XWait* wait, XError* error) {
  if (polygon == nullptr) return false;
  return Displacements(target, cls, polygon, polygon->Frame(), step, wait, error);
}

bool XDimapFNZ::ComputeDisplacementsInFrame(XGeoMap* target, XGeoClass* cls, const XFrame& frame,
                                            double step, XWait* wait, XError* error) {
  return Displacements(target, cls, nullptr, frame, step, wait, error);
}

bool XDimapFNZ::Displacements(XGeoMap* target, XGeoClass* cls, XGeoVector* polygon,
                              const XFrame& frame, double step, XWait* wait, XError* error) {
  const char* origin = "XDimapFNZ::ComputeDisplacements";
  if (Triangulation->TriangleCount() <= 0) return false;
  // A step of 0 or less (or not a number) would never end the sampling.
  if (!(step > 0.0) || target == nullptr) return false;
  if (!std::isfinite(frame.Xmin) || !std::isfinite(frame.Xmax) || !std::isfinite(frame.Ymin) ||
      !std::isfinite(frame.Ymax))
    return XErrorError(error, origin, XErrCoherence) != 0;
  if (!(frame.Ymax > frame.Ymin) || !(frame.Xmax > frame.Xmin)) return true;

  // Samples outside every triangle give nothing: the rows and columns sampled are those
  // of the frame's lattice (its origin and step) that fall inside the tie points' frame,
  // so that a huge frame costs no more than the tie points' area.
  XFrame covered;
  // The first point's frame starts the union, so that the values of a default XFrame never enter
  // the covered area.
  bool first = true;
  for (XGeoVector* point : Triangulation->Points()) {
    const XFrame f = point->Frame();
    if (first)
      covered = f;
    else
      covered.Union(f);
    first = false;
  }
  // x0 and y0 are the first lattice indices inside the covered area, not coordinates. With
  // frame.Xmin = 0, step = 10 and a covered range of 25 to 62, x0 is 3 and columns is 6 - 3 + 1 =
  // 4: samples at 30, 40, 50 and 60. The lower bound of 0 keeps the start inside the frame.
  const double x0 = std::max(0.0, std::ceil((covered.Xmin - frame.Xmin) / step));
  const double y0 = std::max(0.0, std::ceil((covered.Ymin - frame.Ymin) / step));
  const double xEnd = std::min(frame.Xmax, covered.Xmax), yEnd = std::min(frame.Ymax, covered.Ymax);
  const double columns = std::floor((xEnd - frame.Xmin) / step) - x0 + 1;
  const double rows = std::floor((yEnd - frame.Ymin) / step) - y0 + 1;
  // Zero or negative counts mean that no lattice line crosses the covered area. That is an empty
  // result, not a failure.
  if (!(columns > 0.0) || !(rows > 0.0)) return true;
  // The largest 32-bit int, which keeps the cast of rows for the progress range defined.
  constexpr double kMaxSide = 2147483647.0;
  if (columns > kMaxSide || rows > kMaxSide) return XErrorError(error, origin, XErrRange) != 0;

  // One load of the polygon for every inside test.
  std::unique_ptr<XGeoLoad> load;
  if (polygon != nullptr) {
    load = std::make_unique<XGeoLoad>(polygon);
    if (!load->Ok()) return false;
  }
  const int32_t triangles = Triangulation->TriangleCount();
  // Affinities are estimated when a sample first falls in their triangle and reused afterwards;
  // known also remembers failures, so an unusable triangle is tried once.
  std::vector<XAffinity2D> affinities(static_cast<size_t>(triangles));
  std::vector<signed char> known(static_cast<size_t>(triangles), 0);  // 0 not yet, 1 usable, -1 not

  if (wait != nullptr) wait->SetRange(0, static_cast<int>(rows));
  // Counted loops: far from the frame's origin, y0 + row may no longer move.
  for (double row = 0.0; row < rows; row += 1.0) {
    const double y = frame.Ymin + (y0 + row) * step;
    // The upper edge is excluded. For a frame from 0 to 100 with step 10, fully covered, the count
    // is 11, and the last row, at y = 100, is dropped here.
    if (!(y < frame.Ymax)) break;
    if (wait != nullptr) {
      // Lines added before a cancel stay in target and cls, so a false result does not mean that
      // nothing was produced.
      if (wait->CheckCancel()) return false;
      wait->StepIt();
    }
    for (double column = 0.0; column < columns; column += 1.0) {
      const double x = frame.Xmin + (x0 + column) * step;
      if (!(x < frame.Xmax)) break;
      const XPt2D sample(x, y);
      if (polygon != nullptr && !polygon->IsIn(sample)) continue;
      const int triangle = Triangulation->FindTriangle(x, y);
      if (triangle < 0 || triangle >= triangles) continue;
      if (known[triangle] == 0)
        known[triangle] =
            TriangleAffinity(*Triangulation, triangle, false, affinities[triangle]) ? 1 : -1;
      if (known[triangle] < 0) continue;
      // The affinity was built with fromData false, so it carries a position to its data position,
      // the end of the line.
      const XPt2D moved = affinities[triangle].Direct(sample);

      // The line belongs to this function until target receives it, which is why a failed AddPt
      // has to delete it.
      XGeoMemLine3D* line = new XGeoMemLine3D;
      if (!line->AddPt(x, y, 0.0) || !line->AddPt(moved.X, moved.Y, 0.0)) {
        delete line;
        return false;
      }
      if (cls != nullptr) {
        line->OwnerClass = cls;
        cls->AddVector(line);
      }
      target->AddObject(line);
    }
  }
  return true;
}

bool XDimapFNZ::CheckTiePoints(std::vector<XPt2D>& locations, std::vector<XPt2D>& residuals) {
  std::vector<XDimapFNZTiePt*> checked;
  for (XDimapFNZTiePt* point : TiePoints())
    if (point->IsEnabled() && point->Type() != "GCP") checked.push_back(point);

  // Each point gets a triangulation built without it, otherwise it would be a corner of its own
  // triangle and its residual would vanish. At least four checked points are needed, since three
  // others must form a triangle.
  for (size_t i = 0; i < checked.size(); i++) {
    std::vector<XDimapFNZTiePt*> others;
    for (size_t j = 0; j < checked.size(); j++)
      if (j != i) others.push_back(checked[j]);
    XDelaunay triangulation;
    if (!BuildTriangulation(triangulation, others)) continue;
    XDimapFNZTiePt* point = checked[i];
    const XPt2D data = point->DataPosition();
    const int triangle = triangulation.FindTriangle(data.X, data.Y);
    if (triangle < 0) continue;
    // From data positions to positions: a point that agrees with its neighbours lands
    // on its own position.
    XAffinity2D affinity;
    if (!TriangleAffinity(triangulation, triangle, true, affinity)) continue;
    const XPt2D residual = affinity.Direct(data) - point->Position();
    // Both vectors grow together, so equal indices belong to the same point. They are appended to,
    // not cleared, and a skipped point adds nothing and keeps its earlier Residual.
    locations.push_back(data);
    residuals.push_back(residual);
    point->Residual = XPt3D(residual.X, residual.Y, 0.0);
  }
  return true;
}
