// Writers of uncompressed little-endian TIFF (XTiffWriter) and BigTIFF
// (XBigTiffWriter) files: one strip per row, optionally georeferenced by the
// GeoTIFF pixel scale, tie point and key directory.
//
// The whole layout (directory, out-of-line values, then the rows) is fixed before
// any pixel is written, so a caller may hand all the pixels to Write, or pass null
// and append the rows itself, top row first, to the file it reopens in binary
// append mode: the strip offsets already point at them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "XBase.h"

class XError;

class XTiffWriter {
 public:
  XTiffWriter() = default;
  virtual ~XTiffWriter();
  XTiffWriter(const XTiffWriter&) = delete;
  XTiffWriter& operator=(const XTiffWriter&) = delete;

  // Writes the file: width x height pixels of nbSample samples of nbBits bits
  // (8, 16 or 32), rows of nbBits / 8 x width x nbSample bytes. data, when given,
  // holds every row. sampleFormat is the TIFF SampleFormat value (1 unsigned,
  // 2 signed, 3 IEEE float); 0 or 1 writes no SampleFormat tag.
  // False, with the writer's text ("Impossible de creer le fichier Tiff") sent to
  // the sink, when the layout passes what 32-bit offsets address (code 2, no file
  // created), when the file cannot be created (code 3) or when a write fails
  // (code 6).
  bool Write(const char* filename, uint32_t width, uint32_t height, uint16_t nbSample,
             uint16_t nbBits, const uint8_t* data = nullptr, uint16_t sampleFormat = 0);
  // The same file as bytes in memory (with every row, from data). Samples of 1 bit
  // are allowed here, rows ending on a byte boundary; bytes is emptied on failure.
  bool WriteMemory(std::string& bytes, uint32_t width, uint32_t height, uint16_t nbSample,
                   uint16_t nbBits, const uint8_t* data, uint16_t sampleFormat = 0);

  // Null frees the colour map; else a copy of 768 entries (256 red, 256 green,
  // 256 blue).
  void SetColorMap(const uint16_t* map);
  // Null frees the colour map; else 256 entries built from an 8-bit palette whose
  // entries are `stride` bytes apart: red from byte 0, green from byte 1, blue from
  // byte 2 (red and blue exchanged with bgr), each shifted left by 8 bits.
  void SetPalette(const uint8_t* palette, uint32_t stride, bool bgr);

  std::ofstream Out;                // the file being written
  XError* Error = nullptr;          // receives the failure reports; not owned
  double X0 = 0.;                   // ground X of the upper-left corner of the image
  double Y0 = 0.;                   // ground Y of the upper-left corner of the image
  double PixelSize = XGEO_NO_DATA;  // georeferenced only when above 0
  uint16_t EpsgCode = 0;            // coordinate system of the key directory; 0 for none
  uint16_t* ColorMap = nullptr;     // 768 entries or null; owned
};

class XBigTiffWriter {
 public:
  XBigTiffWriter() = default;
  virtual ~XBigTiffWriter();
  XBigTiffWriter(const XBigTiffWriter&) = delete;
  XBigTiffWriter& operator=(const XBigTiffWriter&) = delete;

  // Same contract as XTiffWriter::Write, with 64-bit offsets and the text
  // "Impossible de creer le fichier BigTiff".
  bool Write(const char* filename, uint32_t width, uint32_t height, uint16_t nbSample,
             uint16_t nbBits, const uint8_t* data = nullptr, uint16_t sampleFormat = 0);

  std::ofstream Out;
  XError* Error = nullptr;
  double X0 = 0.;
  double Y0 = 0.;
  double PixelSize = XGEO_NO_DATA;
  uint16_t EpsgCode = 0;
  uint16_t* ColorMap = nullptr;
};
