// Decoders of one TIFF strip or tile: LZW and PackBits decode by themselves, Deflate
// goes through zlib, JPEG through libjpeg and WebP through libwebp; ApplyPredictor
// undoes the horizontal and floating-point predictors.
//
// Every decoder writes at most `outSize` bytes and succeeds only when the stream is
// sound and at least `needed` bytes came out (the block's real size: a short last
// strip needs fewer rows than the buffer holds). Corrupt streams give false; none of
// them reads past its input or ends the process.
#pragma once

#include <cstddef>
#include <cstdint>

class XLzwCodec {
 public:
  XLzwCodec();
  virtual ~XLzwCodec();
  // TIFF LZW, most significant bit first, with the early code-width change. Stops at
  // the end-of-information code, when the output is full (a string running past it
  // is cut) or when the input ends. A code beyond the table, or an entry past 4095
  // without a clear code, is corruption.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t needed);

 private:
  void Reset();
  void AddEntry(uint32_t prefix, uint8_t last);
  // Writes the string of `code`; false when the output cut it.
  bool WriteString(uint32_t code);

  uint16_t m_Prefix[4096];
  uint16_t m_Length[4096];
  uint8_t m_Last[4096];
  uint8_t m_First[4096];
  uint32_t m_nNext = 258;
  uint32_t m_nWidth = 9;
  uint8_t* m_Out = nullptr;
  size_t m_nPos = 0;
  size_t m_nOutSize = 0;
};

class XPackBitsCodec {
 public:
  virtual ~XPackBitsCodec();
  // Runs passing the output are cut there; a header of -128 is skipped.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t needed);
};

class XZlibCodec {
 public:
  virtual ~XZlibCodec();
  // One inflate over the whole block; succeeds on the end of the stream or a
  // complete block, fails on a data error or a block left short.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t needed);
};

// The block a JPEG or WebP stream must fill: its width and rows (the buffer's stride is
// width x samples bytes), the rows it must produce, and its samples.
struct XTiffBlock {
  uint32_t width = 0;
  uint32_t rows = 0;
  uint32_t realRows = 0;
  uint32_t samples = 0;
};

class XJpegCodec {
 public:
  virtual ~XJpegCodec();
  // Decodes without any colour conversion: the stream's colour space is the TIFF's
  // (grey, RGB, CMYK). The TIFF's JPEG tables, when given, are read first.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                  const uint8_t* tables, size_t tablesLen, const XTiffBlock& block);
  // YCbCr blocks: the raw planes, chroma subsampled 1x1, 2x1 or 2x2 as the stream
  // says, delivered as Y, Cb, Cr bytes per pixel (chroma repeated).
  bool DecompressRaw(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                     const uint8_t* tables, size_t tablesLen, const XTiffBlock& block);
};

class XWebPCodec {
 public:
  virtual ~XWebPCodec();
  // RGB for 3 samples, RGBA for 4; other sample counts are refused.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t stride,
                  const XTiffBlock& block);
};

// Undoes the predictor in place on `rows` rows of width x bytesPerPixel bytes:
// 1 nothing, 2 horizontal differencing (8, 16 and 32-bit samples in machine order;
// other widths unchanged), 3 floating point (samples of any byte width, several per
// pixel; the result is in machine order). Any other predictor gives false and leaves
// the buffer unchanged.
bool ApplyPredictor(uint8_t* buf, uint32_t width, uint32_t rows, uint32_t bytesPerPixel,
                    uint32_t bitsPerSample, uint32_t predictor);
