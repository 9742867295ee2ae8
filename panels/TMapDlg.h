// The maps panel: the sources of the data base as a tree, each with its number of
// entries and its drawn and selectable state, and under a group source the sources it
// holds. A click on a state icon switches the whole source; the window's Copy command
// copies the tree as indented tab-separated lines.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QWidget>

#include <unordered_map>
#include <vector>

#include "TPanelTools.h"
#include "XFrame.h"

class QTreeView;
class XGeoBase;
class XGeoMap;

// The tree of the sources, taken when the model is built: the shown tree changes only
// with a new model, while the counts and the icons are read from the sources at each
// paint. Every index carries its source as internal pointer.
class TMapItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TMapItemModel(QObject* parent);
  // Takes the tree of the base's sources: the top-level sources in base order, the
  // sub-maps of each in list order.
  void SetBase(XGeoBase* base);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The source an index shows; null for an invalid index.
  static XGeoMap* Source(const QModelIndex& index);

 private:
  XGeoBase* m_Base = nullptr;                           // not owned
  std::vector<XGeoMap*> m_Top;                          // the base's sources
  std::vector<std::vector<XGeoMap*>> m_Children;        // the sub-maps of each
  std::unordered_map<const XGeoMap*, int> m_ParentRow;  // -1 for a top-level source
};

class TMapDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TMapDlg(QWidget* parent = nullptr);
  // Keeps the base and, with one, shows its sources in a new model.
  void SetBase(XGeoBase* base);
  QTreeView* Tree() const { return m_Tree; }

 public slots:
  // The sources and their sub-maps as lines "name\t\tcount\n" and "\tname\tcount\n",
  // whether the tree shows them expanded or not; nothing without a base.
  void CopyClipboard();
  // Column 2 switches the clicked source's drawn bit (and its objects'), column 3 its
  // selectable bit; the other columns do nothing.
  void ClickList(QModelIndex index);

 signals:
  void sgUpdateFrame(XFrame*);

 private:
  XGeoBase* m_Base = nullptr;  // not owned
  QTreeView* m_Tree = nullptr;
  XFrame m_Frame;  // the frame of the last sgUpdateFrame, alive during the emission
};
