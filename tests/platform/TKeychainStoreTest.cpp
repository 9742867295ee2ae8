// The keyring store against a real Secret Service: a gnome-keyring daemon in a session
// bus of the test's own (dbus-run-session), no bus at all, and a bus that never
// answers. The store is driven through velmor_keyring_probe, since the bus a process
// talks to is fixed at its first keyring call.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KeyringHome.h"
#include "TestTools.h"

namespace {

const std::string kProbe = std::string(VELMOR_BIN_DIR) + "/velmor_keyring_probe";

using vtest::KeyringHome;

// Runs the probe; the answer is its first output line, the time its first error line.
struct ProbeAnswer {
  std::string answer;
  long elapsedMs = -1;
};

ProbeAnswer Probe(std::vector<std::string> argv, const std::vector<std::string>& args,
                  const std::string& input = {}) {
  argv.insert(argv.end(), {"timeout", "60", kProbe});
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult run = vtest::RunProgram(argv, input);
  ProbeAnswer result;
  EXPECT_EQ(run.status, 0) << run.err;
  result.answer = run.out.substr(0, run.out.find('\n'));
  result.elapsedMs = std::atol(run.err.c_str());
  return result;
}

}  // namespace

TEST(TKeychainStore, SecretsLiveInTheSessionKeyring) {
  VTEST_REQUIRE_TOOL("dbus-run-session");
  VTEST_REQUIRE_TOOL("gnome-keyring-daemon");
  VTEST_REQUIRE_TOOL("secret-tool");
  KeyringHome home;
  // The unlock password comes on standard input; the secret is not ASCII, so that the
  // text conversions on the way in and out show.
  const std::string script =
      "printf %s unlock-pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null\n"
      "printf '%s' \"$1\" | \"$0\" write XUV/Movela proxy\n"
      "secret-tool lookup server XUV/Movela user proxy; echo\n"
      "\"$0\" read XUV/Movela proxy\n"
      "\"$0\" read XUV/Movela database\n"
      "\"$0\" remove XUV/Movela proxy\n"
      "\"$0\" read XUV/Movela proxy\n"
      "\"$0\" remove XUV/Movela proxy\n";
  const std::string secret = "Zq9!cl\xC3\xA9 \xE2\x82\xAC";
  std::vector<std::string> argv = home.Env(true);
  argv.insert(argv.end(),
              {"timeout", "60", "dbus-run-session", "--", "sh", "-c", script, kProbe, secret});
  vtest::ProgramResult run = vtest::RunProgram(argv);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ok\n" + secret + "\nfound " + secret +
                         "\nabsent\n"  // a key never written is absent, not unavailable
                         "ok\nabsent\n"
                         "ok\n");  // removing what is gone succeeds
  EXPECT_EQ(vtest::ReadFile(home.Settings()), "");
}

TEST(TKeychainStore, NoSessionBusIsUnavailableAndWritesNoFallbackFile) {
  KeyringHome home;
  const std::string seeded = "[General]\nproxy=127.0.0.1\n";
  ASSERT_TRUE(vtest::WriteFile(home.Settings(), seeded));
  const ProbeAnswer write = Probe(home.Env(false), {"write", "XUV/Movela", "proxy"}, "Zq9!clear");
  EXPECT_EQ(write.answer, "refused");
  const ProbeAnswer read = Probe(home.Env(false), {"read", "XUV/Movela", "proxy"});
  EXPECT_EQ(read.answer, "unavailable");
  EXPECT_LT(write.elapsedMs, 10000);
  EXPECT_LT(read.elapsedMs, 10000);
  // Nothing of the secret reaches the settings: the clear-text fallback is off.
  EXPECT_EQ(vtest::ReadFile(home.Settings()), seeded);
}

TEST(TKeychainStore, ABusThatNeverAnswersGivesUpInTime) {
  KeyringHome home;
  // A socket that takes connections and never says a word: the bus handshake waits.
  const std::string path = home.dir.File("run/mute");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(fd, 8), 0);

  std::vector<std::string> env = home.Env(false);
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + path);
  const ProbeAnswer read = Probe(env, {"read", "XUV/Movela", "proxy", "1500"});
  close(fd);
  EXPECT_EQ(read.answer, "unavailable");
  EXPECT_GE(read.elapsedMs, 1400);
  EXPECT_LT(read.elapsedMs, 6000);
}
