/*
 * Answers questions about coordinate systems known by small integer codes and converts points
 * between them. One constant table gives a code's name, EPSG number and WKT, ECW and MIF strings,
 * and a second gives map frames for ranges of codes; lookups in them change no shared state and
 * take no lock. Conversions go through four long-lived converters: a dispatcher tries them in a
 * fixed order and chains Web Mercator through geographic code 0. Functions that reach a converter
 * first take one recursive mutex, then select the pair and convert under the same hold, because
 * the selected pair lives inside the converter.
 */
#include "XGeoPref.h"

#include <array>
#include <mutex>

#include "XBase.h"

// This is a code of the table below, where 5 is the Lambert 2E row, not an EPSG number. LoadGrid
// overwrites it together with ProjView.
int32_t XGeoPref::ProjDefault = 5;
int32_t XGeoPref::ProjView = 5;
// These flags, like the two codes above, are initialised from constants, so they already hold
// their values when the static initialisers of other files run.
bool XGeoPref::GeorefTfw = true;
bool XGeoPref::GeorefTab = true;
bool XGeoPref::GeorefGxt = true;
bool XGeoPref::GeorefXml = true;
bool XGeoPref::GeorefGrf = true;

namespace {

// Process-wide converters, one per family of coordinate systems, built in this order
// before main and destroyed in reverse. Only the functions of this file reach them,
// under ConverterLock.
XLambert Lambert;
// Keeps the parameter set of the last accepted pair. ConvertPair selects its pair again before
// converting, so ScaleError may leave this object on (code, 0) without affecting the next
// conversion. New code must likewise call SetProjection before ConvertRad, within the same hold of
// the lock.
XDomGeod DomGeod;
// Besides its pair it owns three grids, filled by LoadNCGrid and released by FreeNCGrids, which
// stay in place from one conversion to the next.
XNCGeod NCGeod;
// This file sets it to (100, 0) or (0, 100) and to no other pair. Going between 100 and another
// system takes a second step through code 0.
XWebMercator WebMercator;

// The shared converters keep per-call state (pair of codes, parameter sets), so one
// conversion at a time goes through them. Recursive because the Web Mercator converter
// calls back into XGeoPref::ConvertRad.
std::recursive_mutex& ConverterLock() {
  // Built at the first call, and the language makes that one-time construction safe when several
  // threads arrive together. The mutex is therefore ready whenever it is asked for, whereas the
  // converters above are ready only once this file's own static initialisation has run.
  static std::recursive_mutex lock;
  return lock;
}

//----------------------------------------------------------------------------------
// Catalogue
//----------------------------------------------------------------------------------

struct Row {
  // Serves as the array index in FindRow, so it must lie between 0 and 115 and be unique. With two
  // rows of the same code, the later one would hide the earlier.
  int code;
  // Accented letters are stored as single Latin-1 bytes (\xE9), here and in some WKT strings, so a
  // caller that needs UTF-8 has to convert. The literals are split after the escape because a
  // hexadecimal escape takes in any hex digit that follows: in row 111 the final "a" would
  // otherwise become part of it.
  const char* name;
  // 0 where the table gives no number, as for codes 82, 92 and 93.
  int32_t epsg;
  // Empty rather than null when there is no ECW name, as for codes 16 to 20. The accessors build a
  // std::string straight from this pointer, and a null one would be undefined behaviour; the same
  // rule holds for ecwDatum, name and wkt.
  const char* ecwProjection;
  const char* ecwDatum;
  // Self-contained coordinate system text, returned unchanged by ProjectionWkt. Its parameters
  // describe the system to other software; the conversions in this file do not read them, so
  // editing them does not alter a computed coordinate.
  const char* wkt;
  const char* mif;  // null: the non-earth clause
};

// Fallback clause for a system without an earth projection in MIF form: plain metres, with both
// axes bounded from 0 to 10,000,000. A negative coordinate lies outside these bounds.
const char* const kNonEarth = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)";

// Row order is free, since FindRow indexes by code. Codes 7 to 15 follow a pattern that helps in
// checking an edit: latitude of origin is code + 35, EPSG is code + 3935, false northing is (code
// - 6) * 1,000,000 + 200,000, and the standard parallels lie 0.75 degree either side of the
// origin. Code 9 thus gives latitude 44, EPSG 3944, northing 3,200,000 and parallels 43.25 and
// 44.75. A new code also needs a range in kTerritories to have frames.
const Row kRows[] = {
    {0, "WGS84 (RGF93)", 4171, "", "RGF93",
     "GEOGCS[\"RGF93\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]",
     "CoordSys Earth Projection 1, 33"},
    {1, "Lambert 1", 27561, "LM1FRE1D", "NTF",
     "PROJCS[\"NTF_Lambert_Zone_I\",GEOGCS[\"GCS_NTF\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_XUV\",6378249.2,293.46602]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",200000.0],PARAMETER[\"Central_Meridian\",2.3372291667],PARAMETER[\"Standard_Parallel_1\",48.5985227778],PARAMETER[\"Standard_Parallel_2\",50.3959116667],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",49.5],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 1002, \"m\", 0, 49.5, 48.5985227778, 50.39591167, 600000, 200000 Bounds (-40092, -818525) (1264450, 486383)"},
    {2, "Lambert 2", 27562, "LM1FRE2D", "NTF",
     "PROJCS[\"NTF_Lambert_Zone_II\",GEOGCS[\"GCS_NTF\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_XUV\",6378249.2,293.46602]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",200000.0],PARAMETER[\"Central_Meridian\",2.3372291667],PARAMETER[\"Standard_Parallel_1\",45.8989188889],PARAMETER[\"Standard_Parallel_2\",47.6960144444],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",46.8],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8,45.8989188889, 47.69601444, 600000, 200000 Bounds (-42173, -517074) (1266604, 785681)"},
    {3, "Lambert 3", 27563, "LM1FRE3D", "NTF",
     "PROJCS[\"NTF_Lambert_Zone_III\",GEOGCS[\"GCS_NTF\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_XUV\",6378249.2,293.46602]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",200000.0],PARAMETER[\"Central_Meridian\",2.3372291667],PARAMETER[\"Standard_Parallel_1\",43.1992913889],PARAMETER[\"Standard_Parallel_2\",44.9960938889],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",44.1],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 1002, \"m\", 0, 44.1, 43.1992913889, 44.99609389, 600000, 200000 Bounds (-45826, -217324) (1270389, 1086104)"},
    {4, "Lambert 4", 27564, "LM1FRE4D", "NTF",
     "PROJCS[\"NTF_Lambert_Zone_IV\",GEOGCS[\"GCS_NTF\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_XUV\",6378249.2,293.46602]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",234.358],PARAMETER[\"False_Northing\",185861.369],PARAMETER[\"Central_Meridian\",2.3372291667],PARAMETER[\"Standard_Parallel_1\",41.5603877778],PARAMETER[\"Standard_Parallel_2\",42.7676633333],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",42.165],UNIT[\"Meter\",1.0]]", "CoordSys Earth Projection 3, 1002, \"m\", 0, 42.165, 41.5603877778, 42.767663333, 234.358, 185861.369 Bounds (-649267, -17367) (674434, 12884469)"},
    {5, "Lambert 2E", 27572, "LM2FRANC", "NTF",
     "PROJCS[\"NTF_Lambert_II_\xE9"
     "tendu\",GEOGCS[\"GCS_NTF\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_XUV\",6378249.2,293.46602]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",600000.0],PARAMETER[\"False_Northing\",2200000.0],PARAMETER[\"Central_Meridian\",2.3372291667],PARAMETER[\"Standard_Parallel_1\",45.8989188889],PARAMETER[\"Standard_Parallel_2\",47.6960144444],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",46.8],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8, 45.8989188889, 47.69601444, 600000, 2200000 Bounds (-42173, 1482926) (1266604, 2785681)"},
    {6, "Lambert 93", 2154, "LMFRAN93", "RGF93",
     "PROJCS[\"RGF93_Lambert_93\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",700000.0],PARAMETER[\"False_Northing\",6600000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",44.0],PARAMETER[\"Standard_Parallel_2\",49.0],PARAMETER[\"Latitude_Of_Origin\",46.5],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 46.5, 44, 49, 700000, 6600000 Bounds (75000, 6000000) (1275000, 7200000)"},
    {7, "Lambert CC42", 3942, "LM42Z1", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_1\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",1200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",41.25],PARAMETER[\"Standard_Parallel_2\",42.75],PARAMETER[\"Latitude_Of_Origin\",42.0],UNIT[\"Meter\",1.0]]", "CoordSys Earth Projection 3, 33, \"m\", 3, 42, 41.25, 42.75, 1700000, 1200000"},
    {8, "Lambert CC43", 3943, "LM43Z2", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_2\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",2200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",42.25],PARAMETER[\"Standard_Parallel_2\",43.75],PARAMETER[\"Latitude_Of_Origin\",43.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 43, 42.25, 43.75, 1700000, 2200000"},
    {9, "Lambert CC44", 3944, "LM44Z3", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_3\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",3200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",43.25],PARAMETER[\"Standard_Parallel_2\",44.75],PARAMETER[\"Latitude_Of_Origin\",44.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 44, 43.25, 44.75, 1700000, 3200000"},
    {10, "Lambert CC45", 3945, "LM45Z4", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_4\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",4200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",44.25],PARAMETER[\"Standard_Parallel_2\",45.75],PARAMETER[\"Latitude_Of_Origin\",45.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 45, 44.25, 45.75, 1700000, 4200000"},
    {11, "Lambert CC46", 3946, "LM46Z5", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_5\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",5200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",45.25],PARAMETER[\"Standard_Parallel_2\",46.75],PARAMETER[\"Latitude_Of_Origin\",46.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 46, 45.25, 46.75, 1700000, 5200000"},
    {12, "Lambert CC47", 3947, "LM47Z6", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_6\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",6200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",46.25],PARAMETER[\"Standard_Parallel_2\",47.75],PARAMETER[\"Latitude_Of_Origin\",47.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 47, 46.25, 47.75, 1700000, 6200000"},
    {13, "Lambert CC48", 3948, "LM48Z7", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_7\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",7200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",47.25],PARAMETER[\"Standard_Parallel_2\",48.75],PARAMETER[\"Latitude_Of_Origin\",48.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 48, 47.25, 48.75, 1700000, 7200000"},
    {14, "Lambert CC49", 3949, "LM49Z8", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_8\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",8200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",48.25],PARAMETER[\"Standard_Parallel_2\",49.75],PARAMETER[\"Latitude_Of_Origin\",49.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 49, 48.25, 49.75, 1700000, 8200000"},
    {15, "Lambert CC50", 3950, "LM50Z9", "RGF93",
     "PROJCS[\"RGF_1993_Lambert_Zone_9\",GEOGCS[\"GCS_RGF_1993\",DATUM[\"D_RGF_1993\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",1700000.0],PARAMETER[\"False_Northing\",9200000.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Standard_Parallel_1\",49.25],PARAMETER[\"Standard_Parallel_2\",50.75],PARAMETER[\"Latitude_Of_Origin\",50.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 3, 33, \"m\", 3, 50, 49.25, 50.75, 1700000, 9200000"},
    {16, "ETRS89-LCC", 3034, "", "",
     "PROJCS[\"ETRS89 / ETRS-LCC\",GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"standard_parallel_1\",35],PARAMETER[\"standard_parallel_2\",65],PARAMETER[\"latitude_of_origin\",52],PARAMETER[\"central_meridian\",10],PARAMETER[\"false_easting\",4000000],PARAMETER[\"false_northing\",2800000],UNIT[\"Meter\",1]]", "CoordSys Earth Projection 3, 115, 7, 10, 52, 35, 65, 4000000, 2800000 Bounds (2122254.0, 1164627.0) (5955457.0, 5021872.0)"},
    {17, "ETRS89-LAEA", 3035, "", "",
     "PROJCS[\"ETRS89 / ETRS-LAEA\",GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Lambert_Azimuthal_Equal_Area\"],PARAMETER[\"latitude_of_origin\",52],PARAMETER[\"central_meridian\",10],PARAMETER[\"false_easting\",4321000],PARAMETER[\"false_northing\",3210000],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 29, 115, 7, 10, 52, 180"},
    {18, "ETRS89TM 30 (UTM30)", 3042, "", "",
     "PROJCS[\"ETRS89 / ETRS-TM30\",GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",-3],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 8,115,7,-3,0,0.9996,500000,0"},
    {19, "ETRS89TM 31 (UTM31)", 3043, "", "",
     "PROJCS[\"ETRS89 / ETRS-TM31\",GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 8,115,7,3,0,0.9996,500000,0"},
    {20, "ETRS89TM 32 (UTM32)", 3044, "", "",
     "PROJCS[\"ETRS89 / ETRS-TM32\",GEOGCS[\"ETRS89\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 8,115,7,9,0,0.9996,500000,0"},
    {51, "Martinique - Fort Desaix", 2973, "NUTM20", "MART38",
     "PROJCS[\"Fort_Dessaix_UTM_Zone_20N\",GEOGCS[\"GCS_Fort_Desaix\",DATUM[\"<custom>\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-63.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 9999, 4, 126.93, 547.94, 130.41, 2.7867, -5.1612, 0.8584, 13.8227, 0, 7, -63, 0, 0.9996, 500000, 0"},
    {52, "Guadeloupe - Sainte Anne", 2970, "NUTM20", "GUAD48",
     "PROJCS[\"Sainte_Anne_UTM_Zone_20N\",GEOGCS[\"GCS_Sainte_Anne\",DATUM[\"<custom>\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-63.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 9999, 4, -472.29, -5.63, -304.12, -0.4362, 0.8374, -0.2563, 1.8984, 0, 7, -63, 0, 0.9996, 500000, 0"},
    {53, "Guadeloupe - Fort Marigot", 2969, "NUTM20", "STMART",
     "PROJCS[\"Fort_Marigot_UTM_Zone_20N\",GEOGCS[\"GCS_Fort_Marigot\",DATUM[\"<custom>\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-63.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 999, 4, 136.596, 248.148, -429.789, 7, -63, 0, 0.9996, 500000, 0"},
    {54, "Antilles - RRAF UTM20", 2989, "NUTM20", "WGS84",
     "PROJCS[\"WGS_1984_UTM_Zone_20N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000],PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",-63],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 8, 104, \"m\", -63, 0, 0.9996, 500000, 0"},
    {55, "Antilles - RGAF09 UTM20", 5490, "NUTM20", "WGS84",
     "PROJCS[\"RGAF09_UTM_zone_20N\",GEOGCS[\"GCS_RGAF09\",DATUM[\"D_Reseau_Geodesique_des_Antilles_Francaises_2009\",SPHEROID[\"GRS_1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",-63],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]",
     "CoordSys Earth Projection 8, 104, \"m\", -63, 0, 0.9996, 500000, 0"},
    {61, "Guyane - CSG1967 UTM21", 3312, "NUTM21", "CSG67", "PROJCS[\"CSG67_UTM_Zone_21N\",GEOGCS[\"GCS_CSG67\",DATUM[\"D_International_1924\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-57.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]", "CoordSys Earth Projection 8, 9999, 4, -193.066, 236.993, 105.447, -0.4814, 0.8074, -0.1276, 1.5649, 0, 7, -57, 0, 0.9996, 500000, 0"},
    {62, "Guyane - CSG1967 UTM22", 2971, "NUTM22", "CSG67",
     "PROJCS[\"CSG67_UTM_Zone_22N\",GEOGCS[\"GCS_CSG67\",DATUM[\"D_International_1924\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-51.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 9999, 4, -193.066, 236.993, 105.447, -0.4814, 0.8074, -0.1276, 1.5649, 0, 7, -51, 0, 0.9996, 500000, 0"},
    {63, "Guyane - RGFG95 UTM22", 2972, "NUTM22", "RGF95",
     "PROJCS[\"RGFG95_UTM_Zone_22N\",GEOGCS[\"GCS_RGFG95\",DATUM[\"D_GRS_1980\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-51.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 104, \"m\", -51, 0, 0.9996, 500000, 0"},
    {71,
     "R\xE9"
     "union - Piton des Neiges",
     3727, "GLABREUN", "REUN47",
     "PROJCS[\"Gauss_Laborde_R\xE9"
     "union\",GEOGCS[\"GCS_Piton_des_Neiges\",DATUM[\"D_Piton_des_Neiges\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",160000.0],PARAMETER[\"False_Northing\",50000.0],PARAMETER[\"Central_Meridian\",55.53333333333335],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",-21.11666666666667],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 9999, 4, 789.524, -626.486, -89.904, -0.6006, -76.7946, 10.5788, -32.3241, 0, 7, 55.53333333333, -21.11666666667, 1, 160000, 50000"},
    {72,
     "R\xE9"
     "union - RGR92 UTM40",
     2975, "SUTM40", "RGR92",
     "PROJCS[\"RGR92_UTM_Zone_40S\",GEOGCS[\"GCS_RGR_1992\",DATUM[\"D_RGR_1992\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",57.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]", "CoordSys Earth Projection 8, 104, \"m\", 57, 0, 0.9996, 500000, 10000000"},
    {81, "Saint Pierre et Miquelon 1950", 2987, "NUTM21", "SPM50",
     "PROJCS[\"XUV50_Clarke1866_UTM_Zone_21N\",GEOGCS[\"GCS_XUV50_Clarke1866\",DATUM[\"D_Clarke_1866\",SPHEROID[\"Clarke_1866\",6378206.4,294.9786982]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-57.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 999, 7, 30, 430, 368, 7, -57, 0, 0.9996, 500000, 0"},
    {82, "RGSPM06 UTM21", 0, "NUTM21", "RGSPM06",
     "PROJCS[\"WGS_1984_UTM_Zone_21N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",-57.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 104, \"m\", -57, 0, 0.9996, 500000, 0"},
    {91, "Combani 1950", 2980, "SUTM38", "MCBN50",
     "PROJCS[\"XUV50_UTM_Zone_38S\",GEOGCS[\"GCS_XUV50\",DATUM[\"D_International_1924\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",45.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 999, 4, -382.34, -59.14, -262.41, 7, 45, 0, 0.9996, 500000, 10000000"},
    {92, "Cadastre 1997", 0, "SUTM38", "",
     "PROJCS[\"Cadastre 1997 - UTM fuseau 38 Sud\",GEOGCS[\"Cadastre 1997\",DATUM[\"D_Cadastre_1997\",SPHEROID[\"International_1924\",6378388,297]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",45],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",10000000],UNIT[\"Meter\",1]]", "CoordSys Earth Projection 8,9999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 45, 0, 0.9996, 500000, 10000000"},
    {93, "RGM04 UTM38", 0, "SUTM38", "RGM04",
     "PROJCS[\"WGS_1984_UTM_Zone_38S\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",45.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
     "CoordSys Earth Projection 8, 104, \"m\", 45, 0, 0.9996, 500000, 10000000"},
    {100, "Web Mercator", 3857, "", "",
     "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"Popular Visualisation CRS\",DATUM[\"D_Popular_Visualisation_Datum\",SPHEROID[\"Popular_Visualisation_Sphere\",6378137,0]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Mercator\"],PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"Meter\",1]]",
     nullptr},
    {110, "XUV72 Grande Terre", 3060, "", "",
     "PROJCS[\"XUV72_Grande_Terre_UTM_58S\",GEOGCS[\"GCS_XUV72_Grande_Terre\",DATUM[\"D_XUV72_Grande_Terre\",SPHEROID[\"International_1924\",6378388.0,297.0]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",165.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3060]]",
     nullptr},
    {111,
     "NEA74 Noum\xE9"
     "a",
     3166, "", "",
     "PROJCS[\"NEA74 Noumea / Noumea Lambert 2\",GEOGCS[\"NEA74 Noumea\",DATUM[\"D_NEA74_Noumea\",SPHEROID[\"International_1924\",6378388,297]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"standard_parallel_1\",-22.24472222222222],PARAMETER[\"standard_parallel_2\",-22.29472222222222],PARAMETER[\"latitude_of_origin\",-22.26972222222222],PARAMETER[\"central_meridian\",166.4425],PARAMETER[\"false_easting\",8.313],PARAMETER[\"false_northing\",-2.354],UNIT[\"Meter\",1]]", nullptr},
    {112, "RGNC1991 LambertNC", 3163, "", "",
     "PROJCS[\"RGNC_1991_93_Lambert_New_Caledonia\",GEOGCS[\"GCS_RGNC_1991-93\",DATUM[\"D_Reseau_Geodesique_de_Nouvelle_Caledonie_1991-93\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",400000.0],PARAMETER[\"False_Northing\",300000.0],PARAMETER[\"Central_Meridian\",166.0],PARAMETER[\"Standard_Parallel_1\",-20.66666666666667],PARAMETER[\"Standard_Parallel_2\",-22.33333333333333],PARAMETER[\"Latitude_Of_Origin\",-21.5],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3163]]",
     nullptr},
    {113, "RGNC1991 UTM57", 3169, "", "",
     "PROJCS[\"RGNC_1991-93_UTM_Zone_57S\",GEOGCS[\"GCS_RGNC_1991-93\",DATUM[\"D_Reseau_Geodesique_de_Nouvelle_Caledonie_1991-93\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",159.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3169]]",
     nullptr},
    {114, "RGNC1991 UTM58", 3170, "", "",
     "PROJCS[\"RGNC_1991-93_UTM_Zone_58S\",GEOGCS[\"GCS_RGNC_1991-93\",DATUM[\"D_Reseau_Geodesique_de_Nouvelle_Caledonie_1991-93\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",165.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3170]]",
     nullptr},
    {115, "RGNC1991 UTM59", 3171, "", "",
     "PROJCS[\"RGNC_1991-93_UTM_Zone_59S\",GEOGCS[\"GCS_RGNC_1991-93\",DATUM[\"D_Reseau_Geodesique_de_Nouvelle_Caledonie_1991-93\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",171.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",3171]]",
     nullptr},
};

// Finds a row in constant time through an array indexed by code. The pointer refers to the
// constant table, so it stays valid for the life of the program and must not be freed. Null means
// that the code has no row, and the accessors below turn that into their own neutral value.
const Row* FindRow(int code) {
  // The lambda runs once, at the first call, and later calls only read the array, which is why
  // lookups need no lock. The size is the highest code plus one: a row with code 116 needs a
  // larger array here and a higher bound in the test below.
  static const std::array<const Row*, 116> index = [] {
    // The empty braces set the entries to null, which is what marks the gaps between families,
    // such as 21 to 50. Without them those entries would hold indeterminate pointers.
    std::array<const Row*, 116> table{};
    // There is no bounds check on this write, so a row whose code is outside 0 to 115 would
    // corrupt memory instead of being skipped.
    for (const Row& row : kRows) table[static_cast<size_t>(row.code)] = &row;
    return table;
  }();
  // The cast folds two tests into one: a negative code becomes a very large unsigned value, so -1
  // turns into 4294967295 with a 32-bit int and is refused along with 116 and above.
  if (static_cast<unsigned>(code) > 115u) return nullptr;
  // Still null for a code inside the bounds that no row uses, for instance 60.
  return index[static_cast<size_t>(code)];
}

// Map extents shared by a run of consecutive codes. The frames belong to the territory and not to
// a single system, so codes 5 and 6 get the same two frames.
struct Territory {
  // Both ends belong to the range; a territory with one code repeats it, as 100 does.
  int first, last;
  // Corners are given as lowest x, lowest y, highest x, highest y. The geographic frame is in
  // degrees with longitude as x, unlike the conversions below, which work in radians internally;
  // the projected frame is in metres.
  XFrame geo, proj;
};

// The ranges do not overlap, so the order of the scan has no effect on the result. Together they
// cover the codes of kRows, and a new row outside them would get default frames even though its
// name and WKT were found.
const Territory kTerritories[] = {
    {0, 20, XFrame(-7.0, 40.5, 11.5, 51.54), XFrame(-300000.0, 6100000.0, 1400000.0, 7250000.0)},
    {51, 55, XFrame(-63.154, 14.0, -60.5, 18.125),
     XFrame(450000.0, 1550000.0, 750000.0, 2010000.0)},
    {61, 63, XFrame(-54.6, 2.111, -51.622, 5.8), XFrame(100000.0, 200000.0, 500000.0, 700000.0)},
    {71, 72, XFrame(55.2, -21.5, 55.9, -20.7), XFrame(300000.0, 7630000.0, 400000.0, 7700000.0)},
    {81, 82, XFrame(-56.5, 46.7, -56.0, 47.2), XFrame(530000.0, 5172000.0, 575000.0, 5228000.0)},
    {91, 93, XFrame(44.8, -13.1, 45.4, -12.5), XFrame(495000.0, 8560000.0, 540000.0, 8612000.0)},
    {100, 100, XFrame(-180.0, -80.0, 180.0, 80.0),
     XFrame(-600000.0, 5000000.0, 1050000.0, 6640000.0)},
    {110, 115, XFrame(163.0, -23.0, 169.0, -19.0),
     XFrame(142750.0, 159000.0, 631000.0, 5155000.0)}};

// Returns the range that holds a code, or null. Like FindRow it points into a constant table, so
// the caller owns nothing and may keep the pointer.
const Territory* FindTerritory(int code) {
  // A code has to exist in the catalogue before its range counts. If a range were widened over a
  // gap, say 51 to 60, code 57 would still have no frame.
  if (FindRow(code) == nullptr) return nullptr;
  for (const Territory& t : kTerritories)
    if (code >= t.first && code <= t.last) return &t;
  // Reached by a code that has a row but lies in no range; no present row is in that case.
  return nullptr;
}

}  // namespace

// A result of 0 has two meanings: the code is unknown, or its row has no EPSG number. Geographic
// code 0 itself answers 4171, so the result must not be confused with the catalogue code.
int32_t XGeoPref::EpsgCode(int code) {
  const Row* row = FindRow(code);
  return row ? row->epsg : 0;
}

// An unknown code yields a default-constructed XFrame and no error, so a caller that must tell the
// cases apart should check the code separately.
XFrame XGeoPref::GeoFrame(int code) {
  const Territory* t = FindTerritory(code);
  return t ? t->geo : XFrame();
}

// Returns the extent of the whole territory in metres, by value, with the same default-constructed
// result as GeoFrame for an unknown code.
XFrame XGeoPref::ProjFrame(int code) {
  const Territory* t = FindTerritory(code);
  return t ? t->proj : XFrame();
}

// An empty string marks an unknown code, since no row has an empty name.
std::string XGeoPref::ProjectionName(int code) {
  const Row* row = FindRow(code);
  return row ? row->name : "";
}

// Empty for an unknown code and for a row without an ECW name. The limit of 93 leaves out Web
// Mercator and the 110 to 115 family, so filling in the string of such a row has no effect until
// the limit is changed too.
std::string XGeoPref::EcwProjection(int code) {
  const Row* row = FindRow(code);
  return row && code <= 93 ? row->ecwProjection : "";
}

// Looked up apart from the projection name because one can exist without the other: code 92 has
// projection SUTM38 but an empty datum. A caller should test both strings.
std::string XGeoPref::EcwDatum(int code) {
  const Row* row = FindRow(code);
  return row && code <= 93 ? row->ecwDatum : "";
}

// Empty only when the code is unknown, as the rows of the table all carry a WKT text.
std::string XGeoPref::ProjectionWkt(int code) {
  const Row* row = FindRow(code);
  return row ? row->wkt : "";
}

// Unlike the other text lookups this one does not return an empty string. An unknown code, a code
// above 93 or a null clause gives the non-earth clause, so the result can be written to a file as
// it stands, but a failed lookup cannot be seen from it.
std::string XGeoPref::MifCoordSys(int code) {
  const Row* row = FindRow(code);
  return row && code <= 93 && row->mif ? row->mif : kNonEarth;
}

//----------------------------------------------------------------------------------
// Conversions
//----------------------------------------------------------------------------------

bool XGeoPref::ConvertPair(int from, int to, double x, double y, double* xOut, double* yOut,
                           double z) {
  // Dispatches a pair to the first converter that takes it, with geographic values in radians both
  // ways. The caller must already hold ConverterLock and has to fill the outputs itself when the
  // result is false. Codes up to 20 on both sides are settled here, so a pair such as 5 to 6
  // leaves the other converters untouched. The test has no lower bound, so negative codes also
  // reach Lambert.
  if (from <= 20 && to <= 20) return Lambert.Convert(from, to, x, y, xOut, yOut, z);
  // SetProjection is both the test and the preparation: true means that the parameters of this
  // very pair are now loaded, so ConvertRad must follow before anything selects another pair. A
  // refusal drops the set held before, which does no harm because no later conversion relies on
  // it.
  if (DomGeod.SetProjection(from, to)) return DomGeod.ConvertRad(x, y, xOut, yOut, z);
  // Tried after the overseas territories, with the same pattern of selecting and then converting.
  if (NCGeod.SetProjection(from, to)) return NCGeod.ConvertRad(x, y, xOut, yOut, z);
  // Web Mercator as the source is unprojected to geographic radians, then the call repeats with
  // code 0 as the source: 100 to 51 becomes 100 to 0, then 0 to 51. The recursion ends because a
  // step replaces a code 100 by 0; even 100 to 100 finishes, by way of 0 to 100 and 0 to 0.
  if (from == 100) {
    double lambda, phi;
    WebMercator.SetProjection(100, 0);
    WebMercator.ConvertRad(x, y, &lambda, &phi, z);
    // The height goes on as it was received, since the first step returns only a longitude and a
    // latitude.
    return ConvertPair(0, to, lambda, phi, xOut, yOut, z);
  }
  // The mirror case: the source is first brought to geographic radians, then projected. For 5 to
  // 100 the inner call is 5 to 0, which Lambert handles. The source cannot be 100 here, because
  // the branch above has already returned.
  if (to == 100) {
    double lambda, phi;
    // A failed first step stops the conversion before lambda and phi, which may be unset, are
    // read.
    if (!ConvertPair(from, 0, x, y, &lambda, &phi, z)) return false;
    // Selected after the inner conversion, right next to its use, so that nothing can change the
    // pair in between.
    WebMercator.SetProjection(0, 100);
    return WebMercator.ConvertRad(lambda, phi, xOut, yOut, z);
  }
  // No converter took the pair and neither side is Web Mercator. The outputs have not been given a
  // result at this level.
  return false;
}

// Entry point for callers that work in radians; projected coordinates are in metres. On failure
// both outputs are overwritten with XGEO_NO_DATA, so neither pointer may be null, and a caller
// that ignores the result still gets a recognisable value instead of a stale one.
bool XGeoPref::ConvertRad(int from, int to, double x, double y, double* xOut, double* yOut,
                          double z) {
  // Held until the return, so choosing the pair and converting form one unit for other threads.
  // The same thread may already own the mutex, when the Web Mercator converter calls back in here
  // during a conversion; an ordinary mutex would deadlock then.
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  if (ConvertPair(from, to, x, y, xOut, yOut, z)) return true;
  *xOut = XGEO_NO_DATA;
  *yOut = XGEO_NO_DATA;
  return false;
}

// The same conversion with geographic coordinates in degrees. It calls ConvertPair and not
// ConvertRad, and puts the unit changes around that call. For 0 to 6, the input (3, 46.5) goes in
// as about (0.05236, 0.81158) radians; this is the origin that the WKT of code 6 places at
// (700000, 6600000) metres.
bool XGeoPref::Convert(int from, int to, double x, double y, double* xOut, double* yOut, double z) {
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  // Code 0 is the one code treated as angular, so metres from a projected source pass through
  // unscaled. x and y are by-value copies, and the caller's variables do not change.
  if (from == 0) {
    x *= XGEO_DEG_TO_RAD;
    y *= XGEO_DEG_TO_RAD;
  }
  // Failure is handled before the change to degrees below, so that XGEO_NO_DATA reaches the caller
  // exactly. Multiplied by the degree factor, it would no longer compare equal to the constant.
  if (!ConvertPair(from, to, x, y, xOut, yOut, z)) {
    *xOut = XGEO_NO_DATA;
    *yOut = XGEO_NO_DATA;
    return false;
  }
  // Tested separately from the source, as both sides can be geographic: 0 to 0 is scaled on the
  // way in and again on the way out.
  if (to == 0) {
    *xOut *= XGEO_RAD_TO_DEG;
    *yOut *= XGEO_RAD_TO_DEG;
  }
  return true;
}

// Codes up to 15 go to Lambert and the rest to the overseas converter, which answers 0 for codes
// it has no alteration for. Codes 16 to 20 therefore give 0, although ConvertPair sends them to
// Lambert; 0 here can mean "not available" as well as "no alteration".
double XGeoPref::ScaleError(int code, double x, double y) {
  // Needed even though this is only a query, because DomGeod changes its loaded pair to compute
  // the answer.
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  if (code <= 15) return Lambert.ScaleError(code, x, y);
  return DomGeod.ScaleError(code, x, y);
}

// Loads the Lambert grid and makes the given code both the default and the view system. The code
// is not checked against the catalogue.
bool XGeoPref::LoadGrid(const char* path, int code) {
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  // Both codes are set before the file is read, so they keep the new value even if the function
  // returns false.
  ProjDefault = code;
  ProjView = code;
  // No error object is passed on, so the boolean is the caller's only account of a failure;
  // LoadNCGrid differs by forwarding one.
  return Lambert.ReadGrid(path, nullptr);
}

// Takes the lock so that the answer is not read while LoadGrid is replacing the grid in another
// thread. The answer describes the moment of the call and may be out of date once the lock is
// released.
bool XGeoPref::HasGrid() {
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  return Lambert.HasGrid();
}

// Fills one of the three grids of NCGeod, selected by an index from 1 to 3. The lock is held for
// the whole file read, so conversions in other threads wait until it ends.
bool XGeoPref::LoadNCGrid(int index, const char* path, XError* error) {
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  switch (index) {
    case 1:
      return NCGeod.ReadGrid1(path, error);
    case 2:
      return NCGeod.ReadGrid2(path, error);
    case 3:
      return NCGeod.ReadGrid3(path, error);
    // Another index, 0 included, returns false and leaves both the grids and the error object
    // untouched, so error then says nothing about the cause.
    default:
      return false;
  }
}

// Releases the three grids but keeps the converter, which LoadNCGrid can fill again.
void XGeoPref::FreeNCGrids() {
  // Without the lock, a conversion running in another thread could still be reading a grid while
  // it is freed.
  std::lock_guard<std::recursive_mutex> guard(ConverterLock());
  NCGeod.Grid3.Free();
  NCGeod.Grid2.Free();
  NCGeod.Grid1.Free();
}
