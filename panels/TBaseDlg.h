// The data-base panel: the layers of the data base with their classes under them, the
// number of objects of each and their drawn and selectable state, which a click on the
// state icons switches. The tree copies itself to the clipboard as indented lines.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QWidget>

#include "TPanelTools.h"
#include "XFrame.h"

class QTreeView;
class XGeoBase;
class XGeoObject;

// Layers at the top, in base order, their classes under them; every index carries its
// layer or class as internal pointer.
class TBaseItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TBaseItemModel(QObject* parent);
  void SetBase(XGeoBase* base) { m_Base = base; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The layer or class an index shows; null for an invalid index.
  static XGeoObject* Object(const QModelIndex& index);

 private:
  XGeoBase* m_Base = nullptr;  // not owned
};

class TBaseDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TBaseDlg(QWidget* parent = nullptr);
  // Keeps the base and, with one, shows it in a new model.
  void SetBase(XGeoBase* base);
  QTreeView* Tree() const { return m_Tree; }

 public slots:
  // Column 2 switches the clicked layer's or class's drawn bit, column 3 its selectable
  // bit, and nothing else: a layer's classes keep their own bits.
  void ClickList(QModelIndex index);
  // Each layer as "name\t\tcount\n", then each of its classes as "\tname\tcount\n".
  void CopyClipboard();

 signals:
  void sgUpdateFrame(XFrame*);

 private:
  XGeoBase* m_Base = nullptr;  // not owned
  QTreeView* m_Tree = nullptr;
  XFrame m_Frame;  // the frame of the last sgUpdateFrame, alive during the emission
};
