#include "XTranscoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "XJ2kArgList.h"
#include "XJ2kByteSource.h"
#include "XJ2kCodeBlocks.h"
#include "XJ2kCodestream.h"
#include "XJ2kCodestreamWriter.h"
#include "XJ2kGeometry.h"
#include "XJ2kMarkers.h"
#include "XJ2kOutputFile.h"
#include "XJ2kPacketReader.h"
#include "XJ2kPacketWriter.h"
#include "XJ2kParams.h"
#include "XJp2Boxes.h"
#include "XTranscodeSwitches.h"

namespace {

// Offers every argument left in the list; accepted ones are removed.
bool OfferAll(XJ2kArgList& args, XJ2kCodingParams& params, XJ2kScope scope, uint32_t tile,
              XJ2kError& err) {
  for (size_t i = 0; i < args.Size();) {
    switch (params.Offer(args.At(i), scope, tile, err)) {
      case XJ2kOffer::kAccepted:
        args.RemoveAt(i);
        break;
      case XJ2kOffer::kRefused:
        return false;
      case XJ2kOffer::kNotMine:
        i++;
        break;
    }
  }
  return true;
}

std::string Fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

double BitsPerPel(uint64_t bytes, uint64_t area) {
  return area ? 8.0 * double(bytes) / double(area) : 0.0;
}

// One tile carried from the input to the output: its code-blocks on both sides.
struct TileWork {
  XJ2kTileCoding inCoding;
  XJ2kTileGeom inGeom, outGeom;
  XJ2kTileBlocks in, out;
};

// The tile loop's shared pieces.
class Carrier {
 public:
  Carrier(const XJ2kByteSource& src, const XJ2kCodestreamInfo& info, const XJ2kCodingParams& params,
          XJ2kReadMode mode, XJ2kFormatter& warnings)
      : info_(info), params_(params), reader_(src, info, mode) {
    reader_.SetWarningSink(
        [&warnings](const std::string& text) { warnings.Message(kJ2kWarningLeadIn, text); });
  }

  // Reads the input tile of output tile `tile` and moves its blocks across.
  bool Carry(uint32_t tile, TileWork& w, XBlockCounts& counts, XJ2kError& err) {
    uint32_t from = params_.InputTile(tile);
    w.inCoding = info_.TileCoding(from);
    if (!XJ2kMakeTileGeom(info_.size, w.inCoding, from, w.inGeom, err) ||
        !XJ2kMakeTileGeom(params_.size, params_.tiles[tile], tile, w.outGeom, err))
      return false;
    if (!reader_.ReadTile(from, w.inCoding, w.inGeom, w.in, err)) return false;
    w.out.Reset(w.outGeom, (uint64_t(1) << 22) + 16 * w.in.BlocksMade() + 64 * reader_.BytesHeld());
    if (!XTranscodeTileBlocks(params_, w.inCoding, w.inGeom, w.in, params_.tiles[tile], w.outGeom,
                              w.out, counts, err))
      return false;
    held_ = std::max<uint64_t>(held_, reader_.BytesHeld());
    state_ = std::max<uint64_t>(state_, (w.in.BlocksMade() + w.out.BlocksMade()) *
                                            (sizeof(XJ2kCodeBlock) + 4 * sizeof(int32_t)));
    return true;
  }

  // Lays out output tile `tile` with the first `kept` input layers, of the first
  // `resolutions` resolutions.
  bool Lay(uint32_t tile, TileWork& w, const XLayerChoice& choice, XJ2kError& err) {
    uint32_t inLayers = w.inCoding.layers;
    std::vector<uint32_t> thresholds =
        XJ2kLayerThresholds(std::min(choice.kept, inLayers), params_.tiles[tile].layers);
    return packets_.Prepare(tile, params_.tiles[tile], w.outGeom, w.out, thresholds,
                            XJ2kTileHeader(params_, tile), err, choice.resolutions);
  }

  const XJ2kPacketWriter& Packets() const { return packets_; }
  uint64_t PeakHeld() const { return held_; }
  uint64_t PeakState() const { return state_; }

 private:
  const XJ2kCodestreamInfo& info_;
  const XJ2kCodingParams& params_;
  XJ2kPacketReader reader_;
  XJ2kPacketWriter packets_;
  uint64_t held_ = 0, state_ = 0;
};

// The largest number of input layers whose output, headers and markers included,
// fits the byte limit: every tile is laid out for each number. When not even the
// first layer fits, the first layer of as many resolutions as fit, rather than no
// data at all.
bool ChooseLayers(Carrier& carrier, const XJ2kCodingParams& params, uint64_t mainHeader,
                  uint32_t inputLayers, uint64_t limit, XLayerChoice& choice, XJ2kError& err) {
  uint32_t resolutions = 0;
  for (const XJ2kTileCoding& t : params.tiles)
    for (const XJ2kCompCoding& c : t.comps)
      resolutions = std::max<uint32_t>(resolutions, c.levels + 1u);
  std::vector<uint64_t> total(size_t(inputLayers) + 1, mainHeader + 2);
  std::vector<uint64_t> partial(resolutions, mainHeader + 2);  // layer 0 of [0, q)
  XBlockCounts ignored;
  for (uint32_t t = 0; t < params.tiles.size(); t++) {
    TileWork w;
    if (!carrier.Carry(t, w, ignored, err)) return false;
    for (uint32_t m = 0; m <= inputLayers; m++) {
      if (!carrier.Lay(t, w, XLayerChoice{m, 0xFFFFFFFFu}, err)) return false;
      total[m] += carrier.Packets().Size();
    }
    for (uint32_t q = 1; q < resolutions; q++) {
      if (!carrier.Lay(t, w, XLayerChoice{1, q}, err)) return false;
      partial[q] += carrier.Packets().Size();
    }
  }
  for (uint32_t m = inputLayers + 1; m-- > 1;)
    if (total[m] <= limit) return choice = XLayerChoice{m, 0xFFFFFFFFu}, true;
  for (uint32_t q = resolutions; q-- > 1;)
    if (partial[q] <= limit) return choice = XLayerChoice{1, q}, true;
  if (total[0] <= limit) return choice = XLayerChoice{0, 0xFFFFFFFFu}, true;
  return err.Set("Unable to keep the output code-stream within the " + XJ2kGroupDigits(limit) +
                 " bytes that \"-rate\" allows; its headers alone need " +
                 XJ2kGroupDigits(total[0]) + ".");
}

}  // namespace

int XTranscoder::Run(const std::vector<std::string>& argv) {
  XJ2kError e;
  counts_ = XBlockCounts();
  flushed_.clear();
  auto fail = [&]() {
    out_.Flush();
    err_.Message(e.leadIn, e.text);
    return -1;
  };

  // The argument list, with the switch file expanded.
  XJ2kArgList args;
  if (!args.Build(argv, e)) return fail();

  // Switches, then the names of the parameters assigned.
  XTranscodeSwitches sw;
  switch (read_transcode_switches(args, sw, e)) {
    case XSwitchResult::kSilent:
      return 0;
    case XSwitchResult::kError:
      return fail();
    case XSwitchResult::kRun:
      break;
  }
  if (!check_transcode_parameter_names(args, e)) return fail();

  // Input: a JP2 file by its content, else a raw code-stream.
  bool unreadable = false;
  bool inputJp2 = has_jp2_signature(sw.input, &unreadable);
  if (unreadable)
    return e.Set("Unable to open input file, \"" + sw.input + "\".", kJp2ErrorLeadIn), fail();
  XJ2kFileSource src;
  XJp2Header jp2;
  uint64_t csBegin = 0, csLength = 0;
  if (inputJp2) {
    if (!src.Open(sw.input))
      return e.Set("Supplied input file, \"" + sw.input +
                   "\", does not appear to contain any boxes."),
             fail();
    if (!XJp2ReadFile(src, jp2, e)) return fail();
    csBegin = jp2.codestreamOffset;
    csLength = jp2.codestreamLength;
  } else {
    if (!src.Open(sw.input))
      return e.Set("Unable to open compressed data file, \"" + sw.input + "\"!", kJp2ErrorLeadIn),
             fail();
    csLength = src.Size();
  }
  XJ2kCodestreamInfo in;
  if (!XJ2kReadCodestream(src, csBegin, csLength, in, e)) return fail();

  // Reading mode.
  bool resilientSop = args.Take("-resilient_sop");
  bool resilient = args.Take("-resilient");
  bool fussy = args.Take("-fussy");
  XJ2kReadMode mode;
  mode.resilient = resilient || resilientSop;
  mode.expectSop = resilientSop;
  mode.fussy = fussy && !mode.resilient;

  // Input restrictions and the turn.
  XJ2kTurn turn;
  turn.transpose = sw.transpose;
  turn.vflip = sw.vflip;
  turn.hflip = sw.hflip;
  XJ2kCodingParams params;
  if (!params.CopyFrom(in, uint32_t(sw.skipComponents), uint32_t(sw.maxComponents),
                       uint32_t(sw.discardLevels), e, turn))
    return fail();
  uint32_t skip = uint32_t(sw.skipComponents), kept = uint32_t(params.size.comps.size());

  // Output target.
  bool outputJp2 = is_jp2_output_name(sw.output);
  if (outputJp2 && !inputJp2)
    return e.Set(
               "Transcoder cannot create JP2 file when input file is not itself a JP2 file. This remains to be done."),
           fail();
  XJ2kOutputFile out;
  if (!out.Create(sw.output)) {
    if (outputJp2)
      return e.Set("Unable to open output file, \"" + sw.output + "\".", kJp2ErrorLeadIn), fail();
    return e.Set("Unable to open compressed data file, \"" + sw.output + "\"!", kJp2ErrorLeadIn),
           fail();
  }

  // Output parameters: size parameters, main header, then each tile's own.
  if (!OfferAll(args, params, XJ2kScope::kSize, 0, e)) return fail();
  if (!OfferAll(args, params, XJ2kScope::kMain, 0, e)) return fail();
  uint32_t tiles = uint32_t(params.tiles.size());
  for (uint32_t t = 0; t < tiles; t++)
    if (!OfferAll(args, params, XJ2kScope::kTile, t, e)) return fail();
  if (!params.Finalize(in, e)) return fail();

  if (sw.record) {
    XJ2kFormatter record(sw.record.get());
    for (const std::string& line : params.RecordLines()) record.Put(line + "\n");
  }

  uint64_t base = 0;
  if (outputJp2) {
    XJp2Header header = XJp2HeaderForOutput(jp2, skip, kept, params.size);
    std::string boxes = XJp2HeaderBoxes(header);
    boxes += XJp2BoxHeaderBytes(kJp2Codestream, 0);  // length written at the end
    if (!out.Append(boxes))
      return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn),
             fail();
    base = boxes.size();
  }

  // Every tile must have data in the input.
  for (uint32_t t = 0; t < tiles; t++)
    if (!in.tiles.count(params.InputTile(t)))
      return e.Set("The code-stream holds no data for tile " + std::to_string(params.InputTile(t)) +
                   "; it may be truncated."),
             fail();

  // Byte limit, and the input layers that fit it.
  uint32_t inputLayers = in.cod.layers;
  for (uint32_t t = 0; t < tiles; t++)
    inputLayers = std::max<uint32_t>(inputLayers, in.TileCoding(params.InputTile(t)).layers);
  uint64_t limit = uint64_t(INT64_MAX);
  if (sw.maxBitsPerPixel > 0) {
    double bytes =
        double(largest_component_area(params.size)) * (double(sw.maxBitsPerPixel) * 0.125);
    limit = bytes >= 9.2e18 ? uint64_t(INT64_MAX) : uint64_t(bytes);
  }
  Carrier carrier(src, in, params, mode, out_);
  XJ2kCodestreamWriter writer(out, base);
  if (!writer.Start(params, e)) return fail();
  choice_ = XLayerChoice{inputLayers, 0xFFFFFFFFu};
  if (limit < uint64_t(INT64_MAX) &&
      !ChooseLayers(carrier, params, writer.MainHeaderLength(), inputLayers, limit, choice_, e))
    return fail();

  // The tiles, row by row, flushed at the period asked.
  int countdown = sw.flushPeriod;
  for (uint32_t t = 0; t < tiles; t++) {
    {
      TileWork w;
      if (!carrier.Carry(t, w, counts_, e) || !carrier.Lay(t, w, choice_, e) ||
          !writer.AddTile(t, carrier.Packets(), e))
        return fail();
    }
    if (--countdown <= 0 && writer.Ready()) {
      countdown = sw.flushPeriod;
      if (!writer.Flush(e)) return fail();
      flushed_.push_back(out.Size());
    }
  }

  // Arguments nobody used end the run before the last flush.
  if (!args.Empty()) {
    for (const std::string& arg : args.Args()) out_.Put("Unused argument: \"" + arg + "\"\n");
    return e.Set("There were unrecognized command line arguments!"), fail();
  }
  if (!writer.Finish(e)) return fail();
  flushed_.push_back(out.Size());
  uint64_t written = writer.Length();
  if (outputJp2) {
    uint64_t boxLength = written + 8;
    std::string length = XJp2BoxHeaderBytes(kJp2Codestream, written).substr(0, 4);
    if (boxLength > 0xFFFFFFFFull) length = std::string(4, '\0');  // runs to the end of the file
    if (!out.WriteAt(base - 8, length.data(), 4))
      return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn),
             fail();
  }

  if (sw.mem) {
    out_.Put("Total compressed data memory = " +
             XJ2kGroupDigits(carrier.PeakHeld() + writer.PeakHeld()) + " bytes.\n");
    out_.Put("Total state memory associated with compressed data = " +
             XJ2kGroupDigits(carrier.PeakState()) + " bytes.\n");
  }
  if (!sw.quiet) {
    uint32_t layers = params.main.layers;
    uint32_t nonEmpty = std::min(writer.NonEmptyLayers(), layers);
    std::string s = "\nOutput contains " + std::to_string(layers) + " quality layers";
    if (nonEmpty < layers)
      s += " (" + std::to_string(layers - nonEmpty) + " of these were assigned empty packets)\n";
    else
      s += "\n";
    s += "Transferred " + std::to_string(counts_.transferred) + " code-blocks.\n";
    uint64_t inArea = largest_component_area(in.size),
             outArea = largest_component_area(params.size);
    s += "\nRead " + std::to_string(in.tileParts) + " tile-part(s) from a total of " +
         std::to_string(in.size.TilesAcross() * in.size.TilesDown()) + " tile(s).\n";
    s += "Total bytes read = " + XJ2kGroupDigits(in.totalBytes) + " = " +
         Fixed(BitsPerPel(in.totalBytes, inArea)) + " bits/pel.\n";
    s += "\nWrote " + std::to_string(writer.TileParts()) + " tile-part(s) in a total of " +
         std::to_string(tiles) + " tile(s).\n";
    s += "Total bytes written = " + XJ2kGroupDigits(written) + " = " +
         Fixed(BitsPerPel(written, outArea)) + " bits/pel.\n";
    s += "Layer bit-rates (possibly inexact if tiles are divided across tile-parts):\n\t\t";
    for (uint32_t l = 0; l < layers; l++)
      s += (l ? ", " : "") + Fixed(BitsPerPel(writer.LayerBytes()[l], outArea));
    s += "\n";
    out_.Put(s);
  }

  // Clean-up: the output appears under its name.
  out_.Flush();
  if (!out.Commit())
    return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn),
           fail();
  return 0;
}
