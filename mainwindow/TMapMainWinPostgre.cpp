// Reopening a PostGIS table recorded in a project.
#include "TMapMainWin.h"
#include "TWinWait.h"
#include "XCredentialStore.h"
#include "XPostgreReopen.h"

bool TMapMainWin::ReopenPostgreMap(const std::string& host, const std::string& port,
                                   const std::string& database, const std::string& user,
                                   const std::string& password, const std::string& table,
                                   const std::string& key, const std::string& filter) {
  // The password reached here from the project or the program's store; the loader reads
  // it from a store, so it goes into a store of this call alone, named as the loader
  // names the connection, and is forgotten with it.
  const XPostgreInput input{host, port, database, user, table, key, filter};
  XMemoryCredentialStore once;
  once.Write(XAppCredentialService, XPostgreStoreName(input), password);
  TWinWait wait(this);
  return XPostgreReopen(&Base, once, input, &wait);
}
