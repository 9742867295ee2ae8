// A home of its own for a child process that talks to a keyring: the keyring daemon
// keeps its keyrings under XDG_DATA_HOME, and a settings file would land under
// XDG_CONFIG_HOME. Used by the tests that run a Secret Service under dbus-run-session.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestTools.h"

namespace vtest {

class KeyringHome {
 public:
  KeyringHome() {
    mkdir(dir.File("run").c_str(), 0700);
    mkdir(dir.File("config").c_str(), 0700);
    mkdir(dir.File("config/XUV").c_str(), 0700);
  }
  // env arguments that put the child in this home, without a display; more unsets
  // (the session bus) can follow.
  std::vector<std::string> Env(bool keepBus) const {
    std::vector<std::string> argv{"env", "-u", "DISPLAY"};
    if (!keepBus) argv.insert(argv.end(), {"-u", "DBUS_SESSION_BUS_ADDRESS"});
    argv.push_back("HOME=" + dir.Path());
    argv.push_back("XDG_DATA_HOME=" + dir.File("data"));
    argv.push_back("XDG_RUNTIME_DIR=" + dir.File("run"));
    argv.push_back("XDG_CONFIG_HOME=" + dir.File("config"));
    return argv;
  }
  // The program's settings file in this home.
  std::string Settings() const { return dir.File("config/XUV/Movela.conf"); }
  TempDir dir;
};

}  // namespace vtest
