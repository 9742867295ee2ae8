/*
 * Turns a WMS capabilities document into a flat list of layers that can be requested.
 * ReadCapabilities seeds each top layer with the server's formats and version, and
 * XWmsLayer::XmlRead then builds the tree downwards, each layer inheriting from its parent before
 * its own children are read. A tree is next reduced to flat copies, either one grouped layer or
 * one per named layer and system variant, and deleted. The server owns the resulting list, and the
 * row functions number it by style.
 */
#include "XWmsServer.h"

#include <algorithm>

#include "XError.h"
#include "XGeoPref.h"
#include "XParserXML.h"

namespace {

// The byte E9 is é in Latin-1. The literal is split because a hex escape takes every hex digit
// that follows, and the f of "fini" is one.
const char* const kUndefined =
    "Non d\xE9"
    "fini";

// The catalogue projections that get a layer of their own when a server offers them:
// Lambert 93, Antilles UTM 20, Guyane UTM 22, Réunion UTM 40, New Caledonia Lambert.
const int kVariantProjections[] = {6, 54, 63, 72, 112};

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

//-----------------------------------------------------------------------------
// XWmsBBox, XWmsLayerStyle
//-----------------------------------------------------------------------------
XWmsBBox::~XWmsBBox() = default;

bool XWmsBBox::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/BoundingBox", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XWmsBBox::XmlRead", XErrFormat);
  Frame.Xmin = sub.ReadNodeAsDouble("/BoundingBox/minx");
  Frame.Ymin = sub.ReadNodeAsDouble("/BoundingBox/miny");
  Frame.Xmax = sub.ReadNodeAsDouble("/BoundingBox/maxx");
  Frame.Ymax = sub.ReadNodeAsDouble("/BoundingBox/maxy");
  // The first non-empty attribute wins. When neither is there the result is false although Frame
  // has already been overwritten, so a caller should drop the box, as XWmsLayer::XmlRead does.
  for (const char* kind : {"SRS", "CRS"}) {
    std::string system = sub.ReadNode(std::string("/BoundingBox/") + kind);
    if (system.empty()) continue;
    Kind = kind;
    Crs = system;
    return true;
  }
  return false;
}

XWmsLayerStyle::~XWmsLayerStyle() = default;

bool XWmsLayerStyle::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/Style", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XWmsLayerStyle::XmlRead", XErrFormat);
  Name = sub.ReadNode("/Style/Name");
  Title = sub.ReadNode("/Style/Title");
  Abstract = sub.ReadNode("/Style/Abstract");
  return true;
}

//-----------------------------------------------------------------------------
// XWmsLayer
//-----------------------------------------------------------------------------
XWmsLayer::XWmsLayer(const XWmsLayer& other)
    : Name(other.Name),
      Title(other.Title),
      Abstract(other.Abstract),
      Version(other.Version),
      Formats(other.Formats),
      Srs(other.Srs),
      Crs(other.Crs),
      Styles(other.Styles),
      Boxes(other.Boxes),
      GeoFrame(other.GeoFrame) {
  // Each sub-layer is cloned with its whole subtree and pointed at its new parent; m_Parent of the
  // copy itself stays null by its default initializer.
  for (const XWmsLayer* sub : other.m_SubLayers) {
    m_SubLayers.push_back(new XWmsLayer(*sub));
    m_SubLayers.back()->m_Parent = this;
  }
}

XWmsLayer& XWmsLayer::operator=(const XWmsLayer& other) {
  if (this == &other) return *this;
  // The copy is made before anything is deleted, because other may be a layer inside this one's
  // own tree, which DeleteSubLayers would destroy.
  XWmsLayer copy(other);
  DeleteSubLayers();
  Name = copy.Name;
  Title = copy.Title;
  Abstract = copy.Abstract;
  Version = copy.Version;
  Formats = copy.Formats;
  Srs = copy.Srs;
  Crs = copy.Crs;
  Styles = copy.Styles;
  Boxes = copy.Boxes;
  GeoFrame = copy.GeoFrame;
  m_SubLayers.swap(copy.m_SubLayers);
  // The swapped sub-layers still name the local copy as their parent, and it is about to go out of
  // scope.
  for (XWmsLayer* sub : m_SubLayers) sub->m_Parent = this;
  m_Parent = nullptr;
  return *this;
}

XWmsLayer::~XWmsLayer() { DeleteSubLayers(); }

void XWmsLayer::DeleteSubLayers() {
  for (XWmsLayer* sub : m_SubLayers) delete sub;
  m_SubLayers.clear();
}

// Styles, boxes and sub-layers are appended to those already held, so the layer should be a fresh
// one. Formats, Version and m_Parent must be set beforehand, as the nested layers draw on them.
bool XWmsLayer::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/Layer", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XWmsLayer::XmlRead", XErrFormat);
  Name = sub.ReadNode("/Layer/Name");
  Title = sub.ReadNode("/Layer/Title");
  Abstract = sub.ReadNode("/Layer/Abstract");

  // Styles, systems and boxes of the layer itself; an enclosing layer's styles are
  // not inherited.
  std::vector<XParserXML> parts;
  sub.FindAllSubParser("/Layer/Style", parts);
  for (XParserXML& part : parts) {
    XWmsLayerStyle style;
    if (style.XmlRead(part, 0, nullptr)) Styles.push_back(style);
  }
  sub.ReadArrayNode("/Layer/SRS", Srs);
  sub.ReadArrayNode("/Layer/CRS", Crs);
  parts.clear();
  sub.FindAllSubParser("/Layer/BoundingBox", parts);
  for (XParserXML& part : parts) {
    XWmsBBox box;
    if (box.XmlRead(part, 0, nullptr)) Boxes.push_back(box);
  }

  // The 1.1.1 element is looked for first and the 1.3.0 one only in its absence; with neither,
  // GeoFrame is left as it was.
  if (sub.FindNode("/Layer/LatLonBoundingBox")) {
    GeoFrame.Xmin = sub.ReadNodeAsDouble("/Layer/LatLonBoundingBox/minx");
    GeoFrame.Ymin = sub.ReadNodeAsDouble("/Layer/LatLonBoundingBox/miny");
    GeoFrame.Xmax = sub.ReadNodeAsDouble("/Layer/LatLonBoundingBox/maxx");
    GeoFrame.Ymax = sub.ReadNodeAsDouble("/Layer/LatLonBoundingBox/maxy");
  } else if (sub.FindNode("/Layer/EX_GeographicBoundingBox")) {
    GeoFrame.Xmin = sub.ReadNodeAsDouble("/Layer/EX_GeographicBoundingBox/westBoundLongitude");
    GeoFrame.Ymin = sub.ReadNodeAsDouble("/Layer/EX_GeographicBoundingBox/southBoundLatitude");
    GeoFrame.Xmax = sub.ReadNodeAsDouble("/Layer/EX_GeographicBoundingBox/eastBoundLongitude");
    GeoFrame.Ymax = sub.ReadNodeAsDouble("/Layer/EX_GeographicBoundingBox/northBoundLatitude");
  }

  // A sub-layer takes the parent's formats when it has none, its version, and every
  // parent box in a system it has no box of; the parent's boxes already hold what
  // the parent inherited, so boxes flow down the whole tree.
  if (m_Parent) {
    // Inherited boxes go after the layer's own, so the first box, which CrsParameter uses, is its
    // own whenever it has one. A child with a box in EPSG:3857 under a parent with boxes in
    // EPSG:4326 and EPSG:3857 ends with its own EPSG:3857, then the parent's EPSG:4326.
    if (Formats.empty()) Formats = m_Parent->Formats;
    Version = m_Parent->Version;
    for (const XWmsBBox& box : m_Parent->Boxes) {
      const bool known = std::any_of(Boxes.begin(), Boxes.end(),
                                     [&](const XWmsBBox& b) { return b.Crs == box.Crs; });
      if (!known) Boxes.push_back(box);
    }
  }

  // Nested layers come last: they copy this layer's formats, version and boxes, which have to be
  // complete by now.
  parts.clear();
  sub.FindAllSubParser("/Layer/Layer", parts);
  for (XParserXML& part : parts) {
    auto* layer = new XWmsLayer;
    // Set before XmlRead, which inherits through it.
    layer->m_Parent = this;
    if (layer->XmlRead(part, 0, nullptr))
      m_SubLayers.push_back(layer);
    else
      delete layer;
  }
  return true;
}

// A layer with two children, one of which has three of its own, counts 5.
int XWmsLayer::CountSubLayers() const {
  int count = 0;
  for (const XWmsLayer* sub : m_SubLayers) count += 1 + sub->CountSubLayers();
  return count;
}

std::string XWmsLayer::GetMapFormat() const {
  // The order of the server's list decides, not that of the tests: image/gif, image/jpeg,
  // image/png gives image/jpeg. The match is exact, so a format with parameters after its name is
  // not recognised here.
  for (const std::string& format : Formats)
    if (format == "image/png" || format == "image/jpeg" || format == "image/tiff") return format;
  return Formats.empty() ? std::string("image/png") : Formats.front();
}

std::string XWmsLayer::CrsParameter() const {
  if (Boxes.empty()) return std::string();
  return Boxes.front().Kind + "=" + Boxes.front().Crs;
}

bool XWmsLayer::FindBBox(int projection, XWmsBBox& box, int& index) const {
  const std::string system =
      "EPSG:" + std::to_string(static_cast<uint32_t>(XGeoPref::EpsgCode(projection)));
  index = -1;
  const bool inSrs = Contains(Srs, system);
  const bool inCrs = !inSrs && Contains(Crs, system);
  // A box is enough by itself, even when neither list names the system; this is how an inherited
  // box is found, since the SRS and CRS lists are not inherited.
  for (size_t i = 0; i < Boxes.size(); i++) {
    if (Boxes[i].Crs != system) continue;
    box = Boxes[i];
    index = static_cast<int>(i);
    return true;
  }
  if (!inSrs && !inCrs) return false;
  // Offered without a box of its own: the territory of the projection.
  box.Kind = inSrs ? "SRS" : "CRS";
  box.Crs = system;
  box.Frame = XGeoPref::ProjFrame(projection);
  return true;
}

// The source's SRS and CRS lists are not taken, so FindBBox on a fresh copy can only answer from
// its boxes. That is why variants are worked out on the source layer and not on its copy.
void XWmsLayer::CopyFlat(const XWmsLayer& source) {
  Name = source.Name;
  Title = source.Title;
  Abstract = source.Abstract;
  Version = source.Version;
  Formats = source.Formats;
  Styles = source.Styles;
  Boxes = source.Boxes;
  GeoFrame = source.GeoFrame;
  m_Parent = nullptr;
}

// Sub-layers named "a", "" and "b" give "a,b". With no named child the name becomes empty, and the
// row functions then pass over the layer.
void XWmsLayer::GroupName() {
  std::string names;
  for (const XWmsLayer* sub : m_SubLayers) {
    if (sub->Name.empty()) continue;
    if (!names.empty()) names += ',';
    names += sub->Name;
  }
  Name = names;
}

void XWmsLayer::AddCrsVariants(std::vector<XWmsLayer*>& list) const {
  for (int projection : kVariantProjections) {
    XWmsBBox box;
    int index = -1;
    // Index 0 means the layer already asks for this system by default. A later box, or index -1
    // for a system that is only listed, gives a variant whose single box makes CrsParameter name
    // that system.
    if (!FindBBox(projection, box, index) || index == 0) continue;
    auto* variant = new XWmsLayer;
    variant->CopyFlat(*this);
    variant->Boxes.assign(1, box);
    list.push_back(variant);
  }
}

// The new layers belong to whoever owns the list. Each sub-layer's copy is added before the
// recursive call, so its variants and descendants come right after it.
void XWmsLayer::Flatten(std::vector<XWmsLayer*>& list) const {
  if (!Name.empty()) AddCrsVariants(list);
  for (const XWmsLayer* sub : m_SubLayers) {
    if (!sub->Name.empty()) {
      auto* copy = new XWmsLayer;
      copy->CopyFlat(*sub);
      list.push_back(copy);
    }
    sub->Flatten(list);
  }
}

//-----------------------------------------------------------------------------
// XWmsServer
//-----------------------------------------------------------------------------
XWmsServer::XWmsServer() : m_strName(kUndefined), m_strTitle(kUndefined) {}

XWmsServer::~XWmsServer() { Clear(); }

void XWmsServer::Clear() {
  for (XWmsLayer* layer : m_Layers) delete layer;
  m_Layers.clear();
  m_Formats.clear();
  m_strName = kUndefined;
  m_strTitle = kUndefined;
}

bool XWmsServer::ReadCapabilities(const std::string& filename, XError* error, bool group) {
  // Cleared first, so a file that cannot be read leaves no layers from the previous one.
  Clear();
  XParserXML parser;
  if (!parser.Parse(filename)) return false;
  std::string root = "/WMT_MS_Capabilities";
  // Version 1.1.1 uses the first root name and 1.3.0 the second.
  if (!parser.FindNode(root)) root = "/WMS_Capabilities";
  if (!parser.FindNode(root)) return false;

  m_strVersion = parser.ReadNode(root + "/version");
  if (parser.FindNode(root + "/Service")) {
    m_strName = parser.ReadNode(root + "/Service/Name");
    m_strTitle = parser.ReadNode(root + "/Service/Title");
  }
  parser.ReadArrayNode(root + "/Capability/Request/GetMap/Format", m_Formats);
  if (m_Formats.empty()) return XErrorError(error, "Aucun format defini", XErrNone);

  std::vector<XParserXML> tops;
  parser.FindAllSubParser(root + "/Capability/Layer", tops);
  for (XParserXML& top : tops) {
    auto* layer = new XWmsLayer;
    // A top layer has no parent to inherit from, so the formats and version are given here and
    // pass down the tree.
    layer->Formats = m_Formats;
    layer->Version = m_strVersion;
    if (!layer->XmlRead(top, 0, nullptr)) {
      delete layer;
      continue;
    }
    // A layer without children goes into the list itself, with its SRS and CRS lists intact and no
    // variants added.
    if (layer->SubLayers().empty()) {
      m_Layers.push_back(layer);
      continue;
    }
    if (group) {
      // The joined name must be in place before CopyFlat takes it.
      layer->GroupName();
      auto* flat = new XWmsLayer;
      flat->CopyFlat(*layer);
      m_Layers.push_back(flat);
    } else {
      layer->Flatten(m_Layers);
    }
    // Frees the whole tree; the flat copies hold values of their own and no pointer into it.
    delete layer;
  }
  return true;
}

uint32_t XWmsServer::NbLayerRows() const {
  uint32_t rows = 0;
  for (const XWmsLayer* layer : m_Layers)
    if (!layer->Name.empty()) rows += std::max<uint32_t>(1, uint32_t(layer->Styles.size()));
  return rows;
}

// Rows must be counted as in NbLayerRows. Named layers with 3, 0 and 2 styles take rows 0 to 2, 3,
// and 4 to 5, so row 5 gives the third layer with firstRow 4, hence style 1. A layer without
// styles yields style index 0 although its Styles is empty, so check before indexing. When the
// result is null, firstRow is not written.
XWmsLayer* XWmsServer::FindLayerRow(uint32_t row, uint32_t& firstRow) const {
  uint32_t first = 0;
  for (XWmsLayer* layer : m_Layers) {
    if (layer->Name.empty()) continue;
    const uint32_t rows = std::max<uint32_t>(1, uint32_t(layer->Styles.size()));
    if (row < first + rows) {
      firstRow = first;
      return layer;
    }
    first += rows;
  }
  return nullptr;
}
