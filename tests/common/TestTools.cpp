/*
 * Runs outside programs, looks for tools and modules, and reads, writes and removes files for the
 * tests. The checks build on one another: HaveOracle asks HaveTool, then UnderCi when the tool is
 * missing, and HavePythonModule launches the interpreter through RunProgram. A program that could
 * not be run gives status -1, and an unreadable file gives an empty string. RunProgram leaves
 * SIGPIPE ignored in the whole process, so writing to a child that has quit gives an error instead
 * of ending the tests.
 */
#include "TestTools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

extern char** environ;

namespace vtest {

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  ProgramResult result;
  if (argv.empty()) return result;
  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold the
  // write end of its own input and never see it end. The copies made by dup2 onto 0, 1 and 2 stay
  // open.
  if (pipe2(inPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held a write end itself, reading the outputs
  // would never reach their end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }

  // Feed the input and drain both outputs without blocking on either.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int inFd = inPipe[1];
  // With no input, closing at once gives the child an immediate end of file.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  char buf[65536];
  while (outOpen || errOpen || inFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; i++) {
      // A hang-up also sets revents, so the read below runs, returns 0 and marks that output
      // closed.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += size_t(w);
        // Closing tells the child its input is complete. If the child quit early, the write fails
        // and the rest of the input is dropped.
        if (w < 0 || written >= input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == outPipe[0];
      if (r > 0) {
        (isOut ? result.out : result.err).append(buf, size_t(r));
      } else {
        (isOut ? outOpen : errOpen) = false;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    // An empty PATH entry means the current folder: "/usr/bin::/opt" also tries "./name".
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool UnderCi() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  const std::string value(ci);
  // The comparison is exact, so "FALSE" or "no" still counts as CI.
  return !value.empty() && value != "0" && value != "false";
}

bool HavePythonModule(const std::string& module) {
  static std::mutex lock;
  static std::map<std::string, bool> known;
  // Held while the interpreter runs, so that two threads asking for one module launch it once.
  std::lock_guard<std::mutex> hold(lock);
  const auto found = known.find(module);
  if (found != known.end()) return found->second;
  const bool have = access("/usr/bin/python3", X_OK) == 0 &&
                    RunProgram({"/usr/bin/python3", "-c", "import " + module}).status == 0;
  known[module] = have;
  return have;
}

bool HaveOracle(const std::string& tool) {
  if (HaveTool(tool)) return true;
  if (UnderCi())
    ADD_FAILURE() << "oracle absent sous CI : " << tool;
  else
    std::printf("outil absent : %s (vérification omise)\n", tool.c_str());
  return false;
}

TempDir::TempDir() : TempDir(false) {}

TempDir::TempDir(bool inMemory) {
  std::error_code ec;
  const bool shm = inMemory && std::filesystem::is_directory("/dev/shm", ec);
  std::string pattern =
      (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
      "/velmor-test-XXXXXX";
  // mkdtemp replaces the X's in place and needs a writable, null-ended buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace vtest
