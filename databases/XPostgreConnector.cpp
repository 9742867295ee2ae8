/*
 * Builds a libpq connection string from quoted keyword values, opens a connection with it and, in
 * the class, runs statements on that connection. AppendValue does the quoting,
 * XPostgreConnectionString fixes the settings, and XPostgreConnect turns the text into an open
 * handle or null. The class owns the handle between Connect and its destructor, and Query converts
 * text between Latin-1 and UTF-8 on the way in and out.
 */
#include "XPostgreConnector.h"

#include <algorithm>
#include <cstring>

#include "XPostgreResult.h"
#include "XStringTool.h"

namespace {

// A null value is written as an empty quoted one. The value O'Hara becomes 'O\'Hara'; without the
// backslash the quote would end the value early.
void AppendValue(std::string& out, const char* keyword, const char* value) {
  if (!out.empty()) out += ' ';
  out += keyword;
  out += "='";
  for (const char* c = value ? value : ""; *c; c++) {
    if (*c == '\'' || *c == '\\') out += '\\';
    out += *c;
  }
  out += '\'';
}

}  // namespace

std::string XPostgrePasswordName(const std::string& host, const std::string& port,
                                 const std::string& database, const std::string& user) {
  return "postgreSQLPassword/" + user + "@" + host + ":" + (port.size() < 2 ? "" : port) + "/" +
         database;
}

std::string XPostgreConnectionString(const char* host, const char* port, const char* database,
                                     const char* user, const char* password) {
  std::string text;
  AppendValue(text, "host", host);
  if (port && std::strlen(port) >= 2) AppendValue(text, "port", port);
  AppendValue(text, "dbname", database);
  AppendValue(text, "user", user);
  AppendValue(text, "password", password);
  AppendValue(text, "client_encoding", "UTF8");
  AppendValue(text, "application_name", "Velmor");
  AppendValue(text, "options", "-c default_transaction_read_only=on");
  return text;
}

pg_conn* XPostgreConnect(const char* host, const char* port, const char* database, const char* user,
                         const char* password) {
  std::string text = XPostgreConnectionString(host, port, database, user, password);
  PGconn* conn = PQconnectdb(text.c_str());
  // The text held the password: it does not outlive the call.
  std::fill(text.begin(), text.end(), '\0');
  // PQconnectdb hands back a handle even when the connection failed, so it must still be finished.
  if (PQstatus(conn) != CONNECTION_OK) {
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

XPostgreConnector::~XPostgreConnector() {
  if (m_Conn) PQfinish(m_Conn);
}

bool XPostgreConnector::Connect(const char* server, const char* database, const char* user,
                                const char* password) {
  if (m_Conn) PQfinish(m_Conn);
  m_Conn = XPostgreConnect(server, nullptr, database, user, password);
  if (!m_Conn) return false;
  m_Database = database ? database : "";
  return true;
}

int XPostgreConnector::Query(const char* statement) {
  if (!m_Conn || !statement) return -1;
  XPostgreResult result(PQexec(m_Conn, XStringTool::Latin1ToUtf8(statement).c_str()));
  if (result.Rows()) {
    const int n = result.Count();
    // A query without rows returns 0 and leaves the previous LastValue in place.
    if (n > 0) m_LastValue = XStringTool::Utf8ToLatin1(result.Value(0, 0));
    return n;
  }
  return result.Done() ? 0 : -1;
}
