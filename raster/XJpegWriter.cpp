/*
 * Streams rows into a JPEG file through one libjpeg compressor, which the first Start creates and
 * later images reuse until the destructor. The calls run Start, WriteRows as often as needed, then
 * Finish; the started flag in the shared State refuses calls out of that order. Each of the three
 * sets its own jump point, because a jump target dies with the function that set it. A library
 * error lands there and goes through Cancel.
 */
#include "XJpegWriter.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Fatal errors jump back to the call that failed; messages are not printed.
struct Errors {
  // Must stay the first member: ErrorExit casts the library's pointer to it back to Errors.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}

}  // namespace

struct XJpegWriter::State {
  jpeg_compress_struct info;
  Errors errors;
  FILE* file = nullptr;
  bool created = false;  // the compressor exists
  bool started = false;  // between Start and Finish
  bool failed = false;
  uint32_t rowBytes = 0;
};

XJpegWriter::XJpegWriter() : m_State(new State) {}

XJpegWriter::~XJpegWriter() {
  Cancel();
  if (m_State->created) jpeg_destroy_compress(&m_State->info);
  delete m_State;
}

// Does nothing outside an image, so the destructor can call it after a successful Finish without
// removing the finished file.
void XJpegWriter::Cancel() {
  State& s = *m_State;
  if (!s.started) return;
  if (s.created) jpeg_abort_compress(&s.info);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.started = false;
  s.failed = true;
  std::remove(m_Path.c_str());
}

bool XJpegWriter::Start(const std::string& path, uint32_t width, uint32_t height,
                        uint32_t bytesPerPixel, int quality) {
  State& s = *m_State;
  if (s.started || width == 0 || height == 0 || width > MaxSide || height > MaxSide ||
      (bytesPerPixel != 1 && bytesPerPixel != 3))
    return false;
  m_Path = path;
  if (!s.created) {
    s.info.err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = ErrorExit;
    s.errors.pub.output_message = OutputMessage;
    jpeg_create_compress(&s.info);
    s.created = true;
  }
  s.file = std::fopen(path.c_str(), "wb");
  if (!s.file) return false;
  s.started = true;
  s.failed = false;
  s.rowBytes = width * bytesPerPixel;
  if (setjmp(s.errors.jump)) {
    Cancel();
    return false;
  }
  jpeg_stdio_dest(&s.info, s.file);
  s.info.image_width = width;
  s.info.image_height = height;
  s.info.input_components = int(bytesPerPixel);
  s.info.in_color_space = bytesPerPixel == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&s.info);
  jpeg_set_quality(&s.info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&s.info, TRUE);
  return true;
}

bool XJpegWriter::WriteRows(const uint8_t* rows, uint32_t count) {
  State& s = *m_State;
  if (!s.started || !rows) return false;
  if (setjmp(s.errors.jump)) {
    Cancel();
    return false;
  }
  for (uint32_t i = 0; i < count; i++) {
    // One row too many gives up the whole file: with 100 rows declared, the 101st cancels.
    if (s.info.next_scanline >= s.info.image_height) {
      Cancel();
      return false;
    }
    JSAMPROW row = const_cast<JSAMPROW>(rows + size_t(i) * s.rowBytes);
    jpeg_write_scanlines(&s.info, &row, 1);
  }
  return true;
}

bool XJpegWriter::Finish() {
  State& s = *m_State;
  if (!s.started) return false;
  // libjpeg treats finishing a short image as a fatal error, so missing rows are caught first.
  if (s.info.next_scanline < s.info.image_height) {
    Cancel();
    return false;
  }
  if (setjmp(s.errors.jump)) {
    Cancel();
    return false;
  }
  jpeg_finish_compress(&s.info);
  s.started = false;
  // The error flag has to be read before fclose, which ends the stream; fclose itself reports a
  // failed last flush, such as on a full disk.
  const bool written = std::ferror(s.file) == 0;
  const bool closed = std::fclose(s.file) == 0;
  s.file = nullptr;
  if (!written || !closed) {
    std::remove(m_Path.c_str());
    return false;
  }
  return true;
}
