// Reading a large LAS point cloud: (a) TLasFile::Read, which goes through every point
// once to build the blocks; (b) LoadGeom and Unload of every block at step 1, as
// drawing the whole cloud at full density does; against (c) a plain sequential read(2)
// of the same file in 1 MiB chunks. LAS 1.4 point format 6, 20,000,000 points
// (600 MB), warm cache (the file is read once before timing), median of three runs.
#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TLasFile.h"
#include "TLasVector.h"
#include "TLasZip.h"

namespace {

// WriteCloud writes whole chunks of 100,000 records, so this count must stay a multiple of 100,000
// to match the count in the header. It is also 4000 x 5000, the grid whose bounds the header
// gives.
constexpr uint64_t kPoints = 20000000;
constexpr uint32_t kRecord = 30;  // point format 6 without extra bytes

// Copies the bytes with memcpy because header fields such as the one at offset 105 are not
// aligned. The string must already reach at + sizeof(T); nothing here grows it.
template <class T>
void Put(std::string& s, size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof(T));
}

// A LAS 1.4 header of format 6 for kPoints points on a 4000 x 5000 grid.
std::string Header() {
  std::string h(375, '\0');
  h.replace(0, 4, "LASF");
  h[24] = 1;
  h[25] = 4;
  // The header size and the offset of the first point record are equal: no variable length record
  // lies between them, so WriteCloud can append the points directly.
  Put<uint16_t>(h, 94, 375);
  Put<uint32_t>(h, 96, 375);
  h[104] = 6;
  Put<uint16_t>(h, 105, kRecord);
  const double scale = 0.01, offset[3] = {650000, 6860000, 0};
  for (int k = 0; k < 3; k++) {
    Put<double>(h, 131 + 8 * k, scale);
    Put<double>(h, 155 + 8 * k, offset[k]);
  }
  // Bounds go maximum first, then minimum, for each axis. Neighbours are 50 units of 0.01 apart,
  // that is 0.5, so the largest X is 650000 + 3999 * 0.5 = 651999.5. They must follow the
  // coordinates made in WriteCloud.
  Put<double>(h, 179, offset[0] + 3999 * 0.5);
  Put<double>(h, 187, offset[0]);
  Put<double>(h, 195, offset[1] + 4999 * 0.5);
  Put<double>(h, 203, offset[1]);
  Put<double>(h, 211, 1023 * 0.01);
  Put<double>(h, 219, 0);
  // The total, then the count of first returns: equal, since each point is written as return 1 of
  // 1.
  Put<uint64_t>(h, 247, kPoints);
  Put<uint64_t>(h, 255, kPoints);
  return h;
}

bool WriteCloud(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << Header();
  // The buffer is reused for each chunk, and record bytes that the loop does not set keep this
  // zero.
  std::string chunk(kRecord * 100000, '\0');
  for (uint64_t i = 0; i < kPoints && out; i += 100000) {
    for (uint32_t k = 0; k < 100000; k++) {
      const uint64_t n = i + k;
      char* r = &chunk[size_t(k) * kRecord];
      // Raw integers, before scale and offset. Point 4001 gives 50, 50 and 929: 0.5 east and 0.5
      // north of the offset, at height 9.29.
      const int32_t xyz[3] = {int32_t(n % 4000) * 50, int32_t(n / 4000) * 50, int32_t(n % 1024)};
      std::memcpy(r, xyz, 12);
      const uint16_t intensity = uint16_t(n);
      std::memcpy(r + 12, &intensity, 2);
      // Low four bits: return number 1; high four bits: one return in the pulse.
      r[14] = 0x11;
      r[15] = 0;
      r[16] = char(n % 7);
      const double gps = 1e8 + n * 1e-3;
      std::memcpy(r + 22, &gps, 8);
    }
    out.write(chunk.data(), std::streamsize(chunk.size()));
  }
  return bool(out);
}

// Adding buffer[0] makes the loop use the data it reads, so the result is not the file size;
// callers only test that it is positive. A file that cannot be opened gives -1.
double PlainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += uint64_t(n) + buffer[0];
  ::close(fd);
  return double(total);
}

// A failed run gives -1, which no real duration can equal.
double Seconds(const std::function<bool()>& run) {
  const auto start = std::chrono::steady_clock::now();
  if (!run()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Failures sort first, so the middle value is negative once two of the three runs have failed.
double Median(const std::function<bool()>& run) {
  std::vector<double> t;
  for (int k = 0; k < 3; k++) t.push_back(Seconds(run));
  std::sort(t.begin(), t.end());
  return t[1];
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink does not terminate the string, hence the byte kept free for the zero added below.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

}  // namespace

int main() {
  // The library is looked for beside the executable, whatever the current directory, and its path
  // is set before LoadLasZip needs it.
  TLasZip::SetLibraryPath(QString::fromStdString(ProgramFolder() + "/libvelmor_las.so"));
  if (!LoadLasZip()) {
    std::fprintf(stderr, "las_read: no LAS library in %s\n", ProgramFolder().c_str());
    return 1;
  }
  // The process id keeps two simultaneous runs from sharing a folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmor_las_read_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "cloud.las").string();
  if (!WriteCloud(path)) {
    std::fprintf(stderr, "las_read: cannot write %s\n", path.c_str());
    return 1;
  }
  PlainRead(path);  // warms the cache

  const double c = Median([&]() { return PlainRead(path) > 0; });
  // Declared outside the timed function because (b) walks the blocks left by the last Read.
  TLasFile source;
  const double a = Median([&]() { return source.Read(path.c_str()); });
  TLasVector::SetPointStep(1);
  uint64_t loaded = 0;
  const double b = Median([&]() {
    // Reset in each run, so the printed total is that of one pass and not of three.
    loaded = 0;
    for (XGeoObject* obj : source.Objects) {
      auto* block = static_cast<TLasVector*>(obj);
      block->PrepareDraw(1.0);
      if (!block->LoadGeom()) return false;
      loaded += block->NbPt();
      block->Unload();
    }
    return true;
  });
  std::printf("LAS 1.4 format 6, %llu points (%llu MB), %zu blocks, %llu points loaded\n",
              static_cast<unsigned long long>(kPoints),
              static_cast<unsigned long long>(kPoints * kRecord / 1000000), source.Objects.size(),
              static_cast<unsigned long long>(loaded));
  std::printf("(a) TLasFile::Read              %8.3f s\n", a);
  std::printf("(b) LoadGeom + Unload, step 1   %8.3f s\n", b);
  std::printf("(c) read(2), 1 MiB chunks       %8.3f s\n", c);
  std::printf("a/c = %.2f   b/c = %.2f   (target: both within 2)\n", a / c, b / c);
  // The source is closed before the file under it is deleted.
  source.Close();
  std::filesystem::remove_all(folder);
  // The exit code reflects failed measurements only; missing the target ratio does not change it.
  return a > 0 && b > 0 && c > 0 ? 0 : 1;
}
