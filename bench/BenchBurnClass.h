// The vector class of the drawing benchmarks, read from a shapefile and styled as
// gdal_rasterize burns it: filled in one colour, without an outline, opaque, shown at
// every scale.
#pragma once

#include <cstdint>

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XShapefile.h"

// The class of the shapefile in the base, filled with the colour (0xRRGGBB); null when
// the file cannot be read.
inline XGeoClass* BenchBurnClass(XGeoBase& base, const char* path, int32_t fill) {
  XGeoClass* cls = ImportShapefile(&base, path);
  if (!cls) return nullptr;
  cls->ClassRepres.color = -1;
  cls->ClassRepres.fill_color = fill;
  cls->ClassRepres.transparency = 0;
  cls->ClassRepres.size = 1;
  cls->ClassRepres.min_scale = cls->ClassRepres.max_scale = 0;
  base.SortClass();
  return cls;
}
