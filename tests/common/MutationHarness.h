// Fixed-seed mutation harness shared by the readers' robustness tests: a byte mutator,
// the replay of a seed corpus, and a fixed-count run of mutants that bounds each input
// to a time and, under the sanitizers, to an allocation size.
//
// A reader's test builds its seeds (fixtures generated in the test or files of a
// corpus folder), wraps its entry point in a MutationTarget and calls RunMutations:
//
//   vtest::MutationRun run;
//   run.name = "kml";
//   run.seed = 4242;
//   run.count = 3000;
//   run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 16 * n; };
//   EXPECT_EQ(vtest::RunMutations(seeds, target, run), run.count);
//
// The same entry points serve a libFuzzer program for long runs (see
// tests/formats/ShapefileFuzzTargets.h and tools/fuzz_shapefile.sh): the test keeps a
// few seconds of mutants, the long runs live in tools/.
//
// A failing mutant is reported with the run's seed and its mutation index and saved
// under the test's temporary folder; the same seed and count reproduce it. When the
// sanitizer ends the process, a death callback prints the same names and saves the
// mutant first.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vtest {

// Deterministic byte mutator: one to six edits per mutant, half of them inside the
// first headerBytes (where headers, directories and declarations are). The built-in
// edits are bit flips, boundary values of 1, 2 and 4 bytes in either byte order,
// truncations, repeated and moved chunks; a reader may add edits of its own, drawn
// with the same odds as each built-in one.
class Mutator {
 public:
  // A reader's own edit of the bytes (never empty when called), drawing its numbers
  // from the mutator so that runs stay reproducible.
  using Edit = std::function<void(std::string& bytes, Mutator& mutator)>;

  explicit Mutator(uint64_t seed, size_t headerBytes = 256, std::vector<Edit> edits = {})
      : m_State(seed), m_HeaderBytes(headerBytes), m_Edits(std::move(edits)) {}

  // The next 32-bit number of the sequence.
  uint32_t Next();
  // A position in the bytes (size > 0), inside the header span half of the time.
  size_t Position(size_t size);
  // Applies one to six edits to the bytes.
  void Mutate(std::string& bytes);

 private:
  uint64_t m_State;
  size_t m_HeaderBytes;
  std::vector<Edit> m_Edits;
};

// One run of a target on the bytes: "" when the run is sound, else what went wrong
// (the harness adds the seed and the mutation index).
using MutationTarget = std::function<std::string(const uint8_t* data, size_t size)>;

struct MutationRun {
  std::string name = "mutant";  // names the saved mutants and the messages
  uint64_t seed = 1;            // seed of the mutator
  uint64_t count = 1000;        // number of mutants
  size_t headerBytes = 256;     // span that takes half of the edits
  std::vector<Mutator::Edit> edits;
  // Bound on each input, the lesser of its wall and processor time (so that a loaded
  // machine does not fail a sound input); zero for none.
  std::chrono::milliseconds timeLimit{1000};
  // Largest single allocation a mutant of n bytes may make; unset: not watched.
  std::function<size_t(size_t)> allocationLimit;
  // The run stops after this many failing mutants.
  int maxFailures = 5;
};

// Runs run.count mutants of the seeds (each mutant starts from a seed drawn by the
// mutator) and reports every failing one through GoogleTest. Returns the number of
// mutants run: run.count unless failures stopped the run early.
uint64_t RunMutations(const std::vector<std::string>& seeds, const MutationTarget& target,
                      const MutationRun& run);

// The time `work` takes, as the mutation runs bound each input: the lesser of its wall
// time and the processor time of the process. A machine loaded by other processes
// stretches the first, worker threads stretch the second; a hang or a quadratic
// blow-up stretches both. Unit tests bound a hostile input with it.
std::chrono::nanoseconds TimeSpent(const std::function<void()>& work);

// The regular files of a folder, sorted by name.
std::vector<std::string> CorpusFiles(const std::string& folder);
// Runs the target once on each file (under the run's time bound); a file that cannot
// be read, or a failing run, is reported.
void ReplayCorpus(const std::vector<std::string>& files, const MutationTarget& target,
                  std::chrono::milliseconds timeLimit = std::chrono::milliseconds(1000));

// Watches the largest single allocation between Start and Stop. It works through the
// sanitizer runtime's allocation hooks, so it is only Available in the sanitizer build.
class AllocationWatch {
 public:
  static bool Available();
  void Start();
  // The largest block asked for since Start.
  size_t Stop();
};

}  // namespace vtest
