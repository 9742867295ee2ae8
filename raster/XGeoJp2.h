// The GeoJP2 box of a JPEG 2000 file: a "uuid" box whose content is the GeoJP2 UUID
// followed by a one-pixel GeoTIFF that carries the image's georeference.
#pragma once

#include <cstdint>
#include <string>

// b14bf8bd-083d-4b43-a5ae-8cd7d5a6ce03, in that byte order.
extern const uint8_t XGeoJp2Uuid[16];

// The box content: the UUID, then the bytes of a 1 x 1 bilevel GeoTIFF whose upper-left
// corner is (x, y) and whose pixel size is `resolution`, with no coordinate system
// code. Empty when the TIFF cannot be made.
std::string XGeoJp2BoxContent(double x, double y, double resolution);
