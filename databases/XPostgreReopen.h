// Reopening a PostGIS table recorded in a project: one new source connected with the
// recorded server, port, database and user and the password that the credential store
// keeps for exactly that connection (XPostgrePasswordName), loading the one recorded
// table with its geometry column and condition within the data base's frame. The
// password never lives in the project file.
#pragma once

#include <string>

class XCredentialStore;
class XGeoBase;
class XWait;

struct XPostgreInput {
  // Latin-1, as the project holds them.
  std::string server, port, database, user;
  std::string table;      // schema.table
  std::string geometry;   // its geometry column
  std::string condition;  // the user's SQL condition; "" for none
};

// The name under which the credential store keeps the password of the input's
// connection: XPostgrePasswordName of its values in UTF-8, as the connection dialog
// writes it.
std::string XPostgreStoreName(const XPostgreInput& input);

// Adds the source to the base when the table loads; otherwise (refused connection,
// unreadable catalogue) nothing is added and the result is false. A store that cannot
// be read is tried as no password.
bool XPostgreReopen(XGeoBase* base, XCredentialStore& store, const XPostgreInput& input,
                    XWait* wait = nullptr);
