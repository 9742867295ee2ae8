/*
 * Loads a WebP file into memory once and serves pixel windows from it by two routes. The
 * constructor accepts the file only after its signature and size have been read, and sets
 * m_bOpened last, the flag that the read methods test before they use the data. Full-resolution
 * reads try Picture first and fall back on DecodeArea, while reduced reads go to DecodeArea
 * directly. Both routes end in Decode, which hands libwebp a crop window and the caller's own
 * buffer.
 */
#include "XWebPImage.h"

#include <webp/decode.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>

XWebPImage::XWebPImage(const char* path)
    : m_Cache(XBlockCache::Shared()), m_nKey(m_Cache.NewReader()) {
  Xmin = Ymax = Gsd = 0.;
  if (!path) return;
  std::ifstream in(path, std::ios::binary);
  char head[12];
  // "RIFF", the 4-byte size, "WEBP": anything else is refused before any decoding.
  if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WEBP", 4) != 0)
    return;
  // The file's length comes from seeking to its end; a failed tellg gives -1, which the test below
  // refuses together with short files.
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 12) return;
  try {
    m_Data.resize(size_t(size));
  } catch (const std::exception&) {
    return;
  }
  in.seekg(0, std::ios::beg);
  int width = 0, height = 0;
  if (!in.read(reinterpret_cast<char*>(m_Data.data()), size) ||
      !WebPGetInfo(m_Data.data(), m_Data.size(), &width, &height) || width <= 0 || height <= 0) {
    // Swapping with an empty vector gives the memory back, which clear() would not do, so a
    // refused image holds no file bytes.
    std::vector<uint8_t>().swap(m_Data);
    return;
  }
  Width = uint32_t(width);
  Height = uint32_t(height);
  NbBits = 8;
  NbSample = 3;
  m_bOpened = true;
}

XWebPImage::~XWebPImage() { m_Cache.Forget(m_nKey); }

XBlockRef XWebPImage::Picture() {
  const uint64_t bytes = uint64_t(Width) * Height * 3;
  // A null result sends GetArea to a cropped decode for each read.
  if (!m_bOpened || bytes > m_Cache.Budget() / 2) return nullptr;
  return m_Cache.Get(XBlockKey{m_nKey, 0, 0}, [&]() -> std::shared_ptr<XBlock> {
    std::shared_ptr<XBlock> picture = XNewBlock(bytes);
    if (!picture || !Decode(0, 0, Width, Height, picture->Data(), Width, Height, false))
      return nullptr;
    return picture;
  });
}

bool XWebPImage::Decode(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out, uint32_t outW,
                        uint32_t outH, bool scale) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  config.options.use_cropping = 1;
  config.options.crop_left = int(x);
  config.options.crop_top = int(y);
  config.options.crop_width = int(w);
  config.options.crop_height = int(h);
  config.options.bypass_filtering = 0;
  config.options.no_fancy_upsampling = 1;
  config.options.use_threads = 1;  // filtering in a second thread; the pixels are the same
  if (scale) {
    config.options.use_scaling = 1;
    config.options.scaled_width = int(outW);
    config.options.scaled_height = int(outH);
  }
  config.output.colorspace = MODE_RGB;
  // libwebp writes straight into out, which must hold 3 * outW * outH bytes with no padding
  // between rows. WebPFreeDecBuffer below leaves such external memory to its owner.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out;
  config.output.u.RGBA.stride = int(3 * outW);
  config.output.u.RGBA.size = size_t(3) * outW * outH;
  bool ok = WebPDecode(m_Data.data(), m_Data.size(), &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return ok;
}

bool XWebPImage::DecodeArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* out,
                            uint32_t factor, uint32_t outW, uint32_t outH) {
  if (!m_bOpened || !out || w == 0 || h == 0) return false;
  if (uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  const bool scale = factor >= 2;
  if (!scale) {
    outW = w;
    outH = h;
  }
  // A reduction to nothing succeeds without touching out.
  if (outW == 0 || outH == 0) return true;
  // libwebp moves a crop origin to even values on some paths: crop from the even
  // corner and copy the asked window out of it.
  const uint32_t dx = x & 1u, dy = y & 1u;
  if (dx == 0 && dy == 0) return Decode(x, y, w, h, out, outW, outH, scale);
  if (scale) return Decode(x - dx, y - dy, w, h, out, outW, outH, true);
  // An odd corner costs one more column or row: x = 5 and w = 10 decode 11 columns from 4, and the
  // copy skips the first. The larger window still ends at x + w, inside the image.
  const uint32_t bw = w + dx, bh = h + dy;
  std::unique_ptr<uint8_t[]> big(new (std::nothrow) uint8_t[size_t(3) * bw * bh]);
  if (!big || !Decode(x - dx, y - dy, bw, bh, big.get(), bw, bh, false)) return false;
  for (uint32_t j = 0; j < h; j++)
    std::memcpy(out + size_t(3) * w * j, big.get() + size_t(3) * (size_t(bw) * (j + dy) + dx),
                size_t(3) * w);
  return true;
}

bool XWebPImage::GetArea(XFile*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t* area) {
  if (!m_bOpened || !area || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  // An empty window inside the image counts as read here, whereas DecodeArea refuses one.
  if (w == 0 || h == 0) return true;
  const XBlockRef picture = Picture();
  if (!picture) return DecodeArea(x, y, w, h, area, 1, w, h);
  for (uint32_t j = 0; j < h; j++)
    std::memcpy(area + size_t(3) * w * j,
                picture->Data() + size_t(3) * ((y + j) * size_t(Width) + x), size_t(3) * w);
  return true;
}

bool XWebPImage::GetLine(XFile* file, uint32_t row, uint8_t* line) {
  return GetArea(file, 0, row, Width, 1, line);
}

bool XWebPImage::GetZoomArea(XFile* file, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint8_t* area, uint32_t factor) {
  if (factor == 0) return false;
  if (factor == 1) return GetArea(file, x, y, w, h, area);
  if (!m_bOpened || uint64_t(x) + w > Width || uint64_t(y) + h > Height) return false;
  // Integer division drops the remainder, so 100 pixels at factor 3 give 33. A window smaller than
  // the factor yields no pixels and counts as success.
  if (w / factor == 0 || h / factor == 0) return true;
  return DecodeArea(x, y, w, h, area, factor, w / factor, h / factor);
}
