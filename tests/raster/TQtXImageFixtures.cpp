/*
 * Builds image files on disk for tests, each function returning false on failure so that a test
 * can assert on it. The TIFF path copies the layout into a classic or a BigTIFF writer and writes
 * the pixels in one call. The JPEG 2000 path goes through a temporary PNM and an encoded file,
 * both removed before the result is written under the requested name.
 */
#include "TQtXImageFixtures.h"

#include <cstdio>

#include "ImageTestTools.h"
#include "TestTools.h"
#include "XTiffWriter.h"

namespace ftest {

bool WriteTiff(const std::string& path, const TiffLayout& layout, const void* data) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Generic, so that one body fills either writer type.
  auto setup = [&layout](auto& writer) {
    writer.X0 = layout.x0;
    writer.Y0 = layout.y0;
    if (layout.pixelSize > 0.) writer.PixelSize = layout.pixelSize;
    writer.EpsgCode = layout.epsg;
  };
  if (layout.big) {
    XBigTiffWriter writer;
    setup(writer);
    return writer.Write(path.c_str(), layout.w, layout.h, layout.ns, layout.bits, bytes,
                        layout.sampleFormat);
  }
  XTiffWriter writer;
  setup(writer);
  return writer.Write(path.c_str(), layout.w, layout.h, layout.ns, layout.bits, bytes,
                      layout.sampleFormat);
}

bool WriteJp2(const std::string& path, uint32_t w, uint32_t h, uint32_t ns,
              const std::vector<uint8_t>& pixels, const std::string& xml) {
  // opj_compress chooses its output format from the extension, so it writes to a .jp2 name first;
  // path may then end in anything, such as .tif.
  const std::string pnm = path + (ns == 1 ? ".pgm" : ".ppm"), jp2 = path + ".encoded.jp2";
  if (!vtest::WriteFile(
          pnm, itest::MakePnm(w, h, ns, 255, std::vector<uint16_t>(pixels.begin(), pixels.end()))))
    return false;
  vtest::ProgramResult r = vtest::RunProgram({"opj_compress", "-i", pnm, "-o", jp2, "-n", "1"});
  std::remove(pnm.c_str());
  if (r.status != 0) return false;
  std::string bytes = vtest::ReadFile(jp2);
  std::remove(jp2.c_str());
  if (bytes.empty()) return false;
  if (!xml.empty()) bytes += itest::Box("xml ", xml);
  return vtest::WriteFile(path, bytes);
}

bool GdalTranslate(const std::vector<std::string>& options, const std::string& in,
                   const std::string& out) {
  std::vector<std::string> argv = {"gdal_translate", "-q"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(in);
  argv.push_back(out);
  return vtest::RunProgram(argv).status == 0;
}

}  // namespace ftest
