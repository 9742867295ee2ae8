/*
 * Resolves the class of an import and hands over its source.
 */
#include "XFileImport.h"

#include "XGeoMap.h"
#include "XPath.h"

XGeoClass* XFileImportClass(XGeoBase* base, const std::string& path) {
  if (!base) return nullptr;
  XPath p;
  const std::string layerName = p.Name(p.Path(path.c_str()).c_str());
  const std::string className = p.BaseName(path.c_str(), false);
  return base->AddClass(layerName, className);
}

void XFileImportAdd(XGeoBase* base, XGeoMap* source, XGeoMap* parent) {
  if (parent)
    parent->AddObject(source);
  else
    base->AddMap(source);
  // Runs in both cases, so base must not be null even with a parent.
  base->SortClass();
}
