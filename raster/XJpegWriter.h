// Writes a JPEG file with libjpeg, rows streamed in as they come, so that an image of
// any height passes through a buffer of a few rows. Grey (one byte a pixel) or RGB
// (three bytes). Errors of the library end the file, never the process; a file that
// was not finished is removed.
#pragma once

#include <cstdint>
#include <string>

class XJpegWriter {
 public:
  // The largest width or height a JPEG file can hold.
  static constexpr uint32_t MaxSide = 65500;

  XJpegWriter();
  ~XJpegWriter();
  XJpegWriter(const XJpegWriter&) = delete;
  XJpegWriter& operator=(const XJpegWriter&) = delete;

  // Creates the file and starts an image of width x height pixels of 1 or 3 bytes at
  // the quality (clamped to 1..100). False for a size of 0 or above MaxSide.
  bool Start(const std::string& path, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
             int quality);
  // Adds `count` rows, top first, width x bytes per pixel bytes each.
  bool WriteRows(const uint8_t* rows, uint32_t count);
  // Ends the image and closes the file; false when anything failed on the way.
  bool Finish();
  // Gives up the image under way and removes its file.
  void Cancel();

 private:
  struct State;
  State* m_State;
  std::string m_Path;
};
