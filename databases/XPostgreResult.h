// One result of a statement sent through libpq, cleared when it goes out of scope, so
// that every path out of a reading function clears what it received.
#pragma once

#include <libpq-fe.h>

#include <string>

class XPostgreResult {
 public:
  explicit XPostgreResult(PGresult* result = nullptr) : m_Result(result) {}
  ~XPostgreResult() { PQclear(m_Result); }
  XPostgreResult(const XPostgreResult&) = delete;
  XPostgreResult& operator=(const XPostgreResult&) = delete;

  // Takes another result, clearing the one held.
  void Reset(PGresult* result) {
    PQclear(m_Result);
    m_Result = result;
  }
  PGresult* Get() const { return m_Result; }
  // The statement ran and returned rows (a query) or completed (a command).
  bool Rows() const { return PQresultStatus(m_Result) == PGRES_TUPLES_OK; }
  bool Done() const { return PQresultStatus(m_Result) == PGRES_COMMAND_OK; }
  int Count() const { return Rows() ? PQntuples(m_Result) : 0; }
  // The value of a row and column as the server sent it; "" for NULL.
  std::string Value(int row, int column) const {
    const char* value = PQgetvalue(m_Result, row, column);
    return value ? std::string(value, size_t(PQgetlength(m_Result, row, column))) : std::string();
  }
  bool IsNull(int row, int column) const { return PQgetisnull(m_Result, row, column) != 0; }

 private:
  PGresult* m_Result;
};
