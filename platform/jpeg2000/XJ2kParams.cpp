#include "XJ2kParams.h"

#include <algorithm>

namespace {

const char* const kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
const char* const kModes[] = {"BYPASS", "RESET", "RESTART", "CAUSAL", "ERTERM", "SEGMARK"};

// Names of assignments, with the scope they belong to.
bool ScopeOf(const std::string& name, XJ2kScope& scope) {
  static const char* const size[] = {"Sprofile", "Ssigned", "Sprecision"};
  static const char* const main[] = {"Corder",     "Clayers",  "Cprecincts", "Cuse_precincts",
                                     "Cuse_eph",   "Cuse_sop", "Cmodes",     "Porder",
                                     "ORGgen_plt", "ORGtparts"};
  for (const char* n : size)
    if (name == n) return scope = XJ2kScope::kSize, true;
  for (const char* n : main)
    if (name == n) return scope = XJ2kScope::kMain, true;
  return false;
}

std::vector<std::string> Split(const std::string& v, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = v.find(sep, start);
    parts.push_back(v.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool IsPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

uint32_t Log2(uint64_t v) {
  uint32_t n = 0;
  while (v > 1) {
    v >>= 1;
    n++;
  }
  return n;
}

std::string YesNo(bool v) { return v ? "yes" : "no"; }

std::string Pair(uint64_t a, uint64_t b) {
  return "{" + std::to_string(a) + "," + std::to_string(b) + "}";
}

std::string PocText(const std::vector<XJ2kPocRecord>& records) {
  std::string s;
  for (const auto& r : records) {
    if (!s.empty()) s += ",";
    s += "{" + std::to_string(r.resStart) + "," + std::to_string(r.compStart) + "," +
         std::to_string(r.layerEnd) + "," + std::to_string(r.resEnd) + "," +
         std::to_string(r.compEnd) + "," + XJ2kOrderName(r.order) + "}";
  }
  return s;
}

uint32_t CeilDivPow2(uint32_t v, uint32_t shift) {
  return uint32_t((uint64_t(v) + (uint64_t(1) << shift) - 1) >> shift);
}

// Progression changes of an input, for the kept components and resolutions; records
// left empty are dropped.
std::vector<XJ2kPocRecord> AdaptPoc(const std::vector<XJ2kPocRecord>& in, uint32_t skip,
                                    uint32_t count, uint32_t resolutions) {
  std::vector<XJ2kPocRecord> out;
  for (XJ2kPocRecord r : in) {
    uint32_t cs = std::max(r.compStart, skip), ce = std::min<uint32_t>(r.compEnd, skip + count);
    uint32_t re = std::min(r.resEnd, resolutions);
    if (cs >= ce || r.resStart >= re || r.layerEnd == 0) continue;
    r.compStart = cs - skip;
    r.compEnd = ce - skip;
    r.resEnd = re;
    out.push_back(r);
  }
  return out;
}

}  // namespace

bool XJ2kParseAssignment(const std::string& arg, XJ2kAssignment& a) {
  a = XJ2kAssignment();
  size_t at = arg.find_first_of(":=");
  if (at == std::string::npos || at == 0) return false;
  a.name = arg.substr(0, at);
  size_t eq = at;
  if (arg[at] == ':') {
    eq = arg.find('=', at);
    if (eq == std::string::npos || eq < at + 3 || arg[at + 1] != 'T') return false;
    int64_t tile = 0;
    if (!XJ2kParseInt(arg.substr(at + 2, eq - at - 2), tile) || tile < 0 || tile > 65534)
      return false;
    a.tile = int(tile);
  }
  a.value = arg.substr(eq + 1);
  return !a.value.empty();
}

bool XJ2kParseYesNo(const std::string& v, bool& out) {
  if (v == "yes") return out = true, true;
  if (v == "no") return out = false, true;
  return false;
}

bool XJ2kParseYesNoList(const std::string& v, std::vector<bool>& out) {
  out.clear();
  for (const std::string& part : Split(v, ',')) {
    bool b = false;
    if (!XJ2kParseYesNo(part, b)) return false;
    out.push_back(b);
  }
  return true;
}

bool XJ2kParseInt(const std::string& v, int64_t& out) {
  if (v.empty() || v.size() > 18) return false;
  size_t i = v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  int64_t n = 0;
  for (; i < v.size(); i++) {
    if (v[i] < '0' || v[i] > '9') return false;
    n = n * 10 + (v[i] - '0');
  }
  out = v[0] == '-' ? -n : n;
  return true;
}

bool XJ2kParseIntList(const std::string& v, std::vector<int64_t>& out) {
  out.clear();
  for (const std::string& part : Split(v, ',')) {
    int64_t n = 0;
    if (!XJ2kParseInt(part, n)) return false;
    out.push_back(n);
  }
  return true;
}

bool XJ2kParseRecords(const std::string& v, std::vector<std::vector<std::string>>& out) {
  out.clear();
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '{') return false;
    size_t close = v.find('}', i);
    if (close == std::string::npos) return false;
    std::string inner = v.substr(i + 1, close - i - 1);
    if (inner.find('{') != std::string::npos) return false;
    out.push_back(Split(inner, ','));
    i = close + 1;
    if (i < v.size()) {
      if (v[i] != ',' || i + 1 == v.size()) return false;
      i++;
    }
  }
  return !out.empty();
}

bool XJ2kParsePairList(const std::string& v, std::vector<std::pair<int64_t, int64_t>>& out) {
  out.clear();
  std::vector<std::vector<std::string>> records;
  if (!XJ2kParseRecords(v, records)) return false;
  for (const auto& r : records) {
    int64_t a = 0, b = 0;
    if (r.size() != 2 || !XJ2kParseInt(r[0], a) || !XJ2kParseInt(r[1], b)) return false;
    out.emplace_back(a, b);
  }
  return true;
}

bool XJ2kParseOrder(const std::string& v, uint8_t& out) {
  for (uint8_t i = 0; i < 5; i++)
    if (v == kOrders[i]) return out = i, true;
  return false;
}

bool XJ2kParseModes(const std::string& v, uint8_t& out) {
  out = 0;
  if (v == "0") return true;
  for (const std::string& part : Split(v, '|')) {
    bool found = false;
    for (int i = 0; i < 6; i++)
      if (part == kModes[i]) {
        out |= uint8_t(1u << i);
        found = true;
      }
    if (!found) return false;
  }
  return true;
}

std::string XJ2kOrderName(uint8_t order) { return order < 5 ? kOrders[order] : "LRCP"; }

std::string XJ2kModesText(uint8_t modes) {
  std::string s;
  for (int i = 0; i < 6; i++)
    if (modes & (1u << i)) s += (s.empty() ? "" : "|") + std::string(kModes[i]);
  return s.empty() ? "0" : s;
}

bool XJ2kCodingParams::CopyFrom(const XJ2kCodestreamInfo& in, uint32_t skip, uint32_t count,
                                uint32_t discard, XJ2kError& err, XJ2kTurn turn) {
  const XJ2kSize& s = in.size;
  uint32_t total = uint32_t(s.comps.size());
  if (skip >= total)
    return err.Set("Cannot skip " + std::to_string(skip) + " of the " + std::to_string(total) +
                   " image components: none would be left.");
  uint32_t kept = total - skip;
  if (count > 0 && count < kept) kept = count;
  uint32_t minLevels = in.MinLevels();
  if (discard > minLevels)
    return err.Set("Cannot discard " + std::to_string(discard) +
                   " resolution levels: the code-stream has only " + std::to_string(minLevels + 1) +
                   " resolutions.");

  size = s;
  size.comps.assign(s.comps.begin() + skip, s.comps.begin() + skip + kept);
  if (discard > 0) {
    uint32_t f = 1u << discard;
    size.x0 = CeilDivPow2(s.x0, discard);
    size.y0 = CeilDivPow2(s.y0, discard);
    size.x1 = CeilDivPow2(s.x1, discard);
    size.y1 = CeilDivPow2(s.y1, discard);
    // With more than one tile along an axis, the reduced tiles keep a regular grid
    // only when the tile size and origin divide by the reduction.
    auto axis = [&](uint32_t tiles, uint32_t tileSize, uint32_t origin, uint32_t end,
                    uint32_t& newSize, uint32_t& newOrigin, const char* what) {
      newOrigin = origin / f;
      if (tiles <= 1) {
        newSize = end - newOrigin;
        return true;
      }
      if (tileSize % f != 0 || origin % f != 0)
        return err.Set("Cannot discard " + std::to_string(discard) +
                       " resolution levels: the tile " + what +
                       " or the tile origin is not a multiple of " + std::to_string(f) +
                       ", so the reduced tiles would form no regular grid.");
      newSize = tileSize / f;
      return true;
    };
    if (!axis(s.TilesAcross(), s.tdx, s.tx0, size.x1, size.tdx, size.tx0, "width") ||
        !axis(s.TilesDown(), s.tdy, s.ty0, size.y1, size.tdy, size.ty0, "height"))
      return false;
  }

  const XJ2kCodingStyle& style = in.StyleOf(skip);
  switch (s.rsiz) {
    case 1:
      profile = 0;
      break;
    case 2:
      profile = 1;
      break;
    default:
      profile = 2;
      break;
  }
  order = in.cod.order;
  layers = in.cod.layers;
  mct = in.cod.mct != 0 && skip == 0 && kept >= 3;
  levels = style.levels - discard;
  cblkWidth = 1u << (style.xcb + 2);
  cblkHeight = 1u << (style.ycb + 2);
  modes = style.modes;
  reversible = style.transform == 1;
  usePrecincts = style.precinctsDefined;
  precincts.clear();
  if (usePrecincts) {
    for (int r = int(levels); r >= 0; r--) {
      uint8_t p = style.precincts[size_t(r)];
      precincts.emplace_back(1u << (p >> 4), 1u << (p & 0x0F));
    }
  }
  sop = in.cod.sop;
  eph = in.cod.eph;
  auto q = in.qcc.find(skip);
  guardBits = (q == in.qcc.end() ? in.qcd : q->second).guardBits;
  poc = AdaptPoc(in.poc, skip, kept, levels + 1);
  tilePoc.clear();
  for (const auto& [t, info] : in.tiles) {
    if (info.poc.empty()) continue;
    std::vector<XJ2kPocRecord> records = AdaptPoc(info.poc, skip, kept, levels + 1);
    if (!records.empty()) tilePoc[t] = records;
  }
  plt = in.hasPlt;
  tlm = in.hasTlm;
  tileParts = 0;
  signedList_.clear();
  precisionList_.clear();
  precinctsAssigned_ = usePrecinctsAssigned_ = false;
  turn_ = turn;
  discard_ = discard;
  inputAcross_ = s.TilesAcross();
  inputDown_ = s.TilesDown();
  if (turn.transpose) {
    std::swap(size.x0, size.y0);
    std::swap(size.x1, size.y1);
    std::swap(size.tx0, size.ty0);
    std::swap(size.tdx, size.tdy);
    for (auto& c : size.comps) std::swap(c.dx, c.dy);
    std::swap(cblkWidth, cblkHeight);
    for (auto& p : precincts) std::swap(p.first, p.second);
  }
  // A flip mirrors the axis about A = tile origin + tiles x tile size, so that the
  // input's tile edges fall on the output's multiples of the tile size. Sample n of
  // a component with subsampling d becomes sample (A - 1) / d - n, which needs A - 1
  // on the component's grid.
  auto flip = [&](uint32_t& o0, uint32_t& o1, uint32_t& t0, uint32_t td, uint32_t tiles,
                  bool xAxis) {
    uint64_t a = uint64_t(t0) + uint64_t(tiles) * td;
    if (a > 0xFFFFFFFFull)
      return err.Set(
          "Cannot turn the image: the turned image would not fit on the reference grid.");
    for (const auto& c : size.comps) {
      uint32_t d = xAxis ? c.dx : c.dy;
      if ((a - 1) % d != 0)
        return err.Set(
            "Cannot turn the image: the turned tile edges would miss the sampling grid of a component "
            "subsampled by " +
            std::to_string(d) + ".");
    }
    uint32_t n0 = uint32_t(a - o1), n1 = uint32_t(a - o0);
    o0 = n0;
    o1 = n1;
    t0 = 0;
    return true;
  };
  if (turn.vflip && !flip(size.y0, size.y1, size.ty0, size.tdy, size.TilesDown(), false))
    return false;
  if (turn.hflip && !flip(size.x0, size.x1, size.tx0, size.tdx, size.TilesAcross(), true))
    return false;
  return true;
}

XJ2kOffer XJ2kCodingParams::Offer(const std::string& arg, XJ2kScope scope, uint32_t tile,
                                  XJ2kError& err) {
  size_t at = arg.find_first_of(":=");
  if (at == std::string::npos) return XJ2kOffer::kNotMine;
  XJ2kScope home;
  if (!ScopeOf(arg.substr(0, at), home)) return XJ2kOffer::kNotMine;
  XJ2kAssignment a;
  if (!XJ2kParseAssignment(arg, a)) {
    err.Set("Malformed parameter assignment, \"" + arg +
            "\".  Assignments take the form Name=value or Name:Tn=value.");
    return XJ2kOffer::kRefused;
  }
  if (a.tile >= 0 && a.name != "Porder") {
    err.Set("Only \"Porder\" can be given for a single tile; the tile-specific assignment \"" +
            arg + "\" cannot be carried by the OpenJPEG encoder.");
    return XJ2kOffer::kRefused;
  }
  if (a.tile >= 0) {
    if (scope != XJ2kScope::kTile || uint32_t(a.tile) != tile) return XJ2kOffer::kNotMine;
  } else if (scope != home) {
    return XJ2kOffer::kNotMine;
  }
  return Apply(a, arg, err) ? XJ2kOffer::kAccepted : XJ2kOffer::kRefused;
}

bool XJ2kCodingParams::Apply(const XJ2kAssignment& a, const std::string& arg, XJ2kError& err) {
  auto bad = [&](const std::string& expected) {
    return err.Set("Malformed value in the parameter assignment \"" + arg + "\": expected " +
                   expected + ".");
  };
  const std::string& v = a.value;
  const std::string& n = a.name;
  if (n == "Sprofile") {
    int64_t p = 0;
    if (!XJ2kParseInt(v, p) || p < 0 || p > 2) return bad("0, 1 or 2");
    profile = int(p);
  } else if (n == "Ssigned") {
    if (!XJ2kParseYesNoList(v, signedList_)) return bad("a list of yes or no, one per component");
  } else if (n == "Sprecision") {
    if (!XJ2kParseIntList(v, precisionList_)) return bad("a list of bit depths, one per component");
    for (int64_t p : precisionList_)
      if (p < 1 || p > 38) return bad("bit depths between 1 and 38");
  } else if (n == "Corder") {
    if (!XJ2kParseOrder(v, order)) return bad("one of LRCP, RLCP, RPCL, PCRL or CPRL");
  } else if (n == "Clayers") {
    int64_t l = 0;
    if (!XJ2kParseInt(v, l) || l < 1 || l > 65535) return bad("a number of quality layers from 1");
    if (l > 100)
      return err.Set("Too many quality layers in \"" + arg +
                     "\": the OpenJPEG encoder can write at most 100.");
    layers = uint32_t(l);
  } else if (n == "Cprecincts") {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (!XJ2kParsePairList(v, pairs)) return bad("a list of {height,width} pairs");
    precincts.clear();
    for (const auto& [h, w] : pairs) {
      if (!IsPowerOfTwo(h) || !IsPowerOfTwo(w) || h > 32768 || w > 32768)
        return bad("precinct dimensions that are powers of 2 up to 32768");
      precincts.emplace_back(uint32_t(h), uint32_t(w));
    }
    precinctsAssigned_ = true;
  } else if (n == "Cuse_precincts" || n == "Cuse_eph" || n == "Cuse_sop" || n == "ORGgen_plt") {
    bool b = false;
    if (!XJ2kParseYesNo(v, b)) return bad("yes or no");
    if (n == "Cuse_precincts") {
      usePrecincts = b;
      usePrecinctsAssigned_ = true;
    } else if (n == "Cuse_eph") {
      eph = b;
    } else if (n == "Cuse_sop") {
      sop = b;
    } else {
      plt = b;
    }
  } else if (n == "Cmodes") {
    if (!XJ2kParseModes(v, modes))
      return bad("code-block modes among BYPASS, RESET, RESTART, CAUSAL, ERTERM and SEGMARK");
  } else if (n == "ORGtparts") {
    std::vector<std::string> flags = Split(v, '|');
    for (const auto& f : flags)
      if (f != "R" && f != "L" && f != "C") return bad("R, L or C");
    if (flags.size() > 1)
      return err.Set("Tile-part divisions cannot be combined in \"" + arg +
                     "\": the OpenJPEG encoder divides tiles by one of R, L or C only.");
    tileParts = v[0];
  } else if (n == "Porder") {
    std::vector<std::vector<std::string>> records;
    if (!XJ2kParseRecords(v, records)) return bad("records {RS,CS,LYE,RE,CE,order}");
    std::vector<XJ2kPocRecord> list;
    for (const auto& r : records) {
      XJ2kPocRecord p;
      int64_t f[5] = {0, 0, 0, 0, 0};
      if (r.size() != 6) return bad("records {RS,CS,LYE,RE,CE,order}");
      for (int i = 0; i < 5; i++)
        if (!XJ2kParseInt(r[size_t(i)], f[i]) || f[i] < 0 || f[i] > 65535)
          return bad("records {RS,CS,LYE,RE,CE,order}");
      if (!XJ2kParseOrder(r[5], p.order)) return bad("records {RS,CS,LYE,RE,CE,order}");
      p.resStart = uint32_t(f[0]);
      p.compStart = uint32_t(f[1]);
      p.layerEnd = uint32_t(f[2]);
      p.resEnd = uint32_t(f[3]);
      p.compEnd = uint32_t(f[4]);
      if (p.resStart >= p.resEnd || p.compStart >= p.compEnd || p.layerEnd == 0)
        return bad("records whose start values lie below their end values");
      list.push_back(p);
    }
    if (a.tile >= 0)
      tilePoc[uint32_t(a.tile)] = list;
    else
      poc = list;
  } else {
    return err.Set("Unknown parameter in \"" + arg + "\".");
  }
  return true;
}

bool XJ2kCodingParams::Finalize(const XJ2kCodestreamInfo& in, uint32_t skip, XJ2kError& err) {
  // Signedness and precision lists: one value per component, the last repeating.
  for (size_t c = 0; c < size.comps.size(); c++) {
    XJ2kComponent wanted = size.comps[c];
    if (!signedList_.empty()) wanted.isSigned = signedList_[std::min(c, signedList_.size() - 1)];
    if (!precisionList_.empty())
      wanted.precision = uint32_t(precisionList_[std::min(c, precisionList_.size() - 1)]);
    const XJ2kComponent& original = in.size.comps[skip + c];
    if (wanted.precision != original.precision || wanted.isSigned != original.isSigned)
      return err.Set(
          "Cannot copy blocks belonging to subbands with different quantization parameters.");
  }
  if (precinctsAssigned_ && !usePrecinctsAssigned_) usePrecincts = true;
  if (usePrecincts && precincts.empty()) precincts.emplace_back(32768, 32768);
  if (usePrecincts) {
    for (uint32_t r = 1; r <= levels; r++) {
      auto [ppx, ppy] = PrecinctExponents(r);
      if (ppx == 0 || ppy == 0)
        return err.Set(
            "Precincts of 1 sample are allowed only at the lowest resolution level; give precinct "
            "dimensions of at least 2 for the other levels.");
    }
  }
  if (!CheckPartition(in, skip, err)) return false;
  // Progression changes: resolutions and layers beyond the code-stream's are clipped.
  auto clip = [&](std::vector<XJ2kPocRecord>& records) {
    std::vector<XJ2kPocRecord> kept;
    for (XJ2kPocRecord r : records) {
      r.resEnd = std::min(r.resEnd, levels + 1);
      r.compEnd = std::min<uint32_t>(r.compEnd, uint32_t(size.comps.size()));
      r.layerEnd = std::min(r.layerEnd, layers);
      if (r.resStart < r.resEnd && r.compStart < r.compEnd) kept.push_back(r);
    }
    records = kept;
  };
  clip(poc);
  uint32_t tiles = size.TilesAcross() * size.TilesDown();
  for (auto it = tilePoc.begin(); it != tilePoc.end();) {
    clip(it->second);
    if (it->first >= tiles || it->second.empty())
      it = tilePoc.erase(it);
    else
      ++it;
  }
  return true;
}

bool XJ2kCodingParams::CheckPartition(const XJ2kCodestreamInfo& in, uint32_t skip,
                                      XJ2kError& err) const {
  // Code-block exponents of each resolution: the code-block size bounded by the
  // precinct size (halved above the lowest resolution).
  auto effective = [](uint32_t cblk, uint32_t precinct, uint32_t r) {
    return std::min(cblk, r > 0 ? precinct - 1 : precinct);
  };
  std::vector<const XJ2kCodingStyle*> styles;
  for (uint32_t c = skip; c < skip + size.comps.size(); c++) {
    styles.push_back(&in.StyleOf(c));
    for (const auto& [t, tile] : in.tiles) {
      auto coc = tile.coc.find(c);
      if (coc != tile.coc.end())
        styles.push_back(&coc->second);
      else if (tile.hasCod)
        styles.push_back(&tile.cod);
    }
  }
  for (const XJ2kCodingStyle* style : styles) {
    bool same = style->levels == levels + discard_;
    for (uint32_t r = 0; same && r <= levels; r++) {
      uint8_t p = style->precinctsDefined ? style->precincts[r] : 0xFF;
      uint32_t inX = effective(style->xcb + 2u, p & 0x0Fu, r),
               inY = effective(style->ycb + 2u, p >> 4, r);
      if (turn_.transpose) std::swap(inX, inY);
      auto [ppx, ppy] = PrecinctExponents(r);
      same =
          inX == effective(Log2(cblkWidth), ppx, r) && inY == effective(Log2(cblkHeight), ppy, r);
    }
    if (!same)
      return err.Set(
          "Transcoding operation cannot proceed: Code-block partitions for the input and output "
          "code-streams do not agree.");
  }
  return true;
}

uint32_t XJ2kCodingParams::InputTile(uint32_t tile) const {
  uint32_t across = size.TilesAcross(), down = size.TilesDown();
  uint32_t p = across ? tile % across : 0, q = across ? tile / across : 0;
  if (turn_.hflip) p = across - 1 - p;
  if (turn_.vflip) q = down - 1 - q;
  if (turn_.transpose) std::swap(p, q);
  return q * inputAcross_ + p;
}

std::pair<uint32_t, uint32_t> XJ2kCodingParams::PrecinctExponents(uint32_t r) const {
  if (!usePrecincts || precincts.empty()) return {15, 15};
  size_t fromTop = size_t(levels - std::min(r, levels));
  const auto& p = precincts[std::min(fromTop, precincts.size() - 1)];
  return {Log2(p.second), Log2(p.first)};
}

uint64_t XJ2kCodingParams::CodeBlockCount() const {
  // Code-blocks partition each subband on a grid anchored at 0, of the code-block
  // size bounded by the precinct size of the resolution.
  auto ceilDiv = [](int64_t a, int64_t shift) { return (a + (int64_t(1) << shift) - 1) >> shift; };
  uint64_t count = 0;
  uint32_t tiles = size.TilesAcross() * size.TilesDown();
  uint32_t xcb = Log2(cblkWidth), ycb = Log2(cblkHeight);
  for (uint32_t t = 0; t < tiles; t++) {
    uint32_t ax0, ay0, ax1, ay1;
    size.TileArea(t, ax0, ay0, ax1, ay1);
    for (const auto& comp : size.comps) {
      int64_t tcx0 = (int64_t(ax0) + comp.dx - 1) / comp.dx,
              tcx1 = (int64_t(ax1) + comp.dx - 1) / comp.dx;
      int64_t tcy0 = (int64_t(ay0) + comp.dy - 1) / comp.dy,
              tcy1 = (int64_t(ay1) + comp.dy - 1) / comp.dy;
      for (uint32_t r = 0; r <= levels; r++) {
        auto [ppx, ppy] = PrecinctExponents(r);
        uint32_t bx = std::min(xcb, r > 0 ? ppx - 1 : ppx),
                 by = std::min(ycb, r > 0 ? ppy - 1 : ppy);
        int64_t nb = r == 0 ? levels : levels - r + 1;
        for (int band = r == 0 ? 0 : 1; band <= (r == 0 ? 0 : 3); band++) {
          int64_t xo = band & 1, yo = band >> 1;
          int64_t half = nb > 0 ? (int64_t(1) << (nb - 1)) : 0;
          int64_t bx0 = ceilDiv(tcx0 - half * xo, nb), bx1 = ceilDiv(tcx1 - half * xo, nb);
          int64_t by0 = ceilDiv(tcy0 - half * yo, nb), by1 = ceilDiv(tcy1 - half * yo, nb);
          if (bx1 <= bx0 || by1 <= by0) continue;
          int64_t across = ceilDiv(bx1, bx) - (bx0 >> bx), down = ceilDiv(by1, by) - (by0 >> by);
          count += uint64_t(across * down);
        }
      }
    }
  }
  return count;
}

const std::vector<XJ2kPocRecord>& XJ2kCodingParams::PocOf(uint32_t tile) const {
  auto it = tilePoc.find(tile);
  return it == tilePoc.end() ? poc : it->second;
}

std::vector<std::string> XJ2kCodingParams::RecordLines() const {
  std::vector<std::string> lines;
  lines.push_back("Sprofile=" + std::to_string(profile));
  lines.push_back("Ssize=" + Pair(size.y1, size.x1));
  lines.push_back("Sorigin=" + Pair(size.y0, size.x0));
  lines.push_back("Stiles=" + Pair(size.tdy, size.tdx));
  lines.push_back("Stile_origin=" + Pair(size.ty0, size.tx0));
  lines.push_back("Scomponents=" + std::to_string(size.comps.size()));
  std::string sgn, prec, sampling, dims;
  for (size_t c = 0; c < size.comps.size(); c++) {
    const char* sep = c ? "," : "";
    sgn += sep + YesNo(size.comps[c].isSigned);
    prec += sep + std::to_string(size.comps[c].precision);
    sampling += sep + Pair(size.comps[c].dy, size.comps[c].dx);
    dims += sep + Pair(size.CompHeight(c), size.CompWidth(c));
  }
  lines.push_back("Ssigned=" + sgn);
  lines.push_back("Sprecision=" + prec);
  lines.push_back("Ssampling=" + sampling);
  lines.push_back("Sdims=" + dims);
  lines.push_back("Corder=" + XJ2kOrderName(order));
  lines.push_back("Clayers=" + std::to_string(layers));
  lines.push_back("Clevels=" + std::to_string(levels));
  lines.push_back("Cblk=" + Pair(cblkHeight, cblkWidth));
  lines.push_back("Cmodes=" + XJ2kModesText(modes));
  lines.push_back("Creversible=" + YesNo(reversible));
  lines.push_back("Cmct=" + YesNo(mct));
  lines.push_back("Cuse_precincts=" + YesNo(usePrecincts));
  if (usePrecincts) {
    std::string p;
    for (uint32_t r = levels + 1; r-- > 0;) {
      auto [ppx, ppy] = PrecinctExponents(r);
      p += (p.empty() ? "" : ",") + Pair(uint64_t(1) << ppy, uint64_t(1) << ppx);
    }
    lines.push_back("Cprecincts=" + p);
  }
  lines.push_back("Cuse_sop=" + YesNo(sop));
  lines.push_back("Cuse_eph=" + YesNo(eph));
  lines.push_back("Qguard_bits=" + std::to_string(guardBits));
  if (!poc.empty()) lines.push_back("Porder=" + PocText(poc));
  lines.push_back("ORGgen_plt=" + YesNo(plt));
  lines.push_back("ORGgen_tlm=" + YesNo(tlm));
  if (tileParts) lines.push_back(std::string("ORGtparts=") + tileParts);
  for (const auto& [t, records] : tilePoc)
    if (records != poc) lines.push_back("Porder:T" + std::to_string(t) + "=" + PocText(records));
  return lines;
}
