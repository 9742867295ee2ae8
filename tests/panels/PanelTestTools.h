// An in-memory base for the panel tests: objects with attribute lists that count their
// reads, in classes of layers, from sources that may mark their texts as UTF-8.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "TreePanelTestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoVector.h"

namespace ptest {

// An object of a fixed frame whose attribute list comes from memory; reads counts the
// calls of ReadAttributes.
class AttrObject : public XGeoVector {
 public:
  AttrObject(const XFrame& frame, std::vector<std::string> attributes, int* reads = nullptr)
      : m_Attributes(std::move(attributes)), m_Reads(reads) {
    Bounds = frame;
  }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    if (m_Reads != nullptr) (*m_Reads)++;
    list = m_Attributes;
    return true;
  }
  XGeoMap* Map() const override { return map; }
  std::string Name() const override { return name; }
  uint32_t NbPt() const override { return points; }
  uint32_t NbPart() const override { return parts; }

  XGeoMap* map = nullptr;
  std::string name;
  uint32_t points = 1;
  uint32_t parts = 1;

 private:
  std::vector<std::string> m_Attributes;
  int* m_Reads;
};

// A base whose objects live as long as it does.
struct PanelBase {
  XGeoBase base;
  std::vector<std::unique_ptr<XGeoVector>> objects;
  std::vector<std::unique_ptr<XGeoMap>> maps;

  XGeoMap* Source(bool utf8) {
    maps.push_back(std::make_unique<XGeoMap>());
    maps.back()->Utf8 = utf8;
    return maps.back().get();
  }
  // Adds the object to the class of that layer, widening the frames.
  AttrObject* Add(XGeoClass* cls, const XFrame& frame, std::vector<std::string> attributes,
                  int* reads = nullptr) {
    auto object = std::make_unique<AttrObject>(frame, std::move(attributes), reads);
    AttrObject* raw = object.get();
    cls->AddVector(raw);
    raw->OwnerClass = cls;
    objects.push_back(std::move(object));
    base.Bounds.Union(cls->Frame());
    return raw;
  }
  XGeoClass* Class(const std::string& layer, const std::string& name) {
    XGeoClass* cls = base.AddClass(layer, name);
    base.SortClass();
    return cls;
  }
};

// Clicks and double-clicks the cell of the tree's model (the proxy) at (row, column).
inline void ClickCell(QTreeView* tree, int row, int column,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  vtest::ClickCell(tree, tree->model()->index(row, column), modifiers);
}
inline void DoubleClickCell(QTreeView* tree, int row, int column) {
  vtest::DoubleClickCell(tree, tree->model()->index(row, column));
}

// The display value of a cell of the tree's model (the proxy).
inline QVariant Cell(QTreeView* tree, int row, int column) {
  return tree->model()->index(row, column).data();
}

}  // namespace ptest
