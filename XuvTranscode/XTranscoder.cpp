#include "XTranscoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "XJ2kArgList.h"
#include "XJ2kByteSource.h"
#include "XJ2kCodestream.h"
#include "XJ2kDecoder.h"
#include "XJ2kEncoder.h"
#include "XJ2kOutputFile.h"
#include "XJ2kPackets.h"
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

// Targets of the rate allocation: a ladder of layers, each about sqrt(2) above the
// one below. With a byte limit the ladder ends at the limit. OpenJPEG's allocation
// counts whatever its packets hold but not the packet-length entries of the
// tile-part headers, so the ladder leaves room for the entries kept (one to three
// bytes a packet, as its length needs, estimated from the layer's share of bytes,
// and their segment headers). Without a limit the top layer takes every coding
// pass and the ladder below it starts from the size of the input code-stream.
XJ2kLayerTargets LayerTargets(const XJ2kCodingParams& params, double limit, double inputBytes) {
  uint32_t layers = params.layers;
  std::vector<double> packets(layers, 0.0);  // packets of each layer
  uint32_t tiles = params.size.TilesAcross() * params.size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++)
    for (uint16_t l : XJ2kPacketLayers(params, t)) packets[l] += 1;
  XJ2kLayerTargets targets;
  targets.bytes.assign(layers, 0.0);
  double top = limit > 0 ? limit : inputBytes * std::sqrt(2.0);
  for (uint32_t l = 0; l < layers; l++)
    targets.bytes[l] = top / std::pow(std::sqrt(2.0), double(layers - 1 - l));
  if (limit <= 0) {
    targets.bytes.back() = 0;  // every coding pass
    return targets;
  }
  // Tile-parts per tile: the division cuts the progression at each change of the
  // values before and at its letter.
  double tileParts = 1;
  if (params.tileParts) {
    for (char letter : XJ2kOrderName(params.order)) {
      tileParts *= letter == 'L'   ? params.layers
                   : letter == 'R' ? params.levels + 1
                   : letter == 'C' ? double(params.size.comps.size())
                                   : 1.0;
      if (letter == params.tileParts) break;
    }
  }
  double extra = params.plt ? tiles * tileParts * 5.0 : 0.0;
  for (uint32_t l = 0; l < layers; l++) {
    if (packets[l] == 0 || !params.plt) continue;
    double share = (targets.bytes[l] - (l ? targets.bytes[l - 1] : 0.0)) / packets[l];
    extra += packets[l] * (1.0 + std::floor(std::log2(std::max(share, 1.0)) / 7.0));
  }
  // The whole ladder shrinks so that its top leaves room for the entries.
  double scale = std::max(0.05, (top - extra - 16.0) / top);
  for (double& b : targets.bytes) b *= scale;
  // A cap just above the top target, so that it never cuts a layer short itself.
  targets.maxBytes = uint64_t(targets.bytes.back() * 1.01) + 16;
  return targets;
}

}  // namespace

int XTranscoder::Run(const std::vector<std::string>& argv) {
  XJ2kError e;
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
  XJ2kDecodeSettings decode;
  decode.strict = (resilient || resilientSop) ? 0 : fussy ? 1 : -1;

  // Input restrictions and the turn.
  XJ2kTurn turn;
  turn.transpose = sw.transpose;
  turn.vflip = sw.vflip;
  turn.hflip = sw.hflip;
  XJ2kCodingParams params;
  if (!params.CopyFrom(in, uint32_t(sw.skipComponents), uint32_t(sw.maxComponents),
                       uint32_t(sw.discardLevels), e, turn))
    return fail();
  uint32_t total = uint32_t(in.size.comps.size()), kept = uint32_t(params.size.comps.size());
  uint32_t skip = uint32_t(sw.skipComponents);
  decode.reduce = uint32_t(sw.discardLevels);
  if (!(skip == 0 && kept == total) && !(in.cod.mct && skip == 0 && kept >= 3))
    for (uint32_t c = skip; c < skip + kept; c++) decode.components.push_back(c);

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

  // Output parameters: size parameters, main header, then the tile-specific
  // assignments (OpenJPEG takes them all before the first tile is written).
  if (!OfferAll(args, params, XJ2kScope::kSize, 0, e)) return fail();
  if (!OfferAll(args, params, XJ2kScope::kMain, 0, e)) return fail();
  uint32_t tiles = params.size.TilesAcross() * params.size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++)
    if (!OfferAll(args, params, XJ2kScope::kTile, t, e)) return fail();
  if (!params.Finalize(in, skip, e)) return fail();
  // Progression changes must still bring every packet of a tile, else its data is lost.
  for (uint32_t t = 0; t < tiles; t++)
    if (!params.PocOf(t).empty() &&
        XJ2kPacketLayers(params, t).size() != XJ2kPacketCount(params, t))
      return e.Set(
                 "The progression order changes (\"Porder\") of tile " + std::to_string(t) +
                 " leave out some of its packets; together they must cover every layer, resolution and "
                 "component."),
             fail();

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
    if (!in.tiles.count(t))
      return e.Set("The code-stream holds no data for tile " + std::to_string(t) +
                   "; it may be truncated."),
             fail();

  // Byte limit and layer targets.
  bool limited = sw.maxBitsPerPixel > 0;
  uint64_t limit = uint64_t(INT64_MAX);
  if (limited) {
    double bytes =
        double(largest_component_area(params.size)) * (double(sw.maxBitsPerPixel) * 0.125);
    limit = bytes >= 9.2e18 ? uint64_t(INT64_MAX) : uint64_t(bytes);
  }
  XJ2kLayerTargets targets =
      LayerTargets(params, limited ? double(limit) : 0.0, double(in.totalBytes));

  // Transcoding: each output tile from the input tile the turn brings there, in
  // tile order. OpenJPEG writes every tile as soon as it is encoded, so the output
  // is written out after each tile whatever the flush period. When the written
  // code-stream overshoots the limit, it is made again with smaller targets.
  XJ2kMemoryMeter meter;
  XJ2kLayerCounts counts;
  uint64_t written = 0;
  bool sequential = decode.components.empty() && in.tilesInOrder && !turn.Any();
  bool trailing = kept < total && decode.components.empty();
  for (int attempt = 0;; attempt++) {
    if (!out.Truncate(base))
      return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn),
             fail();
    XJ2kDecoder decoder(src, csBegin, csLength, decode, &out_);
    XJ2kEncoder encoder(&out_);
    decoder.SetMeter(&meter);
    encoder.SetMeter(&meter);
    if (!encoder.Start(params, targets, out, base, e)) return fail();
    XJ2kTileData tile, turned;
    for (uint32_t t = 0; t < tiles; t++) {
      uint32_t from = params.InputTile(t);
      if (!(sequential ? decoder.ReadNextTile(tile, e) : decoder.DecodeTile(from, tile, e)))
        return fail();
      if (tile.tile != from)
        return e.Set("Tile " + std::to_string(tile.tile) + " came out of order."), fail();
      const XJ2kTileData* data = &tile;
      if (turn.Any()) {
        XJ2kTurnTile(tile, turn.transpose, turn.vflip, turn.hflip, turned);
        data = &turned;
      }
      if (!encoder.WriteTile(t, data->bytes.data(), data->bytes.size(), trailing, e)) return fail();
    }
    // Arguments nobody used end the run before the code-stream is finished.
    if (attempt == 0 && !args.Empty()) {
      for (const std::string& arg : args.Args()) out_.Put("Unused argument: \"" + arg + "\"\n");
      return e.Set("There were unrecognized command line arguments!"), fail();
    }
    if (!encoder.Finish(e)) return fail();
    if (!XJ2kFinishPackets(out, base, encoder.Length(), params, params.plt, written, counts, e))
      return fail();
    if (written <= limit) break;
    if (attempt == 3)
      return e.Set("Unable to keep the output code-stream within the " + XJ2kGroupDigits(limit) +
                   " bytes that \"-rate\" allows; its headers alone may need more."),
             fail();
    // Aim lower by the share of the overshoot, and a little more.
    double scale = double(limit) / double(written) * 0.98;
    for (double& b : targets.bytes) b *= scale;
  }

  XJ2kCodestreamInfo result;
  if (!XJ2kReadCodestream(out, base, written, result, e)) return fail();
  if (outputJp2) {
    uint64_t boxLength = written + 8;
    std::string length = XJp2BoxHeaderBytes(kJp2Codestream, written).substr(0, 4);
    if (boxLength > 0xFFFFFFFFull)
      length = std::string(4, '\0');  // the box runs to the end of the file
    if (!out.WriteAt(base - 8, length.data(), 4))
      return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn),
             fail();
  }

  if (sw.mem) {
    out_.Put("Total compressed data memory = " + XJ2kGroupDigits(meter.PeakCompressed()) +
             " bytes.\n");
    out_.Put("Total state memory associated with compressed data = " +
             XJ2kGroupDigits(meter.PeakState()) + " bytes.\n");
  }
  if (!sw.quiet) {
    uint32_t layers = params.layers;
    uint32_t nonEmpty = std::min(counts.nonEmpty, layers);
    std::string s = "\nOutput contains " + std::to_string(layers) + " quality layers";
    if (nonEmpty < layers)
      s += " (" + std::to_string(layers - nonEmpty) + " of these were assigned empty packets)\n";
    else
      s += "\n";
    s += "Transferred " + std::to_string(params.CodeBlockCount()) + " code-blocks.\n";
    uint64_t inArea = largest_component_area(in.size),
             outArea = largest_component_area(params.size);
    s += "\nRead " + std::to_string(in.tileParts) + " tile-part(s) from a total of " +
         std::to_string(in.size.TilesAcross() * in.size.TilesDown()) + " tile(s).\n";
    s += "Total bytes read = " + XJ2kGroupDigits(in.totalBytes) + " = " +
         Fixed(BitsPerPel(in.totalBytes, inArea)) + " bits/pel.\n";
    s += "\nWrote " + std::to_string(result.tileParts) + " tile-part(s) in a total of " +
         std::to_string(tiles) + " tile(s).\n";
    s += "Total bytes written = " + XJ2kGroupDigits(result.totalBytes) + " = " +
         Fixed(BitsPerPel(result.totalBytes, outArea)) + " bits/pel.\n";
    s += "Layer bit-rates (possibly inexact if tiles are divided across tile-parts):\n\t\t";
    for (uint32_t l = 0; l < layers; l++)
      s += (l ? ", " : "") + Fixed(BitsPerPel(counts.bytes[l], outArea));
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
