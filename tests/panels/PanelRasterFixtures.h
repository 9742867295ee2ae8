// Rasters of the panel tests: GeoTIFF files written by python3-gdal from a numpy
// expression, GDAL's own reading of them (pixel windows, statistics), and the panel's
// controls found by object name.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace ptest {

// A GeoTIFF of w x h pixels and the given bands, of a numpy type ("uint8", "uint16",
// "float32"), origin (xmin, ymax) and square pixels of the given size; the samples of band
// b are the numpy expression of xx (column), yy (row) and b, as float64. A no-data value
// is written as GDAL's tag when noData is not empty. False when python3-gdal fails.
bool WriteGeoTiff(const std::string& path, const std::string& type, int bands, int w, int h,
                  double xmin, double ymax, double pixel, const std::string& expression,
                  const std::string& noData = {});

// GDAL's values of the (2r + 1) x (2r + 1) window centred on a stored pixel, row by row,
// bands interleaved, as the panel writes them: "%g; " per band. Empty when GDAL fails.
std::vector<std::string> GdalWindow(const std::string& path, int column, int row, int r);

// gdalinfo -stats -json's minimum, mean and maximum of each band, at full precision, and
// its STATISTICS_VALID_PERCENT (100 when absent).
struct GdalBandStats {
  double min = 0., mean = 0., max = 0., validPercent = 100.;
};
std::vector<GdalBandStats> GdalStats(const std::string& path);

// The child of the widget with that object name; the test fails when there is none.
template <typename T>
T* Find(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

}  // namespace ptest
