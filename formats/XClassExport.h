// The class export loop shared by every format that writes one file set per class
// (Shapefile, MIF/MID, Geoconcept, KML, CSV, GeoJSON): one folder per drawn layer under
// the chosen folder, one file set per class in it.
//
// A format passes its class writer, which writes the class's files into the layer
// folder and names them with ClassStem:
//
//   XClassExport::ConvertBase(base, folder, wait, visibleOnly,
//                             [&](XGeoClass* cls, const std::string& layerFolder) {
//                               return WriteClass(cls, XClassExport::ClassStem(layerFolder, cls)
//                                                          + ".kml");
//                             },
//                             failed);
//
// The export dialogs create the layer folders beforehand, each at LayerFolder of a
// drawn layer, and report the entries of the failure list they pass. Layer and class
// names are data: they become one path component each (XPath::NameComponent), so that
// no name leaves the chosen folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

class XGeoBase;
class XGeoClass;
class XGeoLayer;
class XWait;

class XClassExport {
 public:
  // Writes the files of one class into the layer folder; false when they could not be
  // written.
  using ClassWriter = std::function<bool(XGeoClass* cls, const std::string& layerFolder)>;

  // The folder of a layer's files: folder, "/", the layer's name as one component.
  static std::string LayerFolder(const std::string& folder, const XGeoLayer* layer);
  // The path of a class's files without their extension: layer folder, "/", the
  // class's name as one component.
  static std::string ClassStem(const std::string& layerFolder, const XGeoClass* cls);

  // Writes every class of every drawn layer, in layer order and class order. With a
  // progress interface: the range 0 to the size of the base's flat class list, then
  // for each class of a drawn layer the status "Export de la classe <name>", the class
  // written (unless visibleOnly is set and the class is not drawn), one step, and a
  // cancel check. Classes of layers that are not drawn are skipped without a step.
  // A class whose writer fails is added to failed (when given) as its ClassStem, and
  // the export goes on. False only when the user cancelled, right after the class in
  // hand.
  static bool ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait, bool visibleOnly,
                          const ClassWriter& writer, std::vector<std::string>* failed = nullptr);
  // The same loop for a format's converter, whose ConvertClass (class, layer folder)
  // is the class writer and whose VisibleOnly option is the flag.
  template <class Converter>
  static bool ConvertBase(Converter& converter, XGeoBase* base, const std::string& folder,
                          XWait* wait, std::vector<std::string>* failed) {
    return ConvertBase(
        base, folder, wait, converter.VisibleOnly,
        [&converter](XGeoClass* cls, const std::string& layerFolder) {
          return converter.ConvertClass(cls, layerFolder);
        },
        failed);
  }
};
