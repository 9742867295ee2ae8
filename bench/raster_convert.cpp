// The JPEG 2000 conversion of a large TIFF (ConvertTiffToJp2, through Quenda) against
// OpenJPEG's own encoder with the same parameters, on a 16000 x 16000 uncompressed RGB
// TIFF made by tools/make_tiff_bench.sh (kept in the work folder between runs).
//
// Two child processes are timed, each on one thread (OPJ_NUM_THREADS unset), the median
// of three runs each, taken in turn. An encoding takes minutes: the cache is warmed by
// reading the input once rather than by an untimed run of each side, and a first run
// that fails ends the program:
//   - ours: this program with --ours: ConvertTiffToJp2 at factor 10 (2.4 bits a pixel,
//     tiles of 4000, 9 resolutions, 20 layers), Quenda's peak memory included;
//   - the peer: opj_compress -I -t 4000,4000 -n 9 with the 20 layer ratios of the same
//     ladder (the last at 2.4 bits a pixel, each lower one smaller by the square root
//     of 2), -p RPCL -b 32,32 -c [256,256],[256,256],[128,128] -PLT -TP R.
// It prints both wall times, both peak memories (from wait4), the time ratio (peer /
// ours, target at least 1) and the memory ratio (ours / peer, target at most 0.5), and
// both output sizes.
//
// Usage: bench_raster_convert [work folder]   (default /tmp/velmor_bench_convert)
#include <sys/stat.h>

#include <QCoreApplication>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TRasterConvert.h"

namespace {

const uint32_t kSide = 16000;
const int kFactor = 10;

int Ours(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the program folder, where Quenda is
  return ConvertTiffToJp2(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), kFactor,
                          kSide, kSide, 3, 650000., 6860000., 0.5)
             ? 0
             : 1;
}

// The compression ratios of the 20 layers, from the first.
std::string LayerRatios() {
  const double top = kFactor;  // 24 bits a pixel at 24 / factor bits a pixel
  std::string list;
  for (int l = 0; l < 20; l++) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.4f", l ? "," : "",
                  top * std::pow(std::sqrt(2.0), 19 - l));
    list += text;
  }
  return list;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// Reads the file once so that both sides find it in the page cache.
bool WarmCache(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<char> buffer(size_t(1) << 20);
  while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--ours") == 0) return Ours(argc, argv);

  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_convert";
  ::mkdir(dir.c_str(), 0700);
  const std::string input = dir + "/convert_rgb.tif";
  if (!BenchFileExists(input) &&
      BenchRun({"bash", VELMOR_SOURCE_DIR "/tools/make_tiff_bench.sh", dir, "convert"}).status !=
          0) {
    std::fprintf(stderr, "cannot make the input with tools/make_tiff_bench.sh\n");
    return 1;
  }
  unsetenv("OPJ_NUM_THREADS");
  const std::string self = BenchSelf(), oursOut = dir + "/ours.jp2", peerOut = dir + "/peer.jp2";
  const std::vector<std::string> ours = {self, "--ours", input, oursOut};
  const std::vector<std::string> peer = {
      "opj_compress", "-i",        input, "-o",    peerOut, "-I",
      "-t",           "4000,4000", "-n",  "9",     "-r",    LayerRatios(),
      "-p",           "RPCL",      "-b",  "32,32", "-c",    "[256,256],[256,256],[128,128]",
      "-PLT",         "-TP",       "R"};
  if (self.empty() || !WarmCache(input)) return 1;
  std::vector<BenchMeasure> oursRuns, peerRuns;
  for (int i = 0; i < 3; i++) {
    oursRuns.push_back(BenchRun(ours));
    peerRuns.push_back(BenchRun(peer));
    if (oursRuns.back().status != 0 || peerRuns.back().status != 0) {
      std::fprintf(stderr, "%s failed\n",
                   oursRuns.back().status != 0 ? "our side" : "opj_compress");
      return 1;
    }
  }
  const BenchMeasure a = BenchMedian(oursRuns), b = BenchMedian(peerRuns);
  std::printf("JPEG 2000 of a %u x %u RGB TIFF at factor %d (median of 3, one thread)\n", kSide,
              kSide, kFactor);
  std::printf("  ours (ConvertTiffToJp2, Quenda): %8.2f s  %8ld MB peak  %lld bytes\n", a.seconds,
              a.peakKb / 1024, FileSize(oursOut));
  std::printf("  peer (opj_compress):             %8.2f s  %8ld MB peak  %lld bytes\n", b.seconds,
              b.peakKb / 1024, FileSize(peerOut));
  for (int i = 0; i < 3; i++)
    std::printf("  run %d: ours %.2f s %ld MB, peer %.2f s %ld MB\n", i + 1, oursRuns[i].seconds,
                oursRuns[i].peakKb / 1024, peerRuns[i].seconds, peerRuns[i].peakKb / 1024);
  std::printf("  time ratio peer / ours: %.2f (target at least 1)\n", b.seconds / a.seconds);
  std::printf("  memory ratio ours / peer: %.3f (target at most 0.5)\n",
              double(a.peakKb) / double(b.peakKb));
  return 0;
}
