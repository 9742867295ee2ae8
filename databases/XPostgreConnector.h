// A plain connection to a PostgreSQL database that runs one statement at a time and
// keeps the first value of the last rows it received. Nothing in the program uses it
// yet; it shares the connection settings of the PostGIS source (XPostgreConnectionString).
#pragma once

#include <string>

struct pg_conn;

// The libpq connection string of the values, in this order: host, port (only when the
// port text has at least two characters; else the library's default, PGPORT
// included), dbname, user, password, each value in single quotes with a backslash
// before every quote and backslash; then the settings every connection of the program
// takes, as keywords, so that a reset keeps them: UTF-8 on the wire, the application
// name "Velmor", and transactions read-only by default (the program never writes to a
// database). The values are passed as given. The text holds the password: it is handed
// to libpq and never kept, written or shown.
std::string XPostgreConnectionString(const char* host, const char* port, const char* database,
                                     const char* user, const char* password);

// A connection opened with that string, or null (nothing left open) when the server
// refuses it or cannot be reached.
pg_conn* XPostgreConnect(const char* host, const char* port, const char* database, const char* user,
                         const char* password);

// The name under which the credential store keeps the password of one connection:
// "postgreSQLPassword/" + user + "@" + host + ":" + port + "/" + database, the port as
// typed and empty when it has fewer than two characters (the library's default port
// is then used, as the connection string leaves it out). Each connection has its own
// entry, so that a password is only ever offered to the server, port, database and
// user it was given for. UTF-8 values give a UTF-8 name.
std::string XPostgrePasswordName(const std::string& host, const std::string& port,
                                 const std::string& database, const std::string& user);

class XPostgreConnector {
 public:
  XPostgreConnector() = default;
  virtual ~XPostgreConnector();
  XPostgreConnector(const XPostgreConnector&) = delete;
  XPostgreConnector& operator=(const XPostgreConnector&) = delete;

  // Connects without a port (the library's default); false when the server refuses or
  // cannot be reached.
  bool Connect(const char* server, const char* database, const char* user, const char* password);
  // Runs the statement (Latin-1 text): the number of rows of a query, whose first value
  // becomes LastValue when there is one; 0 for a command; -1 without a connection or on
  // an error.
  int Query(const char* statement);

  bool Connected() const { return m_Conn != nullptr; }
  const std::string& Database() const { return m_Database; }
  const std::string& LastValue() const { return m_LastValue; }  // Latin-1

 private:
  pg_conn* m_Conn = nullptr;
  std::string m_Database;
  std::string m_LastValue;
};
