/*
 * Decodes compressed TIFF blocks (LZW, PackBits, Deflate, JPEG, WebP) and holds the byte order and
 * predictor steps applied to the decoded samples. LZW and PackBits are resumable: Begin resets the
 * state, Produce fills a buffer of any size and carries on at the next call, and Decompress is one
 * Begin and one Produce over a whole block. Those two and Deflate take a minimum byte count, so a
 * stream that stops early still succeeds once that much came out. JPEG has a whole-block decode
 * and a row-wise stream decoder, which share their error callbacks.
 */
#include "XTiffCodec.h"

#include "XEndian.h"
#include "XTiffStream.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <webp/decode.h>
#include <zlib.h>

//-----------------------------------------------------------------------------
// LZW
//-----------------------------------------------------------------------------
XLzwCodec::XLzwCodec() {
  // Codes 0 to 255 stand for their own byte and are never rewritten. 256 (clear) and 257 (end)
  // keep a length of 0, and strings are added from 258 on.
  for (uint32_t i = 0; i < 4096; i++) {
    m_Prefix[i] = 0;
    m_Length[i] = i < 256 ? 1 : 0;
    m_Last[i] = m_First[i] = uint8_t(i < 256 ? i : 0);
  }
}

XLzwCodec::~XLzwCodec() = default;

// Old strings stay in the arrays. That does no harm, because Produce accepts no code above m_nNext
// and AddEntry rewrites an entry before it is used again.
void XLzwCodec::Reset() {
  m_nNext = 258;
  m_nWidth = 9;
}

// Needed before the first Produce of each stream: bits, the unfinished string and the end flags
// all survive from one Produce to the next.
void XLzwCodec::Begin() {
  Reset();
  m_nPrev = 0;
  m_nBits = 0;
  m_nAccumulator = 0;
  m_nPendingLength = m_nPendingDone = 0;
  m_bEnded = m_bCorrupt = false;
}

// A string is stored as its prefix code and last byte. Its first byte and length are copied along,
// so that neither needs a walk down the chain. The caller makes sure that m_nNext is below 4096.
void XLzwCodec::AddEntry(uint32_t prefix, uint8_t last) {
  m_Prefix[m_nNext] = uint16_t(prefix);
  m_Last[m_nNext] = last;
  m_First[m_nNext] = m_First[prefix];
  m_Length[m_nNext] = uint16_t(m_Length[prefix] + 1);
  m_nNext++;
  // The width switches one code before the power of two.
  if (m_nNext == 511)
    m_nWidth = 10;
  else if (m_nNext == 1023)
    m_nWidth = 11;
  else if (m_nNext == 2047)
    m_nWidth = 12;
}

// Codes are packed from the high bit down. With 9-bit codes and no bits held, two bytes are read,
// the top 9 of the 16 bits are the code and 7 bits stay for the next one. False means the input
// ran out inside a code.
bool XLzwCodec::ReadCode(XTiffStreamInput& in, uint32_t* code) {
  while (m_nBits < m_nWidth) {
    if (in.avail == 0 && !in.Refill()) return false;
    m_nAccumulator = (m_nAccumulator << 8) | *in.next++;
    in.avail--;
    m_nBits += 8;
  }
  m_nBits -= m_nWidth;
  *code = uint32_t(m_nAccumulator >> m_nBits) & ((1u << m_nWidth) - 1);
  // Drops the bits already used, so that only the m_nBits unread ones remain in the accumulator.
  m_nAccumulator &= (uint64_t(1) << m_nBits) - 1;
  return true;
}

// Copies as much of the current string as fits and returns true once it is complete. For a string
// of 5 bytes with room for 3, the first loop steps back over 2 codes and the second writes bytes
// 3, 2, 1; the next call starts with 3 done and writes bytes 5 and 4.
bool XLzwCodec::WritePending() {
  const size_t left = m_nPendingLength - m_nPendingDone;
  const size_t room = m_nOutSize - m_nPos;
  const size_t n = left < room ? left : room;
  // Strings are written from their end: skip the bytes after the part that fits.
  uint32_t c = m_nPending;
  for (size_t j = m_nPendingLength; j > m_nPendingDone + n; j--) c = m_Prefix[c];
  for (size_t j = n; j > 0; j--) {
    m_Out[m_nPos + j - 1] = m_Last[c];
    c = m_Prefix[c];
  }
  m_nPos += n;
  m_nPendingDone += n;
  if (m_nPendingDone < m_nPendingLength) return false;
  m_nPendingLength = m_nPendingDone = 0;
  return true;
}

// Returns fewer than n bytes only when the stream ended or is corrupt, or when out is null.
size_t XLzwCodec::Produce(XTiffStreamInput& in, uint8_t* out, size_t n) {
  m_Out = out;
  m_nPos = 0;
  m_nOutSize = n;
  if (!out) return 0;
  auto write = [this](uint32_t code) {
    m_nPending = code;
    m_nPendingLength = m_Length[code];
    m_nPendingDone = 0;
    return WritePending();
  };
  // The rest of a string cut by the previous buffer goes out before any new code is read, since a
  // clear code could otherwise let its table entries be replaced.
  if (m_nPendingLength && !WritePending()) return m_nPos;
  uint32_t code = 0;
  while (m_nPos < m_nOutSize && !m_bEnded && !m_bCorrupt) {
    // Input that runs out counts as an end code, so a stream without one is accepted and the
    // caller judges by the byte count.
    if (!ReadCode(in, &code) || code == 257) {
      m_bEnded = true;
      break;
    }
    if (code == 256) {
      Reset();
      // Clear codes may repeat. The first code after them has no previous string to extend, so it
      // is written without adding an entry.
      do {
        if (!ReadCode(in, &code)) {
          m_bEnded = true;
          return m_nPos;
        }
      } while (code == 256);
      if (code == 257) {
        m_bEnded = true;
        break;
      }
      if (code > 255) {  // the table holds single bytes only
        m_bCorrupt = true;
        break;
      }
      m_nPrev = code;
      if (!write(code)) break;
      continue;
    }
    if (code > m_nNext || (code == m_nNext && m_nPrev >= m_nNext) || m_nNext >= 4096) {
      // A code past the table, or a full table without a clear code.
      m_bCorrupt = true;
      break;
    }
    // A code not in the table yet is the previous string and its own first byte.
    AddEntry(m_nPrev, code < m_nNext ? m_First[code] : m_First[m_nPrev]);
    // Set before the write, which may stop on a full buffer: the next Produce then finds the table
    // and the previous code already in step.
    m_nPrev = code;
    if (!write(code)) break;
  }
  return m_nPos;
}

bool XLzwCodec::Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                           size_t needed) {
  if (!in || !out) return false;
  XTiffStreamInput input(in, inLen);
  Begin();
  const size_t produced = Produce(input, out, outSize);
  // Decoding stops once outSize bytes are out, so damage after that point is not noticed.
  return !m_bCorrupt && produced >= needed;
}

//-----------------------------------------------------------------------------
// PackBits
//-----------------------------------------------------------------------------
XPackBitsCodec::~XPackBitsCodec() = default;

// Clears the run under way, which Produce otherwise carries over from one call to the next.
void XPackBitsCodec::Begin() {
  m_nLiteral = m_nRepeat = 0;
  m_bEnded = false;
}

size_t XPackBitsCodec::Produce(XTiffStreamInput& in, uint8_t* out, size_t n) {
  size_t op = 0;
  if (!out) return 0;
  while (op < n) {
    // Repeats come before the input check: they need no more input, so a run whose value byte was
    // the last one is still written in full.
    if (m_nRepeat) {
      const size_t m = m_nRepeat < n - op ? m_nRepeat : n - op;
      std::memset(out + op, m_nValue, m);
      op += m;
      m_nRepeat -= m;
      continue;
    }
    if (m_bEnded || (in.avail == 0 && !in.Refill())) {
      // A literal run cut by the end of the input ends the stream there.
      m_bEnded = true;
      break;
    }
    if (m_nLiteral) {
      size_t m = m_nLiteral < n - op ? m_nLiteral : n - op;
      // A literal run may span several pieces of input as well as several output buffers; each
      // pass copies what both sides allow.
      if (m > in.avail) m = in.avail;
      std::memcpy(out + op, in.next, m);
      in.next += m;
      in.avail -= m;
      op += m;
      m_nLiteral -= m;
      continue;
    }
    // The header byte is signed: 0 to 127 announces that many literal bytes plus one, -1 to -127
    // repeats the next byte 1 - h times, and -128 is skipped. A header of 0xFD is -3, which gives
    // 4 repeats.
    const int h = int8_t(*in.next++);
    in.avail--;
    if (h >= 0) {
      m_nLiteral = size_t(h) + 1;
    } else if (h != -128) {
      if (in.avail == 0 && !in.Refill()) {
        m_bEnded = true;
        break;
      }
      m_nValue = *in.next++;
      in.avail--;
      m_nRepeat = size_t(1 - h);
    }
  }
  return op;
}

bool XPackBitsCodec::Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                                size_t needed) {
  if (!in || !out) return false;
  XTiffStreamInput input(in, inLen);
  Begin();
  return Produce(input, out, outSize) >= needed;
}

//-----------------------------------------------------------------------------
// Deflate
//-----------------------------------------------------------------------------
XZlibCodec::~XZlibCodec() = default;

bool XZlibCodec::Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                            size_t needed) {
  if (!in || !out) return false;
  // zlib counts bytes in uInt, so larger sizes would be cut by the casts below.
  if (inLen > std::numeric_limits<uInt>::max() || outSize > std::numeric_limits<uInt>::max())
    return false;
  z_stream stream;
  // Null allocator fields make zlib use its own memory functions.
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in);
  stream.avail_in = uInt(inLen);
  stream.next_out = out;
  stream.avail_out = uInt(outSize);
  const int result = inflate(&stream, Z_NO_FLUSH);
  const size_t produced = outSize - stream.avail_out;
  inflateEnd(&stream);
  // Z_OK and Z_BUF_ERROR mean that the output filled up or the input ended before the end of the
  // stream. Neither is an error here as long as the needed bytes came out.
  if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) return false;
  return produced >= needed;
}

//-----------------------------------------------------------------------------
// JPEG
//-----------------------------------------------------------------------------
namespace {

// Fatal errors jump back to the decode; warnings (corrupt data that libjpeg would
// paper over) are remembered and fail the block. Nothing is printed.
struct JpegErrors {
  // Stays first, so that the err pointer libjpeg hands to the callbacks can be cast back to
  // JpegErrors.
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool warned;
};

// libjpeg requires that error_exit does not return, hence the jump. The function that called
// setjmp must still be running.
void JpegErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Level -1 is a warning about corrupt data; levels from 0 up are trace messages and are ignored.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) reinterpret_cast<JpegErrors*>(cinfo->err)->warned = true;
}

void JpegOutputMessage(j_common_ptr) {}

// Fills the block from a JPEG stream. Holds no C++ object across setjmp: every
// buffer belongs to libjpeg's pools, freed by jpeg_destroy_decompress.
bool JpegDecode(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                const uint8_t* tables, size_t tablesLen, const XTiffBlock& block, bool raw) {
  if (!in || !out || inLen == 0 || block.samples == 0) return false;
  if (inLen > std::numeric_limits<unsigned long>::max()) return false;
  const uint64_t stride = uint64_t(block.width) * block.samples;
  // The output must hold the block's full rows, not just realRows, because the stream may be coded
  // at the full height.
  if (stride * block.rows > outSize) return false;

  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegEmitMessage;
  errors.pub.output_message = JpegOutputMessage;
  errors.warned = false;
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  // The file's shared tables form a stream without an image, which FALSE allows. The quantisation
  // and Huffman tables stay in cinfo and serve the block's own stream read next.
  if (tables && tablesLen > 0) {
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(tables), static_cast<unsigned long>(tablesLen));
    jpeg_read_header(&cinfo, FALSE);
  }
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(in), static_cast<unsigned long>(inLen));
  bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
  // A stream larger than the block would write past it; a narrower one leaves
  // pixels undefined.
  ok = ok && cinfo.image_width == block.width && cinfo.image_height <= block.rows &&
       cinfo.image_height >= block.realRows && cinfo.num_components == int(block.samples) &&
       cinfo.data_precision == 8;
  int h0 = 1, v0 = 1;
  // The copy loop below knows one luma layout per chroma sample: 1x1, 2x1 or 2x2 with chroma at
  // 1x1. Other samplings are refused.
  if (ok && raw) {
    const jpeg_component_info* c = cinfo.comp_info;
    h0 = c[0].h_samp_factor;
    v0 = c[0].v_samp_factor;
    ok = block.samples == 3 && c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 &&
         c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1 &&
         ((h0 == 1 && v0 == 1) || (h0 == 2 && v0 == 1) || (h0 == 2 && v0 == 2));
  }
  if (!ok) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }

  uint32_t rows = 0;
  if (raw) {
    // Raw output hands over the planes before upsampling and colour conversion, so the stored Y,
    // Cb and Cr values come out unchanged.
    cinfo.jpeg_color_space = JCS_UNKNOWN;
    cinfo.out_color_space = JCS_UNKNOWN;
    cinfo.raw_data_out = TRUE;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY planes[3];
    for (int c = 0; c < 3; c++) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      // Planes are as wide as whole 8-sample blocks, since raw reads write complete blocks even
      // where the image is narrower.
      planes[c] = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             comp.width_in_blocks * DCTSIZE,
                                             JDIMENSION(comp.v_samp_factor * DCTSIZE));
    }
    // A raw read delivers one full row of MCUs: 16 luma rows when v0 is 2, else 8.
    const JDIMENSION group = JDIMENSION(cinfo.max_v_samp_factor * DCTSIZE);
    while (cinfo.output_scanline < cinfo.output_height) {
      if (jpeg_read_raw_data(&cinfo, planes, group) == 0) break;
      // The last group is padded up to a full MCU row and must be cut. An image of 20 rows in
      // groups of 16 takes 16 rows, then 4.
      for (JDIMENSION r = 0; r < group && rows < cinfo.image_height; r++, rows++) {
        const JSAMPLE* y = planes[0][r];
        const JSAMPLE* cb = planes[1][r / JDIMENSION(v0)];
        const JSAMPLE* cr = planes[2][r / JDIMENSION(v0)];
        uint8_t* dst = out + rows * stride;
        for (uint32_t x = 0; x < block.width; x++) {
          // Each chroma sample is repeated over the luma samples it covers. With 2x2 sampling, the
          // pixel at x 5 of row 3 takes chroma column 2 of chroma row 1.
          dst[3 * x] = y[x];
          dst[3 * x + 1] = cb[x / uint32_t(h0)];
          dst[3 * x + 2] = cr[x / uint32_t(h0)];
        }
      }
    }
  } else {
    // The TIFF says what the samples are; libjpeg would guess YCbCr for three
    // components without JFIF or Adobe markers, as RGB tiles are commonly stored.
    J_COLOR_SPACE space = block.samples == 1   ? JCS_GRAYSCALE
                          : block.samples == 3 ? JCS_RGB
                          : block.samples == 4 ? JCS_CMYK
                                               : JCS_UNKNOWN;
    cinfo.jpeg_color_space = space;
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    // Rows are written straight into the block, so their length has to equal the stride before the
    // first one is read.
    if (cinfo.output_width != block.width || cinfo.output_components != int(block.samples)) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out + uint64_t(cinfo.output_scanline) * stride;
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
      rows++;
    }
  }
  const bool warned = errors.warned;
  jpeg_destroy_decompress(&cinfo);
  return !warned && rows >= block.realRows;
}

}  // namespace

namespace {

// A JPEG strip decoded scanline by scanline from its stream: the compressed bytes come
// from the stream input a piece at a time, the decompressor stays between reads. The
// samples are the stream's own (YCbCr is not converted; its chroma is repeated, as the
// raw decode does), one row at a time.
class JpegStream : public XTiffStreamDecoder {
 public:
  // The tables are copied, so the caller's buffer need not outlive the constructor. The stream
  // itself is not touched until the first Read.
  JpegStream(const uint8_t* tables, size_t tablesLen, const XTiffBlock& block, bool ycbcr)
      : m_Tables(tables, tables + (tables ? tablesLen : 0)), m_Block(block), m_bYCbCr(ycbcr) {
    m_Info.err = jpeg_std_error(&m_Errors.pub);
    m_Errors.pub.error_exit = JpegErrorExit;
    m_Errors.pub.emit_message = JpegEmitMessage;
    m_Errors.pub.output_message = JpegOutputMessage;
    m_Errors.warned = false;
    jpeg_create_decompress(&m_Info);
    m_Source.self = this;
    m_Source.pub.init_source = [](j_decompress_ptr) {};
    m_Source.pub.fill_input_buffer = &JpegStream::Fill;
    m_Source.pub.skip_input_data = &JpegStream::Skip;
    m_Source.pub.resync_to_restart = jpeg_resync_to_restart;
    m_Source.pub.term_source = [](j_decompress_ptr) {};
  }
  ~JpegStream() override { jpeg_destroy_decompress(&m_Info); }

  // Delivers the next n bytes, which must be whole rows. A failure inside the decode is final:
  // m_bFailed refuses later reads, because the decompressor may have stopped in the middle of a
  // row.
  bool Read(XTiffStreamInput& in, uint8_t* out, size_t n) override {
    const size_t stride = size_t(m_Block.width) * m_Block.samples;
    if (m_bFailed || stride == 0 || n % stride != 0) return false;
    // Set at each call, because Fill runs inside libjpeg and reaches the input only through this
    // pointer.
    m_Input = &in;
    // The jump point is renewed at each Read, since the one set by the previous call died with it.
    if (setjmp(m_Errors.jump)) {
      m_bFailed = true;
      return false;
    }
    if (!m_bStarted && !Start()) {
      m_bFailed = true;
      return false;
    }
    for (size_t row = 0; row < n / stride; row++) {
      if (m_Info.output_scanline >= m_Info.output_height) {
        m_bFailed = true;
        return false;
      }
      JSAMPROW line = out + row * stride;
      // The warning flag is tested after each row, so a row that libjpeg patched over is not
      // passed off as decoded.
      if (jpeg_read_scanlines(&m_Info, &line, 1) != 1 || m_Errors.warned) {
        m_bFailed = true;
        return false;
      }
    }
    return true;
  }

 private:
  struct Source {
    jpeg_source_mgr pub;
    JpegStream* self;
  };

  // The header (after the file's tables), checked against the strip, then the start.
  bool Start() {
    if (!m_Tables.empty()) {
      jpeg_mem_src(&m_Info, m_Tables.data(), static_cast<unsigned long>(m_Tables.size()));
      jpeg_read_header(&m_Info, FALSE);
    }
    // Replaces the memory source used for the tables. With an empty buffer, the first byte libjpeg
    // wants calls Fill.
    m_Info.src = &m_Source.pub;
    m_Source.pub.next_input_byte = nullptr;
    m_Source.pub.bytes_in_buffer = 0;
    if (jpeg_read_header(&m_Info, TRUE) != JPEG_HEADER_OK) return false;
    if (m_Info.image_width != m_Block.width || m_Info.image_height < m_Block.realRows ||
        m_Info.image_height > m_Block.rows || m_Info.num_components != int(m_Block.samples) ||
        m_Info.data_precision != 8)
      return false;
    const J_COLOR_SPACE space = m_bYCbCr               ? JCS_YCbCr
                                : m_Block.samples == 1 ? JCS_GRAYSCALE
                                : m_Block.samples == 3 ? JCS_RGB
                                : m_Block.samples == 4 ? JCS_CMYK
                                                       : JCS_UNKNOWN;
    // Input and output spaces are equal, so libjpeg converts nothing. Without fancy upsampling
    // chroma is repeated, which matches DecompressRaw.
    m_Info.jpeg_color_space = space;
    m_Info.out_color_space = space;
    m_Info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&m_Info);
    if (m_Info.output_width != m_Block.width || m_Info.output_components != int(m_Block.samples))
      return false;
    m_bStarted = true;
    return true;
  }

  static boolean Fill(j_decompress_ptr cinfo) {
    JpegStream* self = reinterpret_cast<Source*>(cinfo->src)->self;
    XTiffStreamInput& in = *self->m_Input;
    if (in.avail == 0 && !in.Refill()) {
      // Past the strip: an end marker, and the read fails as a warning.
      static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
      self->m_Errors.warned = true;
      cinfo->src->next_input_byte = kEnd;
      cinfo->src->bytes_in_buffer = 2;
      return TRUE;
    }
    // libjpeg reads directly from the input's buffer and keeps this pointer between reads, so the
    // piece must stay in place until the next Refill.
    cinfo->src->next_input_byte = in.next;
    cinfo->src->bytes_in_buffer = in.avail;
    // The input hands the whole piece to libjpeg, which keeps its own place in it.
    in.next += in.avail;
    in.avail = 0;
    return TRUE;
  }

  // The bytes to skip may reach past the current piece. Skipping 100 with 30 in the buffer uses up
  // the 30, calls Fill and goes on with 70.
  static void Skip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0) {
      if (src->bytes_in_buffer == 0) Fill(cinfo);
      const size_t n = std::min<size_t>(size_t(count), src->bytes_in_buffer);
      src->next_input_byte += n;
      src->bytes_in_buffer -= n;
      count -= long(n);
    }
  }

  std::vector<uint8_t> m_Tables;
  XTiffBlock m_Block;
  bool m_bYCbCr;
  jpeg_decompress_struct m_Info;
  JpegErrors m_Errors;
  Source m_Source;
  XTiffStreamInput* m_Input = nullptr;
  bool m_bStarted = false;
  bool m_bFailed = false;
};

}  // namespace

std::unique_ptr<XTiffStreamDecoder> XJpegStreamDecoder(const uint8_t* tables, size_t tablesLen,
                                                       const XTiffBlock& block, bool ycbcr) {
  try {
    // The decompressor points into its own object (error manager and source), so the decoder is
    // built in place on the heap and handed over by pointer.
    return std::make_unique<JpegStream>(tables, tablesLen, block, ycbcr);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

XJpegCodec::~XJpegCodec() = default;

bool XJpegCodec::Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                            const uint8_t* tables, size_t tablesLen, const XTiffBlock& block) {
  return JpegDecode(in, inLen, out, outSize, tables, tablesLen, block, false);
}

bool XJpegCodec::DecompressRaw(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                               const uint8_t* tables, size_t tablesLen, const XTiffBlock& block) {
  return JpegDecode(in, inLen, out, outSize, tables, tablesLen, block, true);
}

//-----------------------------------------------------------------------------
// WebP
//-----------------------------------------------------------------------------
XWebPCodec::~XWebPCodec() = default;

bool XWebPCodec::Decompress(const uint8_t* in, size_t inLen, uint8_t* out, size_t outSize,
                            size_t stride, const XTiffBlock& block) {
  if (!in || !out || (block.samples != 3 && block.samples != 4)) return false;
  // The stride may exceed the pixel bytes of a row, leaving padding. The limits are there because
  // libwebp takes the stride as an int.
  if (stride < size_t(block.width) * block.samples ||
      outSize > size_t(std::numeric_limits<int>::max()) ||
      stride > size_t(std::numeric_limits<int>::max()))
    return false;
  int w = 0, h = 0;
  if (!WebPGetInfo(in, inLen, &w, &h)) return false;
  // The size comes from the header alone, before any pixel is decoded. The image may be taller
  // than realRows as long as all its rows fit in the output.
  if (uint32_t(w) != block.width || uint32_t(h) < block.realRows || uint64_t(h) * stride > outSize)
    return false;
  uint8_t* result = block.samples == 4 ? WebPDecodeRGBAInto(in, inLen, out, outSize, int(stride))
                                       : WebPDecodeRGBInto(in, inLen, out, outSize, int(stride));
  return result != nullptr;
}

//-----------------------------------------------------------------------------
// Predictors
//-----------------------------------------------------------------------------
namespace {

template <typename T>
void HorizontalSum(uint8_t* row, uint32_t count, uint32_t stride) {
  // count values of type T, each adding the value `stride` before it.
  for (uint32_t i = stride; i < count; i++) {
    // Values go through memcpy because the row need not be aligned for T. Sums wrap at the size of
    // T: for bytes, 250 followed by a difference of 10 gives 4.
    T a, b;
    std::memcpy(&a, row + size_t(i) * sizeof(T), sizeof(T));
    std::memcpy(&b, row + size_t(i - stride) * sizeof(T), sizeof(T));
    a = T(a + b);
    std::memcpy(row + size_t(i) * sizeof(T), &a, sizeof(T));
  }
}

}  // namespace

bool MachineIsLittleEndian() {
  static const bool little = XEndian().LittleEndian();
  return little;
}

// Reverses each sample in place when the file's order differs from the machine's. Sizes other than
// 2, 4 and 8 bytes are left alone, as is an incomplete sample at the end.
void ToMachineOrder(uint8_t* buf, size_t bytes, uint32_t sampleBytes, bool littleFile) {
  if (littleFile == MachineIsLittleEndian()) return;
  if (sampleBytes != 2 && sampleBytes != 4 && sampleBytes != 8) return;
  for (size_t i = 0; i + sampleBytes <= bytes; i += sampleBytes)
    std::reverse(buf + i, buf + i + sampleBytes);
}

// Undoes the predictor in place, row by row, each row starting afresh. Predictor 2 adds whole
// samples, so they must already be in machine order. Predictor 3 works on bytes and leaves machine
// order itself, so its data must not go through ToMachineOrder.
bool ApplyPredictor(uint8_t* buf, uint32_t width, uint32_t rows, uint32_t bytesPerPixel,
                    uint32_t bitsPerSample, uint32_t predictor) {
  if (predictor == 1) return true;
  if (predictor != 2 && predictor != 3) return false;
  if (!buf || bitsPerSample % 8 != 0 || bitsPerSample == 0) return true;  // 1- and 4-bit data
  const uint32_t sampleBytes = bitsPerSample / 8;
  if (bytesPerPixel < sampleBytes || bytesPerPixel % sampleBytes != 0) return true;
  // Samples of one pixel lie side by side, so each value adds the one spp places back: in RGB, red
  // adds to red.
  const uint32_t spp = bytesPerPixel / sampleBytes;
  const size_t rowBytes = size_t(width) * bytesPerPixel;
  const uint32_t count = width * spp;

  if (predictor == 2) {
    for (uint32_t r = 0; r < rows; r++) {
      uint8_t* row = buf + r * rowBytes;
      switch (sampleBytes) {
        case 1:
          HorizontalSum<uint8_t>(row, count, spp);
          break;
        case 2:
          HorizontalSum<uint16_t>(row, count, spp);
          break;
        case 4:
          HorizontalSum<uint32_t>(row, count, spp);
          break;
        default:
          break;
      }
    }
    return true;
  }

  // Floating point: a byte-wise running sum over the row (stride: the samples of a
  // pixel), then the row holds one plane per sample byte, most significant first.
  std::vector<uint8_t> tmp(rowBytes);
  const bool little = MachineIsLittleEndian();
  for (uint32_t r = 0; r < rows; r++) {
    uint8_t* row = buf + r * rowBytes;
    // The sum runs over the whole row, across the borders between the byte planes, and so must
    // come before they are taken apart.
    for (size_t i = spp; i < rowBytes; i++) row[i] = uint8_t(row[i] + row[i - spp]);
    std::memcpy(tmp.data(), row, rowBytes);
    for (uint32_t s = 0; s < count; s++)
      for (uint32_t p = 0; p < sampleBytes; p++) {
        // Plane 0 holds the most significant bytes, which go last in a little-endian sample. For
        // two 4-byte samples in a row, sample 1 gathers tmp[1], tmp[3], tmp[5] and tmp[7] into row
        // bytes 7, 6, 5 and 4.
        const uint32_t k = little ? sampleBytes - 1 - p : p;
        row[size_t(s) * sampleBytes + k] = tmp[size_t(p) * count + s];
      }
  }
  return true;
}
