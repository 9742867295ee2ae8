// Matching of two versions of an outline: for an object of a departure class and the
// object of an arrival class that stands for the same thing, each part of the first is
// paired with the part of the second whose frame is nearest, homologous vertices are
// found between the two, and the result goes to a MIF/MID pair: one two-point polyline
// per homologous pair (the displacement link) and, on request, two regions per object
// pair holding both outlines densified into corresponding points.
//
// A vertex is characteristic when its angle differs from a straight angle by at least
// the alignment angle. Its homologue is the nearest vertex of the other part, around
// the vertex's place carried by the frame-to-frame transform, whose bisector points the
// same way within the angular difference; the pairs whose arrival indices break the
// run around the ring are dropped.
//
//   XAppariement match(10, 20, 0.1);
//   match.OpenMif("out.", true);        // out.mif, out.mid
//   for (each pair of objects with the same key) match.Compute(departure, arrival, key);
//
// The MID rows are the key, the part index and the link's pair index (0 and 0, or 0
// and 1, for the two regions).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "XPt2D.h"
#include "XTransfo.h"

class XError;
class XGeoVector;

class XAppariement {
 public:
  // Angles in degrees, the minimum link in data units.
  XAppariement(double alignmentAngle, double angularDifference, double minimumLink);
  // Closes both files.
  ~XAppariement();
  XAppariement(const XAppariement&) = delete;
  XAppariement& operator=(const XAppariement&) = delete;

  // Opens base + "mif" and base + "mid" (the base ends with the dot of the extension)
  // and writes the header with the columns JOINT_VALUE, PART and NUM; false, nothing
  // written, when a file cannot be opened.
  bool OpenMif(const std::string& base, bool writePolygons);
  // Matches the two objects part by part and writes their links, then their two
  // regions. A part that finds no homologous vertex gets the Alert
  // "Pas de points homologues pour <key>", code 0, when a sink is set. True.
  bool Compute(XGeoVector* departure, XGeoVector* arrival, const std::string& key);

  // The steps of Compute, on the current parts.
  // Pairs the characteristic vertices of part A with vertices of part B; their number.
  int FindHomologous();
  // Keeps the pairs whose part B indices progress in one direction around the ring.
  void FilterMonotone();
  // Writes the links longer than the minimum link, MID rows (key, part, pair index);
  // the number written.
  int WriteLinks(const std::string& key, int part);
  // The region of every ring A (row key, 0, 0), then that of every ring B (key, 0, 1).
  void WriteRegions(const std::string& key);
  // The dense outlines of one part as two single-ring regions (rows key, part, 0 and 1).
  void WritePartRegions(const std::string& key, int part);

  XError* Error = nullptr;
  double AlignmentAngle;     // radians
  double AngularDifference;  // radians
  double MinimumLink;        // data units
  std::vector<XPt2D> PartA, PartB;
  std::vector<XPt2D> HomologousA, HomologousB;
  std::vector<int> IndicesA, IndicesB;
  std::vector<XPt2D> DenseA, DenseB;
  std::vector<int> RingSizes;
  std::vector<XPt2D> RingsA, RingsB;
  XAffinity2D FrameTransform;  // the part A frame onto the part B frame
  std::ofstream Mif, Mid;
  bool WritePolygons = false;

 private:
  // Fits the frame transform from the corners of part A's frame to those of part B's.
  void FitFrames();
};
