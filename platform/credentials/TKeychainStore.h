// The credential store of the desktop session: QtKeychain over the Secret Service
// (libsecret). Each call starts one keychain job and waits for it in a local event
// loop for at most TimeoutMs, so a keyring that never answers (no session bus, a
// locked keyring whose prompt nobody sees) makes the call fail instead of hanging the
// program. The clear-text fallback of QtKeychain, which would write the secret into a
// settings file, is always off.
#pragma once

#include <string>

#include "XCredentialStore.h"

class TKeychainStore : public XCredentialStore {
 public:
  TKeychainStore() = default;

  XSecretStatus Read(const std::string& service, const std::string& key,
                     std::string& secret) override;
  bool Write(const std::string& service, const std::string& key,
             const std::string& secret) override;
  bool Remove(const std::string& service, const std::string& key) override;

  // Longest wait for one job, in milliseconds.
  int TimeoutMs = 10000;
};

// The store the program keeps its secrets in: a TKeychainStore, unless SetAppCredentialStore
// put another one in its place (tests use an XMemoryCredentialStore). GUI thread only.
XCredentialStore& AppCredentialStore();
// Replaces the program's store (not owned; null restores the keyring store).
void SetAppCredentialStore(XCredentialStore* store);
