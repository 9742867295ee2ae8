// Follows the outline of the marked pixels of an 8-bit raster, cell by cell with a
// marching-squares classification of each 2 x 2 block, and returns it as lists of
// pixel corners; clears a band of pixels around a traced outline; thins an outline by
// dropping the points inside straight runs.
//
// A cell (x, y) is the block whose top-left pixel is (x, y - 1); the point (x, y) is the
// top-left corner of pixel (x, y). The traced outline keeps the marked pixels on the
// right-hand side of the direction of travel (rows counted downwards).
#pragma once

#include <cstdint>
#include <vector>

class XIsohypseFinder {
 public:
  XIsohypseFinder() = default;

  // The raster (width x height bytes, row-major, not owned) and the level at or above
  // which a pixel is marked. Starts the search for outlines again from the first pixel:
  // a caller that writes into the raster itself calls Init again.
  void Init(int width, int height, unsigned char* raster, unsigned char level);

  // The corner values of cell (x, y); 0 for a corner outside the raster.
  void LoadCell(int x, int y);
  // The case (0 to 15) of the current cell by which corners are marked.
  int CellCase() const;

  // Traces the outline that starts at the first marked pixel (rows, then columns).
  // False, lists unchanged, without a raster or a marked pixel; false with the points
  // gathered when the trace takes more steps than the raster has pixels.
  bool TraceContour(std::vector<int>& xs, std::vector<int>& ys);
  // Clears the pixels within halfWidth of every point (a square); false, nothing changed,
  // without a raster or when the lists differ in length.
  bool EraseContour(const std::vector<int>& xs, const std::vector<int>& ys, int halfWidth);
  // Keeps the first and last points and every point that is not inside a straight
  // horizontal or vertical run; false, nothing changed, when the lists differ in length.
  bool SimplifyContour(std::vector<int>& xs, std::vector<int>& ys) const;

  // Pixels read by the searches for a start since Init.
  uint64_t StartPixelsRead() const { return m_nStartReads; }

 private:
  unsigned char Pixel(int x, int y) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  unsigned char* m_Raster = nullptr;
  unsigned char m_Level = 0;
  unsigned char m_TopLeft = 0;
  unsigned char m_TopRight = 0;
  unsigned char m_BottomLeft = 0;
  unsigned char m_BottomRight = 0;
  // The search for a start resumes at the last start: the finder only lowers pixels,
  // so every pixel before it stays below the level.
  uint64_t m_nNextStart = 0;
  uint64_t m_nStartReads = 0;
};
