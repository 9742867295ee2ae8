// Secrets kept out of the settings file: the proxy password, and later the database
// passwords, each under a service and a key. The program talks to this interface;
// the keyring store (TKeychainStore) is the real one, the in-memory store serves the
// tests. No implementation ever writes a secret to a log, an error text or the
// settings store, and LastError never quotes one.
#pragma once

#include <map>
#include <string>
#include <utility>

// The service under which the program keeps its entries (its organisation and name,
// as its settings are kept): the proxy password, the database passwords.
extern const char* const XAppCredentialService;  // "XUV/Movela"

enum class XSecretStatus {
  Found,       // the entry exists; the secret is handed back
  Absent,      // the store answered that there is no such entry
  Unavailable  // the store could not be asked (no keyring, locked, refused, too slow)
};

class XCredentialStore {
 public:
  XCredentialStore() = default;
  virtual ~XCredentialStore();
  XCredentialStore(const XCredentialStore&) = delete;
  XCredentialStore& operator=(const XCredentialStore&) = delete;

  // The secret of the entry; empty unless Found.
  virtual XSecretStatus Read(const std::string& service, const std::string& key,
                             std::string& secret) = 0;
  // Creates or replaces the entry; false when the store did not take it.
  virtual bool Write(const std::string& service, const std::string& key,
                     const std::string& secret) = 0;
  // Deletes the entry; true also when there was none.
  virtual bool Remove(const std::string& service, const std::string& key) = 0;

  // Why the last call failed, in Latin-1 for the log ("" after a success). Names the
  // entry and the store's own message, never the secret.
  const std::string& LastError() const { return m_strLastError; }

 protected:
  void SetLastError(const std::string& text) { m_strLastError = text; }
  // "(service, key)", the way the error texts name an entry.
  static std::string EntryName(const std::string& service, const std::string& key) {
    return "(" + service + ", " + key + ")";
  }

 private:
  std::string m_strLastError;
};

// A store in memory, for the tests: it can be told to refuse writes or to be
// unavailable altogether, as a locked or missing keyring is.
class XMemoryCredentialStore : public XCredentialStore {
 public:
  XSecretStatus Read(const std::string& service, const std::string& key,
                     std::string& secret) override;
  bool Write(const std::string& service, const std::string& key,
             const std::string& secret) override;
  bool Remove(const std::string& service, const std::string& key) override;

  // The entry as stored, without going through Read (and its counters).
  bool Has(const std::string& service, const std::string& key) const;
  std::string Peek(const std::string& service, const std::string& key) const;

  bool refuseWrites = false;  // Write answers false and keeps nothing
  bool unavailable = false;   // every call fails; Read answers Unavailable
  int reads = 0;
  int writes = 0;
  int removals = 0;

 private:
  std::map<std::pair<std::string, std::string>, std::string> m_Entries;
};
