/*
 * Writes uncompressed little-endian TIFF or BigTIFF files, one strip per row, with optional colour
 * map and georeferencing. Both Write methods gather their fields into Settings and go through
 * WriteWith and WriteTiffFile to WriteTiff, while WriteMemory calls WriteTiff on a string stream.
 * WriteTiff builds the directory entries, lays out the file, and only then opens the output and
 * writes header, directory, values and rows in that order. The offsets are computed before a byte
 * is written, so the writing loops must follow exactly the order and sizes of the layout.
 */
#include "XTiffWriter.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "XError.h"
#include "XGeoPref.h"

namespace {

// TIFF field types used here.
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kDouble = 12;
constexpr uint16_t kLong8 = 16;

const char* const kTiffText = "Impossible de creer le fichier Tiff";
const char* const kBigTiffText = "Impossible de creer le fichier BigTiff";

// Little-endian appends, whatever the machine's order.
void Put16(std::string& s, uint64_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char((v >> 8) & 0xff));
}
void Put32(std::string& s, uint64_t v) {
  for (int i = 0; i < 4; i++) s.push_back(char((v >> (8 * i)) & 0xff));
}
void Put64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; i++) s.push_back(char((v >> (8 * i)) & 0xff));
}
void PutDouble(std::string& s, double d) {
  uint64_t v;
  // Copies the bits of the double into an integer, so that Put64 can order its bytes.
  std::memcpy(&v, &d, sizeof v);
  Put64(s, v);
}
// Widths other than 2 and 4 are written as 8 bytes.
void PutSized(std::string& s, uint64_t v, int width) {
  if (width == 2)
    Put16(s, v);
  else if (width == 4)
    Put32(s, v);
  else
    Put64(s, v);
}

// One directory entry and its value. Strip offsets and byte counts are generated
// while writing (start + i x step for i in 0..count-1), so that a tall image does not
// need its whole offset table in memory.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  std::string bytes;  // the value, little-endian, when not generated
  bool generated = false;
  uint64_t start = 0;  // generated values
  uint64_t step = 0;
  int width = 0;        // bytes per generated value
  uint64_t offset = 0;  // position of an out-of-line value

  // Decides between a value stored in the entry and one stored out of line. It does not depend on
  // `start`, so the layout can be computed before the offsets are known.
  uint64_t Size() const { return generated ? count * uint64_t(width) : bytes.size(); }
};

Entry Shorts(uint16_t tag, const std::vector<uint16_t>& values) {
  Entry e;
  e.tag = tag;
  e.type = kShort;
  e.count = values.size();
  for (uint16_t v : values) Put16(e.bytes, v);
  return e;
}

Entry Long(uint16_t tag, uint32_t value) {
  Entry e;
  e.tag = tag;
  e.type = kLong;
  e.count = 1;
  Put32(e.bytes, value);
  return e;
}

// With a step of 0 the same value repeats, as for the strip byte counts. A start of 1000 and a
// step of 300 give 1000, 1300, 1600.
Entry Sequence(uint16_t tag, uint16_t type, uint64_t count, uint64_t start, uint64_t step) {
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.generated = true;
  e.start = start;
  e.step = step;
  e.width = type == kLong8 ? 8 : 4;
  return e;
}

Entry Doubles(uint16_t tag, const std::vector<double>& values) {
  Entry e;
  e.tag = tag;
  e.type = kDouble;
  e.count = values.size();
  for (double v : values) PutDouble(e.bytes, v);
  return e;
}

// The geographic entry of the projection catalogue is the only one whose
// coordinates are angles; every other one is projected and metric.
bool IsGeographicEpsg(uint16_t epsg) {
  // An epsg of 0 means that no code is set.
  return epsg != 0 && int32_t(epsg) == XGeoPref::EpsgCode(ProjRGF93);
}

// Settings shared by both writers.
struct Settings {
  bool big;
  double x0, y0, pixelSize;
  uint16_t epsg;
  // Borrowed from the writer: null, or 768 values that must outlive the write.
  const uint16_t* colorMap;
  const char* text;
};

// Writes through a buffer; the stream's state is checked by the caller.
class Sink {
 public:
  explicit Sink(std::ostream& out) : m_Out(out) {}
  std::string& Buf() { return m_Buf; }
  // Empties the buffer once it holds 1 MiB, or whatever it holds when forced. The string object
  // stays the same, so a reference from Buf remains good afterwards.
  void Flush(bool force = false) {
    if (m_Buf.size() >= (1u << 20) || (force && !m_Buf.empty())) {
      m_Out.write(m_Buf.data(), std::streamsize(m_Buf.size()));
      m_Buf.clear();
    }
  }

 private:
  std::ostream& m_Out;
  std::string m_Buf;
};

// Bytes of one row; rows of samples narrower than a byte end on a byte boundary.
uint64_t RowSize(uint32_t width, uint16_t nbSample, uint16_t nbBits) {
  // The product is taken in 64 bits. Ten 1-bit pixels give (10 + 7) / 8 = 2 bytes.
  return (uint64_t(nbBits) * width * nbSample + 7) / 8;
}

// Writes the whole file into `out`, which `open` opens first (false when it cannot).
template <typename Open>
bool WriteTiff(std::ostream& out, Open&& open, XError* error, const Settings& s, uint32_t width,
               uint32_t height, uint16_t nbSample, uint16_t nbBits, const uint8_t* data,
               uint16_t sampleFormat) {
  const uint64_t rowSize = RowSize(width, nbSample, nbBits);
  // A pixel size of zero or less means no georeferencing, and then the EPSG code is ignored too.
  const bool georef = s.pixelSize > 0.;
  const bool geokeys = georef && s.epsg != 0;
  const uint16_t offsetType = s.big ? kLong8 : kLong;

  // Entries in tag order; strip offsets get their start once the layout is known.
  std::vector<Entry> entries;
  entries.push_back(Long(254, 0));
  entries.push_back(Long(256, width));
  entries.push_back(Long(257, height));
  entries.push_back(Shorts(258, std::vector<uint16_t>(nbSample, nbBits)));
  entries.push_back(Shorts(259, {1}));
  // Photometric values of TIFF: 2 is RGB, 3 a palette, 1 grey with black as zero.
  uint16_t photometric = nbSample > 1 ? 2 : (s.colorMap ? 3 : 1);
  entries.push_back(Shorts(262, {photometric}));
  entries.push_back(Sequence(273, offsetType, height, 0, rowSize));
  // An index rather than a pointer, because later push_back calls may move the entries.
  const size_t stripOffsets = entries.size() - 1;
  entries.push_back(Shorts(277, {nbSample}));
  // One row per strip: this is why the offset and byte count entries have `height` values.
  entries.push_back(Long(278, 1));
  entries.push_back(Sequence(279, offsetType, height, rowSize, 0));
  // A resolution of 100 / 1, per centimetre by the unit in tag 296. The same entry is pushed twice
  // under two tags.
  if (!s.big) {
    Entry res;
    res.type = kRational;
    res.count = 1;
    Put32(res.bytes, 100);
    Put32(res.bytes, 1);
    res.tag = 282;
    entries.push_back(res);
    res.tag = 283;
    entries.push_back(res);
  }
  entries.push_back(Shorts(284, {1}));
  entries.push_back(Shorts(296, {3}));
  if (s.colorMap)
    entries.push_back(Shorts(320, std::vector<uint16_t>(s.colorMap, s.colorMap + 768)));
  // 1, unsigned integer, is TIFF's default sample format and needs no entry.
  if (sampleFormat > 1)
    entries.push_back(Shorts(339, std::vector<uint16_t>(nbSample, sampleFormat)));
  if (georef) {
    entries.push_back(Doubles(33550, {s.pixelSize, s.pixelSize, 0.}));
    // Ties raster point (0, 0) to the ground point (x0, y0); the scale above does the rest.
    entries.push_back(Doubles(33922, {0., 0., 0., s.x0, s.y0, 0.}));
  }
  if (geokeys) {
    // GeoTIFF key directory: a header of four values whose last is the number of keys, then four
    // per key (id, 0, 1, value). Three keys make 16 values. A key added or removed must be
    // reflected in that number, and ids must stay in ascending order.
    std::vector<uint16_t> keys;
    const bool geographic = IsGeographicEpsg(s.epsg);
    if (s.big) {
      if (geographic)
        keys = {1, 1, 0, 4, 1024, 0, 1, 2, 1025, 0, 1, 1, 2048, 0, 1, s.epsg, 2054, 0, 1, 9102};
      else
        keys = {1,    1, 0, 5,    1024, 0, 1, 1,      1025, 0, 1, 1,
                2054, 0, 1, 9102, 3072, 0, 1, s.epsg, 3076, 0, 1, 9001};
    } else {
      if (geographic)
        keys = {1, 1, 0, 3, 1024, 0, 1, 2, 1025, 0, 1, 1, 2048, 0, 1, s.epsg};
      else
        keys = {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, s.epsg};
    }
    entries.push_back(Shorts(34735, keys));
  }

  // Layout: the value area follows the directory, the rows follow the value area.
  const uint64_t fieldSize = s.big ? 8 : 4;
  const uint64_t n = entries.size();
  // Header, entry count, entries and the next directory offset. A grey classic file without colour
  // map or georeferencing has 14 entries, so its values start at 8 + 2 + 168 + 4 = 182.
  uint64_t position = s.big ? 16 + 8 + 20 * n + 8 : 8 + 2 + 12 * n + 4;
  for (Entry& e : entries) {
    // Values that fit the entry's field take no room here. Three 16-bit values, 6 bytes, go out of
    // line in a classic file but stay inline in BigTIFF.
    if (e.Size() > fieldSize) {
      e.offset = position;
      position += e.Size();
    }
  }
  const uint64_t dataStart = position;
  entries[stripOffsets].start = dataStart;

  // Classic offsets are 32-bit: the last row must end within 4 GiB.
  if (!s.big && dataStart + uint64_t(height) * rowSize > (uint64_t(1) << 32)) {
    XErrorError(error, s.text, XErrRange);
    return false;
  }

  // Opening truncates an existing file, so it waits until the size check has passed.
  if (!open()) {
    XErrorError(error, s.text, XErrOpen);
    return false;
  }

  Sink sink(out);
  std::string& b = sink.Buf();
  if (s.big) {
    // "II" marks little-endian data; 42 or 43 tells classic from BigTIFF. BigTIFF adds the offset
    // size, 8, and a zero, so its directory starts at byte 16 instead of 8.
    b.append("II");
    Put16(b, 43);
    Put16(b, 8);
    Put16(b, 0);
    Put64(b, 16);
    Put64(b, n);
  } else {
    b.append("II");
    Put16(b, 42);
    Put32(b, 8);
    Put16(b, n);
  }
  for (const Entry& e : entries) {
    Put16(b, e.tag);
    Put16(b, e.type);
    if (s.big)
      Put64(b, e.count);
    else
      Put32(b, e.count);
    if (e.Size() > fieldSize) {
      PutSized(b, e.offset, int(fieldSize));
    } else {
      std::string field = e.bytes;
      // Generated values end up inline when the image has very few rows, such as a single one.
      if (e.generated)
        for (uint64_t i = 0; i < e.count; i++) PutSized(field, e.start + i * e.step, e.width);
      // Short values sit at the start of the field and the rest is zero.
      field.resize(fieldSize, '\0');
      b.append(field);
    }
  }
  PutSized(b, 0, int(fieldSize));  // no next directory

  for (const Entry& e : entries) {
    // Same test and same order as in the layout loop; otherwise the offsets already written would
    // point to the wrong values.
    if (e.Size() <= fieldSize) continue;
    if (!e.generated) {
      b.append(e.bytes);
    } else {
      for (uint64_t i = 0; i < e.count; i++) {
        PutSized(b, e.start + i * e.step, e.width);
        // Flushing inside the loop keeps memory near 1 MiB however many rows there are.
        sink.Flush();
      }
    }
    sink.Flush();
  }
  // The rows bypass the buffer and go straight to the stream, so everything buffered must be out
  // first.
  sink.Flush(true);

  // With null data the output ends after the value area.
  if (data) {
    const uint64_t total = uint64_t(height) * rowSize;
    const uint64_t chunk = uint64_t(1) << 30;
    // Rows go out in chunks of up to 1 GiB: 2.5 GiB takes three writes, the last of 0.5 GiB. A
    // stream error ends the loop and is reported below.
    for (uint64_t done = 0; done < total && out.good(); done += chunk) {
      uint64_t len = total - done < chunk ? total - done : chunk;
      out.write(reinterpret_cast<const char*>(data + done), std::streamsize(len));
    }
  }

  out.flush();
  if (!out.good()) {
    XErrorError(error, s.text, XErrWrite);
    return false;
  }
  return true;
}

bool WriteTiffFile(std::ofstream& out, XError* error, const Settings& s, const char* filename,
                   uint32_t width, uint32_t height, uint16_t nbSample, uint16_t nbBits,
                   const uint8_t* data, uint16_t sampleFormat) {
  auto open = [&]() {
    out.open(filename, std::ios::out | std::ios::binary | std::ios::trunc);
    if (out.is_open()) return true;
    // Clears the failure so that the writer's stream can be used for another attempt.
    out.clear();
    return false;
  };
  bool good = WriteTiff(out, open, error, s, width, height, nbSample, nbBits, data, sampleFormat);
  // Nothing was opened: WriteTiff has already reported either the size or the open error.
  if (!out.is_open()) return false;
  out.close();
  // Closing can still fail on the last buffered bytes, so its result counts towards success.
  const bool closed = !out.fail();
  out.clear();
  // If the write had already failed, its error was reported then and is not repeated.
  if (good && !closed) {
    XErrorError(error, s.text, XErrWrite);
    return false;
  }
  return good;
}

// Both writers keep the same settings; only the layout and the text differ.
template <class Writer>
bool WriteWith(Writer& w, bool big, const char* text, const char* filename, uint32_t width,
               uint32_t height, uint16_t nbSample, uint16_t nbBits, const uint8_t* data,
               uint16_t sampleFormat) {
  Settings s{big, w.X0, w.Y0, w.PixelSize, w.EpsgCode, w.ColorMap, text};
  // Opening a file stream that is already open fails, so a file left open is closed first.
  if (w.Out.is_open()) w.Out.close();
  return WriteTiffFile(w.Out, w.Error, s, filename ? filename : "", width, height, nbSample, nbBits,
                       data, sampleFormat);
}

}  // namespace

//-----------------------------------------------------------------------------
// XTiffWriter
//-----------------------------------------------------------------------------
XTiffWriter::~XTiffWriter() {
  if (Out.is_open()) Out.close();
  delete[] ColorMap;
}

bool XTiffWriter::Write(const char* filename, uint32_t width, uint32_t height, uint16_t nbSample,
                        uint16_t nbBits, const uint8_t* data, uint16_t sampleFormat) {
  return WriteWith(*this, false, kTiffText, filename, width, height, nbSample, nbBits, data,
                   sampleFormat);
}

bool XTiffWriter::WriteMemory(std::string& bytes, uint32_t width, uint32_t height,
                              uint16_t nbSample, uint16_t nbBits, const uint8_t* data,
                              uint16_t sampleFormat) {
  Settings s{false, X0, Y0, PixelSize, EpsgCode, ColorMap, kTiffText};
  std::ostringstream out(std::ios::out | std::ios::binary);
  bool ok = WriteTiff(
      out, [] { return true; }, Error, s, width, height, nbSample, nbBits, data, sampleFormat);
  // A failed write leaves `bytes` empty, never partly filled. On success the file is briefly held
  // twice, in the stream and in the copy.
  bytes = ok ? out.str() : std::string();
  return ok;
}

// Takes a private copy, so the caller may free its map; null removes the current one. The map must
// hold 768 values in the file's order: 256 red, 256 green, 256 blue.
void XTiffWriter::SetColorMap(const uint16_t* map) {
  delete[] ColorMap;
  // Cleared before the allocation: if that throws, the destructor does not free the old map a
  // second time.
  ColorMap = nullptr;
  if (!map) return;
  ColorMap = new uint16_t[768];
  std::memcpy(ColorMap, map, 768 * sizeof(uint16_t));
}

// Builds the 16-bit map from 256 palette entries `stride` bytes apart, of which the first three
// bytes are read. `bgr` tells that blue comes first in each entry.
void XTiffWriter::SetPalette(const uint8_t* palette, uint32_t stride, bool bgr) {
  delete[] ColorMap;
  ColorMap = nullptr;
  if (!palette) return;
  ColorMap = new uint16_t[768];
  for (uint32_t i = 0; i < 256; i++) {
    const uint8_t* p = palette + size_t(i) * stride;
    // An 8-bit level becomes the high byte of the 16-bit one: 200 gives 51200.
    uint16_t first = uint16_t(p[0] << 8), green = uint16_t(p[1] << 8), third = uint16_t(p[2] << 8);
    ColorMap[i] = bgr ? third : first;
    ColorMap[256 + i] = green;
    ColorMap[512 + i] = bgr ? first : third;
  }
}

//-----------------------------------------------------------------------------
// XBigTiffWriter
//-----------------------------------------------------------------------------
XBigTiffWriter::~XBigTiffWriter() {
  if (Out.is_open()) Out.close();
  delete[] ColorMap;
}

bool XBigTiffWriter::Write(const char* filename, uint32_t width, uint32_t height, uint16_t nbSample,
                           uint16_t nbBits, const uint8_t* data, uint16_t sampleFormat) {
  // Offsets are 64-bit in this layout, so the 4 GiB limit of the classic one does not apply.
  return WriteWith(*this, true, kBigTiffText, filename, width, height, nbSample, nbBits, data,
                   sampleFormat);
}
