/*
 * Walks the drawn layers of a base and hands each class to the writer of the format, together with
 * the layer's folder path. Paths are only composed here; no folder is created.
 */
#include "XClassExport.h"

#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XPath.h"
#include "XWait.h"

std::string XClassExport::LayerFolder(const std::string& folder, const XGeoLayer* layer) {
  return folder + "/" + XPath::NameComponent(layer->Name());
}

std::string XClassExport::ClassStem(const std::string& layerFolder, const XGeoClass* cls) {
  return layerFolder + "/" + XPath::NameComponent(cls->Name());
}

bool XClassExport::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                               bool visibleOnly, const ClassWriter& writer,
                               std::vector<std::string>* failed) {
  // No base means nothing to export, which is a success: false is reserved for a cancel.
  if (base == nullptr) return true;
  if (wait != nullptr) wait->SetRange(0, static_cast<int>(base->NbClass()));
  for (XGeoLayer* layer : base->Layers) {
    if (!layer->IsVisible()) continue;
    const std::string layerFolder = LayerFolder(folder, layer);
    for (XGeoClass* cls : layer->Classes) {
      if (wait != nullptr) wait->SetStatus(("Export de la classe " + cls->Name()).c_str());
      if (!visibleOnly || cls->IsVisible()) {
        if (!writer(cls, layerFolder) && failed != nullptr)
          failed->push_back(ClassStem(layerFolder, cls));
      }
      if (wait != nullptr) {
        wait->StepIt();
        // Checked after the step, so no class is left half written; a cancel seen after the last
        // class still returns false.
        if (wait->CheckCancel()) return false;
      }
    }
  }
  return true;
}
