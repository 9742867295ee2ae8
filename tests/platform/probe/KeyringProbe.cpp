// Drives the keyring store from the command line, so that the tests can run it inside
// a session bus of their own (dbus-run-session) or without any bus at all:
//   velmor_keyring_probe read|write|remove <service> <key> [timeout in ms]
// "write" takes the secret on standard input. Prints "found <secret>", "absent",
// "unavailable", "ok" or "refused" on standard output and the time taken, in
// milliseconds, on standard error.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "TKeychainStore.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("XUV");
  QCoreApplication::setApplicationName("Movela");
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s read|write|remove service key [timeout]\n", argv[0]);
    return 2;
  }
  TKeychainStore store;
  if (argc > 4) store.TimeoutMs = std::atoi(argv[4]);
  const std::string verb = argv[1];
  QElapsedTimer clock;
  clock.start();
  std::string answer;
  if (verb == "read") {
    std::string secret;
    switch (store.Read(argv[2], argv[3], secret)) {
      case XSecretStatus::Found:
        answer = "found " + secret;
        break;
      case XSecretStatus::Absent:
        answer = "absent";
        break;
      case XSecretStatus::Unavailable:
        answer = "unavailable";
        break;
    }
  } else if (verb == "write") {
    std::string secret((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
    answer = store.Write(argv[2], argv[3], secret) ? "ok" : "refused";
  } else if (verb == "remove") {
    answer = store.Remove(argv[2], argv[3]) ? "ok" : "refused";
  } else {
    return 2;
  }
  std::printf("%s\n", answer.c_str());
  std::fprintf(stderr, "%lld\n", static_cast<long long>(clock.elapsed()));
  if (!store.LastError().empty()) std::fprintf(stderr, "%s\n", store.LastError().c_str());
  return 0;
}
