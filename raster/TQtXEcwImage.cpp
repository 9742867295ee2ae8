/*
 * Opens a view on the file through the library's function table and serves each read by setting a
 * window and output size on that view, then pulling the lines in order. GetLine and ReadRow share
 * a current row, while GetArea and GetZoomArea both go through ReadView. The view is shared state
 * that every read sets again, so two reads must not overlap in time.
 */
#include "TQtXEcwImage.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "TEcwLibrary.h"

TQtXEcwImage::TQtXEcwImage(const char* path) {
  Xmin = Ymax = Gsd = 0.;
  m_Fn = TEcwLibrary::Functions();
  // Without the library the table is null and the object stays unopened; the reads then return
  // false before touching m_Fn.
  if (!m_Fn || !path) return;
  void* view = nullptr;
  if (m_Fn->OpenFileView(path, &view, nullptr) != 0 || !view) return;
  XEcwFileInfo* info = nullptr;
  // Empty sizes are refused because the reads compute Width - 1 on unsigned values. The view is
  // closed here since the destructor closes only an image marked as opened.
  if (m_Fn->GetViewFileInfo(view, &info) != 0 || !info || info->nSizeX == 0 || info->nSizeY == 0 ||
      info->nBands == 0) {
    m_Fn->CloseFileViewEx(view, 1);
    return;
  }
  m_View = view;
  m_Info = info;
  Width = info->nSizeX;
  Height = info->nSizeY;
  NbBits = 8;
  // A file of two bands counts as grey, so only its first band is requested.
  NbSample = info->nBands >= 3 ? 3 : 1;
  Xmin = info->fOriginX;
  Ymax = info->fOriginY;
  Gsd = info->fCellIncrementX;
  m_strInfo = std::string("Datum:") + (info->szDatum ? info->szDatum : "") +
              ";Projection:" + (info->szProjection ? info->szProjection : "");
  m_bOpened = true;
}

TQtXEcwImage::~TQtXEcwImage() {
  if (m_bOpened) m_Fn->CloseFileViewEx(m_View, 1);
}

std::string TQtXEcwImage::GetInfo() { return XBaseImage::GetInfo() + m_strInfo; }

// Each library call delivers the next line of the view last set, so count must not exceed that
// view's output height. Grey lines go through an array of band pointers, colour lines come as
// interleaved RGB.
bool TQtXEcwImage::ReadLines(uint32_t count, uint32_t outW, uint8_t* out) {
  const size_t rowBytes = size_t(outW) * NbSample;
  for (uint32_t i = 0; i < count; i++) {
    uint8_t* row = out + i * rowBytes;
    int status = -1;
    if (NbSample == 1) {
      uint8_t* lines[1] = {row};
      status = m_Fn->ReadViewLineBIL(m_View, lines);
    } else if (NbSample == 3) {
      status = m_Fn->ReadViewLineRGB(m_View, row);
    }
    if (status != 0) return false;
  }
  return true;
}

bool TQtXEcwImage::ReadRow(uint8_t* line) {
  if (!m_bOpened || !line || m_nRow >= Height) return false;
  if (m_Fn->SetFileView(m_View, NbSample, m_Bands, 0, m_nRow, Width - 1, m_nRow, Width, 1) != 0)
    return false;
  if (!ReadLines(1, Width, line)) return false;
  // The row advances only after a successful read, so a failed one can be tried again.
  m_nRow++;
  return true;
}

bool TQtXEcwImage::ReadView(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                            uint32_t outW, uint32_t outH) {
  if (!m_bOpened || !out || w == 0 || h == 0) return false;
  if (outW == 0 || outH == 0) {
    outW = w;
    outH = h;
  }
  // The library takes inclusive corners: x = 100 and w = 50 ask for columns 100 to 149.
  if (m_Fn->SetFileView(m_View, NbSample, m_Bands, x, y, x + w - 1, y + h - 1, outW, outH) != 0)
    return false;
  return ReadLines(outH, outW, out);
}

bool TQtXEcwImage::GetArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) {
  // The sums are made in 64 bits so that a large x + w cannot wrap round and pass the test.
  if (!m_bOpened || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  if (w == 0 || h == 0) return true;
  return ReadView(x, y, w, h, area, w, h);
}

bool TQtXEcwImage::GetLine(XFile*, uint32_t row, uint8_t* line) {
  SetRow(row);
  return ReadRow(line);
}

bool TQtXEcwImage::GetZoomArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               uint8_t* area, uint32_t factor) {
  if (!m_bOpened || !area || factor == 0 || x >= Width || y >= Height) return false;
  const uint32_t outW = w / factor, outH = h / factor;
  if (outW == 0 || outH == 0) return true;
  // Only the inside of the window is read; the caller's layout is kept.
  const uint32_t cw = uint64_t(x) + w > Width ? Width - x : w;
  const uint32_t ch = uint64_t(y) + h > Height ? Height - y : h;
  const uint32_t inW = cw / factor, inH = ch / factor;
  // With Width 1000, x = 900, w = 200 and factor 4, the caller expects 50 columns but only 25
  // exist. Equal counts need no padding and are read straight into the area.
  if (inW == outW && inH == outH) return ReadView(x, y, cw, ch, area, inW, inH);
  const size_t n = NbSample;
  std::memset(area, 255, size_t(outW) * outH * n);
  if (inW == 0 || inH == 0) return true;
  std::unique_ptr<uint8_t[]> inside(new (std::nothrow) uint8_t[size_t(inW) * inH * n]);
  if (!inside || !ReadView(x, y, cw, ch, inside.get(), inW, inH)) return false;
  // The two buffers have different row lengths, so the rows are copied one by one.
  for (uint32_t j = 0; j < inH; j++)
    std::memcpy(area + size_t(j) * outW * n, inside.get() + size_t(j) * inW * n, size_t(inW) * n);
  return true;
}
