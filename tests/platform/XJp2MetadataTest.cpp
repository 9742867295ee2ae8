// The metadata tree of JP2-family files: top-level boxes, superboxes, labelled
// associations, long and open-ended lengths, boxes that run past their end.
#include "XJp2Metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "J2kFixtures.h"

namespace {

using j2kfix::BoxBytes;

// A box with a 64-bit length (XLBox).
std::string LongBox(const std::string& type, const std::string& content) {
  // The length includes the 16 header bytes, so a content of "<b/>" gives 20.
  const uint64_t len = content.size() + 16;
  // A 32-bit length of 1 announces the 64-bit one after the type. The explicit size keeps the
  // leading zero bytes.
  std::string s("\0\0\0\1", 4);
  s += type;
  for (int shift = 56; shift >= 0; shift -= 8) s += char((len >> shift) & 0xFF);
  return s + content;
}

// The tree as text: each node's type (a labelled association's label in
// brackets), its children in parentheses, "!" for a node that cannot be located.
std::string Shape(const XJp2MetaNode& node) {
  std::string s;
  // The node passed in isn't printed, only what lies below it, so the file's root leaves no trace
  // in the text. Type names keep their padding: "xml " followed by the separator shows as two
  // spaces.
  for (const XJp2MetaNode& c : node.children) {
    if (!s.empty()) s += " ";
    s += XJp2MetaNode::TypeName(c.type);
    if (!c.label.empty()) s += "[" + c.label + "]";
    if (!c.located) s += "!";
    if (!c.children.empty()) s += "(" + Shape(c) + ")";
  }
  return s;
}

std::string Content(const std::string& file, const XJp2MetaNode& node) {
  XJ2kMemorySource src(file);
  std::string bytes;
  // The marker keeps a failed read apart from a box whose content is empty.
  return XJp2ReadNodeContent(src, node, bytes) ? bytes : "<none>";
}

}  // namespace

// An association that starts with a label box becomes one node of type "lbl " carrying the text,
// and the label box itself is not listed as a child. A label that comes later, as in "late", stays
// an ordinary child. The zero byte that ends "gml.data" must be gone from the label, or the
// strings would differ.
TEST(XJp2Metadata, TreeShapes) {
  const std::string xml = BoxBytes("xml ", "<a/>");
  struct Case {
    const char* name;
    std::string file;
    std::string shape;
  } table[] = {
      {"top-level boxes",
       BoxBytes("jP  ", "\r\n\x87\n") + xml + BoxBytes("uuid", std::string(20, 'u')),
       "jP   xml  uuid"},
      {"superboxes",
       BoxBytes("jp2h", BoxBytes("ihdr", "1") + BoxBytes("res ", BoxBytes("resc", "2"))) +
           BoxBytes("uinf", BoxBytes("ulst", "3") + BoxBytes("url ", "4")),
       "jp2h(ihdr res (resc)) uinf(ulst url )"},
      {"other boxes keep their content", BoxBytes("xml ", xml), "xml "},
      {"labelled association",
       BoxBytes("asoc", BoxBytes("lbl ", std::string("gml.data\0", 9)) +
                            BoxBytes("asoc", BoxBytes("lbl ", "gml.root-instance") + xml)),
       "lbl [gml.data](lbl [gml.root-instance](xml ))"},
      {"association without a label", BoxBytes("asoc", xml + BoxBytes("lbl ", "late")),
       "asoc(xml  lbl )"},
      {"long length", LongBox("asoc", BoxBytes("lbl ", "x") + LongBox("xml ", "<b/>")) + xml,
       "lbl [x](xml ) xml "},
      {"length 0 runs to the end", xml + std::string("\0\0\0\0uuid", 8) + "rest", "xml  uuid"},
      {"past the end of the file", xml + BoxBytes("uuid", "0123456789").substr(0, 12),
       "xml  uuid!"},
      {"past the end of its superbox",
       BoxBytes("asoc", BoxBytes("lbl ", "y") + BoxBytes("xml ", "<c/>").substr(0, 10)) + xml,
       "lbl [y](xml !) xml "},
      {"no box at all", "abc", ""},
  };
  // In the cut cases the box keeps its full length but loses bytes: the uuid box claims 18 and has
  // 12. The node is still listed, marked as not located. Inside an association the cut box may not
  // borrow bytes from the box that follows, and that next box must still be found.
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    XJ2kMemorySource src(c.file);
    EXPECT_EQ(Shape(XJp2ReadMetadataTree(src)), c.shape);
  }
}

TEST(XJp2Metadata, NodeContent) {
  const std::string file = LongBox("xml ", "<long/>") +
                           BoxBytes("asoc", BoxBytes("lbl ", "z") + BoxBytes("xml ", "<in/>")) +
                           BoxBytes("xml ", "<cut/>").substr(0, 11);
  XJ2kMemorySource src(file);
  XJp2MetaNode root = XJp2ReadMetadataTree(src);
  ASSERT_EQ(root.children.size(), 3u);
  // The first box starts at 0 and has the long header, so its content begins at 16.
  EXPECT_EQ(root.children[0].contentOffset, 16u);
  EXPECT_EQ(Content(file, root.children[0]), "<long/>");
  // The label has been taken into its parent, which leaves the xml box as the only child.
  ASSERT_EQ(root.children[1].children.size(), 1u);
  EXPECT_EQ(Content(file, root.children[1].children[0]), "<in/>");
  // A box that cannot be located is never read.
  EXPECT_FALSE(root.children[2].located);
  EXPECT_EQ(Content(file, root.children[2]), "<none>");
}

TEST(XJp2Metadata, DeepNestingStaysBounded) {
  std::string box = BoxBytes("xml ", "<deep/>");
  // Each round wraps the box in 8 more header bytes, giving a small file of about 16 KB that nests
  // 2000 levels deep.
  for (int i = 0; i < 2000; i++) box = BoxBytes("asoc", box);
  XJ2kMemorySource src(box);
  XJp2MetaNode root = XJp2ReadMetadataTree(src);
  int depth = 0;
  // Each association holds one box, so following the first child walks the whole chain. The upper
  // bound shows that the reader stops descending long before level 2000, and the lower one that it
  // does descend.
  for (const XJp2MetaNode* n = &root; !n->children.empty(); n = &n->children.front()) depth++;
  EXPECT_GT(depth, 1);
  EXPECT_LT(depth, 100);
}
