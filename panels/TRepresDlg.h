// The representation panel: the style table of the open project, one row per class in
// drawing order, with its drawn and selectable state, name, line width, pen and fill
// colours and transparency, and the style editor under it. Double-clicks edit one
// value in place, the editor edits the style of the selected classes, and the context
// menu changes their drawing order, merges classes of the same name or deletes them.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <QWidget>

#include "TPanelTools.h"
#include "TViewMetaTypes.h"
#include "XFrame.h"

class QTreeView;
class TRepresWidget;
class XGeoBase;
class XGeoClass;
class XGeoRepres;

// A flat list: row r is the class at place r of the base's drawing order, read afresh
// at every request.
class TRepresItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column {
    ColVisible = 0,
    ColSelectable = 1,
    ColName = 2,
    ColWidth = 3,
    ColPen = 4,
    ColFill = 5,
    ColTransparency = 6,
    ColumnCount = 7
  };

  explicit TRepresItemModel(QObject* parent);
  void SetBase(XGeoBase* base) { m_Base = base; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  XGeoBase* m_Base = nullptr;  // not owned
};

class TRepresDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TRepresDlg(QWidget* parent = nullptr);
  // Keeps the base and, with one, shows its classes in a new model.
  void SetBase(XGeoBase* base);
  QTreeView* Tree() const { return m_Tree; }
  TRepresWidget* Editor() const { return m_Editor; }

 public slots:
  // Shows the clicked class's style in the editor; in column 0 or 1 gives every
  // selected class the opposite of the clicked class's drawn or selectable bit.
  void ClickList(QModelIndex index);
  // Edits the width, pen or fill colour or transparency of the clicked class.
  void DoubleClickList(QModelIndex index);
  // The editor's style goes to every selected class, each keeping its name.
  void UpdateRepres(XGeoRepres* repres);
  void UpdateWidgets(XGeoRepres* repres);
  void SetPenColor();
  void SetFillColor();
  // Moves the selected classes in the drawing order: 10 to the front, 1 one step
  // forward, -1 one step backward, any other value to the back.
  void ChangeDepth(int d);
  void GoFront() { ChangeDepth(10); }
  void GoForward() { ChangeDepth(1); }
  void GoBackward() { ChangeDepth(-1); }
  void GoBack() { ChangeDepth(-10); }
  // Asks the window to remove every selected class.
  void Delete();
  // Gathers the objects of the selected classes of the same name into the first of them
  // and asks the window to remove the others.
  void Merge();

 signals:
  void sgUpdateFrame(XFrame*);
  void sgUpdateBase(bool);
  void sgRemoveClass(XGeoClass*);
  // Comes before the class lists change under a render pass (a merge, a new drawing
  // order), so that the window stops the pass first.
  void sgStopRender();

 private:
  // The classes of the rows selected in column 0, in the selection's order.
  std::vector<XGeoClass*> SelectedClasses() const;
  XGeoClass* ClassAt(const QModelIndex& index) const;
  // Counts a change of the base and emits its frame.
  void Changed();
  // Clears the selection and gives the tree the focus, after a command on the selection.
  void EndCommand();

  XGeoBase* m_Base = nullptr;  // not owned
  QTreeView* m_Tree = nullptr;
  TRepresWidget* m_Editor = nullptr;
  XFrame m_Frame;  // the frame of the last sgUpdateFrame, alive during the emission
};
