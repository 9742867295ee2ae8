// What the program keeps of a WMS server's GetCapabilities document (versions 1.1.1
// and 1.3.0, read by the same code): the service's name, title and version, the
// GetMap formats, and a flat list of layers with their styles, reference systems and
// bounding boxes. The import dialog shows one row per style of each listed layer; the
// GetMap layers keep a copy of their XWmsLayer. Texts are the 8-bit strings of the
// XML reader, undecoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XFrame.h"

class XError;
class XParserXML;

// A BoundingBox element: its frame as written (no swap of axes for any version or
// system), the attribute that named its system ("SRS" or "CRS") and the system.
class XWmsBBox {
 public:
  XWmsBBox() = default;
  virtual ~XWmsBBox();

  // Reads the index-th "/BoundingBox" of the parser. False, with code 7 to the sink,
  // when there is none; false, unreported, when it names no system (SRS first).
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);

  XFrame Frame;
  std::string Kind;  // "SRS" or "CRS"
  std::string Crs;   // such as "EPSG:2154"
};

class XWmsLayerStyle {
 public:
  XWmsLayerStyle() = default;
  virtual ~XWmsLayerStyle();

  // Reads the index-th "/Style" of the parser; false, with code 7, when there is none.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);

  std::string Name;
  std::string Title;
  std::string Abstract;
};

class XWmsLayer {
 public:
  XWmsLayer() = default;
  // Copies every field, the sub-layers included (as copies of their own); the copy
  // has no parent.
  XWmsLayer(const XWmsLayer& other);
  XWmsLayer& operator=(const XWmsLayer& other);
  virtual ~XWmsLayer();  // deletes the sub-layers

  // Reads the index-th "/Layer" of the parser with its styles, systems, boxes and
  // geographic frame, takes from the parent (when set) what a sub-layer inherits, then
  // reads the nested layers. False, with code 7 to the sink, when there is no such
  // element; styles, boxes and nested layers that fail are skipped, unreported.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);

  // Number of layers below this one, at every depth.
  int CountSubLayers() const;
  // The format asked for in GetMap: the first of image/png, image/jpeg or image/tiff
  // in list order, else the first format, else "image/png".
  std::string GetMapFormat() const;
  // "SRS=EPSG:4326" or "CRS=EPSG:2154" from the first box; "" without a box.
  std::string CrsParameter() const;
  // The box of a catalogue projection ("EPSG:" + its EPSG code, matched exactly):
  // a box of the layer (index its position), or, when only the SRS or CRS list names
  // the system, one made of the projection's territory frame (index -1). False, box
  // unchanged, when the layer does not offer the system.
  bool FindBBox(int projection, XWmsBBox& box, int& index) const;

  // Takes the source's name, title, abstract, version, formats, styles, boxes and
  // geographic frame; the SRS and CRS lists and the sub-layers stay; no parent.
  void CopyFlat(const XWmsLayer& source);
  // The name becomes the named direct sub-layers' names joined with ",".
  void GroupName();
  // Appends, for Lambert 93 and the overseas systems in turn, a flat copy carrying
  // only the box of that system, unless the layer does not offer it or its first box
  // is already in it.
  void AddCrsVariants(std::vector<XWmsLayer*>& list) const;
  // Appends, depth first, the variants of this layer (when it has a name), then each
  // named sub-layer's flat copy followed by its own variants and descendants.
  void Flatten(std::vector<XWmsLayer*>& list) const;

  const std::vector<XWmsLayer*>& SubLayers() const { return m_SubLayers; }
  const XWmsLayer* Parent() const { return m_Parent; }

  std::string Name;  // empty for a layer that cannot be asked for (a pure group)
  std::string Title;
  std::string Abstract;
  std::string Version;               // the server's
  std::vector<std::string> Formats;  // the server's GetMap formats
  std::vector<std::string> Srs;      // the layer's own SRS elements, each whole
  std::vector<std::string> Crs;      // the layer's own CRS elements, each whole
  std::vector<XWmsLayerStyle> Styles;
  std::vector<XWmsBBox> Boxes;  // the layer's own, then those it inherits
  XFrame GeoFrame;              // degrees; all 0 without a geographic box

 private:
  void DeleteSubLayers();

  std::vector<XWmsLayer*> m_SubLayers;  // owned
  const XWmsLayer* m_Parent = nullptr;  // the enclosing layer while the document is read
};

class XWmsServer {
 public:
  XWmsServer();
  virtual ~XWmsServer();
  XWmsServer(const XWmsServer&) = delete;
  XWmsServer& operator=(const XWmsServer&) = delete;

  // Reads a capabilities file. Each top-level layer without sub-layers is listed as
  // it is; a tree becomes, with `group`, one layer asking for all its named direct
  // sub-layers at once, else its named layers and their system variants, depth first.
  // False when the file does not parse or has no capabilities root (unreported), or
  // when GetMap has no format (Error "Aucun format defini", code 0, to the sink).
  bool ReadCapabilities(const std::string& filename, XError* error = nullptr, bool group = false);
  // Deletes the layers and formats; the name and title become "Non défini" again.
  void Clear();

  // One row per style of each named layer, or one for a named layer without styles.
  uint32_t NbLayerRows() const;
  // The layer whose rows hold `row`, and its first row; null past the last row. The
  // row minus the first row is the index of the style.
  XWmsLayer* FindLayerRow(uint32_t row, uint32_t& firstRow) const;

  const std::string& Name() const { return m_strName; }
  const std::string& Title() const { return m_strTitle; }
  const std::string& Version() const { return m_strVersion; }
  const std::vector<std::string>& Formats() const { return m_Formats; }
  const std::vector<XWmsLayer*>& Layers() const { return m_Layers; }

 private:
  std::string m_strName;
  std::string m_strTitle;
  std::string m_strVersion;
  std::vector<std::string> m_Formats;
  std::vector<XWmsLayer*> m_Layers;  // owned; none has sub-layers
};
