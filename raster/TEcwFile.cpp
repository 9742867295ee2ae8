/*
 * Feeds 8-bit interleaved pixels to the ECW library one line at a time. Both compression entry
 * points reduce to a line source, a plain function with an opaque pointer, and pass it to Run. Run
 * allocates the client, has Fill set its parameters and frees it whatever the outcome. During the
 * compression the library pulls lines through ReadCallback, which splits them into one float row
 * per band.
 */
#include "TEcwFile.h"

#include <cstring>

#include "TEcwLibrary.h"
#include "XEcwApi.h"

namespace {

// What the read callback needs, handed to the library as client data.
struct Lines {
  const uint8_t* (*source)(void* data, uint32_t line);
  void* data;
  uint32_t width;
  uint32_t height;
  uint16_t bands;
};

// Copies a zero-terminated text into a field of `size` bytes; false when it does not fit.
bool CopyField(char* field, size_t size, const QByteArray& text) {
  // The >= keeps room for the terminating zero: a 16-byte field takes 15 characters, not 16. A
  // zero inside the text is refused because it would cut the name short.
  if (size_t(text.size()) >= size || text.contains('\0')) return false;
  std::memset(field, 0, size);
  std::memcpy(field, text.constData(), size_t(text.size()));
  return true;
}

}  // namespace

TEcwFile::TEcwFile(uint32_t width, uint32_t height, uint16_t bands, double ratio)
    : m_nWidth(width), m_nHeight(height), m_nBands(bands), m_dRatio(ratio) {
  m_bLoaded = LoadEcwLibrary();
}

TEcwFile::~TEcwFile() = default;

bool TEcwFile::LoadEcwLibrary() { return TEcwCompressLibrary::Functions() != nullptr; }

void TEcwFile::SetGeoref(double x, double y, double resolution, const char* projection,
                         const char* datum, bool degrees) {
  m_dX = x;
  m_dY = y;
  m_dResolution = resolution;
  m_bDegrees = degrees;
  m_strProjection = projection ? QString::fromLatin1(projection) : QString();
  m_strDatum = datum ? QString::fromLatin1(datum) : QString();
}

// Without an override no line is supplied, so CompressLines fails at the first line asked for.
const uint8_t* TEcwFile::GetLine(uint32_t) { return nullptr; }

bool TEcwFile::Compress(const char* output, const uint8_t* pixels) {
  if (!pixels) return false;
  struct Block {
    const uint8_t* pixels;
    uint64_t lineBytes;
  } block{pixels, uint64_t(m_nWidth) * m_nBands};
  auto source = [](void* data, uint32_t line) -> const uint8_t* {
    auto* b = static_cast<Block*>(data);
    return b->pixels + line * b->lineBytes;
  };
  return Run(output, source, &block);
}

bool TEcwFile::CompressLines(const char* output) {
  auto source = [](void* data, uint32_t line) {
    return static_cast<TEcwFile*>(data)->GetLine(line);
  };
  return Run(output, source, this);
}

bool TEcwFile::Fill(XEcwCompressClient& c, const char* output) const {
  if (!CopyField(c.szOutputFilename, sizeof c.szOutputFilename, QByteArray(output))) return false;
  c.fTargetCompression = float(m_dRatio);
  c.eCompressFormat = m_nBands == 1   ? kEcwFormatGreyscale
                      : m_nBands == 3 ? kEcwFormatRgb
                                      : kEcwFormatMultiband;
  c.eCompressHint = kEcwHintBest;
  c.nInOutSizeX = m_nWidth;
  c.nInOutSizeY = m_nHeight;
  c.nInputBands = m_nBands;
  if (m_dResolution > 0.) {
    c.fCellIncrementX = m_dResolution;
    // Negative because lines run downwards from the upper-left corner while Y grows upwards.
    c.fCellIncrementY = -m_dResolution;
    c.fOriginX = m_dX;
    c.fOriginY = m_dY;
    c.eCellSizeUnits = m_bDegrees ? kEcwUnitsDegrees : kEcwUnitsMeters;
    if (!CopyField(c.szDatum, sizeof c.szDatum, m_strDatum.toLatin1()) ||
        !CopyField(c.szProjection, sizeof c.szProjection, m_strProjection.toLatin1()))
      return false;
  }
  c.pReadCallback = ReadCallback;
  return true;
}

bool TEcwFile::Run(const char* output, LineSource source, void* data) {
  if (m_nWidth == 0 || m_nHeight == 0 || m_nBands == 0 || !output || !m_bLoaded) return false;
  const TEcwCompressFunctions* f = TEcwCompressLibrary::Functions();
  if (!f) return false;
  XEcwCompressClient* client = f->AllocClient();
  if (!client) return false;
  // Lives on this stack frame, which is enough because the client is closed and freed before Run
  // returns.
  Lines lines{source, data, m_nWidth, m_nHeight, m_nBands};
  bool ok = Fill(*client, output);
  if (ok) {
    client->pClientData = &lines;
    ok = f->Open(client, 0) == 0;
    // Only a client that opened is closed; FreeClient below runs in both cases.
    if (ok) {
      ok = f->Compress(client) == 0;
      f->Close(client);
    }
  }
  f->FreeClient(client);
  return ok;
}

int TEcwFile::ReadCallback(XEcwCompressClient* client, uint32_t line, float** bands) {
  const auto* lines = static_cast<const Lines*>(client->pClientData);
  if (!lines || line >= lines->height) return 0;
  const uint8_t* pixels = lines->source(lines->data, line);
  if (!pixels) return 0;
  const uint32_t n = lines->bands;
  for (uint32_t b = 0; b < n; b++) {
    // Band b of pixel c is byte c * n + b: with three bands, band 1 of pixel 2 is byte 7.
    float* out = bands[b];
    for (uint32_t c = 0; c < lines->width; c++) out[c] = float(pixels[size_t(c) * n + b]);
  }
  return 1;
}
