// Decoders that turn the compressed bytes of one TIFF block into its bytes piece by
// piece, so that a strip of any size is decoded with bounded memory: the compressed
// bytes are read from the file a piece at a time, the decoded bytes come out as many
// as asked. Uncompressed, PackBits, LZW, Deflate, ZSTD and LZMA (xz) blocks stream;
// the same decoders serve whole ZSTD and LZMA blocks held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class XFile;

// The compressed bytes of one block: held in memory, or `count` bytes at `offset` of a
// file read a piece at a time (the file is given before each use, since readers never
// own theirs).
class XTiffStreamInput {
 public:
  XTiffStreamInput(const uint8_t* data, size_t size);
  XTiffStreamInput(uint64_t offset, uint64_t count, size_t piece);

  void SetFile(XFile* file) { m_File = file; }
  // Unread bytes of the current piece; decoders consume them by moving `next` and
  // lowering `avail`.
  const uint8_t* next = nullptr;
  size_t avail = 0;
  // Reads the next piece once the current one is used up; false at the end of the
  // block or when the file read fails.
  bool Refill();
  // Every byte of the block has been handed out.
  bool Ended() const { return avail == 0 && m_nRead >= m_nCount; }

 private:
  XFile* m_File = nullptr;
  uint64_t m_nOffset = 0;
  uint64_t m_nCount = 0;
  uint64_t m_nRead = 0;  // bytes handed out so far (pieces read)
  bool m_bMemory = false;
  size_t m_nPiece = 0;
  std::vector<uint8_t> m_Buffer;
};

class XTiffStreamDecoder {
 public:
  virtual ~XTiffStreamDecoder();
  // Writes exactly n further bytes of the block; false when the stream is corrupt or
  // ends before them. A decoder that failed stays failed.
  virtual bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) = 0;

  // The decoder of a compression code, or null for the codes that do not stream
  // (JPEG, WebP) and unknown ones.
  static std::unique_ptr<XTiffStreamDecoder> Make(uint16_t compression);
  static bool Streams(uint16_t compression);
};

// Decodes `needed` bytes of a whole block in memory through the stream decoder of its
// compression; false as the decoder says, or when the compression does not stream.
bool XTiffStreamDecode(uint16_t compression, const uint8_t* in, size_t inLen, uint8_t* out,
                       size_t needed);
