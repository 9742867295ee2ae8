// The projection catalogue and the one door through which the program converts
// coordinates between projection codes. XGeoPref has no data of its own: its
// conversions work on four converters shared by the whole process, serialised by one
// lock, and it holds the program-wide projection preferences. The shared converters are
// reached only through the calls below, which all take that lock, so that a grid is
// never read or freed while another thread converts. The catalogue operations read
// constants only and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "XDomGeod.h"
#include "XFrame.h"
#include "XLambert.h"
#include "XNCGeod.h"
#include "XWebMercator.h"

class XError;

// Projection codes (0 to 115; the values not listed are undefined).
enum XGeoProjection : int32_t {
  ProjRGF93 = 0,  // geographic RGF93, taken as WGS84
  ProjLambert1 = 1,
  ProjLambert2 = 2,
  ProjLambert3 = 3,
  ProjLambert4 = 4,
  ProjLambert2E = 5,
  ProjLambert93 = 6,
  ProjLambertCC42 = 7,
  ProjLambertCC43 = 8,
  ProjLambertCC44 = 9,
  ProjLambertCC45 = 10,
  ProjLambertCC46 = 11,
  ProjLambertCC47 = 12,
  ProjLambertCC48 = 13,
  ProjLambertCC49 = 14,
  ProjLambertCC50 = 15,
  ProjETRS89LCC = 16,
  ProjETRS89LAEA = 17,
  ProjETRS89TM30 = 18,
  ProjETRS89TM31 = 19,
  ProjETRS89TM32 = 20,
  ProjMartiniqueFortDesaix = 51,
  ProjGuadeloupeSainteAnne = 52,
  ProjGuadeloupeFortMarigot = 53,
  ProjAntillesRRAF = 54,
  ProjAntillesRGAF09 = 55,
  ProjGuyaneCSG67UTM21 = 61,
  ProjGuyaneCSG67UTM22 = 62,
  ProjGuyaneRGFG95 = 63,
  ProjReunionPitonNeiges = 71,
  ProjReunionRGR92 = 72,
  ProjSPM1950 = 81,
  ProjRGSPM06 = 82,
  ProjMayotteCombani1950 = 91,
  ProjMayotteCadastre1997 = 92,
  ProjRGM04 = 93,
  ProjWebMercator = 100,
  ProjXUV72GrandeTerre = 110,
  ProjNEA74Noumea = 111,
  ProjRGNC91Lambert = 112,
  ProjRGNC91UTM57 = 113,
  ProjRGNC91UTM58 = 114,
  ProjRGNC91UTM59 = 115
};

class XGeoPref {
 public:
  XGeoPref() = default;
  virtual ~XGeoPref() = default;

  // Catalogue. Undefined codes and codes above 115 (negative ones included) give the
  // neutral value: EPSG 0, an all-zero frame, an empty text, the non-earth clause.
  static int32_t EpsgCode(int code);
  // Extent of the code's territory in degrees (longitude X, latitude Y).
  static XFrame GeoFrame(int code);
  // Extent of the code's territory in metres.
  static XFrame ProjFrame(int code);
  // Display name, Latin-1.
  static std::string ProjectionName(int code);
  static std::string EcwProjection(int code);
  static std::string EcwDatum(int code);
  // One-line ESRI-style WKT, Latin-1; written as the ".prj" companion of vector files.
  static std::string ProjectionWkt(int code);
  // MapInfo CoordSys clause of MIF headers and MapInfo raster tables.
  static std::string MifCoordSys(int code);

  // Converts (x, y) from code `from` to code `to`, geographic coordinates (code 0) in
  // degrees, projected ones in metres; z is the ellipsoidal height used by the datum
  // shifts. False when no converter accepts the pair, and then both outputs hold the
  // no-data value -1e38.
  bool Convert(int from, int to, double x, double y, double* xOut, double* yOut, double z = 0.0);
  // Same with geographic coordinates in radians.
  bool ConvertRad(int from, int to, double x, double y, double* xOut, double* yOut, double z = 0.0);
  // Linear alteration of projection `code` at the projected point (x, y), in
  // centimetres per kilometre; 0 where none is computed.
  double ScaleError(int code, double x, double y);
  // Sets both projection preferences to `code`, then reads the RGF93 grid into the
  // shared French converter; false when the grid cannot be read.
  bool LoadGrid(const char* path, int code);
  // The shared French converter holds an RGF93 grid.
  static bool HasGrid();
  // Reads a New Caledonia grid into the shared converter: 1 the first XUV72 grid
  // ("gr3dnc01b.bin"; grid 2 is emptied too), 2 the second one ("gr3dnc02b.bin"), 3 the
  // NEA74 grid ("gr3dnc03a.bin"). False for another index or a grid that cannot be
  // read (that grid is then empty). The next conversion of a New Caledonia pair uses
  // the grids as they stand.
  static bool LoadNCGrid(int index, const char* path, XError* error = nullptr);
  // Empties the three New Caledonia grids of the shared converter.
  static void FreeNCGrids();

  // Program-wide preferences.
  static int32_t ProjDefault;  // projection of the data
  static int32_t ProjView;     // projection of the map view
  static bool GeorefTfw;       // write a world file beside georeferenced images
  static bool GeorefTab;       // write a MapInfo raster table
  static bool GeorefGxt;       // write the Geoconcept side files
  static bool GeorefXml;       // write the XML georeference file
  static bool GeorefGrf;       // write the ".grf" georeference file

 private:
  static bool ConvertPair(int from, int to, double x, double y, double* xOut, double* yOut,
                          double z);
};
