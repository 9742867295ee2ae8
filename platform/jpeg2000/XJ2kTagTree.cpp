/*
 * Builds a quad-tree in one flat vector, leaves first and root last, and codes leaf values against
 * thresholds through it. Decode and Encode take the leaf's ancestors from Path and walk them root
 * first, carrying a lower bound down. Nodes keep their bounds between calls, so a call with a
 * higher threshold continues where the last one stopped.
 */
#include "XJ2kTagTree.h"

#include <climits>

void XJ2kTagTree::Init(uint32_t width, uint32_t height) {
  nodes_.clear();
  leaves_ = width * height;
  if (leaves_ == 0) return;
  // Levels from the leaves up, each half the one below (rounded up), to one root.
  std::vector<std::pair<uint32_t, uint32_t>> levels;
  for (uint32_t w = width, h = height;;) {
    levels.emplace_back(w, h);
    if (w == 1 && h == 1) break;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  size_t total = 0;
  for (const auto& [w, h] : levels) total += size_t(w) * h;
  nodes_.resize(total);
  size_t start = 0;
  // For a 3x2 grid the levels hold 6, 2 and 1 nodes. Leaf 5 (x 2, y 1) gets parent 6 + 0 * 2 + 1 =
  // 7, whose parent is the root, 8, which keeps -1.
  for (size_t l = 0; l + 1 < levels.size(); l++) {
    auto [w, h] = levels[l];
    size_t next = start + size_t(w) * h;
    uint32_t upW = levels[l + 1].first;
    for (uint32_t y = 0; y < h; y++)
      for (uint32_t x = 0; x < w; x++)
        nodes_[start + size_t(y) * w + x].parent = int32_t(next + size_t(y / 2) * upW + x / 2);
    start = next;
  }
  for (Node& n : nodes_) n.value = INT32_MAX;
}

int XJ2kTagTree::Path(uint32_t leaf, int32_t* path) const {
  int n = 0;
  for (int32_t node = int32_t(leaf); node >= 0; node = nodes_[size_t(node)].parent)
    path[n++] = node;
  return n;
}

bool XJ2kTagTree::Decode(XJ2kBitReader& bits, uint32_t leaf, int32_t threshold) {
  int32_t path[40];
  int n = Path(leaf, path);
  int32_t low = 0;
  for (int i = n - 1; i >= 0; i--) {  // from the root down
    Node& node = nodes_[size_t(path[i])];
    // No value is smaller than its parent's, so the parent's bound holds here too and the larger
    // of the two is taken.
    if (low > node.low)
      node.low = low;
    else
      low = node.low;
    while (low < threshold && low < node.value) {
      if (bits.Bit())
        node.value = low;
      else
        low++;
      if (bits.Overrun()) return false;
    }
    node.low = low;
  }
  return nodes_[leaf].value < threshold;
}

void XJ2kTagTree::SetValue(uint32_t leaf, int32_t value) {
  for (int32_t node = int32_t(leaf); node >= 0; node = nodes_[size_t(node)].parent) {
    Node& n = nodes_[size_t(node)];
    if (node != int32_t(leaf) && n.value <= value) break;
    n.value = value;
  }
}

void XJ2kTagTree::Encode(XJ2kBitWriter& bits, uint32_t leaf, int32_t threshold) {
  int32_t path[40];
  int n = Path(leaf, path);
  int32_t low = 0;
  for (int i = n - 1; i >= 0; i--) {
    Node& node = nodes_[size_t(path[i])];
    if (low > node.low)
      node.low = low;
    else
      low = node.low;
    while (low < threshold) {
      if (low >= node.value) {
        // The 1 bit that settles a node is written once; other leaves below the same node must not
        // repeat it.
        if (!node.known) {
          bits.Bit(1);
          node.known = true;
        }
        break;
      }
      bits.Bit(0);
      low++;
    }
    node.low = low;
  }
}

void XJ2kTagTree::ResetState() {
  for (Node& n : nodes_) {
    n.low = 0;
    n.known = false;
  }
}
