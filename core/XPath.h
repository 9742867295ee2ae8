// Path toolkit of the platform-free code: cuts file paths into folder, name and
// extension, joins them, and converts paths to and from the relative form that
// project files store ("./" and "../" paths relative to the project's folder). It
// works on byte strings with one separator character and never touches the file
// system.
#pragma once

#include <string>

// The process-wide separator. It starts as "/", the separator of this platform and of
// every path Qt hands over, so that tools, tests and commands that never set it cut
// paths the way the main window does. Only this one character separates components:
// with "/" in force a backslash is an ordinary byte.
extern char XPathSeparator;

class XPath {
 public:
  // Takes the separator in force at construction.
  XPath() : m_cSep(XPathSeparator) {}

  char Separator() const { return m_cSep; }

  // The text after the last separator; the whole path when it has none.
  std::string Name(const char* path) const;
  // The text before the last separator (no trailing separator); the whole path when it
  // has none.
  std::string Path(const char* path) const;
  // The text from the last "." of the last component to the end, dot included; "" when
  // the last component has no dot (dots in the folders never count).
  std::string Extension(const char* path) const;
  // The text before the last "." of the last component; the whole path when that
  // component has no dot.
  std::string RemoveExtension(const char* path) const;
  // Name of the path; unless keepExtension, cut before the last "." of that name.
  std::string BaseName(const char* path, bool keepExtension = false) const;
  // folder, separator, name.
  std::string FullName(const char* folder, const char* name) const;

  // Turns a path stored relative to the folder ("./a", "../b/c") back into a full path;
  // any other text comes back unchanged. The folder has no trailing separator.
  std::string AbsolutePath(const char* folder, const char* rel) const;
  // Expresses the path relative to the folder ("./" below it, "../" beside or above it
  // on the same drive or root); a path that cannot be reached relatively comes back
  // unchanged. Never empty for a non-empty path.
  std::string RelativePath(const char* folder, const char* path) const;

  // A copy in which each of \ / : * ? " < > | becomes "_".
  static std::string ReplaceInvalidChars(const char* name);
  // One path component made from a name read from data (a layer or class name, a
  // title): ReplaceInvalidChars, with NUL and every other byte below 32 also becoming
  // "_", and an empty name, "." or ".." becoming "_". The result never leaves the
  // folder it is joined to and never names it or its parent, so every export that
  // names a file or a folder after such a name goes through it:
  //   XPath().FullName(folder.c_str(), (XPath::NameComponent(cls->Name()) + ".kml").c_str())
  // Other bytes (accents in any encoding) stay as they are.
  static std::string NameComponent(const std::string& name);

 private:
  char m_cSep;
};
