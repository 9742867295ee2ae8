/*
 * Walks along the border between marked and unmarked pixels with a step table indexed by direction
 * and cell case. TraceContour finds a start pixel, then repeatedly classifies the current cell and
 * applies the move listed for it. Tracing leaves the raster as it is, so a caller that wants the
 * next outline calls EraseContour in between; otherwise the same start is found again. Marked
 * pixels farther from the outline than the erased band survive and give outlines of their own.
 */
#include "XIsohypseFinder.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Directions of travel.
enum Direction { kRight = 0, kDown = 1, kLeft = 2, kUp = 3 };

// What a trace step does in one direction for one cell case.
struct Move {
  bool stop = true;
  int dpx = 0, dpy = 0;  // point change
  int dcx = 0, dcy = 0;  // cell change
  bool append = false;
  int next = kRight;
};

// One row of the step table: the cases it covers and its move (no cases for a stop).
struct MoveRow {
  int direction;
  std::initializer_list<int> cases;
  Move move;
};

using MoveTable = std::array<std::array<Move, 16>, 4>;

// Every case not listed for a direction stops the trace.
MoveTable BuildMoves() {
  const MoveRow rows[] = {
      {kRight, {1}, {false, 1, 0, 0, 1, true, kDown}},
      {kRight, {5, 6, 12}, {false, 1, 0, 1, 0, true, kRight}},
      {kRight, {4, 8, 9, 10, 11, 13, 14, 15}, {false, 0, 0, -1, -1, false, kUp}},
      {kDown, {4}, {false, 0, 1, -1, 0, true, kLeft}},
      {kDown, {9, 10, 11}, {false, 0, 1, 0, 1, true, kDown}},
      {kDown, {3, 6, 7, 8, 12, 13, 14, 15}, {false, 0, 0, 1, -1, false, kRight}},
      {kLeft, {3}, {false, -1, 0, 0, -1, true, kUp}},
      {kLeft, {6, 8, 14}, {false, -1, 0, -1, 0, true, kLeft}},
      {kLeft, {2, 5, 7, 9, 11, 12, 13, 15}, {false, 0, 0, 1, 1, false, kDown}},
      {kUp, {2}, {false, 0, -1, 1, 0, true, kRight}},
      {kUp, {7, 9, 13}, {false, 0, -1, 0, -1, true, kUp}},
      {kUp, {1, 5, 6, 10, 11, 12, 14, 15}, {false, 0, 0, -1, 1, false, kLeft}},
  };
  MoveTable table;
  for (const MoveRow& row : rows)
    for (int c : row.cases) table[size_t(row.direction)][size_t(c)] = row.move;
  return table;
}

const MoveTable& Moves() {
  static const MoveTable table = BuildMoves();
  return table;
}

// Case by the marked corners, indexed by tl * 8 + tr * 4 + bl * 2 + br.
const int kCellCase[16] = {0, 2, 1, 5, 3, 7, 6, 12, 4, 9, 10, 11, 8, 13, 14, 15};

}  // namespace

void XIsohypseFinder::Init(int width, int height, unsigned char* raster, unsigned char level) {
  m_nWidth = width;
  m_nHeight = height;
  m_Raster = raster;
  m_Level = level;
  m_nNextStart = 0;
  m_nStartReads = 0;
}

// Outside the raster the value is 0, so with a level above 0 the surroundings count as unmarked.
unsigned char XIsohypseFinder::Pixel(int x, int y) const {
  if (!m_Raster || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  return m_Raster[size_t(y) * size_t(m_nWidth) + size_t(x)];
}

void XIsohypseFinder::LoadCell(int x, int y) {
  m_TopLeft = Pixel(x, y - 1);
  m_TopRight = Pixel(x + 1, y - 1);
  m_BottomLeft = Pixel(x, y);
  m_BottomRight = Pixel(x + 1, y);
}

int XIsohypseFinder::CellCase() const {
  // With both bottom corners marked the index is 2 + 1 = 3, which gives case 5: a straight top
  // edge when travelling right.
  const int index = (m_TopLeft >= m_Level) * 8 + (m_TopRight >= m_Level) * 4 +
                    (m_BottomLeft >= m_Level) * 2 + (m_BottomRight >= m_Level);
  return kCellCase[index];
}

bool XIsohypseFinder::TraceContour(std::vector<int>& xs, std::vector<int>& ys) {
  if (m_nHeight <= 0 || m_nWidth <= 0 || !m_Raster) return false;
  const uint64_t pixels = uint64_t(m_nWidth) * uint64_t(m_nHeight);
  uint64_t start = m_nNextStart;
  while (start < pixels && m_Raster[start] < m_Level) ++start;
  // The previous start is read again and counted again: from start 10 to a marked pixel at 14,
  // five reads are added.
  m_nStartReads += std::min(start + 1, pixels) - m_nNextStart;
  m_nNextStart = std::min(start, pixels);
  if (start >= pixels) return false;
  const int x0 = int(start % uint64_t(m_nWidth));
  const int y0 = int(start / uint64_t(m_nWidth));

  xs.clear();
  ys.clear();
  int cx = x0, cy = y0, px = x0, py = y0;
  // Pixels before the start are below the level, so with a level above 0 the first cell has both
  // top corners unmarked and its bottom left marked. That is case 1 or 5, and both have a move to
  // the right.
  int d = kRight;
  bool append = true;
  for (uint64_t steps = 1;; ++steps) {
    if (append) {
      xs.push_back(px);
      ys.push_back(py);
    }
    LoadCell(cx, cy);
    const Move& m = Moves()[size_t(d)][size_t(CellCase())];
    if (m.stop) return true;
    px += m.dpx;
    py += m.dpy;
    cx += m.dcx;
    cy += m.dcy;
    append = m.append;
    // Bounds a trace that circles without meeting its start again.
    if (steps > pixels) return false;
    // Tested before d changes, since the border tests need the direction of the move just made. A
    // lone pixel at (2,2) in a 5 x 5 raster closes as (2,2), (3,2), (3,3), (2,3), (2,2); one at
    // (0,0) ends open at (1,1), where the next cell would lie in column -1.
    const bool finished = (px == x0 && py == y0) || (px <= 0 && d == kLeft) ||
                          (px >= m_nWidth - 1 && d == kRight) || (py <= 0 && d == kUp) ||
                          (py >= m_nHeight - 1 && d == kDown) || cx >= m_nWidth ||
                          cy >= m_nHeight || cx < 0 || cy < 0;
    if (finished) {
      xs.push_back(px);
      ys.push_back(py);
      return true;
    }
    d = m.next;
  }
}

bool XIsohypseFinder::EraseContour(const std::vector<int>& xs, const std::vector<int>& ys,
                                   int halfWidth) {
  if (!m_Raster || xs.size() != ys.size()) return false;
  for (size_t i = 0; i < xs.size(); ++i) {
    // Works in 64 bits so that adding halfWidth cannot overflow. A halfWidth of 1 at (5,5) clears
    // columns and rows 4 to 6.
    const int64_t x0 = std::max<int64_t>(0, int64_t(xs[i]) - halfWidth);
    const int64_t x1 = std::min<int64_t>(m_nWidth - 1, int64_t(xs[i]) + halfWidth);
    const int64_t y0 = std::max<int64_t>(0, int64_t(ys[i]) - halfWidth);
    const int64_t y1 = std::min<int64_t>(m_nHeight - 1, int64_t(ys[i]) + halfWidth);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) m_Raster[size_t(y) * size_t(m_nWidth) + size_t(x)] = 0;
  }
  return true;
}

bool XIsohypseFinder::SimplifyContour(std::vector<int>& xs, std::vector<int>& ys) const {
  if (xs.size() != ys.size()) return false;
  const size_t n = xs.size();
  if (n <= 2) return true;
  std::vector<int> kx{xs[0]}, ky{ys[0]};
  for (size_t i = 1; i + 1 < n; ++i) {
    // Compares the neighbours in the original lists, which suits one-pixel steps: (0,0), (1,0),
    // (2,0), (2,1) loses (1,0) and keeps the bend (2,0).
    if (xs[i + 1] == xs[i - 1] || ys[i + 1] == ys[i - 1]) continue;
    kx.push_back(xs[i]);
    ky.push_back(ys[i]);
  }
  kx.push_back(xs[n - 1]);
  ky.push_back(ys[n - 1]);
  xs = std::move(kx);
  ys = std::move(ky);
  return true;
}
