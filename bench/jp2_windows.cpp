// Windows of a large JPEG 2000 file read by the JPEG 2000 reader, against OpenJPEG's
// own decoder (opj_decompress) on the same windows with the same thread count.
//
// The input is an 8000 x 8000 RGB file made once with
// "opj_compress -t 1024,1024 -n 7 -r 20" (kept in the work folder between runs).
// One run reads 100 windows of 1920 x 1080 pixels at full resolution and 20 screens
// of 1920 x 1080 at factor 8 (their ground windows cut at the image's edge), and
// prints both times, their ratio (ours / OpenJPEG's, target at most 1.0) and the
// peak resident memory of this process (target below 256 MB).
//
// Usage: bench_jp2_windows [work folder]   (default /tmp/velmor_bench_jp2)
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProcess.h"
#include "XJpeg2000Image.h"

namespace {

const uint32_t kSide = 8000;

// Writes the source image row by row, then encodes it.
bool MakeInput(const std::string& dir, const std::string& jp2, unsigned threads) {
  const std::string ppm = dir + "/source.ppm";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kSide << " " << kSide << "\n255\n";
    std::vector<char> row(kSide * 3);
    uint32_t state = 12345;
    for (uint32_t y = 0; y < kSide; y++) {
      for (uint32_t x = 0; x < kSide; x++) {
        state = state * 1664525u + 1013904223u;
        uint32_t noise = state >> 28;
        row[3 * x] = char(((x / 7 + y / 3) & 255) ^ noise);
        row[3 * x + 1] = char(((x * y) >> 9) + noise);
        row[3 * x + 2] = char((x + 2 * y) / 31 + noise);
      }
      out.write(row.data(), std::streamsize(row.size()));
    }
    if (!out) return false;
  }
  int status = BenchRun({"opj_compress", "-i", ppm, "-o", jp2, "-t", "1024,1024", "-n", "7", "-r",
                         "20", "-threads", std::to_string(threads)})
                   .status;
  std::remove(ppm.c_str());
  return status == 0;
}

struct Window {
  uint32_t x, y, w, h, factor;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/velmor_bench_jp2";
  mkdir(dir.c_str(), 0700);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const std::string jp2 = dir + "/input_8000.jp2";
  if (!BenchFileExists(jp2)) {
    std::printf("making %s ...\n", jp2.c_str());
    if (!MakeInput(dir, jp2, threads)) {
      std::fprintf(stderr, "opj_compress failed\n");
      return 1;
    }
  }

  std::vector<Window> windows;
  uint32_t state = 2024;
  auto next = [&](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int i = 0; i < 100; i++)
    windows.push_back({next(kSide - 1920), next(kSide - 1080), 1920, 1080, 1});
  for (int i = 0; i < 20; i++)
    windows.push_back({next(kSide - 1000), next(kSide - 1000), 1920 * 8, 1080 * 8, 8});

  // Ours.
  auto start = std::chrono::steady_clock::now();
  XJpeg2000Image img(jp2);
  if (!img.IsOpened()) {
    std::fprintf(stderr, "the reader refuses %s:\n%s", jp2.c_str(), img.Messages().c_str());
    return 1;
  }
  std::vector<uint8_t> area(size_t(1920) * 1080 * 3);
  for (const Window& w : windows) {
    bool ok = w.factor == 1 ? img.GetArea(nullptr, w.x, w.y, w.w, w.h, area.data())
                            : img.GetZoomArea(nullptr, w.x, w.y, w.w, w.h, area.data(), w.factor);
    if (!ok) {
      std::fprintf(stderr, "read failed at %u,%u:\n%s", w.x, w.y, img.Messages().c_str());
      return 1;
    }
  }
  const double ours = Seconds(start);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = usage.ru_maxrss / 1024.;

  // OpenJPEG's decoder, one run per window, on the same thread count.
  const std::string out = dir + "/window.ppm";
  start = std::chrono::steady_clock::now();
  for (const Window& w : windows) {
    uint32_t x1 = std::min(kSide, w.x + w.w), y1 = std::min(kSide, w.y + w.h);
    std::vector<std::string> args = {"opj_decompress",
                                     "-i",
                                     jp2,
                                     "-o",
                                     out,
                                     "-threads",
                                     std::to_string(threads),
                                     "-d",
                                     std::to_string(w.x) + "," + std::to_string(w.y) + "," +
                                         std::to_string(x1) + "," + std::to_string(y1)};
    if (w.factor == 8) {
      args.push_back("-r");
      args.push_back("3");
    }
    if (BenchRun(args).status != 0) {
      std::fprintf(stderr, "opj_decompress failed at %u,%u\n", w.x, w.y);
      return 1;
    }
  }
  const double theirs = Seconds(start);
  std::remove(out.c_str());

  std::printf("windows: 100 at full resolution (1920 x 1080), 20 at factor 8; %u threads\n",
              threads);
  std::printf("reader: %.3f s   opj_decompress: %.3f s   ratio: %.3f (target <= 1.0)\n", ours,
              theirs, ours / theirs);
  std::printf("peak resident memory: %.1f MB (target < 256 MB)\n", peakMb);
  return 0;
}
