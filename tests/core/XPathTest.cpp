/*
 * Pins down how paths are treated as text: cutting them into folder, name and extension, cleaning
 * names, and converting between absolute and relative forms. The separator is a process-wide value
 * that an object takes when it is built, so the tests set it through a scope guard first and
 * construct the object afterwards. The two conversions are checked as a pair, first on chosen
 * examples and then over a grid of odd folders and paths where a round trip must lead back to the
 * start.
 */
#include "XPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets the process-wide separator for one test and restores it afterwards.
class SeparatorScope {
 public:
  // The old value is saved in the initializer list, before the body overwrites the global.
  explicit SeparatorScope(char sep) : m_Old(XPathSeparator) { XPathSeparator = sep; }
  ~SeparatorScope() { XPathSeparator = m_Old; }

 private:
  char m_Old;
};

struct PathCase {
  const char* path;
  const char* name;
  const char* folder;
  const char* extension;
  const char* withoutExtension;
  const char* baseName;
};

}  // namespace

TEST(XPath, SeparatorStartsAsSlashAndIsTakenAtConstruction) {
  // Holds only while every earlier test in the process has put the separator back, which is what
  // the guard's destructor is for.
  EXPECT_EQ(XPathSeparator, '/');
  XPath unix;
  SeparatorScope scope('\\');
  XPath windows;
  EXPECT_EQ(windows.Separator(), '\\');
  EXPECT_EQ(unix.Separator(), '/');
  EXPECT_EQ(windows.Name("C:\\d\\a.shp"), "a.shp");
  EXPECT_EQ(unix.Name("C:\\d\\a.shp"), "C:\\d\\a.shp");  // a backslash is an ordinary byte
}

TEST(XPath, CutsPathsIntoFolderNameAndExtension) {
  SeparatorScope scope('/');
  XPath p;
  // Without a separator, Path gives back the whole text, so "a.shp" is its own folder. A dot
  // counts only after the last separator: "/data.old/ortho" has no extension. A lone final dot is
  // itself the extension, so "a." loses it in RemoveExtension.
  const PathCase cases[] = {
      // path                 name          folder          ext     without ext          base
      {"/home/u/a.shp", "a.shp", "/home/u", ".shp", "/home/u/a", "a"},
      {"a.shp", "a.shp", "a.shp", ".shp", "a", "a"},
      {"a", "a", "a", "", "a", "a"},
      {"a.", "a.", "a.", ".", "a", "a"},
      {"d/a.b.c", "a.b.c", "d", ".c", "d/a.b", "a.b"},
      {"/data.old/ortho", "ortho", "/data.old", "", "/data.old/ortho", "ortho"},
      {"/data.old/ortho.tif", "ortho.tif", "/data.old", ".tif", "/data.old/ortho", "ortho"},
      {"/x/", "", "/x", "", "/x/", ""},
      {"", "", "", "", "", ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(p.Name(c.path), c.name);
    EXPECT_EQ(p.Path(c.path), c.folder);
    EXPECT_EQ(p.Extension(c.path), c.extension);
    EXPECT_EQ(p.RemoveExtension(c.path), c.withoutExtension);
    EXPECT_EQ(p.BaseName(c.path), c.baseName);
    // With true as second argument the extension is kept, which makes the result equal to Name.
    EXPECT_EQ(p.BaseName(c.path, true), c.name);
  }
  EXPECT_EQ(p.FullName("/home/u", "a.shp"), "/home/u/a.shp");
  EXPECT_EQ(p.Name(nullptr), "");
}

TEST(XPath, SideFileOfDotlessNameStaysInItsFolder) {
  // The georeference writer builds side files from RemoveExtension.
  SeparatorScope scope('/');
  XPath p;
  // Cutting at the last dot of the whole text would leave "/data" and put the side file at
  // "/data.tfw", outside the folder.
  EXPECT_EQ(p.RemoveExtension("/data.old/ortho") + ".tfw", "/data.old/ortho.tfw");
}

TEST(XPath, ReplaceInvalidCharsReplacesExactlyNineCharacters) {
  std::string all;
  // Starts at 1 because the text is passed as a C string, which a zero byte would end. The counter
  // is an int since an unsigned char could never reach 256.
  for (int c = 1; c < 256; c++) all += char(c);
  std::string out = XPath::ReplaceInvalidChars(all.c_str());
  // Fatal on purpose: the loop below indexes both strings with the same i.
  ASSERT_EQ(out.size(), all.size());
  const std::string invalid = "\\/:*?\"<>|";
  int replaced = 0;
  for (size_t i = 0; i < all.size(); i++) {
    if (invalid.find(all[i]) != std::string::npos) {
      // Going through unsigned char prints bytes above 127 as 128 to 255, even where char is
      // signed.
      EXPECT_EQ(out[i], '_') << int((unsigned char)all[i]);
      replaced++;
    } else {
      EXPECT_EQ(out[i], all[i]) << int((unsigned char)all[i]);
    }
  }
  EXPECT_EQ(replaced, 9);
}

TEST(XPath, NameComponentGivesOneSafeComponent) {
  // Only a whole name of "", "." or ".." collapses to "_"; "..." passes, and in "../../etc" just
  // the slashes change. The explicit length 3 keeps the zero byte, since a plain literal would
  // stop at "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Routes", "Routes"},
      {"a/b", "a_b"},
      {"..\\x", ".._x"},
      {"../../etc", ".._.._etc"},
      {"", "_"},
      {".", "_"},
      {"..", "_"},
      {"...", "..."},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\nnl\x1f", "tab_here_nl_"},
      {"C:*?\"<>|", "C_______"},
      {"Caf\xe9 \xc3\xa9", "Caf\xe9 \xc3\xa9"},  // accents stay, in any encoding
      {" ", " "},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(XPath::NameComponent(name), expected) << name;
}

TEST(XPath, RelativePathOnRootedPaths) {
  SeparatorScope scope('/');
  XPath p;
  // Three components lie below the root, so a path that shares only the root needs three climbs:
  // "/mnt/d/a.shp" becomes "../../../mnt/d/a.shp". Paths starting with two slashes, or with none,
  // come back unchanged.
  const char* folder = "/home/u/proj";
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"/home/u/proj", "./"},
      {"/home/u/proj/a.shp", "./a.shp"},
      {"/home/u/proj/s/t/a.shp", "./s/t/a.shp"},
      {"/home/u/data/a.shp", "../data/a.shp"},
      {"/mnt/d/a.shp", "../../../mnt/d/a.shp"},
      {"/home/u", "../"},
      {"/home/u/projet/a.shp", "../projet/a.shp"},           // a common prefix is not a folder
      {"/Home/u/proj/a.shp", "../../../Home/u/proj/a.shp"},  // exact comparison
      {"//srv/share/a.shp", "//srv/share/a.shp"},
      {"rel/a.shp", "rel/a.shp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string rel = p.RelativePath(folder, c.first);
    EXPECT_EQ(rel, c.second);
    EXPECT_EQ(p.AbsolutePath(folder, rel.c_str()), c.first);
  }
}

TEST(XPath, RelativePathOnDrivePaths) {
  SeparatorScope scope('/');
  XPath p;
  // Different drives share no first component, so no climb can link them and the target stays
  // absolute.
  EXPECT_EQ(p.RelativePath("C:/p/q", "D:/x"), "D:/x");
  EXPECT_EQ(p.RelativePath("C:/p/q", "C:/p/r/x"), "../r/x");
  EXPECT_EQ(p.RelativePath("C:/p/q", "C:/p/q/s/a.tif"), "./s/a.tif");
  EXPECT_EQ(p.RelativePath("C:/p/q", "c:/p/q/a.tif"), "c:/p/q/a.tif");  // case counts
  EXPECT_EQ(p.AbsolutePath("C:/p/q", "D:/x"), "D:/x");
  EXPECT_EQ(p.AbsolutePath("C:/p/q", "../r/x"), "C:/p/r/x");
  EXPECT_EQ(p.AbsolutePath("C:/p/q", "./s/a.tif"), "C:/p/q/s/a.tif");
}

TEST(XPath, RelativePathWithBackslashSeparator) {
  SeparatorScope scope('\\');
  XPath p;
  EXPECT_EQ(p.RelativePath("C:\\p\\q", "C:\\p\\r\\x.shp"), "..\\r\\x.shp");
  EXPECT_EQ(p.RelativePath("C:\\p\\q", "C:\\p\\q\\x.shp"), ".\\x.shp");
  EXPECT_EQ(p.AbsolutePath("C:\\p\\q", "..\\r\\x.shp"), "C:\\p\\r\\x.shp");
  EXPECT_EQ(p.AbsolutePath("C:\\p\\q", "../r/x.shp"), "../r/x.shp");  // not a relative form here
}

TEST(XPath, AbsolutePathClimbsAndStopsAtTheFirstComponent) {
  SeparatorScope scope('/');
  XPath p;
  EXPECT_EQ(p.AbsolutePath("/a/b/c", "../../x"), "/a/x");
  // Two climbs reach the root and the third has no effect. With a drive, the climb stops at "C:"
  // in the same way.
  EXPECT_EQ(p.AbsolutePath("/a/b", "../../../x"), "/x");
  EXPECT_EQ(p.AbsolutePath("C:/p", "../../x"), "C:/x");
  EXPECT_EQ(p.AbsolutePath("/a/b", "./"), "/a/b");
  EXPECT_EQ(p.AbsolutePath("/a", "../"), "/");
  EXPECT_EQ(p.AbsolutePath("/a/b", "."), ".");  // too short to be relative
  EXPECT_EQ(p.AbsolutePath("/a/b", ".."), "..");
  EXPECT_EQ(p.AbsolutePath("/a/b", "x.shp"), "x.shp");  // a bare name is kept
  EXPECT_EQ(p.AbsolutePath("/a/b", "/c/x.shp"), "/c/x.shp");
  EXPECT_EQ(p.AbsolutePath("/a/b", "../c/../x"), "/a/c/../x");  // only leading steps climb
}

TEST(XPath, ConversionsNeverLoseAPath) {
  SeparatorScope scope('/');
  XPath p;
  const char* folders[] = {"/home/u/proj", "/",    "",   "//srv/share", "/a//b",
                           "/a/b/",        "C:/p", "C:", "proj"};
  const char* paths[] = {"/",
                         "//",
                         "/x",
                         "//srv/share/x",
                         "/a//b/x",
                         "/a/b//x",
                         "/a/b/",
                         "/a",
                         "/a/b",
                         "/home/u/proj/",
                         "C:",
                         "C:/",
                         "C:/p/x",
                         "x",
                         "..",
                         "./",
                         "/home/u/proj/s//t"};
  // Doubled and trailing separators, bare drives and an empty folder are combined here, so the
  // checks state a property for each pair instead of a fixed result.
  for (const char* folder : folders) {
    for (const char* path : paths) {
      SCOPED_TRACE(std::string(folder) + " | " + path);
      std::string rel = p.RelativePath(folder, path);
      EXPECT_FALSE(rel.empty());
      std::string back = p.AbsolutePath(folder, rel.c_str());
      EXPECT_FALSE(back.empty());
      // Whatever form the relative text takes, it leads back to the same place
      // (a trailing separator aside).
      std::string expected = path;
      // "/home/u/proj/" may come back as "/home/u/proj". The size check keeps the root "/" from
      // being cut to nothing.
      if (expected.size() > 1 && expected.back() == '/' && back.back() != '/') expected.pop_back();
      // An unchanged result is not compared, because its text may itself look relative: if "./" is
      // handed back as it is, AbsolutePath reads it as the folder.
      if (rel != path) {
        EXPECT_EQ(back, expected);
      }
    }
  }
}
