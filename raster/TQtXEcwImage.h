// Reader of ECW files through the ECW library loaded at run time (TEcwLibrary).
// Files of three bands or more read bands 0, 1, 2 as R, G, B; files of one or two
// bands read band 0 as grey. Reductions are made by the library from the file's own
// resolution levels. Without the library nothing opens. The XFile arguments are not
// used: the library reads the file itself.
#pragma once

#include <cstdint>
#include <string>

#include "XBaseImage.h"

struct TEcwFunctions;
struct XEcwFileInfo;

class TQtXEcwImage : public XBaseImage {
 public:
  explicit TQtXEcwImage(const char* path);
  ~TQtXEcwImage() override;

  bool IsOpened() const { return m_bOpened; }
  std::string Format() override { return "ECW"; }
  // The base text, then "Datum:<datum>;Projection:<projection>".
  std::string GetInfo() override;
  bool GetArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) override;
  // Also sets the current row to the row after the one read.
  bool GetLine(XFile* file, uint32_t row, uint8_t* line) override;
  // A window past the right or bottom edge is cut there before the library reduces
  // it, and delivered in the caller's (w / factor) x (h / factor) layout, white past
  // the edge.
  bool GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area,
                   uint32_t factor) override;

  virtual void ResetRow() { m_nRow = 0; }
  virtual void SetRow(uint32_t row) { m_nRow = row; }
  // Reads the current row and moves to the next one.
  virtual bool ReadRow(uint8_t* line);
  // Sets the view on (x, y, w, h) with an output of outW x outH pixels (w x h when
  // either is 0) and reads its lines into `out`.
  virtual bool ReadView(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out, uint32_t outW,
                        uint32_t outH);

 private:
  bool ReadLines(uint32_t count, uint32_t outW, uint8_t* out);

  bool m_bOpened = false;
  const TEcwFunctions* m_Fn = nullptr;
  void* m_View = nullptr;
  XEcwFileInfo* m_Info = nullptr;  // owned by the library
  uint32_t m_Bands[3] = {0, 1, 2};
  uint32_t m_nRow = 0;
  std::string m_strInfo;
};
