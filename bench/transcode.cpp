// xuv_transcode against the decode-and-encode pipeline of OpenJPEG's own tools, on
// Velmor's command for a JPEG 2000 conversion at factor 10 of an RGB image.
//
// The input is a synthetic 10000 x 10000 RGB image encoded once with
// "opj_compress -I -r 4 -n 6 -t 1024,1024" (kept in the work folder between runs).
// Two child processes are timed, each on one thread (OPJ_NUM_THREADS unset), the
// median of three runs each:
//   - ours: xuv_transcode -rate 2.4 Clayers=20 Cprecincts={256,256},{256,256},{128,128}
//     Corder=RPCL ORGgen_plt=yes ORGtparts=R;
//   - the pipeline: opj_decompress to PPM, then opj_compress -I with the same tiles,
//     levels and layer ratios, the precincts written out for all six levels,
//     -p RPCL -PLT -TP R.
// It prints both wall times, both peak memories (from wait4), the time ratio
// (pipeline / ours, target at least 1) and the memory ratio (ours / pipeline,
// target below 0.1), and the opj_dump parameters of both outputs.
//
// Usage: bench_transcode [work folder]   (default /tmp/velmor_bench_transcode)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace {

const int kSide = 10000;

std::string Capture(const std::vector<std::string>& args) {
  std::string cmdOut;
  int pipefd[2];
  if (pipe(pipefd) != 0) return "";
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) cmdOut.append(buf, size_t(n));
  close(pipefd[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return cmdOut;
}

// A synthetic scene: smooth gradients, two textures and a little noise, written row
// by row, then encoded as the input.
bool MakeInput(const std::string& dir, const std::string& jp2) {
  const std::string ppm = dir + "/source.ppm";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kSide << " " << kSide << "\n255\n";
    std::vector<unsigned char> row(size_t(kSide) * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; y++) {
      for (int x = 0; x < kSide; x++) {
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
    if (!out) return false;
  }
  std::printf("encoding the %d x %d input...\n", kSide, kSide);
  std::fflush(stdout);
  BenchMeasure m = BenchRun(
      {"opj_compress", "-i", ppm, "-o", jp2, "-I", "-r", "4", "-n", "6", "-t", "1024,1024"},
      {"OPJ_NUM_THREADS="});
  std::remove(ppm.c_str());
  return m.status == 0;
}

BenchMeasure Median(std::vector<BenchMeasure> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const BenchMeasure& a, const BenchMeasure& b) { return a.seconds < b.seconds; });
  BenchMeasure m = runs[runs.size() / 2];
  for (const BenchMeasure& r : runs) m.peakKb = std::max(m.peakKb, r.peakKb);
  return m;
}

// The coding parameters that opj_dump shows for the first component.
std::string Parameters(const std::string& file) {
  std::string dump = Capture({"opj_dump", "-i", file});
  size_t from = dump.find("Codestream info from main header");
  size_t to = dump.find("comp 1 {", from);
  return from == std::string::npos
             ? dump
             : dump.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_transcode";
  mkdir(dir.c_str(), 0755);
  const std::string input = dir + "/input.jp2", ours = dir + "/ours.jp2",
                    decoded = dir + "/decoded.ppm", theirs = dir + "/pipeline.jp2";
  if (!BenchFileExists(input) && !MakeInput(dir, input)) {
    std::fprintf(stderr, "cannot make the input in %s\n", dir.c_str());
    return 1;
  }
  const std::string program = ProgramFolder() + "/xuv_transcode";

  // The layer ratios of the pipeline: 24 bits a pixel over 2.4 at the top, each
  // layer below a factor sqrt(2) further.
  std::string ratios;
  for (int l = 0; l < 20; l++) {
    char r[32];
    std::snprintf(r, sizeof r, "%s%.4f", l ? "," : "", 10.0 * std::pow(std::sqrt(2.0), 19 - l));
    ratios += r;
  }

  std::vector<BenchMeasure> mine, pipeline;
  for (int run = 0; run < 3; run++) {
    BenchMeasure m = BenchRun({program, "-i", input, "-o", ours, "-rate", "2.4", "Clayers=20",
                               "Cprecincts={256,256},{256,256},{128,128}", "Corder=RPCL",
                               "ORGgen_plt=yes", "ORGtparts=R"},
                              {"OPJ_NUM_THREADS="});
    if (m.status != 0) {
      std::fprintf(stderr, "xuv_transcode failed (%d)\n", m.status);
      return 1;
    }
    mine.push_back(m);
    BenchMeasure d = BenchRun({"opj_decompress", "-i", input, "-o", decoded}, {"OPJ_NUM_THREADS="});
    BenchMeasure e =
        BenchRun({"opj_compress", "-i", decoded, "-o", theirs, "-I", "-n", "6", "-t", "1024,1024",
                  "-r", ratios, "-c", "[256,256],[256,256],[128,128],[128,128],[128,128],[128,128]",
                  "-p", "RPCL", "-PLT", "-TP", "R"},
                 {"OPJ_NUM_THREADS="});
    std::remove(decoded.c_str());
    if (d.status != 0 || e.status != 0) {
      std::fprintf(stderr, "the pipeline failed (%d, %d)\n", d.status, e.status);
      return 1;
    }
    pipeline.push_back({0, d.seconds + e.seconds, std::max(d.peakKb, e.peakKb)});
    std::printf("run %d: ours %.2f s, pipeline %.2f s\n", run + 1, m.seconds,
                d.seconds + e.seconds);
    std::fflush(stdout);
  }
  BenchMeasure a = Median(mine), b = Median(pipeline);
  struct stat so, st;
  stat(ours.c_str(), &so);
  stat(theirs.c_str(), &st);
  std::printf("\nxuv_transcode : %8.2f s  peak %8.1f MB  output %lld bytes\n", a.seconds,
              a.peakKb / 1024.0, (long long)so.st_size);
  std::printf("pipeline      : %8.2f s  peak %8.1f MB  output %lld bytes\n", b.seconds,
              b.peakKb / 1024.0, (long long)st.st_size);
  std::printf("time ratio (pipeline / ours, target >= 1): %.3f\n", b.seconds / a.seconds);
  std::printf("memory ratio (ours / pipeline, target < 0.1): %.4f\n",
              double(a.peakKb) / double(b.peakKb));
  std::printf("\nopj_dump of ours:\n%s\nopj_dump of the pipeline's:\n%s\n",
              Parameters(ours).c_str(), Parameters(theirs).c_str());
  return 0;
}
