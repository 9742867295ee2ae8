/*
 * Turns the compressed bytes of one TIFF block into decoded bytes on demand, whatever the codec. A
 * caller gets a decoder from XTiffStreamDecoder::Make and calls Read on it with one
 * XTiffStreamInput; the decoder consumes the input's current piece and calls Refill when it runs
 * out. Decoder and input each hold part of the position in the block, so they must stay paired and
 * be read front to back. XTiffStreamDecode runs that sequence once for a block held in memory.
 */
#include "XTiffStream.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <cstring>
#include <limits>
#include <new>

#include "XFile.h"
#include "XTiffCodec.h"

namespace {

// The xz decoder may use this much memory: more than the largest presets need, far
// less than a hostile header could ask for.
constexpr uint64_t kLzmaMemoryLimit = uint64_t(128) << 20;

class CopyDecoder : public XTiffStreamDecoder {
 public:
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    while (n > 0) {
      if (in.avail == 0 && !in.Refill()) return false;
      const size_t m = n < in.avail ? n : in.avail;
      std::memcpy(out, in.next, m);
      in.next += m;
      in.avail -= m;
      out += m;
      n -= m;
    }
    return true;
  }
};

class LzwDecoder : public XTiffStreamDecoder {
 public:
  LzwDecoder() { m_Codec.Begin(); }
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    // A full count is not enough here: the codec also keeps a corruption flag, and both must be
    // good.
    return m_Codec.Produce(in, out, n) == n && !m_Codec.Corrupt();
  }

 private:
  XLzwCodec m_Codec;
};

class PackBitsDecoder : public XTiffStreamDecoder {
 public:
  PackBitsDecoder() { m_Codec.Begin(); }
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    return m_Codec.Produce(in, out, n) == n;
  }

 private:
  XPackBitsCodec m_Codec;
};

// A decoder over a library stream: once its stream has ended or failed, every
// further read fails.
class LibraryDecoder : public XTiffStreamDecoder {
 protected:
  // Latches the failure and returns false, so a read loop can leave with `return Fail()`. Each
  // later Read tests the flag before it touches the library again.
  bool Fail() {
    m_bFailed = true;
    return false;
  }
  bool m_bEnded = false;
  bool m_bFailed = false;
};

class DeflateDecoder : public LibraryDecoder {
 public:
  DeflateDecoder() {
    // zlib reads the allocator and input fields during inflateInit; zero selects its default
    // allocators and an empty input.
    std::memset(&m_Stream, 0, sizeof m_Stream);
    m_bReady = inflateInit(&m_Stream) == Z_OK;
  }
  ~DeflateDecoder() override {
    // inflateEnd may only follow a successful inflateInit, hence the flag.
    if (m_bReady) inflateEnd(&m_Stream);
  }
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    if (!m_bReady || m_bFailed) return false;
    while (n > 0) {
      // Bytes are still owed but the stream is over. A read that ends exactly with the stream
      // succeeds; the next one fails here.
      if (m_bEnded) return Fail();
      if (in.avail == 0) in.Refill();  // at the end, the decoder may still hold output
      // zlib counts in uInt, which can be narrower than size_t, so both sides are clamped and the
      // loop deals with the rest.
      const uInt inPart = uInt(in.avail < UINT_MAX ? in.avail : UINT_MAX);
      const uInt outPart = uInt(n < UINT_MAX ? n : UINT_MAX);
      m_Stream.next_in = const_cast<Bytef*>(in.next);
      m_Stream.avail_in = inPart;
      m_Stream.next_out = out;
      m_Stream.avail_out = outPart;
      const int result = inflate(&m_Stream, Z_NO_FLUSH);
      const size_t used = inPart - m_Stream.avail_in, made = outPart - m_Stream.avail_out;
      in.next += used;
      in.avail -= used;
      out += made;
      n -= made;
      // Z_BUF_ERROR only means that no progress was possible. The test that nothing was used and
      // nothing made is what ends the loop on a truncated block, which would otherwise spin
      // forever.
      if (result == Z_STREAM_END)
        m_bEnded = true;
      else if ((result != Z_OK && result != Z_BUF_ERROR) || (used == 0 && made == 0))
        return Fail();
    }
    return true;
  }

 private:
  z_stream m_Stream;
  bool m_bReady = false;
};

class ZstdDecoder : public LibraryDecoder {
 public:
  ZstdDecoder() : m_Stream(ZSTD_createDStream()) {
    // Windows up to 32 MB: what any compression level short of the largest uses, far
    // less than a hostile frame header could ask for.
    if (m_Stream && (ZSTD_isError(ZSTD_initDStream(m_Stream)) ||
                     ZSTD_isError(ZSTD_DCtx_setParameter(m_Stream, ZSTD_d_windowLogMax, 25)))) {
      // A null stream marks a failed setup: Read then fails at once and the destructor has nothing
      // to free.
      ZSTD_freeDStream(m_Stream);
      m_Stream = nullptr;
    }
  }
  ~ZstdDecoder() override {
    if (m_Stream) ZSTD_freeDStream(m_Stream);
  }
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    if (!m_Stream || m_bFailed) return false;
    // `output` lives through the whole loop and its `pos` accumulates, while the input view is
    // rebuilt on each turn because Refill may have changed the piece.
    ZSTD_outBuffer output{out, n, 0};
    while (output.pos < output.size) {
      if (m_bEnded) return Fail();
      if (in.avail == 0) in.Refill();
      ZSTD_inBuffer input{in.next, in.avail, 0};
      const size_t before = output.pos;
      const size_t result = ZSTD_decompressStream(m_Stream, &output, &input);
      in.next += input.pos;
      in.avail -= input.pos;
      if (ZSTD_isError(result) || (input.pos == 0 && output.pos == before)) return Fail();
      // Only one frame is decoded: if bytes are still owed after it, the next turn fails.
      if (result == 0) m_bEnded = true;  // the frame is complete
    }
    return true;
  }

 private:
  ZSTD_DStream* m_Stream;
};

class LzmaDecoder : public LibraryDecoder {
 public:
  LzmaDecoder() : m_Stream(LZMA_STREAM_INIT) {
    // With no flags the decoder takes a single xz stream. Exceeding the memory limit comes back
    // from lzma_code as an error and fails the read.
    m_bReady = lzma_stream_decoder(&m_Stream, kLzmaMemoryLimit, 0) == LZMA_OK;
  }
  // lzma_end accepts a stream that was only set to LZMA_STREAM_INIT, so no check of m_bReady is
  // needed.
  ~LzmaDecoder() override { lzma_end(&m_Stream); }
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    if (!m_bReady || m_bFailed) return false;
    m_Stream.next_out = out;
    m_Stream.avail_out = n;
    while (m_Stream.avail_out > 0) {
      if (m_bEnded) return Fail();
      if (in.avail == 0) in.Refill();
      m_Stream.next_in = in.next;
      m_Stream.avail_in = in.avail;
      const size_t room = m_Stream.avail_out;
      const lzma_ret result = lzma_code(&m_Stream, LZMA_RUN);
      const size_t used = in.avail - m_Stream.avail_in;
      in.next += used;
      in.avail -= used;
      if (result == LZMA_STREAM_END)
        m_bEnded = true;
      else if ((result != LZMA_OK && result != LZMA_BUF_ERROR) ||
               (used == 0 && m_Stream.avail_out == room))
        return Fail();
    }
    return true;
  }

 private:
  lzma_stream m_Stream;
  bool m_bReady = false;
};

}  // namespace

//-----------------------------------------------------------------------------
// XTiffStreamInput
//-----------------------------------------------------------------------------
XTiffStreamInput::XTiffStreamInput(const uint8_t* data, size_t size)
    : next(data),
      avail(data ? size : 0),
      m_nCount(data ? size : 0),
      m_nRead(m_nCount),
      m_bMemory(true) {}

// A piece of zero bytes would let Refill succeed without handing out anything, so it is raised to
// 1.
XTiffStreamInput::XTiffStreamInput(uint64_t offset, uint64_t count, size_t piece)
    : m_nOffset(offset), m_nCount(count), m_nPiece(piece ? piece : 1) {}

bool XTiffStreamInput::Refill() {
  if (avail > 0) return true;
  if (m_bMemory || m_nRead >= m_nCount || !m_File) return false;
  // The last piece is shorter: a block of 600 KiB read by 256 KiB comes as 256, 256 and 88 KiB.
  const uint64_t left = m_nCount - m_nRead;
  const size_t n = size_t(left < m_nPiece ? left : m_nPiece);
  try {
    if (m_Buffer.size() < n) m_Buffer.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  {
    // Seek and read share the file's position, so the lock must span both.
    XFileLock lock(*m_File);
    if (!m_File->Seek(m_nOffset + m_nRead) ||
        size_t(m_File->Read(reinterpret_cast<char*>(m_Buffer.data()), int(n))) != n)
      return false;
  }
  // The state moves only after a complete read; a failed Refill leaves it as it was, at the same
  // place in the block.
  m_nRead += n;
  next = m_Buffer.data();
  avail = n;
  return true;
}

//-----------------------------------------------------------------------------
// XTiffStreamDecoder
//-----------------------------------------------------------------------------
XTiffStreamDecoder::~XTiffStreamDecoder() = default;

// This list must match the cases of Make, since callers use it to choose streaming before any
// decoder exists.
bool XTiffStreamDecoder::Streams(uint16_t compression) {
  switch (compression) {
    case kTiffNone:
    case kTiffNoneWords:
    case kTiffLzw:
    case kTiffDeflate:
    case kTiffPackBits:
    case kTiffLzma:
    case kTiffZstd:
      return true;
    default:
      return false;
  }
}

// Null also means out of memory. A decoder whose library setup failed is still returned, and its
// first Read for any bytes reports the failure.
std::unique_ptr<XTiffStreamDecoder> XTiffStreamDecoder::Make(uint16_t compression) {
  try {
    switch (compression) {
      case kTiffNone:
      case kTiffNoneWords:
        return std::make_unique<CopyDecoder>();
      case kTiffLzw:
        return std::make_unique<LzwDecoder>();
      case kTiffDeflate:
        return std::make_unique<DeflateDecoder>();
      case kTiffPackBits:
        return std::make_unique<PackBitsDecoder>();
      case kTiffLzma:
        return std::make_unique<LzmaDecoder>();
      case kTiffZstd:
        return std::make_unique<ZstdDecoder>();
      default:
        return nullptr;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool XTiffStreamDecode(uint16_t compression, const uint8_t* in, size_t inLen, uint8_t* out,
                       size_t needed) {
  if (!in || !out) return false;
  std::unique_ptr<XTiffStreamDecoder> decoder = XTiffStreamDecoder::Make(compression);
  if (!decoder) return false;
  XTiffStreamInput input(in, inLen);
  // `needed` may be less than the block holds; the bytes after it are neither decoded nor checked.
  return decoder->Read(input, out, needed);
}
