// The steps every single-file import shares once its source has read the file: the
// objects go into the class named after the file (without extension) in the layer
// named after the file's folder, and the source joins the parent map of a folder
// import or, without one, the data base, whose drawing order is then rebuilt.
#pragma once

#include <memory>
#include <string>

#include "XGeoBase.h"

class XGeoClass;
class XGeoMap;

// The layer and class that a file of that path imports into (found or created).
XGeoClass* XFileImportClass(XGeoBase* base, const std::string& path);
// Adds the source to the parent map, or to the base without one; then SortClass.
void XFileImportAdd(XGeoBase* base, XGeoMap* source, XGeoMap* parent);

// The whole sequence for a source that reads the file into classes of the base itself
// (its Read(path, base, error)): a new source reads the file, then joins the parent or
// the base. False, the source deleted, when the file cannot be read.
template <class Source>
bool XFileImportInto(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  if (!base) return false;
  std::unique_ptr<Source> source(new Source);
  if (!source->Read(path.c_str(), base, nullptr)) return false;
  XFileImportAdd(base, source.release(), parent);
  return true;
}

// The whole sequence for a source already read: its SetClass puts its objects into the
// class. The class, or null (the source then deleted) when none can be had.
template <class Source>
XGeoClass* XFileImport(XGeoBase* base, const std::string& path, std::unique_ptr<Source> source,
                       XGeoMap* parent) {
  XGeoClass* cls = XFileImportClass(base, path);
  if (!cls) return nullptr;
  source->SetClass(cls);
  XFileImportAdd(base, source.release(), parent);
  return cls;
}
