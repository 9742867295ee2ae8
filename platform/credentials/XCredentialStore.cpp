/*
 * Implements the in-memory store as a map keyed by the (service, key) pair, with switches that
 * imitate a failing keyring. Each Read, Write or Remove counts itself, tests the switches, then
 * sets or clears the error text.
 */
#include "XCredentialStore.h"

const char* const XAppCredentialService = "XUV/Movela";

XCredentialStore::~XCredentialStore() = default;

XSecretStatus XMemoryCredentialStore::Read(const std::string& service, const std::string& key,
                                           std::string& secret) {
  // Counted before the test below, so failed calls count too.
  ++reads;
  secret.clear();
  if (unavailable) {
    SetLastError("magasin indisponible pour " + EntryName(service, key));
    return XSecretStatus::Unavailable;
  }
  SetLastError("");
  auto found = m_Entries.find({service, key});
  if (found == m_Entries.end()) return XSecretStatus::Absent;
  secret = found->second;
  return XSecretStatus::Found;
}

bool XMemoryCredentialStore::Write(const std::string& service, const std::string& key,
                                   const std::string& secret) {
  ++writes;
  if (unavailable || refuseWrites) {
    // The literal is split after each \xE9 because the "c" or "e" that follows is a hexadecimal
    // digit and would be taken into the escape.
    SetLastError(
        "\xE9"
        "criture refus\xE9"
        "e pour " +
        EntryName(service, key));
    return false;
  }
  SetLastError("");
  m_Entries[{service, key}] = secret;
  return true;
}

bool XMemoryCredentialStore::Remove(const std::string& service, const std::string& key) {
  ++removals;
  if (unavailable) {
    SetLastError("magasin indisponible pour " + EntryName(service, key));
    return false;
  }
  SetLastError("");
  // Erasing an absent key does nothing, so the result is still true.
  m_Entries.erase({service, key});
  return true;
}

bool XMemoryCredentialStore::Has(const std::string& service, const std::string& key) const {
  return m_Entries.count({service, key}) != 0;
}

// An absent entry and a stored empty secret both give ""; Has tells them apart.
std::string XMemoryCredentialStore::Peek(const std::string& service, const std::string& key) const {
  auto found = m_Entries.find({service, key});
  return found == m_Entries.end() ? std::string() : found->second;
}
