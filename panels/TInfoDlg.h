// The information panel: the result list of the tools and data tests as a sortable
// table, with a mark the user ticks off, the drawn and selectable state of each row's
// object and the row's own columns. A double-click goes to the finding, a click
// switches the mark or the state of the selected rows, and the context menu copies the
// table or turns the positioned findings into labels of a class of their own.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <vector>

#include "TPanelTools.h"
#include "XFrame.h"
#include "XGeoInfo.h"
#include "XGeoVector.h"
#include "XPt2D.h"

class QSortFilterProxyModel;
class QTreeView;
class XGeoBase;
class XGeoClass;
class XGeoMap;

// A flat list: row r is item r of the list. The columns and their titles follow the
// first item; each row's cells come from its own item.
class TInfoItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { ColMark = 0, ColVisible = 1, ColSelectable = 2, ColFirstData = 3 };

  explicit TInfoItemModel(QObject* parent);
  void SetInfo(std::vector<XGeoInfo*>* list) { m_Info = list; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  XGeoInfo* Item(int row) const;
  // Column c >= 3 of the item: column c - 2 of its data, typed by its kind.
  static QVariant DataCell(const XGeoInfo* item, int column);

  std::vector<XGeoInfo*>* m_Info = nullptr;  // not owned
};

class TInfoDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TInfoDlg(QWidget* parent = nullptr);
  void SetBase(XGeoBase* base) { m_Base = base; }
  // Keeps the list and, with one, shows it in a new model.
  void SetInfo(std::vector<XGeoInfo*>* results);
  QTreeView* Tree() const { return m_Tree; }
  QSortFilterProxyModel* Proxy() const { return m_Proxy; }

  QString Title;  // the title of the results shown, given by the window

 public slots:
  // Goes to the finding of the row: the target mark at its position, then the object
  // as selection or, without object, the view centred on the position.
  void SelectObject(QModelIndex index);
  // Column 0, 1 or 2 gives every selected row the opposite of the clicked row's mark,
  // drawn bit or selectable bit.
  void ClickList(QModelIndex index);
  // The columns from 3 on, titles first, rows in the shown order, each value followed
  // by a tab.
  void CopyClipboard();
  // One label per positioned result in the class named after the results' title.
  void CreatePoints();

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateFrame(XFrame*);
  void sgUpdatePosition(double, double);
  void sgUpdateTarget(XPt2D);
  void sgUpdateBase(bool);
  // Comes before the labels are added to the class lists that a render pass walks.
  void sgStopRender();

 private:
  XGeoInfo* ItemAt(const QModelIndex& index) const;
  // The plain source of that name that holds the labels made from results, created
  // and added to the base when there is none.
  XGeoMap* LabelSource(const std::string& name);

  std::vector<XGeoInfo*>* m_Info = nullptr;  // not owned
  XGeoBase* m_Base = nullptr;                // not owned
  TInfoItemModel* m_Model = nullptr;
  QSortFilterProxyModel* m_Proxy = nullptr;
  QTreeView* m_Tree = nullptr;
  XFrame m_Frame;  // the frame of the last sgUpdateFrame, alive during the emission
};
