// The metadata tree of a JP2-family file: its top-level boxes and, inside the
// superboxes ("jp2h", "res ", "uinf", "asoc"), their sub-boxes. An association box
// whose first sub-box is a label box ("lbl ") becomes a node of type "lbl " that
// carries the label and whose children are the other sub-boxes. Box lengths of 32
// and 64 bits are read; a box whose length passes the end of its enclosing box or of
// the file is kept as a node that cannot be located, and nothing after it at that
// level is read. The file's content is never loaded whole: nodes keep the position
// of their content, read on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XJ2kByteSource.h"

enum : uint32_t {
  kJp2Xml = 0x786D6C20,    // "xml "
  kJp2Uuid = 0x75756964,   // "uuid"
  kJp2Asoc = 0x61736F63,   // "asoc"
  kJp2Label = 0x6C626C20,  // "lbl "
  kJp2Uinf = 0x75696E66    // "uinf"
};

struct XJp2MetaNode {
  uint32_t type = 0;    // box type; "lbl " for a labelled association
  std::string label;    // the label of a "lbl " node
  uint64_t offset = 0;  // of the box in the file
  uint64_t contentOffset = 0;
  uint64_t contentLength = 0;
  bool located = true;  // false when the box runs past its end
  std::vector<XJp2MetaNode> children;

  // Text form of a box type ("xml ").
  static std::string TypeName(uint32_t type);
};

// Reads the tree of the whole source; the root node has type 0 and the top-level
// boxes as children. A source that holds no readable box gives an empty root.
XJp2MetaNode XJp2ReadMetadataTree(const XJ2kByteSource& src);

// The content of a located node, read whole; false when the node cannot be located,
// cannot be read or is too large for memory.
bool XJp2ReadNodeContent(const XJ2kByteSource& src, const XJp2MetaNode& node, std::string& bytes);
