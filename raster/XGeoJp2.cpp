/*
 * Builds the box content by writing a one-pixel TIFF in memory and putting the UUID in front of
 * it.
 */
#include "XGeoJp2.h"

#include "XTiffWriter.h"

const uint8_t XGeoJp2Uuid[16] = {0xb1, 0x4b, 0xf8, 0xbd, 0x08, 0x3d, 0x4b, 0x43,
                                 0xa5, 0xae, 0x8c, 0xd7, 0xd5, 0xa6, 0xce, 0x03};

std::string XGeoJp2BoxContent(double x, double y, double resolution) {
  XTiffWriter writer;
  writer.X0 = x;
  writer.Y0 = y;
  writer.PixelSize = resolution;
  const uint8_t pixel = 0;
  std::string tiff;
  if (!writer.WriteMemory(tiff, 1, 1, 1, 1, &pixel)) return std::string();
  // The explicit length is needed because the UUID array has no terminating zero.
  return std::string(reinterpret_cast<const char*>(XGeoJp2Uuid), sizeof XGeoJp2Uuid) + tiff;
}
