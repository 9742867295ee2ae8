#include "XQuendaEncoder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "XFile.h"
#include "XJ2kCodeBlocks.h"
#include "XJ2kOutputFile.h"
#include "XJp2Boxes.h"
#include "XQuendaCodec.h"
#include "XTiffImage.h"

namespace {

// The size parameters of the image: its samples on tiles of the coding's size.
XJ2kSize ImageSize(const XQuendaCoding& c, const XBaseImage& image) {
  XJ2kSize size;
  size.x1 = image.Width;
  size.y1 = image.Height;
  size.tdx = c.tileWidth;
  size.tdy = c.tileHeight;
  XJ2kComponent comp;
  comp.precision = image.NbBits;
  comp.isSigned = image.SampleFormat == 2;
  size.comps.assign(image.NbSample, comp);
  return size;
}

// Every resolution level must keep at least one sample of a tile's shorter side (the
// tile clipped to the image).
uint32_t Levels(const XQuendaCoding& c, const XBaseImage& image) {
  const uint32_t side =
      std::min(std::min(c.tileWidth, image.Width), std::min(c.tileHeight, image.Height));
  return std::min(c.levels, XJ2kFloorLog2(side));
}

// Bytes of code-stream up to each layer: the last at the rate, each one below smaller
// by the square root of 2. Without a rate the last layer takes every coding pass and
// the ladder below it starts from half the uncompressed size.
std::vector<double> LayerBytes(const XJ2kSize& s, uint32_t layers, double rate) {
  const double pixels = double(s.x1) * s.y1;
  const double raw = pixels * double(s.comps.size()) * s.comps[0].precision / 8.0;
  std::vector<double> bytes(layers, 0.0);
  const double step = std::sqrt(2.0);
  if (rate > 0) {
    const double top = rate * pixels / 8.0;
    for (uint32_t l = 0; l < layers; l++) bytes[l] = top / std::pow(step, double(layers - 1 - l));
  } else {
    for (uint32_t l = 0; l + 1 < layers; l++)
      bytes[l] = raw / 2.0 / std::pow(step, double(layers - 2 - l));
  }
  return bytes;
}

// The JP2 header boxes of the image: sRGB for three samples, greyscale for one.
std::string HeaderBoxes(const XJ2kSize& s) {
  XJp2Header h;
  h.ihdr.height = s.y1;
  h.ihdr.width = s.x1;
  h.ihdr.components = uint16_t(s.comps.size());
  const XJ2kComponent& c = s.comps[0];
  h.ihdr.bpc = uint8_t((c.precision - 1) | (c.isSigned ? 0x80 : 0));
  h.hasColour = true;
  h.colour = {1, 0, 0, 0, 0, 0, uint8_t(s.comps.size() == 3 ? 16 : 17)};
  return XJp2HeaderBoxes(h);
}

// Tile `t` of the image read as one window and laid out as the encoder takes it: the
// samples of each component together, component after component.
bool ReadTile(XBaseImage& image, XFile& file, const XJ2kSize& size, uint32_t t,
              std::vector<uint8_t>& pixels, std::vector<uint8_t>& planes, std::string& error) {
  uint32_t x0, y0, x1, y1;
  size.TileArea(t, x0, y0, x1, y1);
  const uint32_t w = x1 - x0, h = y1 - y0;
  const size_t n = image.NbSample, bytes = image.NbBits / 8;
  const size_t count = size_t(w) * h;
  pixels.resize(count * n * bytes);
  planes.resize(pixels.size());
  if (!image.GetArea(&file, x0, y0, w, h, pixels.data()))
    return error = "Unable to read the pixels of tile " + std::to_string(t) + " of the input.",
           false;
  if (n == 1) {
    planes.swap(pixels);
    return true;
  }
  for (size_t c = 0; c < n; c++) {
    uint8_t* out = planes.data() + c * count * bytes;
    const uint8_t* in = pixels.data() + c * bytes;
    for (size_t i = 0; i < count; i++, in += n * bytes, out += bytes)
      for (size_t b = 0; b < bytes; b++) out[b] = in[b];
  }
  return true;
}

}  // namespace

bool XQuendaReadBoxFile(const std::string& path, std::string& type, std::string& content,
                        std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad())
    return error = "Unable to read the box file \"" + path + "\".", false;
  const size_t end = bytes.find('\n');
  type = bytes.substr(0, end);
  if (end == std::string::npos || type.size() != 4)
    return error = "The box file \"" + path +
                   "\" does not begin with a box type of four characters on its own line.",
           false;
  content = bytes.substr(end + 1);
  return true;
}

bool XQuendaEncode(const XQuendaSettings& s, std::string& error) {
  std::string boxType, boxContent;
  if (!s.boxFile.empty() && !XQuendaReadBoxFile(s.boxFile, boxType, boxContent, error))
    return false;

  XFile file;
  if (!file.Open(s.input.c_str(), std::ios::in | std::ios::binary))
    return error = "Unable to open the input file \"" + s.input + "\".", false;
  std::string why;
  std::unique_ptr<XBaseImage> image = XTiffImage::OpenFile(file, false, &why);
  if (!image) image = XTiffImage::OpenFile(file, true, &why);
  if (!image)
    return error = "The input file \"" + s.input + "\" is not a TIFF or BigTIFF image it can read" +
                   (why.empty() ? "." : ": " + why),
           false;
  if ((image->NbBits != 8 && image->NbBits != 16) ||
      (image->NbSample != 1 && image->NbSample != 3) || image->ColorMapSize != 0)
    return error =
               "The input image must hold one or three samples of 8 or 16 bits, without a "
               "colour map.",
           false;

  const XJ2kSize size = ImageSize(s.coding, *image);

  XJ2kOutputFile out;
  if (!out.Create(s.output))
    return error = "Unable to create the output file \"" + s.output + "\".", false;
  std::string boxes = HeaderBoxes(size);
  if (!boxType.empty()) {
    uint32_t type = 0;
    for (char c : boxType) type = type << 8 | uint8_t(c);
    boxes += XJp2BoxHeaderBytes(type, boxContent.size()) + boxContent;
  }
  boxes += XJp2BoxHeaderBytes(kJp2Codestream, 0);  // its length is written at the end
  const std::string writeError = "Unable to write the output file \"" + s.output + "\".";
  if (!out.Append(boxes)) return error = writeError, false;
  const uint64_t base = boxes.size();

  XQuendaCodec codec;
  if (!codec.Start(size, s.coding, Levels(s.coding, *image),
                   LayerBytes(size, s.coding.layers, s.rate), out, base, error))
    return false;
  std::vector<uint8_t> pixels, planes;
  const uint32_t tiles = size.TilesAcross() * size.TilesDown();
  for (uint32_t t = 0; t < tiles; t++)
    if (!ReadTile(*image, file, size, t, pixels, planes, error) ||
        !codec.WriteTile(t, planes.data(), planes.size(), error))
      return false;
  if (!codec.Finish(error)) return false;

  // A code-stream box too long for its 32-bit length runs to the end of the file.
  const uint64_t length = codec.Length();
  std::string boxLength = XJp2BoxHeaderBytes(kJp2Codestream, length).substr(0, 4);
  if (length + 8 > 0xFFFFFFFFull) boxLength = std::string(4, '\0');
  if (!out.WriteAt(base - 8, boxLength.data(), 4) || !out.Commit())
    return error = writeError, false;
  return true;
}
