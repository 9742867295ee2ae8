// The reprojected copy of a Geoconcept file: every data line parsed, its vertices
// converted and the object written again in the record layout of the class export;
// "//$FIELDS" lines are copied as they stand, since they hold no coordinate.
#include <fstream>
#include <vector>

#include "XError.h"
#include "XGeocon.h"
#include "XGeoconConverter.h"
#include "XGeodConverter.h"

namespace {

constexpr size_t kConvertWindow = size_t(1) << 20;

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

bool XGeocon::WriteConverted(std::ostream& out, XGeodConverter* converter, int decimals) {
  const XGeoconGeometry g = Geometry();
  const uint32_t n = g.Count;
  std::vector<double> xy(g.XY, g.XY + 2 * size_t(n));
  for (uint32_t i = 0; i < n && converter; i++) {
    const double z = m_b3D && g.Z[i] > XGEO_NO_DATA ? g.Z[i] : 0.0;
    if (!converter->ConvertDeg(xy[2 * i], xy[2 * i + 1], &xy[2 * i], &xy[2 * i + 1], z))
      return false;
  }
  XGeoconNumbers num(decimals);
  std::string text = m_b3D ? "//$3DOBJECT\n" : "//$2DOBJECT\n";
  text += std::to_string(m_nId) + "\t" + m_strClass + "\t" + m_strSubclass + "\t" + m_strName +
          "\t" + std::to_string(m_nValueCount) + "\t";
  for (const std::string& value : m_Values) text += value + "\t";
  // The first vertex of a ring; inner rings write a missing first Z as a number.
  const auto first = [&](uint32_t i, bool nozWord) {
    text += num.FirstX(xy[2 * i]) + "\t" + num.FirstY(xy[2 * i + 1]) + "\t";
    if (m_b3D) text += (nozWord ? num.Z(g.Z[i]) : num.Fixed(g.Z[i])) + "\t";
  };
  const auto offsets = [&](uint32_t from, uint32_t end) {
    for (uint32_t k = from + 1; k < end; k++) {
      text += "\t" + num.OffsetX(xy[2 * k]) + "\t" + num.OffsetY(xy[2 * k + 1]);
      if (m_b3D) text += "\t" + num.Z(g.Z[k]);
    }
  };
  first(0, true);
  if (n < 2) {
    text += "0";
  } else if (m_nKind == XGeoconLine) {
    // A line over every vertex the reader gives it, its ring section's included.
    text += num.Fixed(xy[2 * (n - 1)]) + "\t" + num.Fixed(xy[2 * (n - 1) + 1]) + "\t" +
            std::to_string(n - 1);
    offsets(0, n);
  } else if (m_nRingCount < 2) {
    text += std::to_string(n - 1);
    offsets(0, n);
    if (m_nRingCount == 1) text += "\t0";  // one ring, stated
  } else {
    const uint32_t outerEnd = uint32_t(g.Rings[1]);
    text += std::to_string(outerEnd - 1);
    offsets(0, outerEnd);
    text += "\t" + std::to_string(m_nRingCount - 1);
    for (int32_t r = 1; r < m_nRingCount; r++) {
      const uint32_t start = uint32_t(g.Rings[r]);
      const uint32_t end = r + 1 < m_nRingCount ? uint32_t(g.Rings[r + 1]) : n;
      text += "\t";
      first(start, false);
      text += std::to_string(end - start - 1);
      offsets(start, end);
    }
  }
  text += "\n";
  out << text;
  return true;
}

bool XGeocon::Convert(const char* source, const char* target, XGeodConverter* converter,
                      XError* error) {
  {
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (!Open(source)) return XErrorError(error, "XGeocon::Convert", XErrOpen);
    m_In.SetWindowSize(kConvertWindow);
  }
  std::ofstream out(target ? target : "", std::ios::binary | std::ios::trunc);
  if (!out) return XErrorError(error, "XGeocon::Convert", XErrOpen);
  const int decimals = converter && converter->ProjOut == 0 ? 9 : 3;
  bool marker = false, dropped = false, readFailed = false;
  for (;;) {
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (!NextLine()) {
      readFailed = m_In.Failed();
      break;
    }
    m_b3D = marker;
    const bool ok = ParseLine();
    if (!ok) XErrorError(error, "XGeocon::Convert", XErrFormat);
    const std::string& line = LineBuffer();
    if (StartsWith(line, "//$FIELDS")) out << line << '\n';
    // A "//$3DOBJECT" line gives Z values to the next data line only.
    const bool dataLine = m_bTooLong || (line.size() >= 2 && !StartsWith(line, "//"));
    marker = dataLine ? false : m_b3D;
    if (m_nKind == XGeoconNone) continue;
    if (!WriteConverted(out, converter, decimals)) {
      XErrorError(error, "XGeocon::Convert", XErrRange);
      dropped = true;
    }
  }
  {
    std::lock_guard<std::mutex> lock(s_Mutex);
    m_b3D = false;
    m_File.Close();
    m_In.Release();
  }
  out.close();
  if (out.fail() || readFailed)
    return XErrorError(error, "XGeocon::Convert", readFailed ? XErrRead : XErrWrite);
  return !dropped;
}
