/*
 * Turns text assignments of the form Name=value into the coding parameters of an output
 * code-stream, starting from those of an input code-stream. CopyFrom comes first: it sets the
 * size, the main coding and one coding per output tile, which everything after it indexes. Offer
 * then routes each assignment by name, scope and tile to Apply, which writes most values at once
 * but holds back precinct rules and the signedness and precision lists. Finalize works those in,
 * completes or refuses progression changes, and then either checks that the code-block partitions
 * match or places a flipped image on the reference grid. RecordLines writes the result back as
 * text, and the XJ2kParse functions serve as the shared value parsers.
 */
#include "XJ2kParams.h"

#include <algorithm>
#include <functional>

#include "XJ2kCodeBlocks.h"
#include "XJ2kGeometry.h"
#include "XJ2kProgression.h"

namespace {

// The position of a name is the order value stored in the parameters, so XJ2kParseOrder and
// XJ2kOrderName both depend on this sequence.
const char* const kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
// The name at position i stands for bit 1 << i, so "RESET|CAUSAL" becomes 2 | 8 = 10. Reordering
// the names would change the meaning of stored mode bytes.
const char* const kModes[] = {"BYPASS", "RESET", "RESTART", "CAUSAL", "ERTERM", "SEGMARK"};

// Names of assignments, with the scope they belong to.
bool ScopeOf(const std::string& name, XJ2kScope& scope) {
  static const char* const size[] = {"Sprofile", "Ssigned", "Sprecision"};
  static const char* const main[] = {"Corder",     "Clayers",  "Cprecincts", "Cuse_precincts",
                                     "Cuse_eph",   "Cuse_sop", "Cmodes",     "Porder",
                                     "ORGgen_plt", "ORGtparts"};
  // The return uses the comma operator: the scope is assigned first, then true is returned.
  for (const char* n : size)
    if (name == n) return scope = XJ2kScope::kSize, true;
  for (const char* n : main)
    if (name == n) return scope = XJ2kScope::kMain, true;
  // The scope is left unset here, so a caller may read it only after a true result.
  return false;
}

// Empty parts are kept: "a,,b" gives three parts and an empty string gives one empty part. The
// list parsers rely on this to reject doubled or trailing separators, because an empty part then
// fails as a number, a yes/no or a mode name.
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

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 = 0, but 12 &
// 11 = 8. The test for v > 0 keeps out zero, which would pass the bit test.
bool IsPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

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

// Rounds up: 5 with shift 1 gives (5 + 1) >> 1 = 3. The sum is taken in 64 bits because a
// coordinate near 2^32 would wrap when the rounding term is added.
uint32_t CeilDivPow2(uint32_t v, uint32_t shift) {
  return uint32_t((uint64_t(v) + (uint64_t(1) << shift) - 1) >> shift);
}

// Progression changes of an input, for the kept components and resolutions; records
// left empty are dropped.
std::vector<XJ2kPocRecord> AdaptPoc(const std::vector<XJ2kPocRecord>& in, uint32_t skip,
                                    uint32_t count, uint32_t resolutions) {
  std::vector<XJ2kPocRecord> out;
  for (XJ2kPocRecord r : in) {
    // The component range is cut to the kept window [skip, skip + count) and then shifted to start
    // at it. With skip 1 and count 2, a record for components 0 to 4 is cut to 1 to 3 and stored
    // as 0 to 2.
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

// Splits "Name=value" or "Name:TnCm=value". The tile and component keep their defaults when the
// form does not name them; the other methods take a negative number as "all".
bool XJ2kParseAssignment(const std::string& arg, XJ2kAssignment& a) {
  a = XJ2kAssignment();
  // The search stops at whichever sign comes first, so a ':' inside the value, after the '=', is
  // not mistaken for a tile or component form.
  size_t at = arg.find_first_of(":=");
  if (at == std::string::npos || at == 0) return false;
  a.name = arg.substr(0, at);
  size_t eq = at;
  if (arg[at] == ':') {
    eq = arg.find('=', at);
    // At least two characters must stand between ':' and '=', a letter and a digit. In
    // "Clayers:T2=5" the colon is at 7 and the '=' at 10, which just passes.
    if (eq == std::string::npos || eq < at + 3) return false;
    // Tn, Cm or TnCm.
    std::string form = arg.substr(at + 1, eq - at - 1);
    // For "T3C1" the C is at 2, giving t = "T3" and k = "1". For "C1" it is at 0, so t is empty
    // and only the component is set.
    size_t c = form.find('C');
    std::string t = form.substr(0, c), k = c == std::string::npos ? "" : form.substr(c + 1);
    if ((t.empty() && c != 0) || (!t.empty() && t[0] != 'T') ||
        (c != std::string::npos && k.empty()))
      return false;
    int64_t v = 0;
    if (!t.empty()) {
      if (!XJ2kParseInt(t.substr(1), v) || v < 0 || v > 65534) return false;
      a.tile = int(v);
    }
    if (!k.empty()) {
      if (!XJ2kParseInt(k, v) || v < 0 || v > 16383) return false;
      a.comp = int(v);
    }
  }
  a.value = arg.substr(eq + 1);
  return !a.value.empty();
}

bool XJ2kParseYesNo(const std::string& v, bool& out) {
  // The comma operator stores the value and then returns true; `out` is untouched when the text is
  // neither word.
  if (v == "yes") return out = true, true;
  if (v == "no") return out = false, true;
  return false;
}

// The list is emptied first and filled as parts are read, so after a failure it can hold the parts
// before the bad one.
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
  // Eighteen characters, sign included, stay below the limit of a 64-bit integer, so the
  // accumulation below cannot overflow and needs no check of its own.
  if (v.empty() || v.size() > 18) return false;
  size_t i = v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  int64_t n = 0;
  for (; i < v.size(); i++) {
    if (v[i] < '0' || v[i] > '9') return false;
    n = n * 10 + (v[i] - '0');
  }
  // Written only on success, so a caller's default survives a failed parse. A lone "-" has already
  // been refused above.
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

// Reads "{a,b},{c,d}" into one list of fields per pair of braces. The fields stay text because a
// record may mix numbers with an order name, as Porder does. An empty string gives no record and
// fails.
bool XJ2kParseRecords(const std::string& v, std::vector<std::vector<std::string>>& out) {
  out.clear();
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '{') return false;
    size_t close = v.find('}', i);
    if (close == std::string::npos) return false;
    std::string inner = v.substr(i + 1, close - i - 1);
    // The search for '}' finds the nearest one, so a nested or unclosed brace, as in "{1,{2}",
    // shows up as a '{' inside the record.
    if (inner.find('{') != std::string::npos) return false;
    out.push_back(Split(inner, ','));
    i = close + 1;
    if (i < v.size()) {
      // A comma must separate records and must be followed by another, so "{1,2}," is refused
      // instead of being read as one record.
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
    // Exactly two fields are required; the meaning of first and second is left to the caller,
    // which for Cprecincts is height, then width.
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
  // "0" is the text for no modes, the same one XJ2kModesText writes, so its output can be parsed
  // again.
  if (v == "0") return true;
  for (const std::string& part : Split(v, '|')) {
    bool found = false;
    for (int i = 0; i < 6; i++)
      if (part == kModes[i]) {
        // Modes are joined by OR, so naming one twice has no further effect.
        out |= uint8_t(1u << i);
        found = true;
      }
    if (!found) return false;
  }
  return true;
}

// Values outside the five known orders are written as LRCP, which keeps the array access in range.
std::string XJ2kOrderName(uint8_t order) { return order < 5 ? kOrders[order] : "LRCP"; }

std::string XJ2kModesText(uint8_t modes) {
  std::string s;
  for (int i = 0; i < 6; i++)
    if (modes & (1u << i)) s += (s.empty() ? "" : "|") + std::string(kModes[i]);
  return s.empty() ? "0" : s;
}

namespace {

const char* const kPartitionError =
    "Transcoding operation cannot proceed: Code-block partitions for the input and output "
    "code-streams do not agree.";

// Names that a COC segment carries (component-specific forms allowed).
bool ComponentLevel(const std::string& name) {
  // Offer refuses the ":Cm" form for every other name. A name added here also needs handling per
  // component in Apply, as eachComp or a precinct rule's comp gives it.
  return name == "Cprecincts" || name == "Cuse_precincts" || name == "Cmodes";
}

// The quantization values of the subbands kept and turned: the `discard` highest
// levels dropped, HL and LH of each level exchanged under a transpose.
void AdaptQuant(XJ2kQuantization& q, uint32_t levels, uint32_t discard, bool transpose) {
  if (q.style == 1) return;  // one value, the others derived from it
  // There is one value for the LL band and three for each level. With 5 levels and 2 discarded, 3
  // * 3 + 1 = 10 remain; the list runs from the lowest resolution up, so cutting its tail drops
  // the highest levels.
  size_t keep = size_t(3) * (levels - discard) + 1;
  if (q.values.size() > keep) q.values.resize(keep);
  // Entry 0 is LL, then HL, LH and HH repeat, so HL stands at 1, 4, 7 and so on with LH right
  // after it. The bound on i + 1 keeps a short list from being read past its end.
  if (transpose)
    for (size_t i = 1; i + 1 < q.values.size(); i += 3) std::swap(q.values[i], q.values[i + 1]);
}

// Derives one coding, of the main header or of a tile, from the input's. The caller must already
// have checked that skip + kept lies within the components and that discard does not exceed any
// component's levels.
XJ2kTileCoding Adapt(const XJ2kTileCoding& in, uint32_t skip, uint32_t kept, uint32_t discard,
                     bool transpose) {
  XJ2kTileCoding out = in;
  out.comps.assign(in.comps.begin() + skip, in.comps.begin() + skip + kept);
  // The multiple component transform mixes the first three components, so it can stay only when
  // all three are kept.
  out.mct = in.mct && skip == 0 && kept >= 3;
  uint32_t maxRes = 0;
  for (XJ2kCompCoding& c : out.comps) {
    // Must run before c.levels is lowered on the next line, because it works out the number of
    // values from the original level count.
    AdaptQuant(c.quant, c.levels, discard, transpose);
    c.levels = uint8_t(c.levels - discard);
    // Precincts are indexed by resolution with the lowest first, so shortening the list drops
    // those of the discarded resolutions.
    if (c.precinctsDefined) c.precincts.resize(size_t(c.levels) + 1);
    if (transpose) {
      std::swap(c.xcb, c.ycb);
      // Each byte holds the width exponent in the low four bits and the height exponent in the
      // high four. Exchanging the halves turns 0x78 into 0x87; the cast drops the bits shifted
      // beyond the byte.
      for (uint8_t& p : c.precincts) p = uint8_t((p >> 4) | (p << 4));
    }
    maxRes = std::max<uint32_t>(maxRes, c.levels + 1u);
  }
  // Components can differ in level count, so records are cut to the largest number of resolutions
  // among them, not to that of one component.
  out.poc = AdaptPoc(in.poc, skip, kept, maxRes);
  // The input's division into tile-parts is not carried over; an ORGtparts assignment sets it
  // anew.
  out.tileParts = 0;
  return out;
}

// Euclid's algorithm finds the greatest common divisor x, and dividing by it before multiplying
// keeps the product small: for 4 and 6, 4 / 2 * 6 = 12. Once `fits` is false it stays false
// through later calls, and 1 is returned as a harmless divisor.
uint32_t Lcm(uint64_t a, uint64_t b, bool& fits) {
  uint64_t x = a, y = b;
  while (y) {
    uint64_t t = x % y;
    x = y;
    y = t;
  }
  uint64_t l = a / x * b;
  fits = fits && l <= 0x7FFFFFFFull;
  return fits ? uint32_t(l) : 1;
}

// The code-blocks of a subband along one axis: how many, and the sizes of the first
// and the last.
struct Run {
  int64_t count = 0, first = 0, last = 0;
};
// Cuts [a0, a1) by a grid of 2^g steps anchored at 0. For 10 to 100 with g = 5, the cells run from
// 0 to 4: count 4, first 32 - 10 = 22, last 100 - 96 = 4. With a single block, first and last both
// come out as a1 - a0; an empty range gives zeros, so two empty subbands compare as equal.
Run Blocks(int64_t a0, int64_t a1, uint32_t g) {
  Run r;
  if (a1 <= a0) return r;
  int64_t step = int64_t(1) << g;
  int64_t c0 = a0 >> g, c1 = (a1 + step - 1) >> g;
  r.count = c1 - c0;
  r.first = std::min(a1, (c0 + 1) << g) - a0;
  r.last = a1 - std::max(a0, (c1 - 1) << g);
  return r;
}

}  // namespace

bool XJ2kCodingParams::CopyFrom(const XJ2kCodestreamInfo& in, uint32_t skip, uint32_t count,
                                uint32_t discard, XJ2kError& err, XJ2kTurn turn) {
  const XJ2kSize& s = in.size;
  uint32_t total = uint32_t(s.comps.size());
  if (skip >= total)
    return err.Set("Cannot skip " + std::to_string(skip) + " of the " + std::to_string(total) +
                   " image components: none would be left.");
  if (s.rsiz & 0xC000)
    return err.Set("The code-stream uses coding extensions (its capabilities field is " +
                   std::to_string(s.rsiz) + ") that the transcoder does not handle.");
  uint32_t kept = total - skip;
  // A count of 0 means all components after the skipped ones, and a count beyond them is cut to
  // what is there.
  if (count > 0 && count < kept) kept = count;
  uint32_t minLevels = in.MinLevels();
  // This has to come before Adapt, which subtracts discard from each level count and stores the
  // result in a byte; a larger discard would wrap round.
  if (discard > minLevels)
    return err.Set("Cannot discard " + std::to_string(discard) +
                   " resolution levels: the code-stream has only " + std::to_string(minLevels + 1) +
                   " resolutions.");

  size = s;
  size.comps.assign(s.comps.begin() + skip, s.comps.begin() + skip + kept);
  if (discard > 0) {
    uint32_t f = 1u << discard;
    // Reduced image bounds round up, as the JPEG 2000 resolution levels do: an end of 1001 with 2
    // levels discarded becomes 251.
    size.x0 = CeilDivPow2(s.x0, discard);
    size.y0 = CeilDivPow2(s.y0, discard);
    size.x1 = CeilDivPow2(s.x1, discard);
    size.y1 = CeilDivPow2(s.y1, discard);
    // With more than one tile along an axis, the reduced tiles keep a regular grid
    // only when the tile size and origin divide by the reduction.
    auto axis = [&](uint32_t tiles, uint32_t tileSize, uint32_t origin, uint32_t end,
                    uint32_t& newSize, uint32_t& newOrigin, const char* what) {
      // The tile origin rounds down while the image origin rounds up, so the tile grid still
      // starts at or before the image.
      newOrigin = origin / f;
      if (tiles <= 1) {
        // A lone tile needs no divisible size: it is simply made to end where the reduced image
        // ends.
        newSize = end - newOrigin;
        return true;
      }
      // With 4 levels discarded f is 16: a tile width of 1024 becomes 64, but 1000 leaves a
      // remainder of 8 and is refused.
      if (tileSize % f != 0 || origin % f != 0)
        return err.Set("Cannot discard " + std::to_string(discard) +
                       " resolution levels: the tile " + what +
                       " or the tile origin is not a multiple of " + std::to_string(f) +
                       ", so the reduced tiles would form no regular grid.");
      newSize = tileSize / f;
      return true;
    };
    // The tile counts come from the input size, while the ends are already reduced, so the bounds
    // above must be set before these calls.
    if (!axis(s.TilesAcross(), s.tdx, s.tx0, size.x1, size.tdx, size.tx0, "width") ||
        !axis(s.TilesDown(), s.tdy, s.ty0, size.y1, size.tdy, size.ty0, "height"))
      return false;
  }
  // Capability values 1 and 2 map to profiles 0 and 1 and all others to 2, the same range that
  // Apply accepts for Sprofile.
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
  tlm = in.hasTlm;
  // Assignments held back for Finalize are dropped, so the same object can start again from
  // another input.
  signedList_.clear();
  precisionList_.clear();
  precinctRules_.clear();
  turn_ = turn;
  skip_ = skip;
  discard_ = discard;
  // The tile counts of the input are kept apart, because `size` is about to be turned and
  // InputTile still has to number tiles in the input's grid.
  inputAcross_ = s.TilesAcross();
  inputDown_ = s.TilesDown();
  if (turn.transpose) {
    std::swap(size.x0, size.y0);
    std::swap(size.x1, size.y1);
    std::swap(size.tx0, size.ty0);
    std::swap(size.tdx, size.tdy);
    for (auto& c : size.comps) std::swap(c.dx, c.dy);
  }
  // Holds the size after any transpose but before any flip. SetFlipGeometry restarts from it, so
  // trying many mirror points does not add one flip to another.
  turnedSize_ = size;
  // A first placement of a flipped image; Finalize moves it where the code-blocks
  // agree.
  if (turn.hflip || turn.vflip) {
    auto mirror = [](uint32_t t0, uint32_t td, uint32_t tiles) {
      // The mirror point is the last position of the tile grid: 4 tiles of 256 from 0 give 1023.
      // The grid then stays at 0, while an image from 0 to 1000 moves to 24 to 1024.
      return int64_t(t0) + int64_t(tiles) * td - 1;
    };
    flipBx_ = mirror(size.tx0, size.tdx, size.TilesAcross());
    flipBy_ = mirror(size.ty0, size.tdy, size.TilesDown());
    SetFlipGeometry(flipBx_, flipBy_);
  }

  main = Adapt(in.MainCoding(), skip, kept, discard, turn.transpose);
  main.plt = in.hasPlt;
  uint32_t tileCount = size.TilesAcross() * size.TilesDown();
  tiles.clear();
  for (uint32_t t = 0; t < tileCount; t++) {
    // InputTile reads turn_, inputAcross_ and the turned size, so all three must be set before
    // this loop.
    tiles.push_back(Adapt(in.TileCoding(InputTile(t)), skip, kept, discard, turn.transpose));
    tiles.back().plt = in.hasPlt;
  }
  // No tile's progression changes come from an assignment yet; Apply marks those that do, and
  // Finalize treats the two kinds differently.
  pocAssigned_.assign(tileCount, false);
  return true;
}

void XJ2kCodingParams::SetFlipGeometry(int64_t bx, int64_t by) {
  // Sample x goes to b - x: the image [x0, x1) to [b + 1 - x1, b + 1 - x0), the tile
  // grid so that output tile p is input tile (tiles - 1 - p).
  auto axis = [](int64_t b, uint32_t& o0, uint32_t& o1, uint32_t& t0, uint32_t td, uint32_t tiles) {
    // The end of the tile grid is taken before t0 is overwritten. Callers pick b at or beyond a -
    // 1, which keeps the new tile and image origins from going negative before they are cast to 32
    // bits.
    int64_t a = int64_t(t0) + int64_t(tiles) * td;
    int64_t n0 = b + 1 - o1, n1 = b + 1 - o0;
    o0 = uint32_t(n0);
    o1 = uint32_t(n1);
    t0 = uint32_t(b + 1 - a);
  };
  // Each call starts from the unflipped bounds; flipping `size` as it stands would undo the
  // previous call instead of replacing it.
  size.x0 = turnedSize_.x0;
  size.x1 = turnedSize_.x1;
  size.tx0 = turnedSize_.tx0;
  size.y0 = turnedSize_.y0;
  size.y1 = turnedSize_.y1;
  size.ty0 = turnedSize_.ty0;
  if (turn_.hflip) axis(bx, size.x0, size.x1, size.tx0, size.tdx, turnedSize_.TilesAcross());
  if (turn_.vflip) axis(by, size.y0, size.y1, size.ty0, size.tdy, turnedSize_.TilesDown());
}

// Transposing exchanges horizontal and vertical filtering, so an output HL band takes its data
// from the input's LH and the reverse. LL and HH are symmetric and stay as they are.
uint32_t XJ2kCodingParams::InputBand(uint32_t band) const {
  if (turn_.transpose && (band == kJ2kHL || band == kJ2kLH))
    return band == kJ2kHL ? kJ2kLH : kJ2kHL;
  return band;
}

// Sorts an argument into three outcomes: not for this place, refused with a message, or applied.
// Malformed text under a known name is refused whatever scope is offered, while an unknown name is
// passed over so that another reader can claim it.
XJ2kOffer XJ2kCodingParams::Offer(const std::string& arg, XJ2kScope scope, uint32_t tile,
                                  XJ2kError& err) {
  size_t at = arg.find_first_of(":=");
  if (at == std::string::npos) return XJ2kOffer::kNotMine;
  XJ2kScope home;
  if (!ScopeOf(arg.substr(0, at), home)) return XJ2kOffer::kNotMine;
  XJ2kAssignment a;
  if (!XJ2kParseAssignment(arg, a)) {
    err.Set("Malformed parameter assignment, \"" + arg +
            "\".  Assignments take the form Name=value, Name:Tn=value, Name:Cm=value or "
            "Name:TnCm=value.");
    return XJ2kOffer::kRefused;
  }
  if (home == XJ2kScope::kSize && (a.tile >= 0 || a.comp >= 0)) {
    err.Set("The size parameter in \"" + arg + "\" cannot be given for one tile or component.");
    return XJ2kOffer::kRefused;
  }
  if (a.comp >= 0 && !ComponentLevel(a.name)) {
    err.Set("The parameter in \"" + arg + "\" cannot be given for one component.");
    return XJ2kOffer::kRefused;
  }
  if (a.tile >= 0) {
    // A form with a tile number is taken only when that very tile is offered. The offered tile
    // must be a valid index, since Apply uses it to index `tiles`.
    if (scope != XJ2kScope::kTile || uint32_t(a.tile) != tile) return XJ2kOffer::kNotMine;
  } else if (scope != home) {
    return XJ2kOffer::kNotMine;
  }
  // Checked against the output's components after skipping, so with 2 of 4 components skipped only
  // C0 and C1 are accepted.
  if (a.comp >= 0 && uint32_t(a.comp) >= size.comps.size()) {
    err.Set("The assignment \"" + arg + "\" names a component that the output does not have.");
    return XJ2kOffer::kRefused;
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
  // Values of the main header go to every tile.
  auto each = [&](const std::function<void(XJ2kTileCoding&)>& set) {
    if (a.tile >= 0) {
      set(tiles[size_t(a.tile)]);
      return;
    }
    set(main);
    // A main-header value overwrites what a tile was given before it: "Clayers:T1=5" followed by
    // "Clayers=3" leaves tile 1 with 3 layers. General assignments therefore have to be offered
    // ahead of those for single tiles.
    for (XJ2kTileCoding& t : tiles) set(t);
  };
  auto eachComp = [&](const std::function<void(XJ2kCompCoding&)>& set) {
    each([&](XJ2kTileCoding& t) {
      for (size_t c = 0; c < t.comps.size(); c++)
        if (a.comp < 0 || size_t(a.comp) == c) set(t.comps[c]);
    });
  };
  if (n == "Sprofile") {
    int64_t p = 0;
    if (!XJ2kParseInt(v, p) || p < 0 || p > 2) return bad("0, 1 or 2");
    profile = int(p);
  } else if (n == "Ssigned") {
    // The list is only stored here; Finalize compares it with the input's components.
    if (!XJ2kParseYesNoList(v, signedList_)) return bad("a list of yes or no, one per component");
  } else if (n == "Sprecision") {
    if (!XJ2kParseIntList(v, precisionList_)) return bad("a list of bit depths, one per component");
    for (int64_t p : precisionList_)
      if (p < 1 || p > 38) return bad("bit depths between 1 and 38");
  } else if (n == "Corder") {
    uint8_t order = 0;
    if (!XJ2kParseOrder(v, order)) return bad("one of LRCP, RLCP, RPCL, PCRL or CPRL");
    each([&](XJ2kTileCoding& t) { t.order = order; });
  } else if (n == "Clayers") {
    int64_t l = 0;
    if (!XJ2kParseInt(v, l) || l < 1 || l > 65535) return bad("a number of quality layers from 1");
    each([&](XJ2kTileCoding& t) { t.layers = uint16_t(l); });
  } else if (n == "Cprecincts") {
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (!XJ2kParsePairList(v, pairs)) return bad("a list of {height,width} pairs");
    // Precinct sizes are kept as a rule because they are given from the highest level down, so
    // their place depends on each component's level count. Rules also keep their order, since a
    // later one may override an earlier.
    PrecinctRule rule;
    rule.tile = a.tile;
    rule.comp = a.comp;
    rule.sizesGiven = true;
    for (const auto& [h, w] : pairs) {
      // 32768 is 2^15, the largest exponent that fits the four bits a precinct dimension has. A
      // size of 1 passes here, and Finalize allows it only at the lowest resolution.
      if (!IsPowerOfTwo(h) || !IsPowerOfTwo(w) || h > 32768 || w > 32768)
        return bad("precinct dimensions that are powers of 2 up to 32768");
      rule.sizes.emplace_back(uint32_t(h), uint32_t(w));
    }
    precinctRules_.push_back(rule);
  } else if (n == "Cuse_precincts" || n == "Cuse_eph" || n == "Cuse_sop" || n == "ORGgen_plt") {
    bool b = false;
    if (!XJ2kParseYesNo(v, b)) return bad("yes or no");
    if (n == "Cuse_precincts") {
      PrecinctRule rule;
      rule.tile = a.tile;
      rule.comp = a.comp;
      rule.useGiven = true;
      rule.use = b;
      precinctRules_.push_back(rule);
    } else if (n == "Cuse_eph") {
      each([&](XJ2kTileCoding& t) { t.eph = b; });
    } else if (n == "Cuse_sop") {
      each([&](XJ2kTileCoding& t) { t.sop = b; });
    } else {
      each([&](XJ2kTileCoding& t) { t.plt = b; });
    }
  } else if (n == "Cmodes") {
    uint8_t modes = 0;
    if (!XJ2kParseModes(v, modes))
      return bad("code-block modes among BYPASS, RESET, RESTART, CAUSAL, ERTERM and SEGMARK");
    eachComp([&](XJ2kCompCoding& c) { c.modes = modes; });
  } else if (n == "ORGtparts") {
    uint8_t flags = 0;
    for (const auto& f : Split(v, '|')) {
      if (f == "R")
        flags |= kJ2kTpartR;
      else if (f == "L")
        flags |= kJ2kTpartL;
      else if (f == "C")
        flags |= kJ2kTpartC;
      else
        return bad("R, L or C, or several of them joined by |");
    }
    each([&](XJ2kTileCoding& t) { t.tileParts = flags; });
  } else if (n == "Porder") {
    std::vector<std::vector<std::string>> records;
    if (!XJ2kParseRecords(v, records)) return bad("records {RS,CS,LYE,RE,CE,order}");
    // The records are gathered in full before any tile is touched, so a bad record leaves the
    // earlier progression changes in place.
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
    each([&](XJ2kTileCoding& t) { t.poc = list; });
    // Marks the tiles whose changes were asked for, so that Finalize refuses an incomplete set
    // there instead of completing it.
    for (size_t t = 0; t < tiles.size(); t++)
      if (a.tile < 0 || size_t(a.tile) == t) pocAssigned_[t] = true;
  } else {
    // Each name listed in ScopeOf needs a branch above; a name added only there ends in this
    // error.
    return err.Set("Unknown parameter in \"" + arg + "\".");
  }
  return true;
}

bool XJ2kCodingParams::Finalize(const XJ2kCodestreamInfo& in, XJ2kError& err) {
  // Signedness and precision lists: one value per component, the last repeating.
  for (size_t c = 0; c < size.comps.size(); c++) {
    // A short list is stretched by its last value: bit depths 8,12 for four components mean 8, 12,
    // 12, 12. The lists can only confirm the input's values; any difference is refused below.
    XJ2kComponent wanted = size.comps[c];
    if (!signedList_.empty()) wanted.isSigned = signedList_[std::min(c, signedList_.size() - 1)];
    if (!precisionList_.empty())
      wanted.precision = uint32_t(precisionList_[std::min(c, precisionList_.size() - 1)]);
    // Output component c is input component skip_ + c.
    const XJ2kComponent& original = in.size.comps[skip_ + c];
    if (wanted.precision != original.precision || wanted.isSigned != original.isSigned)
      return err.Set(
          "Cannot copy blocks belonging to subbands with different quantization parameters.");
  }
  // Precinct sizes ({height, width} from the highest level down, the last repeating)
  // and their use, in the order given: a size list alone turns precincts on.
  for (const PrecinctRule& rule : precinctRules_) {
    auto apply = [&](XJ2kTileCoding& t) {
      for (size_t c = 0; c < t.comps.size(); c++) {
        if (rule.comp >= 0 && size_t(rule.comp) != c) continue;
        XJ2kCompCoding& cc = t.comps[c];
        if (rule.sizesGiven) {
          cc.precincts.clear();
          for (uint32_t r = 0; r <= cc.levels; r++) {
            // Resolution cc.levels takes the first size and lower ones the next. With 5 levels and
            // two sizes, resolution 5 gets the first and resolutions 4 to 0 the second.
            const auto& p = rule.sizes[std::min<size_t>(cc.levels - r, rule.sizes.size() - 1)];
            // Width goes in the low four bits and height in the high four: {128,256} has exponents
            // 7 and 8 and becomes 0x78.
            cc.precincts.push_back(
                uint8_t(XJ2kFloorLog2(p.second) | (XJ2kFloorLog2(p.first) << 4)));
          }
          cc.precinctsDefined = true;
        }
        if (rule.useGiven) {
          cc.precinctsDefined = rule.use;
          // Turning precincts on without a fitting list of sizes gives 0xFF everywhere, the
          // largest exponent of 15 in both directions. Turning them off leaves the sizes stored,
          // so a later "yes" brings them back.
          if (rule.use && cc.precincts.size() != size_t(cc.levels) + 1)
            cc.precincts.assign(size_t(cc.levels) + 1, 0xFF);
        }
      }
    };
    if (rule.tile < 0) apply(main);
    for (size_t t = 0; t < tiles.size(); t++)
      if (rule.tile < 0 || size_t(rule.tile) == t) apply(tiles[t]);
  }
  auto precinctsValid = [](const XJ2kTileCoding& t) {
    // The check starts at resolution 1: above the lowest resolution the subbands have half its
    // sampling, so a precinct of exponent 0 would cover half a sample there.
    for (const XJ2kCompCoding& cc : t.comps)
      for (uint32_t r = 1; cc.precinctsDefined && r <= cc.levels; r++)
        if (cc.PrecinctX(r) == 0 || cc.PrecinctY(r) == 0) return false;
    return true;
  };
  bool valid = precinctsValid(main);
  for (const XJ2kTileCoding& t : tiles) valid = valid && precinctsValid(t);
  if (!valid)
    return err.Set(
        "Precincts of 1 sample are allowed only at the lowest resolution level; give precinct "
        "dimensions of at least 2 for the other levels.");
  // Progression changes: resolutions, components and layers beyond the tile's are
  // clipped; changes copied from the input that leave packets out are completed in
  // the tile's order, assigned ones must bring every packet.
  auto clip = [&](XJ2kTileCoding& t) {
    uint32_t maxRes = 0;
    for (const XJ2kCompCoding& c : t.comps) maxRes = std::max<uint32_t>(maxRes, c.levels + 1u);
    std::vector<XJ2kPocRecord> kept;
    for (XJ2kPocRecord r : t.poc) {
      r.resEnd = std::min(r.resEnd, maxRes);
      r.compEnd = std::min<uint32_t>(r.compEnd, uint32_t(t.comps.size()));
      r.layerEnd = std::min<uint32_t>(r.layerEnd, t.layers);
      if (r.resStart < r.resEnd && r.compStart < r.compEnd && r.layerEnd > 0) kept.push_back(r);
    }
    t.poc = kept;
    return maxRes;
  };
  clip(main);
  for (uint32_t t = 0; t < tiles.size(); t++) {
    XJ2kTileCoding& tc = tiles[t];
    uint32_t maxRes = clip(tc);
    // Without progression changes the tile's single order reaches every packet, so there is
    // nothing to complete.
    if (tc.poc.empty()) continue;
    XJ2kTileGeom geom;
    if (!XJ2kMakeTileGeom(size, tc, t, geom, err)) return false;
    XJ2kProgression progression(geom, tc);
    // The walk over the records is compared with the total number of packets; equal counts mean
    // that nothing is left out.
    if (progression.WalkCount() == progression.PacketCount()) continue;
    if (pocAssigned_[t])
      return err.Set("The progression order changes (\"Porder\") of tile " + std::to_string(t) +
                     " leave out some of its packets; together they must cover every layer, "
                     "resolution and component.");
    // One more record spans all layers, resolutions and components in the tile's own order. In
    // JPEG 2000 a later progression passes over packets already sent, so it adds just the missing
    // ones.
    XJ2kPocRecord rest;
    rest.layerEnd = tc.layers;
    rest.resEnd = maxRes;
    rest.compEnd = uint32_t(tc.comps.size());
    rest.order = tc.order;
    tc.poc.push_back(rest);
  }
  // A turned image has its blocks coded again from the samples they cover, whatever
  // the partitions; otherwise the partitions must agree, so that only bytes move.
  if (turn_.hflip || turn_.vflip) return PlaceFlips(in, err);
  return turn_.transpose || CheckPartition(in, err);
}

// Compares every subband of the output with the one it comes from, along the chosen axes. inGeoms
// is indexed by output tile, as InputGeoms fills it, so entry t already belongs to the matching
// input tile.
bool XJ2kCodingParams::Agrees(const std::vector<XJ2kTileGeom>& inGeoms, bool xAxis, bool yAxis,
                              XJ2kError& err) const {
  for (uint32_t t = 0; t < tiles.size(); t++) {
    XJ2kTileGeom out;
    if (!XJ2kMakeTileGeom(size, tiles[t], t, out, err)) return false;
    const XJ2kTileGeom& in = inGeoms[t];
    for (uint32_t c = 0; c < out.comps.size(); c++) {
      const XJ2kCompGeom& oc = out.comps[c];
      const XJ2kCompGeom& ic = in.comps[c + skip_];
      for (uint32_t r = 0; r < oc.res.size(); r++)
        for (uint32_t b = 0; b < oc.res[r].bands.size(); b++) {
          const XJ2kBandGeom& ob = oc.res[r].bands[b];
          // Resolution 0 holds only LL, at index 0. The others hold HL, LH and HH, numbered from
          // 1, so their index is the orientation less 1. Discarding removes the highest
          // resolutions, so r means the same on both sides.
          const XJ2kBandGeom& ib = ic.res[r].bands[InputBand(ob.orient) - (r ? 1 : 0)];
          if (ob.magnitudeBits != ib.magnitudeBits)
            return err.Set(
                "Cannot copy blocks belonging to subbands with different quantization "
                "parameters.");
          for (int axis = 0; axis < 2; axis++) {
            if (!(axis == 0 ? xAxis : yAxis)) continue;
            // Under a transpose the output's x axis runs along the input's y axis, so the input is
            // measured on the other one.
            bool inX = (axis == 0) != turn_.transpose;
            Run o = axis == 0 ? Blocks(ob.rect.x0, ob.rect.x1, ob.bx)
                              : Blocks(ob.rect.y0, ob.rect.y1, ob.by);
            Run i =
                inX ? Blocks(ib.rect.x0, ib.rect.x1, ib.bx) : Blocks(ib.rect.y0, ib.rect.y1, ib.by);
            uint32_t og = axis == 0 ? ob.bx : ob.by, ig = inX ? ib.bx : ib.by;
            bool flipped = axis == 0 ? turn_.hflip : turn_.vflip;
            // A flip makes the input's last block the output's first.
            if (flipped) std::swap(i.first, i.last);
            // One or two blocks are fully described by their first and last sizes. From three on
            // there are whole blocks between them, so the nominal block sizes must agree too.
            if (o.count != i.count || o.first != i.first || o.last != i.last ||
                (o.count > 2 && og != ig))
              return err.Set(kPartitionError);
          }
        }
    }
  }
  return true;
}

bool XJ2kCodingParams::InputGeoms(const XJ2kCodestreamInfo& in, std::vector<XJ2kTileGeom>& geoms,
                                  XJ2kError& err) const {
  geoms.resize(tiles.size());
  for (uint32_t t = 0; t < tiles.size(); t++) {
    // The geometry is built from the input's own size and tile number but stored under the output
    // tile that it feeds.
    uint32_t from = InputTile(t);
    if (!XJ2kMakeTileGeom(in.size, in.TileCoding(from), from, geoms[t], err)) return false;
  }
  return true;
}

bool XJ2kCodingParams::CheckPartition(const XJ2kCodestreamInfo& in, XJ2kError& err) const {
  std::vector<XJ2kTileGeom> geoms;
  return InputGeoms(in, geoms, err) && Agrees(geoms, true, true, err);
}

bool XJ2kCodingParams::PlaceFlips(const XJ2kCodestreamInfo& in, XJ2kError& err) {
  std::vector<XJ2kTileGeom> geoms;
  if (!InputGeoms(in, geoms, err)) return false;
  // The mirror point b of an axis keeps the wavelet lattice of every component when
  // it falls on a multiple of the component's subsampling times 2^levels: then every
  // sample keeps the parity of its position at every level. Of those points, the
  // first from which the code-blocks fall on the input's is taken.
  for (int axis = 0; axis < 2; axis++) {
    if (!(axis == 0 ? turn_.hflip : turn_.vflip)) continue;
    bool fits = true;
    uint64_t m = 1;
    for (size_t c = 0; c < size.comps.size(); c++) {
      uint32_t levels = main.comps[c].levels;
      // The deepest decomposition of the component in any tile counts, because a multiple of
      // 2^levels is also a multiple for every smaller level count.
      for (const XJ2kTileCoding& t : tiles) levels = std::max<uint32_t>(levels, t.comps[c].levels);
      uint64_t d = axis == 0 ? size.comps[c].dx : size.comps[c].dy;
      if (levels > 31) fits = false;
      // With subsampling 1 and 2 and 5 levels, the factors are 32 and 64, and m becomes 64.
      if (fits) m = Lcm(m, d << levels, fits);
    }
    uint32_t t0 = axis == 0 ? turnedSize_.tx0 : turnedSize_.ty0;
    uint32_t td = axis == 0 ? turnedSize_.tdx : turnedSize_.tdy;
    uint32_t n = axis == 0 ? turnedSize_.TilesAcross() : turnedSize_.TilesDown();
    int64_t o0 = axis == 0 ? turnedSize_.x0 : turnedSize_.y0;
    int64_t a = int64_t(t0) + int64_t(n) * td;
    if (!fits)
      return err.Set(
          "Cannot turn the image: no mirror position keeps the wavelet lattice of every component "
          "within the reference grid.");
    // The first position from which the code-blocks fall on the input's, when one
    // comes soon; else the first that keeps the lattice (the output's blocks are then
    // coded from the parts of the input's blocks they cover).
    int64_t first = (a - 1 + int64_t(m) - 1) / int64_t(m) * int64_t(m);
    int64_t chosen = first;
    // The search is bounded so that a layout that never matches still ends, falling back to
    // `first`.
    for (int k = 0; k < 4096; k++) {
      int64_t b = first + int64_t(k) * int64_t(m);
      // b + 1 - o0 is the flipped image's end, which has to fit in 32 bits. Later candidates are
      // larger still, so the search stops.
      if (b + 1 - o0 > 0xFFFFFFFFll) break;
      (axis == 0 ? flipBx_ : flipBy_) = b;
      SetFlipGeometry(flipBx_, flipBy_);
      // A mismatch just moves the search to the next position, so its message must not reach the
      // caller's error.
      XJ2kError ignored;
      // Only the axis being placed is compared; when x is placed, y may still stand at its first
      // position and would spoil the match.
      if (Agrees(geoms, axis == 0, axis == 1, ignored)) {
        chosen = b;
        break;
      }
    }
    // `first` can itself lie too far out, in which case the loop ended at once without testing
    // anything.
    if (chosen + 1 - o0 > 0xFFFFFFFFll)
      return err.Set(
          "Cannot turn the image: the turned image would not fit on the reference grid.");
    (axis == 0 ? flipBx_ : flipBy_) = chosen;
    // Needed even after a search that found nothing, because the last trial left its own geometry
    // in `size`.
    SetFlipGeometry(flipBx_, flipBy_);
  }
  return true;
}

// Undoes the turn in reverse: the output is transposed and then flipped, so the flips come off
// first. With an input 3 tiles across and 2 down, transposed and flipped horizontally, output tile
// 2 is at p = 0, q = 1; the flip gives p = 1, the swap leaves 1 and 1, and the result is 1 * 3 + 1
// = 4.
uint32_t XJ2kCodingParams::InputTile(uint32_t tile) const {
  uint32_t across = size.TilesAcross(), down = size.TilesDown();
  uint32_t p = across ? tile % across : 0, q = across ? tile / across : 0;
  if (turn_.hflip) p = across - 1 - p;
  if (turn_.vflip) q = down - 1 - q;
  if (turn_.transpose) std::swap(p, q);
  return q * inputAcross_ + p;
}

uint64_t XJ2kCodingParams::CodeBlockCount() const {
  uint64_t count = 0;
  for (uint32_t t = 0; t < tiles.size(); t++) {
    XJ2kTileGeom geom;
    XJ2kError err;
    // A tile whose geometry cannot be made adds nothing, and its error is dropped.
    if (XJ2kMakeTileGeom(size, tiles[t], t, geom, err)) count += geom.Blocks();
  }
  return count;
}

uint32_t XJ2kCodingParams::MaxLayers() const {
  // The main header's count takes part even when every tile has its own.
  uint32_t layers = main.layers;
  for (const XJ2kTileCoding& t : tiles) layers = std::max<uint32_t>(layers, t.layers);
  return layers;
}

namespace {

// Writes the letters joined by '|', the form that Apply reads for ORGtparts; with no flags the
// text is empty and TileLines writes "0" instead.
std::string TpartsText(uint8_t flags) {
  std::string s;
  if (flags & kJ2kTpartR) s += "R";
  if (flags & kJ2kTpartL) s += std::string(s.empty() ? "" : "|") + "L";
  if (flags & kJ2kTpartC) s += std::string(s.empty() ? "" : "|") + "C";
  return s;
}

std::string PrecinctText(const XJ2kCompCoding& c) {
  std::string p;
  // Runs from the highest resolution down and puts height first, matching the order in which
  // Cprecincts is read. The test comes before the decrement, so the unsigned counter stops after
  // 0.
  for (uint32_t r = c.levels + 1u; r-- > 0;)
    p +=
        (p.empty() ? "" : ",") + Pair(uint64_t(1) << c.PrecinctY(r), uint64_t(1) << c.PrecinctX(r));
  return p;
}

// Lines of a component's coding that differ from `base` (all lines without one).
void CompLines(const XJ2kCompCoding& c, const XJ2kCompCoding* base, const std::string& suffix,
               std::vector<std::string>& lines) {
  auto add = [&](const std::string& name, const std::string& value, bool differs) {
    // Without a base every line is written. The callers guard each comparison with `base &&`,
    // because the arguments are evaluated before this test.
    if (!base || differs) lines.push_back(name + suffix + "=" + value);
  };
  add("Clevels", std::to_string(c.levels), base && base->levels != c.levels);
  // Code-block exponents are stored less 2, so a stored 4 is written as 4 << 4 = 64.
  add("Cblk", Pair(uint64_t(4) << c.ycb, uint64_t(4) << c.xcb),
      base && (base->xcb != c.xcb || base->ycb != c.ycb));
  add("Cmodes", XJ2kModesText(c.modes), base && base->modes != c.modes);
  add("Creversible", YesNo(c.transform == 1), base && base->transform != c.transform);
  add("Cuse_precincts", YesNo(c.precinctsDefined),
      base && base->precinctsDefined != c.precinctsDefined);
  if (c.precinctsDefined)
    add("Cprecincts", PrecinctText(c),
        base && (!base->precinctsDefined || PrecinctText(*base) != PrecinctText(c)));
  add("Qguard_bits", std::to_string(c.quant.guardBits),
      base && base->quant.guardBits != c.quant.guardBits);
}

// Lines of a tile's coding that differ from the main header's (all without one).
void TileLines(const XJ2kTileCoding& t, const XJ2kTileCoding* base, const std::string& tile,
               std::vector<std::string>& lines) {
  auto add = [&](const std::string& name, const std::string& value, bool differs) {
    if (!base || differs) lines.push_back(name + tile + "=" + value);
  };
  add("Corder", XJ2kOrderName(t.order), base && base->order != t.order);
  add("Clayers", std::to_string(t.layers), base && base->layers != t.layers);
  add("Cmct", YesNo(t.mct), base && base->mct != t.mct);
  add("Cuse_sop", YesNo(t.sop), base && base->sop != t.sop);
  add("Cuse_eph", YesNo(t.eph), base && base->eph != t.eph);
  // When the main header has progression changes and the tile has none, leaving the line out would
  // suggest the tile shares them. A single record spanning everything in the tile's own order is
  // written instead.
  if (!t.poc.empty() || (base && !base->poc.empty()))
    add("Porder",
        t.poc.empty()
            ? "{0,0," + std::to_string(t.layers) + ",33,16384," + XJ2kOrderName(t.order) + "}"
            : PocText(t.poc),
        base && base->poc != t.poc);
  add("ORGgen_plt", YesNo(t.plt), base && base->plt != t.plt);
  // A "0" tells that the tile drops a division into tile-parts that the main header has.
  if (t.tileParts || (base && base->tileParts))
    add("ORGtparts", t.tileParts ? TpartsText(t.tileParts) : "0",
        base && base->tileParts != t.tileParts);
}

}  // namespace

std::vector<std::string> XJ2kCodingParams::RecordLines() const {
  std::vector<std::string> lines;
  lines.push_back("Sprofile=" + std::to_string(profile));
  // Pairs are written with the vertical value first, here and in the lines below.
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
  TileLines(main, nullptr, "", lines);
  lines.push_back("ORGgen_tlm=" + YesNo(tlm));
  if (!main.comps.empty()) {
    CompLines(main.comps[0], nullptr, "", lines);
    // Component 0 stands for the main header's defaults; the others list only where they differ
    // from it, with a suffix such as ":C1".
    for (size_t c = 1; c < main.comps.size(); c++)
      CompLines(main.comps[c], &main.comps[0], ":C" + std::to_string(c), lines);
  }
  for (size_t t = 0; t < tiles.size(); t++) {
    std::string tile = ":T" + std::to_string(t);
    TileLines(tiles[t], &main, tile, lines);
    // A tile's component is compared with the same component of the main header, not with
    // component 0, so a tile that follows the main header adds no lines.
    for (size_t c = 0; c < tiles[t].comps.size(); c++)
      CompLines(tiles[t].comps[c], &main.comps[c], tile + "C" + std::to_string(c), lines);
  }
  return lines;
}
