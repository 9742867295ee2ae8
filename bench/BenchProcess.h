// Child processes of the benchmark programs: each side of a comparison runs in its own
// process, so that its wall time and its peak memory (from wait4) are measured alone.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

struct BenchMeasure {
  int status = -1;     // exit status, -1 when the program could not run or was killed
  double seconds = 0;  // wall time
  long peakKb = 0;     // largest resident set of the child
};

// Runs a program found on PATH with an argument list, its output thrown away, in the
// environment less the variables whose "NAME=" prefixes are given; times it and takes
// its peak memory.
inline BenchMeasure BenchRun(const std::vector<std::string>& args,
                             const std::vector<std::string>& dropEnv = {}) {
  BenchMeasure m;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; e++) {
    bool keep = true;
    for (const std::string& prefix : dropEnv)
      if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) keep = false;
    if (keep) env.push_back(*e);
  }
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return m;
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peakKb = usage.ru_maxrss;
  return m;
}

// Runs a program found on PATH with an argument list and keeps its standard output in
// `out` (thrown away when keepOut is false) and, when err is given, its standard error;
// true on a normal exit with status 0.
inline bool BenchRunCapture(const std::vector<std::string>& args, std::string& out,
                            std::string* err = nullptr, bool keepOut = true) {
  out.clear();
  if (err) err->clear();
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return false;
  // Standard error goes to a temporary file, read once the program has ended, so
  // that neither pipe can fill while the other is read.
  char errPath[] = "/tmp/velmor_bench_stderr_XXXXXX";
  const int errFd = err ? mkstemp(errPath) : -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepOut)
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFd[1]);
  char buffer[4096];
  ssize_t n;
  if (rc == 0)
    while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  close(pipeFd[0]);
  int status = 0;
  const bool waited = rc == 0 && waitpid(pid, &status, 0) >= 0;
  if (errFd >= 0) {
    lseek(errFd, 0, SEEK_SET);
    while ((n = read(errFd, buffer, sizeof buffer)) > 0) err->append(buffer, size_t(n));
    close(errFd);
    unlink(errPath);
  }
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs fn in a forked child of this program, whose exit status is fn's result; times
// it and takes its peak memory, so that our side of a comparison is measured alone.
template <typename Fn>
inline BenchMeasure BenchFork(Fn fn) {
  BenchMeasure m;
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return m;
  if (pid == 0) _exit(fn());
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peakKb = usage.ru_maxrss;
  return m;
}

// True when the file exists and is not empty.
inline bool BenchFileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The run of median time (its own peak memory).
inline BenchMeasure BenchMedian(std::vector<BenchMeasure> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const BenchMeasure& a, const BenchMeasure& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

// Three timed runs of one side, one after the other; the median.
inline BenchMeasure BenchMedianOfThree(const std::vector<std::string>& args) {
  std::vector<BenchMeasure> runs;
  for (int i = 0; i < 3; i++) runs.push_back(BenchRun(args));
  return BenchMedian(runs);
}

// The path of the running program, for benchmarks that time their own side in a child
// of themselves; "" when it cannot be had.
inline std::string BenchSelf() {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  return len > 0 ? std::string(self, size_t(len)) : std::string();
}

// Runs each side once to warm the cache and check that it works (false, with a
// message, when one fails), then `runs` times each, in turn; the medians.
inline bool BenchWarmMedians(const std::vector<std::string>& ours,
                             const std::vector<std::string>& peer, BenchMeasure& oursMedian,
                             BenchMeasure& peerMedian, int runs = 3) {
  if (BenchRun(ours).status != 0) {
    std::fprintf(stderr, "our side failed\n");
    return false;
  }
  if (BenchRun(peer).status != 0) {
    std::fprintf(stderr, "%s failed\n", peer[0].c_str());
    return false;
  }
  std::vector<BenchMeasure> a, b;
  for (int i = 0; i < runs; i++) {
    a.push_back(BenchRun(ours));
    b.push_back(BenchRun(peer));
  }
  oursMedian = BenchMedian(a);
  peerMedian = BenchMedian(b);
  return true;
}

// The work folder of a benchmark: the folder named on its command line (created if
// missing, kept), or else a new temporary folder, removed with its contents when the
// benchmark ends. Path() is "" when the folder could not be had.
class BenchWorkFolder {
 public:
  BenchWorkFolder(const char* given, const char* name) {
    if (given != nullptr) {
      std::error_code error;
      std::filesystem::create_directories(given, error);
      if (std::filesystem::is_directory(given, error)) m_Path = given;
      return;
    }
    std::string pattern = std::string("/tmp/velmor_bench_") + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_Path = pattern;
    m_Temporary = true;
  }
  ~BenchWorkFolder() {
    std::error_code error;
    if (m_Temporary) std::filesystem::remove_all(m_Path, error);
  }
  BenchWorkFolder(const BenchWorkFolder&) = delete;
  BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
  bool m_Temporary = false;
};
