// The LAS tools of a source: the elevation grid of its points, and the extraction of
// the points inside frames into LAS files (appending to the outputs that exist).
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "TFileTool.h"
#include "TLasFile.h"
#include "TLasZip.h"
#include "XError.h"
#include "XPath.h"
#include "XTiffWriter.h"

namespace {

// Largest grid: its float samples must stay within the 4 GiB a classic TIFF addresses.
constexpr double kMaxGridCells = 1000.0 * 1000.0 * 1000.0;

// Closes and destroys a writer; false when the close fails (the file is incomplete).
bool CloseWriter(void* w) {
  const TLasZipFunctions& f = TLasZip::Functions();
  const bool ok = f.close_writer(w) == 0;
  f.destroy(w);
  return ok;
}

// Whether the points of a file of header `in` are stored as they stand in a file of
// header `out`: the same scale and offset on the three axes.
bool SameEncoding(const XLasHeader& in, const XLasHeader& out) {
  return in.x_scale_factor == out.x_scale_factor && in.y_scale_factor == out.y_scale_factor &&
         in.z_scale_factor == out.z_scale_factor && in.x_offset == out.x_offset &&
         in.y_offset == out.y_offset && in.z_offset == out.z_offset;
}

// The raw integer of a coordinate in a file of the given scale and offset, to the
// nearest; false when it does not fit.
bool Encode(double coordinate, double scale, double offset, int32_t& raw) {
  const double v = std::nearbyint((coordinate - offset) / scale);
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
  raw = int32_t(v);
  return true;
}

// The point of a file of header `in` re-encoded for a file of header `out`.
bool Reencode(const XLasPoint& p, const XLasHeader& in, const XLasHeader& out, XLasPoint& q) {
  q = p;
  return Encode(p.X * in.x_scale_factor + in.x_offset, out.x_scale_factor, out.x_offset, q.X) &&
         Encode(p.Y * in.y_scale_factor + in.y_offset, out.y_scale_factor, out.y_offset, q.Y) &&
         Encode(p.Z * in.z_scale_factor + in.z_offset, out.z_scale_factor, out.z_offset, q.Z);
}

}  // namespace

bool TLasFile::ComputeDtm(const char* path, double step, int type, const XFrame* frame,
                          XError* error) {
  if (!(step > 0.0) || !std::isfinite(step)) {
    if (error) error->Error("TLasFile::ComputeDtm", XErrRange);
    return false;
  }
  XFrame g;
  if (frame != nullptr &&
      (frame->Xmin != 0.0 || frame->Ymin != 0.0 || frame->Xmax != 0.0 || frame->Ymax != 0.0)) {
    g = *frame;
  } else {
    g.Xmin = step * std::floor(Bounds.Xmin / step);
    g.Ymin = step * std::floor(Bounds.Ymin / step);
    g.Xmax = step * std::ceil(Bounds.Xmax / step);
    g.Ymax = step * std::ceil(Bounds.Ymax / step);
  }
  const double wd = std::ceil((g.Xmax - g.Xmin) / step) + 1.0;
  const double hd = std::ceil((g.Ymax - g.Ymin) / step) + 1.0;
  if (!(wd >= 1.0 && hd >= 1.0 && wd * hd <= kMaxGridCells)) {
    if (error) error->Error("TLasFile::ComputeDtm", XErrRange);
    return false;
  }
  const uint32_t w = uint32_t(wd), h = uint32_t(hd);
  const size_t cells = size_t(w) * h;
  // Values are summed in double so that the mean of a crowded cell stays exact; the
  // counts are 32-bit, so that no cell overflows.
  std::unique_ptr<double[]> value(new (std::nothrow) double[cells]());
  std::unique_ptr<uint32_t[]> count(new (std::nothrow) uint32_t[cells]());
  if (!value || !count) {
    if (error) error->Error("TLasFile::ComputeDtm", XErrAlloc);
    return false;
  }

  TLasLoadSettings s;  // every point, no colour
  s.classFilter = TLasVector::Classif();
  std::vector<double> xy, zs;
  for (XGeoObject* obj : Objects) {
    auto* block = dynamic_cast<TLasVector*>(obj);
    if (block == nullptr) continue;
    xy.resize(2 * size_t(block->Count()));
    zs.resize(block->Count());
    const uint32_t n = LoadPoints(block->First(), block->Count(), xy.data(), zs.data(), nullptr, s);
    for (uint32_t i = 0; i < n; i++) {
      const double c = std::floor((xy[2 * size_t(i)] - g.Xmin) / step + 0.5);
      const double r = std::floor((g.Ymax - xy[2 * size_t(i) + 1]) / step + 0.5);
      if (!(c >= 0.0 && c < wd && r >= 0.0 && r < hd)) continue;
      const size_t k = size_t(r) * w + size_t(c);
      const double z = zs[i];
      if (count[k]++ == 0) {
        value[k] = z;
      } else if (type == 0) {
        value[k] += z;
      } else if (type == 1) {
        value[k] = std::min(value[k], z);
      } else if (type == 2) {
        value[k] = std::max(value[k], z);
      }
    }
  }

  // The nodes are the pixel centres: the grid's corner lies half a step outside the
  // first node, as the DTM readers expect.
  XTiffWriter writer;
  writer.Error = error;
  writer.X0 = g.Xmin - step / 2.0;
  writer.Y0 = g.Ymax + step / 2.0;
  writer.PixelSize = step;
  writer.EpsgCode = 0;
  if (!writer.Write(path, w, h, 1, 32, nullptr, 3)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::vector<float> row(w);
  for (uint32_t r = 0; r < h && out; r++) {
    for (uint32_t c = 0; c < w; c++) {
      const size_t k = size_t(r) * w + c;
      row[c] = count[k] == 0 ? -9999.0f : float(type == 0 ? value[k] / count[k] : value[k]);
    }
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(sizeof(float) * w));
  }
  out.close();
  if (!out) {
    if (error) error->Error("TLasFile::ComputeDtm", XErrWrite);
    return false;
  }
  return true;
}

void* TLasFile::OpenWriter(const char* path, const XLasHeader* header, int compress) {
  if (header == nullptr || !LoadLasZip()) return nullptr;
  const TLasZipFunctions& f = TLasZip::Functions();
  const QString output = QFile::decodeName(path);
  void* w = nullptr;
  if (!TFileTool::FileExists(output)) {
    if (f.create(&w) != 0 || w == nullptr) return nullptr;
    if (f.set_header(w, header) != 0 || f.open_writer(w, path, compress) != 0) {
      f.destroy(w);
      return nullptr;
    }
    return w;
  }

  // The file is copied aside into a private folder (removed when done), then
  // rewritten from the copy, so that new points follow the ones it holds. Should the
  // rewrite fail, the copy puts the file back as it was.
  QTemporaryDir folder;
  if (!folder.isValid()) return nullptr;
  const QString copy =
      folder.filePath(QStringLiteral("copy") + QString::fromStdString(XPath().Extension(path)));
  if (!TFileTool::CopyFile(output, copy, false)) return nullptr;
  const QByteArray copyPath = QFile::encodeName(copy);
  void* reader = nullptr;
  if (f.create(&reader) != 0 || reader == nullptr) return nullptr;
  int compressed = 0;
  if (f.open_reader(reader, copyPath.constData(), &compressed) != 0) {
    f.destroy(reader);
    return nullptr;
  }
  XLasHeader* copyHeader = nullptr;
  XLasPoint* point = nullptr;
  int64_t count = 0;
  bool ok = f.get_header_pointer(reader, &copyHeader) == 0 && copyHeader != nullptr &&
            f.get_point_pointer(reader, &point) == 0 && point != nullptr &&
            f.get_point_count(reader, &count) == 0 && f.create(&w) == 0 && w != nullptr &&
            f.set_header(w, copyHeader) == 0;
  const bool opened = ok && f.open_writer(w, path, compress) == 0;
  ok = opened;
  for (int64_t i = 0; ok && i < count; i++)
    ok = f.read_point(reader) == 0 && f.set_point(w, point) == 0 && f.write_point(w) == 0 &&
         f.update_inventory(w) == 0;
  f.close_reader(reader);
  f.destroy(reader);
  if (ok) return w;
  if (opened) f.close_writer(w);
  if (w != nullptr) f.destroy(w);
  if (opened) TFileTool::CopyFile(copy, output, false);
  return nullptr;
}

bool TLasFile::Extract(const char* folder, const std::vector<XFrame>& frames,
                       const std::vector<std::string>& names, XError* error) {
  if (frames.size() != names.size()) return false;
  if (m_Reader == nullptr) {
    if (error) error->Error("TLasFile::Extract", XErrOpen);
    return false;
  }
  const TLasZipFunctions& f = TLasZip::Functions();
  const char* extension = m_nCompressed != 0 ? ".laz" : ".las";
  std::vector<void*> writers;
  std::vector<const XLasHeader*> outHeaders;
  const auto closeAll = [&writers]() {
    bool ok = true;
    for (void* w : writers) ok = CloseWriter(w) && ok;
    writers.clear();
    return ok;
  };
  for (const std::string& name : names) {
    // The names come from the caller's data: each becomes one file name in the folder.
    const std::string path =
        XPath().FullName(folder, (XPath::NameComponent(name) + extension).c_str());
    void* w = OpenWriter(path.c_str(), m_Header, m_nCompressed);
    XLasHeader* out = nullptr;
    if (w != nullptr && (f.get_header_pointer(w, &out) != 0 || out == nullptr)) {
      CloseWriter(w);
      w = nullptr;
    }
    if (w == nullptr) {
      closeAll();
      if (error) error->Error("TLasFile::Extract", XErrOpen);
      return false;
    }
    writers.push_back(w);
    outHeaders.push_back(out);
  }

  std::vector<bool> same(writers.size());
  for (size_t k = 0; k < writers.size(); k++) same[k] = SameEncoding(*m_Header, *outHeaders[k]);
  bool readOk = true, writeOk = true, fits = true;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint64_t total = PointCount();
    const XLasHeader& h = *m_Header;
    readOk = f.seek_point(m_Reader, 0) == 0;
    XLasPoint moved;
    for (uint64_t i = 0; readOk && writeOk && i < total; i++) {
      if (f.read_point(m_Reader) != 0) {
        readOk = false;
        break;
      }
      const XPt2D p(m_Point->X * h.x_scale_factor + h.x_offset,
                    m_Point->Y * h.y_scale_factor + h.y_offset);
      for (size_t k = 0; k < frames.size(); k++) {
        if (!frames[k].IsIn(p)) continue;
        const XLasPoint* point = m_Point;
        if (!same[k]) {
          if (!Reencode(*m_Point, h, *outHeaders[k], moved)) {
            fits = false;
            continue;
          }
          point = &moved;
        }
        writeOk = f.set_point(writers[k], point) == 0 && f.write_point(writers[k]) == 0 &&
                  f.update_inventory(writers[k]) == 0;
        if (!writeOk) break;
      }
    }
    f.seek_point(m_Reader, 0);
  }
  writeOk = closeAll() && writeOk;
  if (error) {
    if (!readOk) error->Error("TLasFile::Extract", XErrRead);
    if (!writeOk) error->Error("TLasFile::Extract", XErrWrite);
    if (!fits) error->Error("TLasFile::Extract", XErrCoherence);
  }
  return readOk && writeOk && fits;
}

bool TLasFile::Extract(const char* path, const XFrame& frame, XError* error) {
  if (m_Reader == nullptr || !LoadLasZip()) {
    if (error) error->Error("TLasFile::Extract", XErrOpen);
    return false;
  }
  const TLasZipFunctions& f = TLasZip::Functions();
  void* w = nullptr;
  if (f.create(&w) != 0 || w == nullptr) {
    if (error) error->Error("TLasFile::Extract", XErrOpen);
    return false;
  }
  if (f.set_header(w, m_Header) != 0 || f.open_writer(w, path, m_nCompressed) != 0) {
    f.destroy(w);
    if (error) error->Error("TLasFile::Extract", XErrFormat);
    return false;
  }
  bool ok = true;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint64_t total = PointCount();
    const XLasHeader& h = *m_Header;
    ok = f.seek_point(m_Reader, 0) == 0;
    for (uint64_t i = 0; ok && i < total; i++) {
      ok = f.read_point(m_Reader) == 0;
      const XPt2D p(m_Point->X * h.x_scale_factor + h.x_offset,
                    m_Point->Y * h.y_scale_factor + h.y_offset);
      if (ok && frame.IsIn(p))
        ok = f.set_point(w, m_Point) == 0 && f.write_point(w) == 0 && f.update_inventory(w) == 0;
    }
    f.seek_point(m_Reader, 0);
  }
  ok = CloseWriter(w) && ok;
  if (!ok && error) error->Error("TLasFile::Extract", XErrWrite);
  return ok;
}
