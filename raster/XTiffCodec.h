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
#include <memory>

class XTiffStreamInput;

// TIFF compression codes that the decoders here read.
enum XTiffCompression : uint16_t {
  kTiffNone = 1,
  kTiffLzw = 5,
  kTiffOldJpeg = 6,
  kTiffJpeg = 7,
  kTiffDeflate = 8,
  kTiffNoneWords = 32771,
  kTiffPackBits = 32773,
  kTiffLzma = 34925,
  kTiffZstd = 50000,
  kTiffWebP = 50001
};

class XLzwCodec {
 public:
  XLzwCodec();
  virtual ~XLzwCodec();
  // TIFF LZW, most significant bit first, with the early code-width change. Stops at
  // the end-of-information code, when the output is full (a string running past it
  // is cut) or when the input ends. A code beyond the table, or an entry past 4095
  // without a clear code, is corruption.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t needed);

  // The same as a stream: Begin, then Produce as often as wanted. Produce writes up to
  // n bytes and returns how many; a string cut by the end of the output goes on in
  // the next call. Fewer than n bytes means the stream ended or is corrupt.
  void Begin();
  size_t Produce(XTiffStreamInput& in, uint8_t* out, size_t n);
  bool Corrupt() const { return m_bCorrupt; }

 private:
  void Reset();
  void AddEntry(uint32_t prefix, uint8_t last);
  bool ReadCode(XTiffStreamInput& in, uint32_t* code);
  // Writes what fits of the pending string; true when all of it went out.
  bool WritePending();

  uint16_t m_Prefix[4096];
  uint16_t m_Length[4096];
  uint8_t m_Last[4096];
  uint8_t m_First[4096];
  uint32_t m_nNext = 258;
  uint32_t m_nWidth = 9;
  uint32_t m_nPrev = 0;
  uint32_t m_nBits = 0;  // bits held in m_nAccumulator
  uint64_t m_nAccumulator = 0;
  uint32_t m_nPending = 0;      // code of the string being written
  size_t m_nPendingDone = 0;    // bytes of it already written
  size_t m_nPendingLength = 0;  // 0 when no string is pending
  bool m_bEnded = false;
  bool m_bCorrupt = false;
  uint8_t* m_Out = nullptr;
  size_t m_nPos = 0;
  size_t m_nOutSize = 0;
};

class XPackBitsCodec {
 public:
  virtual ~XPackBitsCodec();
  // Runs passing the output are cut there; a header of -128 is skipped.
  bool Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize, size_t needed);

  // The same as a stream: Begin, then Produce (up to n bytes; a run cut by the end of
  // the output goes on in the next call; fewer than n bytes when the input ended).
  void Begin();
  size_t Produce(XTiffStreamInput& in, uint8_t* out, size_t n);

 private:
  size_t m_nLiteral = 0;  // bytes of a literal run still to copy
  size_t m_nRepeat = 0;   // copies of m_nValue still to write
  uint8_t m_nValue = 0;
  bool m_bEnded = false;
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

class XTiffStreamDecoder;

// A stream decoder of a JPEG strip, one scanline at a time, without colour conversion
// (`ycbcr`: the strip is YCbCr, its chroma repeated as DecompressRaw repeats it). The
// file's tables are read first.
std::unique_ptr<XTiffStreamDecoder> XJpegStreamDecoder(const uint8_t* tables, size_t tablesLen,
                                                       const XTiffBlock& block, bool ycbcr);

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

// Whether the machine stores numbers least significant byte first.
bool MachineIsLittleEndian();
// Brings samples of `sampleBytes` bytes (2, 4 or 8; others are left) stored in the
// file's byte order into machine order.
void ToMachineOrder(uint8_t* buf, size_t bytes, uint32_t sampleBytes, bool littleFile);
