/*
 * Turns recorded connection values into a loaded map: they are converted to UTF-8, the password is
 * looked up, the source connects and reads its one table, and the base receives it. Until that
 * last step a unique_ptr holds the source, so an earlier failure destroys it.
 */
#include "XPostgreReopen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "XCredentialStore.h"
#include "XGeoBase.h"
#include "XPostgreConnector.h"
#include "XPostgreMap.h"
#include "XStringTool.h"

std::string XPostgreStoreName(const XPostgreInput& input) {
  return XPostgrePasswordName(
      XStringTool::Latin1ToUtf8(input.server), XStringTool::Latin1ToUtf8(input.port),
      XStringTool::Latin1ToUtf8(input.database), XStringTool::Latin1ToUtf8(input.user));
}

bool XPostgreReopen(XGeoBase* base, XCredentialStore& store, const XPostgreInput& input,
                    XWait* wait) {
  if (!base) return false;
  const std::string server = XStringTool::Latin1ToUtf8(input.server);
  const std::string port = XStringTool::Latin1ToUtf8(input.port);
  const std::string database = XStringTool::Latin1ToUtf8(input.database);
  const std::string user = XStringTool::Latin1ToUtf8(input.user);
  std::string password;
  // A failed lookup does not stop the reopening; the connection is tried with an empty password
  // and the server decides.
  if (store.Read(XAppCredentialService, XPostgreStoreName(input), password) != XSecretStatus::Found)
    password.clear();

  auto source = std::make_unique<XPostgreMap>();
  const bool connected = source->Connect(server.c_str(), port.c_str(), database.c_str(),
                                         user.c_str(), password.c_str());
  // The password is not kept once the connection has it.
  std::fill(password.begin(), password.end(), '\0');
  // Tested only after the fill, so the password is overwritten on a refused connection too.
  if (!connected) return false;
  const std::vector<std::string> tables{input.table};
  const std::vector<std::string> geometries{input.geometry};
  // ReadTables takes a pointer, so it is given a local copy of the base's frame.
  XFrame frame = base->Frame();
  if (!source->ReadTables(base, &frame, wait, &tables, &geometries, input.condition)) return false;
  return base->AddMap(source.release());
}
