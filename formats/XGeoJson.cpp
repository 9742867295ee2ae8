#include "XGeoJson.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "XError.h"
#include "XFileImport.h"
#include "XGeoClass.h"
#include "XGeoJsonVector.h"
#include "XGeoPref.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

// Reading walks the whole file through a large window; the on-demand reads of one
// Feature at a time keep a small one for the source's life.
constexpr size_t kReadWindow = size_t(1) << 20;
constexpr size_t kObjectWindow = size_t(64) << 10;

bool IsNumberChar(int c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits after "\u"; -1, with the digits that are there taken, when they are
// not all hex digits.
int32_t ReadHex4(XReadWindow& in) {
  int32_t v = 0;
  for (int i = 0; i < 4; i++) {
    const int d = HexDigit(in.Peek());
    if (d < 0) return -1;
    in.Get();
    v = v * 16 + d;
  }
  return v;
}

// The code point of a "\u" escape (the backslash and the u taken); a surrogate pair
// written as two escapes is joined, a lone surrogate or a broken escape becomes U+FFFD.
uint32_t ReadUnicodeEscape(XReadWindow& in) {
  const int32_t first = ReadHex4(in);
  if (first < 0) return 0xFFFD;
  if (first >= 0xDC00 && first <= 0xDFFF) return 0xFFFD;
  if (first < 0xD800 || first > 0xDBFF) return uint32_t(first);
  const uint64_t back = in.Tell();
  if (in.Get() == '\\' && in.Get() == 'u') {
    const int32_t second = ReadHex4(in);
    if (second >= 0xDC00 && second <= 0xDFFF)
      return 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
  }
  in.Seek(back);
  return 0xFFFD;
}

// The rest of a string after its opening quote, decoded into out when it is given.
bool ReadString(XReadWindow& in, std::string* out) {
  for (;;) {
    int c = in.Get();
    if (c < 0) return false;
    if (c == '"') return true;
    if (c != '\\') {
      if (out) out->push_back(char(c));
      continue;
    }
    c = in.Get();
    if (c < 0) return false;
    if (!out) continue;  // passing over: the escaped byte is never a closing quote
    if (c == 'u') {
      XStringTool::AppendUtf8(*out, ReadUnicodeEscape(in));
      continue;
    }
    // '"', '\\', '/' and any other escaped byte stand for themselves.
    static const char kEscapes[] = "b\bf\fn\nr\rt\t";
    const char* e = c != 0 ? std::strchr(kEscapes, c) : nullptr;
    out->push_back(e && (e - kEscapes) % 2 == 0 ? e[1] : char(c));
  }
}

// An object or array from its opening byte (taken) to the byte that balances it, as
// raw text into out when it is given. Strings are passed over whole, so braces and
// brackets inside them do not count.
bool ReadBalanced(XReadWindow& in, int open, std::string* out) {
  const int close = open == '{' ? '}' : ']';
  if (out) out->push_back(char(open));
  uint32_t depth = 1;
  for (;;) {
    int c = in.Get();
    if (c < 0) return false;
    if (out) out->push_back(char(c));
    if (c == '"') {
      for (;;) {
        c = in.Get();
        if (c < 0) return false;
        if (out) out->push_back(char(c));
        if (c == '"') break;
        if (c == '\\') {
          c = in.Get();
          if (c < 0) return false;
          if (out) out->push_back(char(c));
        }
      }
    } else if (c == open) {
      depth++;
    } else if (c == close && --depth == 0) {
      return true;
    }
  }
}

// A value or key: string, object, array, or a number or literal up to the next ',',
// '}' or ']' (left in place, blanks dropped). Stored in out when it is given.
bool ReadValue(XReadWindow& in, std::string* out) {
  if (out) out->clear();
  const int c = in.GetNonBlank();
  switch (c) {
    case -1:
    case ',':
    case ':':
    case '}':
    case ']':
      return false;
    case '"':
      return ReadString(in, out);
    case '{':
    case '[':
      return ReadBalanced(in, c, out);
    default:
      break;
  }
  if (out) out->push_back(char(c));
  for (;;) {
    const int n = in.Peek();
    if (n < 0 || n == ',' || n == '}' || n == ']') return true;
    in.Get();
    if (out && n != ' ' && n != '\t' && n != '\r' && n != '\n') out->push_back(char(n));
  }
}

bool ReadNumber(XReadWindow& in, double& v) {
  int c = in.PeekNonBlank();
  if (c != '-' && (c < '0' || c > '9')) return false;
  char small[64];
  size_t n = 0;
  std::string large;
  while (IsNumberChar(c = in.Peek())) {
    in.Get();
    if (n < sizeof(small)) {
      small[n++] = char(c);
    } else {
      if (large.empty()) large.assign(small, n);
      large.push_back(char(c));
    }
  }
  const char* first = large.empty() ? small : large.data();
  const char* last = large.empty() ? small + n : large.data() + large.size();
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == last;
}

// Bounds of the positions met, the first one setting them.
void AddToFrame(XGeoJsonGeometry& g, double x, double y) {
  if (g.NbPoint == 0) {
    g.Frame = XFrame(x, y, x, y);
    return;
  }
  if (x < g.Frame.Xmin) g.Frame.Xmin = x;
  if (x > g.Frame.Xmax) g.Frame.Xmax = x;
  if (y < g.Frame.Ymin) g.Frame.Ymin = y;
  if (y > g.Frame.Ymax) g.Frame.Ymax = y;
}

// An array of positions (depth 1), of arrays of positions (2: the parts of a line or
// the rings of a polygon) or of polygons (3: every ring of every polygon, in file
// order, is one part). Positions and part starts are stored while they fit the
// capacities; the counts go on counting.
bool ReadNested(XReadWindow& in, int depth, XGeoJsonGeometry& g) {
  if (in.GetNonBlank() != '[') return false;
  if (in.PeekNonBlank() == ']') {
    in.Get();
    return true;
  }
  for (;;) {
    if (depth == 1) {
      double x = 0, y = 0;
      if (!XGeoJson::ReadPosition(in, x, y)) return false;
      if (g.NbPoint == std::numeric_limits<uint32_t>::max()) return false;
      if (g.XY && g.NbPoint < g.PointCapacity) {
        g.XY[2 * size_t(g.NbPoint)] = x;
        g.XY[2 * size_t(g.NbPoint) + 1] = y;
      }
      AddToFrame(g, x, y);
      g.NbPoint++;
    } else {
      if (depth == 2) {
        if (g.NbPart == uint32_t(std::numeric_limits<int32_t>::max())) return false;
        if (g.Parts && g.NbPart < g.PartCapacity) g.Parts[g.NbPart] = int32_t(g.NbPoint);
        g.NbPart++;
      }
      if (!ReadNested(in, depth - 1, g)) return false;
    }
    const int c = in.GetNonBlank();
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

XGeoJsonGeometry::Kind KindOf(const std::string& type) {
  if (type == "Point") return XGeoJsonGeometry::Point;
  if (type == "LineString") return XGeoJsonGeometry::LineString;
  if (type == "MultiPoint") return XGeoJsonGeometry::MultiPoint;
  if (type == "Polygon") return XGeoJsonGeometry::Polygon;
  if (type == "MultiLineString") return XGeoJsonGeometry::MultiLineString;
  if (type == "MultiPolygon") return XGeoJsonGeometry::MultiPolygon;
  return XGeoJsonGeometry::None;
}

// The "coordinates" value, read by the geometry's type.
bool ReadCoordinates(XReadWindow& in, XGeoJsonGeometry& g) {
  g.Frame = XFrame();
  g.NbPoint = 0;
  g.NbPart = 0;
  switch (g.Type) {
    case XGeoJsonGeometry::Point: {
      double x = 0, y = 0;
      if (!XGeoJson::ReadPosition(in, x, y)) return false;
      g.Frame = XFrame(x, y, x, y);
      g.NbPoint = 1;
      return true;
    }
    case XGeoJsonGeometry::LineString:
    case XGeoJsonGeometry::MultiPoint:
      g.NbPart = 1;
      return ReadNested(in, 1, g);
    case XGeoJsonGeometry::Polygon:
    case XGeoJsonGeometry::MultiLineString:
      return ReadNested(in, 2, g);
    case XGeoJsonGeometry::MultiPolygon:
      return ReadNested(in, 3, g);
    default:
      return false;
  }
}

// Walks the members of an object whose opening brace is next: for each, the key is
// read and `member` takes the value (it returns false to fail, or sets stop to end the
// walk early). True at the closing brace.
template <class Member>
bool ForEachMember(XReadWindow& in, Member member) {
  if (in.GetNonBlank() != '{') return false;
  if (in.PeekNonBlank() == '}') {
    in.Get();
    return true;
  }
  std::string key;
  for (;;) {
    if (!ReadValue(in, &key) || in.GetNonBlank() != ':') return false;
    bool stop = false;
    if (!member(key, stop)) return false;
    if (stop) return true;
    const int c = in.GetNonBlank();
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

// The pairs of a "properties" object, appended as they come; a broken pair ends them.
bool ReadPropertyPairs(XReadWindow& in, std::vector<std::string>& list) {
  std::string value;
  return ForEachMember(in, [&](const std::string& key, bool&) {
    if (!ReadValue(in, &value)) return false;
    list.push_back(key);
    list.push_back(value);
    return true;
  });
}

}  // namespace

//-----------------------------------------------------------------------------
// Parser
//-----------------------------------------------------------------------------
bool XGeoJson::ReadToken(XReadWindow& in, std::string& token) { return ReadValue(in, &token); }

bool XGeoJson::SkipValue(XReadWindow& in) { return ReadValue(in, nullptr); }

bool XGeoJson::ReadPair(XReadWindow& in, std::string& key, std::string& value) {
  if (!ReadValue(in, &key)) return false;
  if (in.GetNonBlank() != ':') return false;
  return ReadValue(in, &value);
}

bool XGeoJson::ReadPosition(XReadWindow& in, double& x, double& y) {
  if (in.GetNonBlank() != '[') return false;
  if (!ReadNumber(in, x) || in.GetNonBlank() != ',' || !ReadNumber(in, y)) return false;
  int c = in.GetNonBlank();
  if (c == ',') {
    double z = 0;
    if (!ReadNumber(in, z)) return false;
    c = in.GetNonBlank();
  }
  // A fourth value (a measure) and anything else up to the closing bracket is dropped.
  while (c != ']') {
    if (c < 0) return false;
    c = in.Get();
  }
  return true;
}

bool XGeoJson::ReadGeometry(XReadWindow& in, XGeoJsonGeometry& g) {
  g.Type = XGeoJsonGeometry::None;
  bool done = false, deferred = false;
  uint64_t coordinatesAt = 0;
  std::string type;
  const bool walked = ForEachMember(in, [&](const std::string& key, bool&) {
    if (key == "type") {
      if (!ReadValue(in, &type)) return false;
      if (g.Type == XGeoJsonGeometry::None) g.Type = KindOf(type);
      return true;
    }
    if (key == "coordinates" && !done) {
      if (g.Type != XGeoJsonGeometry::None) {
        done = ReadCoordinates(in, g);
        return done;
      }
      // The type comes later: come back to the coordinates once it is known.
      deferred = true;
      coordinatesAt = in.Tell();
    }
    return ReadValue(in, nullptr);
  });
  if (!walked || g.Type == XGeoJsonGeometry::None) return false;
  if (done) return true;
  if (!deferred) return false;
  const uint64_t after = in.Tell();
  if (!in.Seek(coordinatesAt) || !ReadCoordinates(in, g)) return false;
  return in.Seek(after);
}

std::string XGeoJson::ReadObjectText(XReadWindow& in) {
  std::string text;
  if (in.PeekNonBlank() != '{') return text;
  in.Get();
  if (!ReadBalanced(in, '{', &text)) text.clear();
  return text;
}

//-----------------------------------------------------------------------------
// XGeoJson
//-----------------------------------------------------------------------------
XGeoJson::XGeoJson() : m_In(kReadWindow) {}

XGeoJson::~XGeoJson() { m_File.Close(); }

bool XGeoJson::ReadMember(const std::string&, const std::string&, std::vector<std::string>&) {
  return true;
}

void XGeoJson::ConvertFrame(XFrame& f) const {
  // Degrees to the data projection. The four corners are converted, since the image of
  // a longitude and latitude box is turned by the meridian convergence: two corners
  // alone would leave parts of the object outside its frame.
  XGeoPref pref;
  const double xs[4] = {f.Xmin, f.Xmax, f.Xmin, f.Xmax};
  const double ys[4] = {f.Ymin, f.Ymin, f.Ymax, f.Ymax};
  XFrame out;
  for (int i = 0; i < 4; i++) {
    double x = 0, y = 0;
    pref.Convert(ProjRGF93, XGeoPref::ProjDefault, xs[i], ys[i], &x, &y);
    if (i == 0) {
      out = XFrame(x, y, x, y);
    } else {
      out.Xmin = std::min(out.Xmin, x);
      out.Xmax = std::max(out.Xmax, x);
      out.Ymin = std::min(out.Ymin, y);
      out.Ymax = std::max(out.Ymax, y);
    }
  }
  f = out;
}

bool XGeoJson::ReadObject(uint64_t position) {
  XGeoJsonGeometry geom;
  bool have = false;
  const bool walked = ForEachMember(m_In, [&](const std::string& key, bool&) {
    if (key != "geometry") return SkipValue(m_In);
    const uint64_t at = m_In.Tell();
    XGeoJsonGeometry g;
    if (ReadGeometry(m_In, g)) {
      geom = g;
      have = true;
      return true;
    }
    // A null or unknown geometry gives no object; the Feature is passed over.
    return m_In.Seek(at) && SkipValue(m_In);
  });
  if (!walked) return false;
  // A geometry without any position gives no object either.
  if (!have || geom.NbPoint == 0) return true;

  XFrame frame = geom.Frame;
  if (m_nProjection < 0) {
    const bool degrees = std::fabs(frame.Xmin) <= 180 && std::fabs(frame.Xmax) <= 180 &&
                         std::fabs(frame.Ymin) <= 180 && std::fabs(frame.Ymax) <= 180;
    m_nProjection = degrees ? ProjRGF93 : XGeoPref::ProjDefault;
  }
  if (m_nProjection == ProjRGF93) ConvertFrame(frame);

  XGeoVector* object = nullptr;
  auto place = [&](auto* o) {
    o->m_Source = this;
    o->m_Position = position;
    return o;
  };
  auto withPoints = [&](auto* o) {
    place(o)->PtCount = geom.NbPoint;
    return o;
  };
  auto withParts = [&](auto* o) {
    withPoints(o)->PartCount = int32_t(geom.NbPart);
    return o;
  };
  switch (geom.Type) {
    case XGeoJsonGeometry::Point:
      object = place(new XGeoJsonPoint2D);
      break;
    case XGeoJsonGeometry::MultiPoint:
      object = withPoints(new XGeoJsonMPoint2D);
      break;
    case XGeoJsonGeometry::LineString:
      object = withPoints(new XGeoJsonLine2D);
      break;
    case XGeoJsonGeometry::Polygon:
      if (geom.NbPart == 1)
        object = withPoints(new XGeoJsonPoly2D);
      else
        object = withParts(new XGeoJsonMPoly2D);
      break;
    case XGeoJsonGeometry::MultiLineString:
      object = withParts(new XGeoJsonMLine2D);
      break;
    case XGeoJsonGeometry::MultiPolygon:
      object = withParts(new XGeoJsonMPoly2D);
      break;
    default:
      return true;
  }
  object->Bounds = frame;
  AddObject(object);
  return true;
}

bool XGeoJson::Read(const char* path, XError* error) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());
  Bounds = XFrame();
  Utf8 = true;  // JSON text is UTF-8
  if (!m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) || !m_In.Open(&m_File))
    return XErrorError(error, "XGeoJson::Read", XErrOpen);

  m_In.SetWindowSize(kReadWindow);
  bool ok = false;
  if (m_In.GetNonBlank() == '{') {
    std::string key;
    for (;;) {
      int c = m_In.PeekNonBlank();
      if (c < 0 || c == '}') {
        ok = true;
        break;
      }
      if (!ReadToken(m_In, key) || m_In.GetNonBlank() != ':') break;
      if (XStringTool::AsciiLower(key) == "features") {
        if (m_In.GetNonBlank() != '[') break;
        bool features = true;
        if (m_In.PeekNonBlank() == ']') {
          m_In.Get();
        } else {
          for (;;) {
            if (!ReadObject(m_In.Tell())) {
              features = false;
              break;
            }
            c = m_In.GetNonBlank();
            if (c == ']') break;
            if (c != ',') {
              features = false;
              break;
            }
          }
        }
        if (!features) break;
      } else if (!SkipValue(m_In)) {
        break;
      }
      c = m_In.GetNonBlank();
      if (c == '}') {
        ok = true;
        break;
      }
      if (c != ',') break;
    }
  }
  m_In.SetWindowSize(kObjectWindow);
  m_In.Release();
  return ok;
}

void XGeoJson::SetClass(XGeoClass* cls) { JoinClass(cls); }

XGeoClass* XGeoJson::FirstClass() const {
  if (Objects.empty()) return nullptr;
  return static_cast<XGeoVector*>(Objects.front())->OwnerClass;
}

bool XGeoJson::LoadCoordinates(uint64_t position, uint32_t nbPoint, double* xy, uint32_t nbPart,
                               int32_t* parts) {
  if (!xy) return false;
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_In.Seek(position)) return false;
  XGeoJsonGeometry g;
  g.XY = xy;
  g.PointCapacity = nbPoint;
  g.Parts = parts;
  g.PartCapacity = parts ? nbPart : 0;
  bool loaded = false;
  const bool walked = ForEachMember(m_In, [&](const std::string& key, bool& stop) {
    if (key != "geometry") return SkipValue(m_In);
    // The counts noted at reading must still hold: another text gives no vertices.
    loaded = ReadGeometry(m_In, g) && g.NbPoint == nbPoint && (!parts || g.NbPart == nbPart);
    stop = true;
    return loaded;
  });
  if (!walked || !loaded) return false;
  if (m_nProjection == ProjRGF93) {
    XGeoPref pref;
    for (uint32_t i = 0; i < nbPoint; i++) {
      double& x = xy[2 * size_t(i)];
      double& y = xy[2 * size_t(i) + 1];
      pref.Convert(ProjRGF93, XGeoPref::ProjDefault, x, y, &x, &y);
    }
  }
  return true;
}

bool XGeoJson::ReadProperties(uint64_t position, std::vector<std::string>& list) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_In.Seek(position)) return false;
  std::string value;
  return ForEachMember(m_In, [&](const std::string& key, bool& stop) {
    if (key == "properties") {
      const uint64_t at = m_In.Tell();
      if (m_In.PeekNonBlank() != '{') return SkipValue(m_In);
      // Pairs up to a broken one are kept; the value is then passed over whole.
      if (!ReadPropertyPairs(m_In, list) && !(m_In.Seek(at) && SkipValue(m_In))) return false;
      stop = !MemberTexts;
      return true;
    }
    if (!MemberTexts) return SkipValue(m_In);
    if (!ReadToken(m_In, value)) return false;
    ReadMember(key, value, list);
    return true;
  });
}

XGeoClass* ImportGeoJson(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  if (!base) return nullptr;
  std::unique_ptr<XGeoJson> source(new XGeoJson);
  if (!source->Read(path.c_str(), nullptr)) return nullptr;
  return XFileImport(base, path, std::move(source), parent);
}
