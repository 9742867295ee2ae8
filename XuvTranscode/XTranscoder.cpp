#include "XTranscoder.h"

#include <algorithm>
#include <cstdio>

#include "XJ2kArgList.h"
#include "XJ2kByteSource.h"
#include "XJ2kCodestream.h"
#include "XJ2kDecoder.h"
#include "XJ2kEncoder.h"
#include "XJ2kOutputFile.h"
#include "XJ2kParams.h"
#include "XJp2Boxes.h"
#include "XTranscodeSwitches.h"

namespace {

// Offers every argument left in the list; accepted ones are removed.
bool OfferAll(XJ2kArgList& args, XJ2kCodingParams& params, XJ2kScope scope, uint32_t tile, XJ2kError& err)
{
  for (size_t i = 0; i < args.Size();) {
    switch (params.Offer(args.At(i), scope, tile, err)) {
      case XJ2kOffer::kAccepted: args.RemoveAt(i); break;
      case XJ2kOffer::kRefused: return false;
      case XJ2kOffer::kNotMine: i++; break;
    }
  }
  return true;
}

std::string Fixed(double v)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

double BitsPerPel(uint64_t bytes, uint64_t area) { return area ? 8.0 * double(bytes) / double(area) : 0.0; }

}  // namespace

int XTranscoder::Run(const std::vector<std::string>& argv)
{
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
    case XSwitchResult::kSilent: return 0;
    case XSwitchResult::kError: return fail();
    case XSwitchResult::kRun: break;
  }
  if (!check_transcode_parameter_names(args, e)) return fail();

  // Input: a JP2 file by its content, else a raw code-stream.
  bool unreadable = false;
  bool inputJp2 = has_jp2_signature(sw.input, &unreadable);
  if (unreadable) return e.Set("Unable to open input file, \"" + sw.input + "\".", kJp2ErrorLeadIn), fail();
  XJ2kFileSource src;
  XJp2Header jp2;
  uint64_t csBegin = 0, csLength = 0;
  if (inputJp2) {
    if (!src.Open(sw.input))
      return e.Set("Supplied input file, \"" + sw.input + "\", does not appear to contain any boxes."), fail();
    if (!XJp2ReadFile(src, jp2, e)) return fail();
    csBegin = jp2.codestreamOffset;
    csLength = jp2.codestreamLength;
  } else {
    if (!src.Open(sw.input))
      return e.Set("Unable to open compressed data file, \"" + sw.input + "\"!", kJp2ErrorLeadIn), fail();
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

  // Input restrictions.
  if (sw.quarterTurns != 0)
    return e.Set("Turning the image with \"-rotate\" is not available in this transcoder yet."), fail();
  if (sw.maxBitsPerPixel > 0)
    return e.Set("Limiting the output size with \"-rate\" is not available in this transcoder yet."), fail();
  XJ2kCodingParams params;
  if (!params.CopyFrom(in, uint32_t(sw.skipComponents), uint32_t(sw.maxComponents), uint32_t(sw.discardLevels), e))
    return fail();
  uint32_t total = uint32_t(in.size.comps.size()), kept = uint32_t(params.size.comps.size());
  uint32_t skip = uint32_t(sw.skipComponents);
  decode.reduce = uint32_t(sw.discardLevels);
  if (!(skip == 0 && kept == total) && !(in.cod.mct && skip == 0 && kept >= 3))
    for (uint32_t c = skip; c < skip + kept; c++) decode.components.push_back(c);

  // Output target.
  bool outputJp2 = is_jp2_output_name(sw.output);
  if (outputJp2 && !inputJp2)
    return e.Set("Transcoder cannot create JP2 file when input file is not itself a JP2 file. This remains to be done."),
           fail();
  XJ2kOutputFile out;
  if (!out.Create(sw.output)) {
    if (outputJp2) return e.Set("Unable to open output file, \"" + sw.output + "\".", kJp2ErrorLeadIn), fail();
    return e.Set("Unable to open compressed data file, \"" + sw.output + "\"!", kJp2ErrorLeadIn), fail();
  }

  // Output parameters: size parameters, main header, then the tile-specific
  // assignments (OpenJPEG takes them all before the first tile is written).
  if (!OfferAll(args, params, XJ2kScope::kSize, 0, e)) return fail();
  if (!OfferAll(args, params, XJ2kScope::kMain, 0, e)) return fail();
  uint32_t tiles = params.size.TilesAcross() * params.size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++)
    if (!OfferAll(args, params, XJ2kScope::kTile, t, e)) return fail();
  if (!params.Finalize(in, skip, e)) return fail();

  if (sw.record) {
    XJ2kFormatter record(sw.record.get());
    for (const std::string& line : params.RecordLines()) record.Put(line + "\n");
  }

  uint64_t base = 0;
  if (outputJp2) {
    XJp2Header header = XJp2HeaderForOutput(jp2, skip, kept, params.size);
    std::string boxes = XJp2HeaderBoxes(header);
    boxes += XJp2BoxHeaderBytes(kJp2Codestream, 0);  // length written at the end
    if (!out.Append(boxes)) return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn), fail();
    base = boxes.size();
  }

  // Tile loop: each tile decoded and encoded once, in tile order. Every tile must
  // have data in the input; with all components (or the first three of a
  // component transform) one decoder reads the tiles in code-stream order.
  for (uint32_t t = 0; t < tiles; t++)
    if (!in.tiles.count(t))
      return e.Set("The code-stream holds no data for tile " + std::to_string(t) + "; it may be truncated."), fail();
  XJ2kMemoryMeter meter;
  XJ2kDecoder decoder(src, csBegin, csLength, decode, &out_);
  XJ2kEncoder encoder(&out_);
  decoder.SetMeter(&meter);
  encoder.SetMeter(&meter);
  if (!encoder.Start(params, out, base, e)) return fail();
  bool inOrder = decode.components.empty() && in.tilesInOrder;
  XJ2kTileData tile;
  for (uint32_t t = 0; t < tiles; t++) {
    if (!(inOrder ? decoder.ReadNextTile(tile, e) : decoder.DecodeTile(t, tile, e))) return fail();
    if (tile.tile != t) return e.Set("Tile " + std::to_string(tile.tile) + " came out of order."), fail();
    if (!encoder.WriteTile(t, tile.bytes.data(), tile.bytes.size(), kept < total && decode.components.empty(), e))
      return fail();
  }

  // Arguments nobody used.
  if (!args.Empty()) {
    for (const std::string& arg : args.Args()) out_.Put("Unused argument: \"" + arg + "\"\n");
    return e.Set("There were unrecognized command line arguments!"), fail();
  }
  if (!encoder.Finish(e)) return fail();

  // What was written.
  uint64_t written = encoder.Length();
  XJ2kCodestreamInfo result;
  if (!XJ2kReadCodestream(out, base, written, result, e)) return fail();
  if (outputJp2) {
    uint64_t boxLength = written + 8;
    std::string length = XJp2BoxHeaderBytes(kJp2Codestream, boxLength <= 0xFFFFFFFFull ? written : 0).substr(0, 4);
    if (boxLength > 0xFFFFFFFFull) length = std::string(4, '\0');  // the box runs to the end of the file
    if (!out.WriteAt(base - 8, length.data(), 4))
      return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn), fail();
  }

  if (sw.mem) {
    out_.Put("Total compressed data memory = " + XJ2kGroupDigits(meter.PeakCompressed()) + " bytes.\n");
    out_.Put("Total state memory associated with compressed data = " + XJ2kGroupDigits(meter.PeakState()) +
             " bytes.\n");
  }
  if (!sw.quiet) {
    uint32_t layers = params.layers;
    uint32_t nonEmpty = std::min<uint32_t>(1, layers);  // every coding pass is in the first layer
    std::string s = "\nOutput contains " + std::to_string(layers) + " quality layers";
    if (nonEmpty < layers)
      s += " (" + std::to_string(layers - nonEmpty) + " of these were assigned empty packets)\n";
    else
      s += "\n";
    s += "Transferred " + std::to_string(params.CodeBlockCount()) + " code-blocks.\n";
    uint64_t inArea = largest_component_area(in.size), outArea = largest_component_area(params.size);
    s += "\nRead " + std::to_string(in.tileParts) + " tile-part(s) from a total of " +
         std::to_string(in.size.TilesAcross() * in.size.TilesDown()) + " tile(s).\n";
    s += "Total bytes read = " + XJ2kGroupDigits(in.totalBytes) + " = " + Fixed(BitsPerPel(in.totalBytes, inArea)) +
         " bits/pel.\n";
    s += "\nWrote " + std::to_string(result.tileParts) + " tile-part(s) in a total of " + std::to_string(tiles) +
         " tile(s).\n";
    s += "Total bytes written = " + XJ2kGroupDigits(result.totalBytes) + " = " +
         Fixed(BitsPerPel(result.totalBytes, outArea)) + " bits/pel.\n";
    s += "Layer bit-rates (possibly inexact if tiles are divided across tile-parts):\n\t\t";
    for (uint32_t l = 0; l < layers; l++) s += (l ? ", " : "") + Fixed(BitsPerPel(result.totalBytes, outArea));
    s += "\n";
    out_.Put(s);
  }

  // Clean-up: the output appears under its name.
  out_.Flush();
  if (!out.Commit()) return e.Set("Unable to write the output file, \"" + sw.output + "\".", kJp2ErrorLeadIn), fail();
  return 0;
}
