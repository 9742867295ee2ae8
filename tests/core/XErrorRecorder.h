// Error sink for tests: keeps the origin and code of the last report.
#pragma once

#include <string>

#include "XError.h"

class XErrorRecorder : public XError {
 public:
  void Error(const char* origin, int code) override {
    XError::Error(origin, code);
    lastOrigin = origin != nullptr ? origin : "";
    lastCode = code;
  }
  std::string lastOrigin;
  int lastCode = -1;
};
