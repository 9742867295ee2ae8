// The user manual that the build writes into the program folder, where the help command
// opens it: a PDF that poppler reads, A4, titled, holding the manual's French text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "TestTools.h"

namespace {

// The value of one "Key:   value" line of pdfinfo.
std::string Field(const std::string& info, const std::string& key) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + ":", 0) != 0) continue;
    const size_t start = line.find_first_not_of(' ', key.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

const std::string Manual = std::string(VELMOR_BIN_DIR) + "/Documentation Velmor v2.pdf";

TEST(Manual, TheProgramFolderHoldsTheManualAsAPdf) {
  VTEST_REQUIRE_TOOL("pdfinfo");
  VTEST_REQUIRE_TOOL("pdftotext");
  const vtest::ProgramResult info = vtest::RunProgram({"pdfinfo", Manual});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Field(info.out, "Title"), "Documentation Velmor v2") << info.out;
  EXPECT_EQ(Field(info.out, "Page size"), "595 x 842 pts (A4)") << info.out;
  EXPECT_GE(std::atoi(Field(info.out, "Pages").c_str()), 1) << info.out;

  // Its text, accents included, as the HTML gives it.
  const vtest::ProgramResult text = vtest::RunProgram({"pdftotext", "-enc", "UTF-8", Manual, "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* words :
       {"Velmor version 2", "utilisateur", "Espace de travail", "Déplacement", "Export PDF"}) {
    EXPECT_NE(text.out.find(words), std::string::npos) << words;
  }
}

}  // namespace
