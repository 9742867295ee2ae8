/*
 * Puts a hook into TToolRunner that notes each tool run, and reads converted images back through
 * GDAL and OpenJPEG. The hook is a plain function, so the list of runs, the execute switch and the
 * current recorder are globals shared with ToolRecorder, whose constructor resets them and whose
 * destructor takes the hook out. Only one recorder may therefore live at a time. The readers write
 * a temporary file beside the image, load it and remove it.
 */
#include "ConvertTestTools.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sstream>

#include "ImageTestTools.h"
#include "RasterTestTools.h"
#include "TQtXImageFixtures.h"
#include "TToolRunner.h"

namespace ctest {

namespace {

std::vector<ToolRun> g_runs;
bool g_execute = true;
ToolRecorder* g_recorder = nullptr;

bool Record(const QString& program, const QStringList& arguments) {
  ToolRun run;
  run.program = QFileInfo(program).fileName().toStdString();
  for (const QString& a : arguments) run.args.push_back(a.toStdString());
  const int box = int(arguments.indexOf("-jp2_box"));
  // The box file is read before the tool runs, since its caller may delete it afterwards. An
  // "-jp2_box" that ends the list has no name to read, and the box stays empty.
  if (box >= 0 && box + 1 < arguments.size()) {
    QFile file(arguments[box + 1]);
    if (file.open(QIODevice::ReadOnly)) run.box = file.readAll().toStdString();
  }
  // During sees the run before it is executed and listed: its ok is still false, and Runs()
  // doesn't contain it yet.
  if (g_recorder && g_recorder->During) g_recorder->During(run);
  run.ok = g_execute ? TToolRunner::Execute(program, arguments) : true;
  g_runs.push_back(run);
  return run.ok;
}

}  // namespace

ToolRecorder::ToolRecorder(bool execute) {
  g_runs.clear();
  g_execute = execute;
  g_recorder = this;
  TToolRunner::Hook = Record;
}

ToolRecorder::~ToolRecorder() {
  TToolRunner::Hook = nullptr;
  g_recorder = nullptr;
  g_runs.clear();
}

// The reference is to the shared list itself, so it follows later runs and is emptied by Clear or
// by the recorder's end.
const std::vector<ToolRun>& ToolRecorder::Runs() const { return g_runs; }
void ToolRecorder::Clear() { g_runs.clear(); }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool TextureTiff(const std::string& path, uint32_t w, uint32_t h, uint16_t ns, double x0, double y0,
                 double pixelSize, uint32_t seed) {
  ftest::TiffLayout layout;
  layout.w = w;
  layout.h = h;
  layout.ns = ns;
  layout.x0 = x0;
  layout.y0 = y0;
  layout.pixelSize = pixelSize;
  const std::vector<uint8_t> pixels = rtest::Texture(w, h, ns, seed);
  return ftest::WriteTiff(path, layout, pixels.data());
}

std::string GdalRaw(const std::string& path) {
  const std::string raw = path + ".oracle.raw";
  if (!ftest::GdalTranslate({"-of", "ENVI", "-co", "INTERLEAVE=BIP"}, path, raw)) return "";
  std::string bytes = vtest::ReadFile(raw);
  std::remove(raw.c_str());
  // ENVI's header replaces the extension: dropping the 4 characters of ".raw" turns
  // a.tif.oracle.raw into a.tif.oracle.hdr.
  std::remove((raw.substr(0, raw.size() - 4) + ".hdr").c_str());
  std::remove((raw + ".aux.xml").c_str());
  return bytes;
}

std::vector<uint8_t> OpjPixels(const std::string& path, uint32_t* width, uint32_t* height,
                               uint32_t* samples) {
  const std::string pnm = path + ".oracle.pnm";
  if (vtest::RunProgram({"opj_decompress", "-i", path, "-o", pnm}).status != 0) return {};
  itest::Pnm p = itest::ReadPnm(pnm);
  std::remove(pnm.c_str());
  if (!p.ok) return {};
  // The sizes are written only after a successful decoding; on failure the caller's variables keep
  // their values.
  if (width) *width = p.width;
  if (height) *height = p.height;
  if (samples) *samples = p.samples;
  return p.Bytes();
}

std::string OpjDump(const std::string& path) {
  return vtest::RunProgram({"opj_dump", "-i", path}).out;
}

}  // namespace ctest
