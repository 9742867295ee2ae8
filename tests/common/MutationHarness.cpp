/*
 * Turns seed inputs into reproducible mutants, runs a target on each and reports failures through
 * GoogleTest. RunMutations draws a seed, lets the Mutator edit a copy and hands it to RunOne,
 * which checks time and largest allocation and returns the problems as one string; ReplayCorpus
 * sends unmodified files through the same RunOne. The allocation figure and the mutant under way
 * live in globals, because the sanitizer callbacks take no context argument, so runs must not
 * overlap within a process.
 */
#include "MutationHarness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "TestTools.h"

// Present in the sanitizer runtime; absent (null) in a plain build.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace vtest {

namespace {

// The hooks stay installed once set, so this flag decides whether an allocation counts; it is
// atomic because allocations may come from several threads.
std::atomic<bool> g_Armed{false};
std::atomic<size_t> g_Largest{0};

void OnMalloc(const volatile void*, size_t size) {
  if (!g_Armed.load(std::memory_order_relaxed)) return;
  size_t seen = g_Largest.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
  // has recorded one at least as large.
  while (size > seen && !g_Largest.compare_exchange_weak(seen, size)) {
  }
}

void OnFree(const volatile void*) {}

// The mutant under way, for the death callback: a sanitizer report ends the process
// before GoogleTest can name the mutant.
struct Current {
  const std::string* bytes = nullptr;
  const MutationRun* run = nullptr;
  uint64_t index = 0;
  std::string savePath;
};
Current g_Current;

void OnDeath() {
  if (!g_Current.bytes || !g_Current.run) return;
  std::fprintf(stderr, "\n*** died on mutation %llu of seed %llu (%s); mutant saved as %s\n",
               static_cast<unsigned long long>(g_Current.index),
               static_cast<unsigned long long>(g_Current.run->seed), g_Current.run->name.c_str(),
               g_Current.savePath.c_str());
  const int fd = ::open(g_Current.savePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const char* p = g_Current.bytes->data();
  size_t left = g_Current.bytes->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  ::close(fd);
}

std::string SavePath(const std::string& name) {
  std::string safe = name;
  for (char& c : safe)
    if (c == '/' || c == ' ') c = '_';
  std::string folder = ::testing::TempDir();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "mutant-" + safe;
}

// Processor time used so far by every thread of this process.
std::chrono::nanoseconds ProcessCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs the target on one input under the time bound and the allocation watch; "" when
// the run is sound.
std::string RunOne(const MutationTarget& target, const std::string& input,
                   std::chrono::milliseconds timeLimit,
                   const std::function<size_t(size_t)>& allocationLimit) {
  AllocationWatch watch;
  const bool watching = allocationLimit && AllocationWatch::Available();
  if (watching) watch.Start();
  std::string problem;
  const std::chrono::nanoseconds spent = TimeSpent(
      [&] { problem = target(reinterpret_cast<const uint8_t*>(input.data()), input.size()); });
  // Stopped before the messages below are built, so their strings do not count against the target.
  const size_t largest = watching ? watch.Stop() : 0;
  auto add = [&problem](const std::string& text) {
    problem += problem.empty() ? text : "; " + text;
  };
  if (timeLimit.count() > 0 && spent > timeLimit)
    add("took " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()) +
        " ms");
  if (watching && largest > allocationLimit(input.size()))
    add("allocated a block of " + std::to_string(largest) + " bytes from " +
        std::to_string(input.size()));
  return problem;
}

}  // namespace

std::chrono::nanoseconds TimeSpent(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds cpuStart = ProcessCpuTime();
  work();
  // On a loaded machine, 3 s of wall time with 0.2 s of processor time gives 0.2 s; four threads
  // busy for 1 s use about 4 s of processor time and give 1 s.
  return std::min<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start,
                                            ProcessCpuTime() - cpuStart);
}

uint32_t Mutator::Next() {
  // A linear congruential step modulo 2^64. The low bits of such a state repeat quickly, so the
  // upper 31 are returned and results stay below 2^31.
  m_State = m_State * 6364136223846793005ull + 1442695040888963407ull;
  return uint32_t(m_State >> 33);
}

size_t Mutator::Position(size_t size) {
  // An odd draw limits the span to the header: with 1000 bytes and a header of 256, positions run
  // from 0 to 255, otherwise from 0 to 999. A header of 0 means the whole input. The span is a
  // divisor, so size must not be 0.
  const size_t span = Next() % 2 ? std::min(size, m_HeaderBytes > 0 ? m_HeaderBytes : size) : size;
  return Next() % span;
}

void Mutator::Mutate(std::string& d) {
  static const uint32_t kValues[] = {0,       1,          2,           8,           16,
                                     255,     256,        0x7fff,      0x8000,      0xffff,
                                     0x10000, 0x7fffffff, 0x80000000u, 0xfffffff0u, 0xffffffffu};
  // Must match the case labels below: with two added edits choices is 9, and choice 7 reaches
  // m_Edits[0].
  constexpr uint32_t kBuiltIn = 7;
  const uint32_t choices = kBuiltIn + uint32_t(m_Edits.size());
  const uint32_t edits = 1 + Next() % 6;
  // A truncation at position 0 empties the bytes, and Position cannot draw from nothing, so the
  // remaining edits are dropped.
  for (uint32_t e = 0; e < edits && !d.empty(); e++) {
    const size_t pos = Position(d.size());
    const uint32_t choice = Next() % choices;
    switch (choice) {
      case 0:
        d[pos] = char(d[pos] ^ (1 << (Next() % 8)));
        break;
      case 1:
        d[pos] = char(kValues[Next() % 15]);
        break;
      case 2:
      case 3: {
        const int width = Next() % 2 ? 2 : 4;
        const uint32_t v = kValues[Next() % 15];
        const bool little = Next() % 2;
        // Bytes past the end are skipped, so the size stays the same; 0x7fff at width 2 gives ff
        // 7f in little-endian order and 7f ff in big-endian.
        for (int i = 0; i < width && pos + size_t(i) < d.size(); i++)
          d[pos + size_t(i)] = char(v >> (8 * (little ? i : width - 1 - i)));
        break;
      }
      case 4:
        d.resize(pos);
        break;
      case 5: {
        const size_t len = std::min<size_t>(Next() % 64 + 1, d.size() - pos);
        d.insert(Next() % d.size(), d.substr(pos, len));
        break;
      }
      case 6: {
        const size_t len = std::min<size_t>(Next() % 32 + 1, d.size() - pos);
        const std::string chunk = d.substr(pos, len);
        const size_t to = Next() % d.size();
        // Removes as many bytes as it puts in, so the size is kept: with 10 bytes, len 5 and to 8,
        // two bytes are overwritten.
        d.replace(to, std::min(len, d.size() - to), chunk.substr(0, std::min(len, d.size() - to)));
        break;
      }
      default:
        m_Edits[choice - kBuiltIn](d, *this);
        break;
    }
  }
}

uint64_t RunMutations(const std::vector<std::string>& seeds, const MutationTarget& target,
                      const MutationRun& run) {
  if (seeds.empty()) {
    ADD_FAILURE() << run.name << ": no seed to mutate";
    return 0;
  }
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(OnDeath);
  Mutator mutator(run.seed, run.headerBytes, run.edits);
  const std::string savePath = SavePath(run.name);
  int failures = 0;
  uint64_t n = 0;
  std::string input;
  g_Current = {&input, &run, 0, savePath};
  for (; n < run.count && failures < run.maxFailures; n++) {
    // The mutator's state carries on from one mutant to the next, so mutation 500 is reproduced
    // only by drawing those before it, with the same seeds, order and edits.
    input = seeds[mutator.Next() % seeds.size()];
    mutator.Mutate(input);
    g_Current.index = n;
    std::string problem;
    {
      // Names the mutant in any failure the target itself reports.
      SCOPED_TRACE(testing::Message() << run.name << ": mutation " << n << " of seed " << run.seed);
      problem = RunOne(target, input, run.timeLimit, run.allocationLimit);
    }
    if (!problem.empty()) {
      failures++;
      const std::string saved = savePath + "-" + std::to_string(n);
      WriteFile(saved, input);
      ADD_FAILURE() << run.name << ": mutation " << n << " of seed " << run.seed << ": " << problem
                    << " (saved as " << saved << ")";
    }
    // A fatal failure inside the target ends the run; the break skips n++, so the result stays
    // below run.count even on the last mutant.
    if (testing::Test::HasFatalFailure()) break;
  }
  // The pointers lead to a local and to the caller's run, so they are cleared before either can go
  // away.
  g_Current = {};
  return n;
}

std::vector<std::string> CorpusFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

void ReplayCorpus(const std::vector<std::string>& files, const MutationTarget& target,
                  std::chrono::milliseconds timeLimit) {
  for (const std::string& path : files) {
    const std::string bytes = ReadFile(path);
    if (bytes.empty()) {
      ADD_FAILURE() << path << ": unreadable or empty";
      continue;
    }
    const std::string problem = RunOne(target, bytes, timeLimit, {});
    if (!problem.empty()) ADD_FAILURE() << path << ": " << problem;
  }
}

bool AllocationWatch::Available() {
  // The weak symbol is tested before the call, as calling a null one would crash; the static makes
  // the installation happen once.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

void AllocationWatch::Start() {
  // Reset before arming, so that no allocation of the new span is wiped. All watches share this
  // figure, so their spans must not overlap.
  g_Largest = 0;
  g_Armed = true;
}

size_t AllocationWatch::Stop() {
  g_Armed = false;
  return g_Largest.load();
}

}  // namespace vtest
