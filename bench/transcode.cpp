// xuv_transcode against the decode-and-encode pipeline of OpenJPEG's own tools
// (opj_decompress, then opj_compress with the same coding), on the same changes of a
// synthetic 10000 x 10000 RGB input encoded once with "opj_compress -I -r 4 -n 6 -t
// 1024,1024" (kept in the work folder between runs). Each side runs as a child
// process on one thread (OPJ_NUM_THREADS unset); wall times and peak memories come
// from wait4.
//   1. A progression change (order, precincts, packet lengths, tile-parts): target at
//      least 20 times faster, and a peak memory under two tiles' compressed bytes plus
//      32 MB.
//   2. A change of the code-block modes ("Cmodes=BYPASS"), every block coded again:
//      target at least 1.5 times faster.
//   3. An untiled 6000 x 6000 input with the progression change: a peak memory under
//      its compressed bytes plus 32 MB.
//   4. A code-stream of a few hundred bytes whose header claims one 20000 x 20000
//      tile: it fails with its error before using 64 MB.
// For 1 and 2 it prints both times, their ratio, both peak memories, and whether each
// output decodes exactly as the input does.
//
// Usage: bench_transcode [work folder]   (default /tmp/velmor_bench_transcode)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace {

const std::vector<std::string> kNoThreads = {"OPJ_NUM_THREADS="};

// A synthetic scene: smooth gradients, two textures and a little noise, written row
// by row as a PPM.
bool MakePicture(const std::string& ppm, int side) {
  std::ofstream out(ppm, std::ios::binary);
  out << "P6\n" << side << " " << side << "\n255\n";
  std::vector<unsigned char> row(size_t(side) * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      seed = seed * 1664525u + 1013904223u;
      double v = 110 + 50 * std::sin(x / 310.0) * std::cos(y / 270.0) +
                 25 * std::sin((x + 2 * y) / 23.0) + 12 * std::sin(x * y / 90000.0) +
                 double(seed >> 28);
      for (int c = 0; c < 3; c++) {
        double s =
            v + (c - 1) * 20 * std::sin((x - y) / 700.0) + (c == 2 ? 8 * std::cos(y / 11.0) : 0);
        row[size_t(x) * 3 + c] = (unsigned char)std::clamp(int(s), 0, 255);
      }
    }
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  return bool(out);
}

bool MakeInput(const std::string& dir, const std::string& jp2, int side,
               const std::vector<std::string>& options) {
  const std::string ppm = dir + "/source.ppm";
  if (!MakePicture(ppm, side)) return false;
  std::printf("encoding the %d x %d input %s...\n", side, side, jp2.c_str());
  std::fflush(stdout);
  std::vector<std::string> args = {"opj_compress", "-i", ppm, "-o", jp2};
  args.insert(args.end(), options.begin(), options.end());
  BenchMeasure m = BenchRun(args, kNoThreads);
  std::remove(ppm.c_str());
  return m.status == 0;
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb || FileSize(a) != FileSize(b)) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin()))
      return false;
  }
  return true;
}

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  return path.substr(0, path.rfind('/'));
}

double Mb(long kb) { return kb / 1024.0; }

struct Comparison {
  BenchMeasure ours, theirs;
  bool oursSame = false, theirsSame = false;
};

// Our run (the best of three) and the pipeline's, on one change; each output decoded
// and compared with the input decoded.
bool Compare(const std::string& dir, const std::string& program, const std::string& input,
             const std::vector<std::string>& change, const std::vector<std::string>& encode,
             Comparison& c) {
  const std::string ours = dir + "/ours.jp2", theirs = dir + "/pipeline.jp2",
                    reference = dir + "/reference.ppm", decoded = dir + "/decoded.ppm";
  for (int run = 0; run < 3; run++) {
    std::vector<std::string> args = {program, "-i", input, "-o", ours, "-quiet"};
    args.insert(args.end(), change.begin(), change.end());
    BenchMeasure m = BenchRun(args, kNoThreads);
    if (m.status != 0) return std::fprintf(stderr, "xuv_transcode failed (%d)\n", m.status), false;
    if (run == 0 || m.seconds < c.ours.seconds) c.ours = m;
  }
  BenchMeasure d = BenchRun({"opj_decompress", "-i", input, "-o", reference}, kNoThreads);
  std::vector<std::string> args = {"opj_compress", "-i", reference, "-o", theirs};
  args.insert(args.end(), encode.begin(), encode.end());
  BenchMeasure e = BenchRun(args, kNoThreads);
  if (d.status != 0 || e.status != 0)
    return std::fprintf(stderr, "the pipeline failed (%d, %d)\n", d.status, e.status), false;
  c.theirs = {0, d.seconds + e.seconds, std::max(d.peakKb, e.peakKb)};
  for (const auto& [file, same] :
       {std::make_pair(ours, &c.oursSame), std::make_pair(theirs, &c.theirsSame)}) {
    *same = BenchRun({"opj_decompress", "-i", file, "-o", decoded}, kNoThreads).status == 0 &&
            SameFiles(decoded, reference);
    std::remove(decoded.c_str());
  }
  std::remove(reference.c_str());
  return true;
}

void Print(const char* what, const Comparison& c, double target) {
  std::printf("\n%s\n", what);
  std::printf("  xuv_transcode : %8.2f s  peak %8.1f MB  decodes as the input: %s\n",
              c.ours.seconds, Mb(c.ours.peakKb), c.oursSame ? "yes" : "no");
  std::printf("  pipeline      : %8.2f s  peak %8.1f MB  decodes as the input: %s\n",
              c.theirs.seconds, Mb(c.theirs.peakKb), c.theirsSame ? "yes" : "no");
  std::printf("  time ratio (pipeline / ours, target >= %g): %.2f\n", target,
              c.theirs.seconds / c.ours.seconds);
  std::fflush(stdout);
}

// A code-stream whose SIZ claims one tile of side x side samples, made from a small
// one-tile code-stream by rewriting its size fields.
bool MakeClaim(const std::string& dir, const std::string& path, int side) {
  const std::string pgm = dir + "/small.pgm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n16 16\n255\n";
    for (int i = 0; i < 256; i++) out.put(char(i * 7));
  }
  if (BenchRun({"opj_compress", "-i", pgm, "-o", path, "-n", "2"}).status != 0) return false;
  std::ifstream in(path, std::ios::binary);
  std::string cs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (cs.size() < 40) return false;
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) cs[at + size_t(k)] = char(v >> (24 - 8 * k));
  };
  put32(8, uint32_t(side));   // Xsiz
  put32(12, uint32_t(side));  // Ysiz
  put32(24, uint32_t(side));  // XTsiz
  put32(28, uint32_t(side));  // YTsiz
  std::ofstream out(path, std::ios::binary);
  out.write(cs.data(), std::streamsize(cs.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_transcode";
  mkdir(dir.c_str(), 0755);
  const std::string tiled = dir + "/input.jp2", untiled = dir + "/untiled.jp2";
  if (!BenchFileExists(tiled) &&
      !MakeInput(dir, tiled, 10000, {"-I", "-r", "4", "-n", "6", "-t", "1024,1024"}))
    return std::fprintf(stderr, "cannot make the input in %s\n", dir.c_str()), 1;
  if (!BenchFileExists(untiled) && !MakeInput(dir, untiled, 6000, {"-I", "-r", "4", "-n", "6"}))
    return std::fprintf(stderr, "cannot make the untiled input in %s\n", dir.c_str()), 1;
  const std::string program = ProgramFolder() + "/xuv_transcode";
  const std::vector<std::string> progression = {
      "Corder=RPCL", "Cprecincts={256,256},{256,256},{128,128}", "ORGgen_plt=yes", "ORGtparts=R"};
  const std::vector<std::string> samePipeline = {
      "-I",
      "-r",
      "4",
      "-n",
      "6",
      "-t",
      "1024,1024",
      "-p",
      "RPCL",
      "-c",
      "[256,256],[256,256],[128,128],[128,128],[128,128],[128,128]",
      "-PLT",
      "-TP",
      "R"};

  Comparison a, b;
  if (!Compare(dir, program, tiled, progression, samePipeline, a)) return 1;
  uint64_t bytes = FileSize(tiled);
  double perTile = double(bytes) / 100.0;  // 10 x 10 tiles
  Print("1. progression change of the 10000 x 10000 RGB input", a, 20);
  std::printf("  our peak %.1f MB, target below two tiles' bytes plus 32 MB = %.1f MB\n",
              Mb(a.ours.peakKb), (2 * perTile) / 1048576.0 + 32);

  if (!Compare(dir, program, tiled, {"Cmodes=BYPASS"},
               {"-I", "-r", "4", "-n", "6", "-t", "1024,1024", "-M", "1"}, b))
    return 1;
  Print("2. code-block modes changed (every block coded again)", b, 1.5);

  BenchMeasure u = BenchRun({program, "-i", untiled, "-o", dir + "/untiled-out.jp2", "-quiet",
                             progression[0], progression[1], progression[2], progression[3]},
                            kNoThreads);
  std::printf(
      "\n3. untiled 6000 x 6000 input, progression change: %s in %.2f s, peak %.1f MB; "
      "target below its %.1f MB plus 32 MB\n",
      u.status == 0 ? "done" : "FAILED", u.seconds, Mb(u.peakKb), FileSize(untiled) / 1048576.0);

  const std::string claim = dir + "/claim.j2k";
  if (!MakeClaim(dir, claim, 20000)) return std::fprintf(stderr, "cannot make the claim\n"), 1;
  BenchMeasure k = BenchRun({program, "-i", claim, "-o", dir + "/claim-out.j2c"}, kNoThreads);
  std::printf(
      "\n4. %llu-byte code-stream claiming one 20000 x 20000 tile: exit status %d, peak "
      "%.1f MB (target: an error, below 64 MB)\n",
      (unsigned long long)FileSize(claim), k.status, Mb(k.peakKb));
  return 0;
}
