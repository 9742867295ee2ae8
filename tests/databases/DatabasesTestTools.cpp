#include "DatabasesTestTools.h"

#include <cstdlib>

namespace dtest {

bool OracleAvailable(const std::string& tool) {
  if (vtest::HaveTool(tool)) return true;
  if (std::getenv("CI") != nullptr) ADD_FAILURE() << "outil absent sous CI : " << tool;
  return false;
}

std::string Python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string Xmllint(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xmllint"};
  argv.insert(argv.end(), args.begin(), args.end());
  vtest::ProgramResult r = vtest::RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

ErrorLog::ErrorLog() : path_(dir_.File("log.xml")) {
  out_.open(path_, std::ios::out | std::ios::binary | std::ios::trunc);
  out_ << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<log> </log>" << std::flush;
  sink_ = std::make_unique<XErrorXml>(&out_);
}

ErrorLog::~ErrorLog() = default;

std::string ErrorLog::Errors() const {
  std::string text = Xmllint({"--xpath", "concat(count(/log/Error), '|', /log/Error[1])", path_});
  if (!text.empty() && text.back() == '\n') text.pop_back();  // xmllint ends its output with one
  return text;
}

std::string ErrorLog::One(const std::string& origin, int code) {
  return "1|" + XErrorXml::CodeText(code) + "\n" + origin;
}

}  // namespace dtest
