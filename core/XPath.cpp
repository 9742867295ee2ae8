#include "XPath.h"

#include <cstring>
#include <vector>

char XPathSeparator = '/';

namespace {

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Position of the dot that starts the extension: the last "." of the last component,
// npos when that component has none. Dots in the folders never count, so that side
// files of "/data.old/ortho" are not made beside "/data".
size_t ExtensionDot(const std::string& path, char sep) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return dot;
  size_t slash = path.rfind(sep);
  if (slash != std::string::npos && slash > dot) return std::string::npos;
  return dot;
}

// Cuts a path into its components. A leading separator stands for the root, which
// becomes an empty first component ("/home/u" gives "", "home", "u"). Returns false
// when any other component is empty (a doubled or trailing separator): such a path
// cannot be compared component by component without losing part of it.
bool SplitComponents(const std::string& path, char sep, std::vector<std::string>& parts) {
  parts.clear();
  size_t start = 0;
  while (true) {
    size_t next = path.find(sep, start);
    std::string part =
        path.substr(start, next == std::string::npos ? std::string::npos : next - start);
    if (part.empty() && !parts.empty()) return false;
    if (part.empty() && next == std::string::npos) return false;  // a lone separator or ""
    parts.push_back(part);
    if (next == std::string::npos) return true;
    start = next + 1;
  }
}

// The text before the first separator: the drive of a Windows path, "" (the root) for a
// path that begins with the separator.
std::string FirstComponent(const std::string& path, char sep) {
  size_t pos = path.find(sep);
  return pos == std::string::npos ? path : path.substr(0, pos);
}

}  // namespace

std::string XPath::Name(const char* path) const {
  std::string p = Text(path);
  size_t pos = p.rfind(m_cSep);
  return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string XPath::Path(const char* path) const {
  std::string p = Text(path);
  size_t pos = p.rfind(m_cSep);
  return pos == std::string::npos ? p : p.substr(0, pos);
}

std::string XPath::Extension(const char* path) const {
  std::string p = Text(path);
  size_t dot = ExtensionDot(p, m_cSep);
  return dot == std::string::npos ? std::string() : p.substr(dot);
}

std::string XPath::RemoveExtension(const char* path) const {
  std::string p = Text(path);
  size_t dot = ExtensionDot(p, m_cSep);
  return dot == std::string::npos ? p : p.substr(0, dot);
}

std::string XPath::BaseName(const char* path, bool keepExtension) const {
  std::string name = Name(path);
  if (keepExtension) return name;
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string XPath::FullName(const char* folder, const char* name) const {
  return Text(folder) + m_cSep + Text(name);
}

std::string XPath::AbsolutePath(const char* folder, const char* rel) const {
  std::string f = Text(folder), r = Text(rel);
  const char S = m_cSep;
  if (r.size() < 2) return r;

  auto join = [&](const std::string& base, const std::string& rest) {
    // "./" and "../" alone name the folder itself, written without a trailing
    // separator; the root alone stays "/".
    if (rest.empty() && !base.empty()) return base;
    return base + S + rest;
  };

  if (r[0] == '.' && r[1] == S) return join(f, r.substr(2));

  if (r.size() >= 3 && r[0] == '.' && r[1] == '.' && r[2] == S) {
    while (true) {
      size_t pos = f.rfind(S);
      if (pos != std::string::npos) f.erase(pos);
      r.erase(0, 3);
      if (!(r.size() >= 3 && r[0] == '.' && r[1] == '.' && r[2] == S)) return join(f, r);
    }
  }
  return r;
}

std::string XPath::RelativePath(const char* folder, const char* path) const {
  std::string f = Text(folder), p = Text(path);
  const char S = m_cSep;
  if (p.empty()) return p;
  // Network paths ("//server/share/...") are kept as they are.
  if (p.size() >= 2 && p[0] == S && p[1] == S) return p;

  if (p == f) return std::string(".") + S;
  if (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == S)
    return "." + p.substr(f.size());

  // Another drive (or a relative path against a rooted one) cannot be reached.
  if (FirstComponent(f, S) != FirstComponent(p, S)) return p;

  std::vector<std::string> fparts, pparts;
  if (!SplitComponents(f, S, fparts) || !SplitComponents(p, S, pparts)) return p;

  size_t k = 0;
  while (k < fparts.size() && k < pparts.size() && fparts[k] == pparts[k]) k++;

  std::string result;
  for (size_t i = k; i < fparts.size(); i++) {
    result += "..";
    result += S;
  }
  for (size_t i = k; i < pparts.size(); i++) {
    if (i > k) result += S;
    result += pparts[i];
  }
  return result.empty() ? p : result;
}

std::string XPath::ReplaceInvalidChars(const char* name) {
  std::string out = Text(name);
  for (char& c : out)
    if (c != '\0' && std::strchr("\\/:*?\"<>|", c)) c = '_';
  return out;
}

std::string XPath::NameComponent(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "_";
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) c = '_';
  return out;
}
