// Helpers of the model's XML tests: the element an object writes, read back through
// a parser, and the check that a document made of it is well formed for xmllint.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TestTools.h"
#include "XParserXML.h"

// What the object's XmlWrite writes; the write must succeed.
template <class T>
std::string WrittenXml(const T& object) {
  std::ostringstream out;
  EXPECT_TRUE(object.XmlWrite(out));
  return out.str();
}

// Parses the text, then reads it into the object with index 0 and the given sink.
template <class T>
bool ReadXml(const std::string& xml, T& object, XError* error = nullptr) {
  XParserXML parser;
  EXPECT_TRUE(parser.ParseBuffer(xml)) << xml;
  return object.XmlRead(parser, 0, error);
}

// Runs xmllint on the element wrapped in a root under the Latin-1 declaration; the
// error text, or "" when the document is well formed.
inline std::string XmllintErrors(const std::string& element) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\n" + element + "</root>\n";
  vtest::ProgramResult r = vtest::RunProgram({"xmllint", "--noout", "-"}, doc);
  return r.status == 0 ? std::string() : "status " + std::to_string(r.status) + ": " + r.err;
}
