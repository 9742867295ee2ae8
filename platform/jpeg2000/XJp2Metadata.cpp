#include "XJp2Metadata.h"

#include <new>

#include "XJp2Boxes.h"

namespace {

constexpr uint32_t kResolutionBox = 0x72657320;  // "res "
// Superboxes nested deeper than this are kept without their content, so that a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 32;

bool IsSuperbox(uint32_t type) {
  return type == kJp2Header || type == kResolutionBox || type == kJp2Uinf || type == kJp2Asoc;
}

// Reads the box header at `pos` within [pos, end). False when no header can be read
// there (the walk of that level ends); a box that runs past `end` is returned with
// `located` false and its content cut at `end`.
bool ReadHeader(const XJ2kByteSource& src, uint64_t pos, uint64_t end, XJp2MetaNode& node) {
  uint32_t lbox = 0, type = 0;
  if (pos > end || end - pos < 8 || !src.ReadU32(pos, lbox) || !src.ReadU32(pos + 4, type))
    return false;
  node.type = type;
  node.offset = pos;
  uint64_t header = 8, length = 0;
  if (lbox == 1) {
    if (end - pos < 16 || !src.ReadU64(pos + 8, length)) return false;
    header = 16;
    if (length < 16) return false;
  } else if (lbox == 0) {
    length = end - pos;
  } else {
    if (lbox < 8) return false;
    length = lbox;
  }
  node.contentOffset = pos + header;
  if (length > end - pos) {
    node.located = false;
    node.contentLength = end - node.contentOffset;
  } else {
    node.contentLength = length - header;
  }
  return true;
}

void ReadLevel(const XJ2kByteSource& src, uint64_t pos, uint64_t end, int depth,
               std::vector<XJp2MetaNode>& out);

void Expand(const XJ2kByteSource& src, XJp2MetaNode& node, int depth) {
  if (!node.located || !IsSuperbox(node.type) || depth >= kMaxDepth) return;
  ReadLevel(src, node.contentOffset, node.contentOffset + node.contentLength, depth + 1,
            node.children);
  if (node.type != kJp2Asoc || node.children.empty() || node.children.front().type != kJp2Label)
    return;
  // A labelled association: the label names the node, the other sub-boxes follow it.
  std::string label;
  if (!XJp2ReadNodeContent(src, node.children.front(), label)) return;
  // Labels are often written with their C string's terminating NUL.
  while (!label.empty() && label.back() == '\0') label.pop_back();
  node.type = kJp2Label;
  node.label = label;
  node.children.erase(node.children.begin());
}

void ReadLevel(const XJ2kByteSource& src, uint64_t pos, uint64_t end, int depth,
               std::vector<XJp2MetaNode>& out) {
  while (pos < end) {
    XJp2MetaNode node;
    if (!ReadHeader(src, pos, end, node)) return;
    Expand(src, node, depth);
    bool located = node.located;
    pos = node.contentOffset + node.contentLength;
    out.push_back(std::move(node));
    if (!located) return;
  }
}

}  // namespace

std::string XJp2MetaNode::TypeName(uint32_t type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((type >> shift) & 0xFF);
  return s;
}

XJp2MetaNode XJp2ReadMetadataTree(const XJ2kByteSource& src) {
  XJp2MetaNode root;
  root.contentLength = src.Size();
  try {
    ReadLevel(src, 0, src.Size(), 0, root.children);
  } catch (const std::bad_alloc&) {
    // What was read before memory ran short stays.
  }
  return root;
}

bool XJp2ReadNodeContent(const XJ2kByteSource& src, const XJp2MetaNode& node, std::string& bytes) {
  bytes.clear();
  if (!node.located) return false;
  try {
    bytes.resize(size_t(node.contentLength));
  } catch (const std::exception&) {
    return false;
  }
  if (!bytes.empty() && !src.ReadAt(node.contentOffset, &bytes[0], bytes.size())) {
    bytes.clear();
    return false;
  }
  return true;
}
