// Helpers of the maps, data-base, representation and results panel tests: small data
// bases of labels, clicks at a cell's centre, the icon a cell shows, and a catcher of
// the frames the panels emit (a frame passed by pointer lives only during the emission).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QTest>
#include <QTreeView>

#include <string>
#include <vector>

#include "XFrame.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLabel.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"

namespace vtest {

// A label at (x, y), listed by the class and held by the source.
inline XGeoLabel* AddLabel(XGeoMap* source, XGeoClass* cls, double x, double y,
                           const std::string& text = "") {
  auto* label = new XGeoLabel();
  label->Bounds = XFrame(x, y, x, y);
  label->LabelText = text;
  if (cls != nullptr) {
    label->OwnerClass = cls;
    cls->AddVector(label);
  }
  source->AddObject(label);
  return label;
}

// A source of count labels along a line from (x, y), in the class layer/name when one is
// named; the source is not yet in a base.
inline XGeoMap* MakeSource(const std::string& name, int count, XGeoClass* cls = nullptr,
                           double x = 0., double y = 0.) {
  auto* source = new XGeoMap(name);
  for (int i = 0; i < count; i++) AddLabel(source, cls, x + i, y + i);
  return source;
}

// Presses and releases the left button at the centre of the cell, as a user would.
inline void ClickCell(QAbstractItemView* view, const QModelIndex& index,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

inline void DoubleClickCell(QAbstractItemView* view, const QModelIndex& index) {
  view->scrollTo(index);
  const QPoint at = view->visualRect(index).center();
  // A double-click comes after a first click, as the toolkit delivers it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The decoration of a cell is the compiled-in icon of that path.
inline bool ShowsIcon(const QVariant& decoration, const char* path) {
  if (!decoration.canConvert<QIcon>()) return false;
  const QImage shown = decoration.value<QIcon>().pixmap(32, 15).toImage();
  const QImage expected = QIcon(QString::fromLatin1(path)).pixmap(32, 15).toImage();
  return !expected.isNull() && shown == expected;
}

inline QString ClipboardText() { return QApplication::clipboard()->text(); }
inline void SetClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

// The frames received through a panel's sgUpdateFrame, copied during the emission.
struct FrameCatcher : QObject {
  template <class Panel>
  explicit FrameCatcher(Panel* panel) {
    connect(panel, &Panel::sgUpdateFrame, this, [this](XFrame* f) { frames.push_back(*f); });
  }
  std::vector<XFrame> frames;
};

// A panel shown on its own over a base of the test's, read through the tree's model.
template <class Panel>
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.resize(500, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }

  QAbstractItemModel* Model() { return panel.Tree()->model(); }
  QModelIndex Row(int row, const QModelIndex& parent = QModelIndex(), int column = 0) {
    return Model()->index(row, column, parent);
  }

  XGeoBase base;
  Panel panel;
};

inline bool SameFrame(const XFrame& a, const XFrame& b) {
  return a.Xmin == b.Xmin && a.Ymin == b.Ymin && a.Xmax == b.Xmax && a.Ymax == b.Ymax;
}

}  // namespace vtest
