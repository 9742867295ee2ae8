/*
 * Fills a photo from its cliche XML element and lists it as label and value texts. ReadCliche
 * takes the plain fields first, then the footprint, which is required, then the camera model and
 * trajectory point, which are optional. The heading and the quality text are not stored but
 * computed on request from Kappa and Quality.
 */
#include "XTACliche.h"

#include <cmath>
#include <new>

#include "XBase.h"
#include "XDateTime.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XPolygone2D.h"
#include "XTAChantier.h"

namespace {

// Camera styles, Latin-1.
const char* const kStyleTexts[] = {
    "Standard",
    "Num\xE9rique multispectral",
    "Num\xE9rique double fauch\xE9"
    "e",
    "Argentique",
    "Num\xE9rique avant arri\xE8re",
};

// Pairs one bit of Quality with its text. Each text starts with a space so that several can simply
// be joined.
struct XQualityFlag {
  int32_t bit;
  const char* text;
};
// Some literals are split because a hex escape takes in every hex digit after it: "\xE9" directly
// followed by "faut" would be read as \xE9fa. The order of the entries is the order in the joined
// text.
const XQualityFlag kQualityFlags[] = {
    {XTACliche::QualityCloud, " Nuage"},
    {XTACliche::QualityShadow, " Ombre"},
    {XTACliche::QualityEngine,
     " R\xE9"
     "acteur"},
    {XTACliche::QualityOverExposed, " Surexpos\xE9"},
    {XTACliche::QualityUnderExposed, " Sous-expos\xE9"},
    {XTACliche::QualityGlint, " Reflet"},
    {XTACliche::QualityDefect,
     " D\xE9"
     "faut"},
};

// Numbers of the information list: fixed notation, 2 decimals.
std::string Fixed2(double value) { return XFixedText(value, 2); }

// The text of an element, with its character references decoded.
std::string Text(XParserXML& parser, const char* path) {
  return XmlUnescape(parser.ReadNode(path));
}

}  // namespace

XTACliche::XTACliche() = default;
XTACliche::~XTACliche() = default;

std::string XTACliche::Name() const { return std::to_string(Number); }

// Converting Survey to its base class needs the complete type, hence the include of XTAChantier.h.
XGeoMap* XTACliche::Map() const { return Survey; }

// A Kappa of 0 gives 90, and a Kappa of pi gives -90, which becomes 270. For a Kappa from -pi to
// pi the single correction keeps the result from 0 up to, but not including, 360.
double XTACliche::Heading() const {
  double heading = 90.0 - Kappa * 180.0 / XGEO_PI;
  return heading < 0.0 ? heading + 360.0 : heading;
}

// A Quality of 36 holds bits 32 and 4 and gives " Ombre" followed by the engine text, leading
// space included. A nonzero value with none of the listed bits, such as 1, gives an empty text.
std::string XTACliche::QualityText() const {
  if (Quality == 0) return "Bonne";
  std::string text;
  for (const XQualityFlag& flag : kQualityFlags)
    if (Quality & flag.bit) text += flag.text;
  return text;
}

bool XTACliche::ReadAttributes(std::vector<std::string>& list) const {
  const bool film = Style == StyleFilm;
  // The range test guards the table index; a style outside 0 to 4 is listed with an empty text.
  const std::string style = (Style >= 0 && Style <= 4) ? kStyleTexts[Style] : "";
  const double heading = Heading();
  const std::string link = Image + "?xmin=" + Fixed2(Bounds.Xmin) + "&ymax=" + Fixed2(Bounds.Ymax) +
                           "&xmax=" + Fixed2(Bounds.Xmax) + "&ymin=" + Fixed2(Bounds.Ymin) +
                           "&cap=" + Fixed2(heading);
  // Labels and values alternate, so an entry must be added or removed as a pair. For film the mean
  // resolution is shown as a scale, multiplied by 1000: 15 is listed as "15000.00".
  list = {
      "Num\xE9ro",
      std::to_string(Number),
      "Image",
      Image,
      "Note",
      Note,
      "Style",
      style,
      "Qualit\xE9",
      QualityText(),
      "Altitude",
      Fixed2(ModelPosition.Z),
      film ? "Echelle moyenne" : "R\xE9solution moyenne",
      Fixed2(film ? ResolutionMean * 1000.0 : ResolutionMean),
      "Date",
      DateDDMMYYYYText(Date, '/'),
      "Heure",
      TimeTextDec(Time, 3),
      "Cap (en degr\xE9s)",
      Fixed2(heading),
      "Hauteur du soleil (en degr\xE9s)",
      Fixed2(SunHeight * 180.0 / XGEO_PI),
      "Clich\xE9 en ZI",
      InZI ? "Oui" : "Non",
      "Lien",
      link,
  };
  return true;
}

// Three vertices give four stored points, X and Y alternating in eight doubles, with the last
// equal to the first. The list must not be empty, since the closing point reads vertices[0];
// ReadCliche checks this before calling.
void XTACliche::SetFootprint(const std::vector<XPt2D>& vertices) {
  FreeXY();
  const size_t n = vertices.size();
  XYArray = new double[2 * (n + 1)];
  for (size_t i = 0; i <= n; ++i) {
    const XPt2D& p = vertices[i < n ? i : 0];
    XYArray[2 * i] = p.X;
    XYArray[2 * i + 1] = p.Y;
  }
  PtCount = static_cast<uint32_t>(n + 1);
}

void XTACliche::ReadModel(XParserXML& model) {
  XParserXML position = model.FindSubParser("/model/pt3d");
  ModelPosition.XmlRead(position);
  Kappa = model.ReadNodeAsDouble("/model/kappa");
  Phi = model.ReadNodeAsDouble("/model/phi");
  Omega = model.ReadNodeAsDouble("/model/omega");

  XParserXML q = model.FindSubParser("/model/quaternion");
  // The quaternion replaces the three angles read above only when all four components are present;
  // otherwise those angles stand.
  if (q.IsEmpty() || !q.FindNode("/quaternion/x") || !q.FindNode("/quaternion/y") ||
      !q.FindNode("/quaternion/z") || !q.FindNode("/quaternion/w"))
    return;
  // The angles of the rotation; w is the scalar part.
  const double x = q.ReadNodeAsDouble("/quaternion/x");
  const double y = q.ReadNodeAsDouble("/quaternion/y");
  const double z = q.ReadNodeAsDouble("/quaternion/z");
  const double w = q.ReadNodeAsDouble("/quaternion/w");
  // With x = y = 0 and z = w = 0.7071, Omega and Phi are 0 and Kappa is atan2(1, 0), a quarter
  // turn, so Heading returns 0. Phi relies on a quaternion of unit length, which keeps the
  // argument of asin within -1 to 1.
  Omega = std::atan2(2.0 * (y * z + x * w), w * w - x * x - y * y + z * z);
  Phi = std::asin(-2.0 * (x * z - y * w));
  Kappa = std::atan2(2.0 * (x * y + z * w), x * x + w * w - y * y - z * z);
}

// Fields are assigned as they are read, so a false return caused by the footprint leaves the photo
// partly filled.
bool XTACliche::ReadCliche(XParserXML* parser) {
  if (parser == nullptr) return false;
  XParserXML& p = *parser;
  if (p.FindSubParser("/cliche").IsEmpty()) return false;

  Image = Text(p, "/cliche/image");
  Origin = Text(p, "/cliche/origine");
  Number = p.ReadNodeAsUInt32("/cliche/number");
  SetVisible(p.ReadNodeAsBool("/cliche/actif"));
  InZI = p.ReadNodeAsBool("/cliche/zi");
  Quality = p.ReadNodeAsInt("/cliche/qualite");
  Note = Text(p, "/cliche/note");
  Time = p.ReadNodeAsDouble("/cliche/time");
  // Zero counts as no time and is stored as the negative mark for unknown.
  if (Time == 0.0) Time = -1.0;
  SunHeight = p.ReadNodeAsDouble("/cliche/sun_height");
  Section = p.ReadNodeAsUInt32("/cliche/section");
  NavInterpolated = p.ReadNodeAsBool("/cliche/nav_interpol");
  Style = p.ReadNodeAsInt("/cliche/style");
  Sight = p.ReadNodeAsInt("/cliche/visee");
  ResolutionMean = p.ReadNodeAsDouble("/cliche/resolution_moy");
  ResolutionMin = p.ReadNodeAsDouble("/cliche/resolution_min");
  // A zero minimum or maximum falls back to the mean, which must therefore be read first; with a
  // mean of 0.2 and no other value, all three are 0.2. The overlaps below follow the same rule.
  if (ResolutionMin == 0.0) ResolutionMin = ResolutionMean;
  ResolutionMax = p.ReadNodeAsDouble("/cliche/resolution_max");
  if (ResolutionMax == 0.0) ResolutionMax = ResolutionMean;
  Overlap = p.ReadNodeAsDouble("/cliche/overlap");
  OverlapMax = p.ReadNodeAsDouble("/cliche/overlap_max");
  if (OverlapMax == 0.0) OverlapMax = Overlap;
  OverlapMin = p.ReadNodeAsDouble("/cliche/overlap_min");
  if (OverlapMin == 0.0) OverlapMin = Overlap;

  // A footprint without vertices cannot be drawn: the photo cannot be read.
  XParserXML footprint = p.FindSubParser("/cliche/polygon2d");
  XPolygone2D polygon;
  if (footprint.IsEmpty() || !polygon.XmlRead(footprint) || polygon.Points.empty()) return false;
  SetFootprint(polygon.Points);
  // ReadAttributes later writes these bounds into the link.
  Bounds = polygon.Frame();

  XParserXML model = p.FindSubParser("/cliche/model");
  if (!model.IsEmpty()) ReadModel(model);
  XParserXML trajectory = p.FindSubParser("/cliche/trajecto/pt3d");
  if (!trajectory.IsEmpty()) TrajectoryPoint.XmlRead(trajectory);
  return true;
}
