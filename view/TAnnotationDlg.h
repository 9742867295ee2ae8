// The annotation panel: the map view's annotations in a sortable table (visibility,
// selectability, name, width, line and fill colours, transparency, drawing order), with
// the style and the attributes of the selected ones below it, a context menu that
// changes their drawing order or deletes them, and double-clicks that edit one value.
// The panel never owns an annotation: it reads and writes the view's list through a
// pointer and asks the view, by signals, to select, centre, repaint and delete. Every
// change it writes into the annotations is announced by sgAnnotationsModified(), so
// that the view offers to save them.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QModelIndex>
#include <QWidget>

#include <string>
#include <vector>

#include "TViewMetaTypes.h"
#include "XAnnotation.h"
#include "XFrame.h"
#include "XPt2D.h"

class QSortFilterProxyModel;
class QTreeView;
class TAttribWidget;
class TRepresWidget;
class XGeoVector;

// The rows of the table: the annotations of the list in list order, eight columns. The
// annotation of a row is carried in the user role.
class TAnnotationItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column {
    ColVisible = 0,
    ColSelectable = 1,
    ColName = 2,
    ColSize = 3,
    ColPen = 4,
    ColFill = 5,
    ColTransparency = 6,
    ColOrder = 7,
    ColumnCount = 8
  };

  TAnnotationItemModel(std::vector<XAnnotation*>* list, QObject* parent);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The name column takes the annotation's text (as Latin-1) and announces the row
  // changed and the text edited; the other columns are not edited here.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void SetAnnotations(std::vector<XAnnotation*>* list) { m_Annotations = list; }
  // The annotation of a row of the model, null beyond the list.
  XAnnotation* Annotation(int row) const;
  // Tells the views that these rows changed (every column), so that a sorted view
  // sorts them again.
  void RowsChanged(int first, int last);

 signals:
  // The user typed a new name (a text, for a text annotation) in the table.
  void sgTextEdited();

 private:
  std::vector<XAnnotation*>* m_Annotations = nullptr;  // not owned
};

class TAnnotationDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TAnnotationDlg(QWidget* parent = nullptr);
  // Cuts the children's signals first: an editor still open commits its text while
  // the children are deleted, and the panel is no longer there to take it.
  ~TAnnotationDlg() override;

  // The view's annotation list (not owned); it rebuilds the table. Null does nothing.
  void SetAnnotations(std::vector<XAnnotation*>* list);

 signals:
  void sgSelectAnnotation(XAnnotation*, XPt2D);
  void sgUpdateFrame(XFrame*);
  void sgCenterView(XPt2D);
  void sgDeleteAnnotation();
  // The panel changed the annotations (name, visibility, selectability, style,
  // attributes or order).
  void sgAnnotationsModified();

 public slots:
  // The view's list changed: rebuilds the table; a freshly drawn annotation (the last
  // of the list, still without attributes) takes the values of the attribute form.
  void UpdateAnnotation();
  // Shows the row, the style and the attributes of the object when it is one of the
  // annotations.
  void Update(XGeoVector* object);
  void ClickList(QModelIndex index);
  void DoubleClickList(QModelIndex index);
  // The style editor's result: into the selected annotations, or into the program-wide
  // default (the style of the first annotation drawn into an empty list) when none is.
  void UpdateRepres(XGeoRepres* repres);
  // The attribute form's result, into the selected annotations.
  void UpdateAttribut(std::vector<std::string>* values);
  void SetPenColor();
  void SetFillColor();
  void UpdateWidgets(XGeoRepres* repres);
  void UpdateAttWidgets(std::vector<std::string>* values);
  // Moves the selected annotations in the drawing order: 10 in front of all, 1 one
  // step forward, -1 one step backward, anything else behind all.
  void ChangeDepth(int direction);
  void GoFront() { ChangeDepth(10); }
  void GoForward() { ChangeDepth(1); }
  void GoBackward() { ChangeDepth(-1); }
  void GoBack() { ChangeDepth(-10); }
  // Asks the view to delete the selected annotations, one after the other.
  void Delete();

 private:
  // The selected rows as displayed (column 0, in the selection model's order).
  QModelIndexList SelectedRows() const;
  XAnnotation* AnnotationAt(const QModelIndex& proxyIndex) const;
  // Repaints the row of the annotation in every view of the table.
  void RowChanged(XAnnotation* annotation);
  // Emits sgUpdateFrame with a copy of the annotation's frame, valid until the next.
  void EmitFrame(XAnnotation* annotation);

  std::vector<XAnnotation*>* m_Annotations = nullptr;  // not owned
  TAnnotationItemModel* m_Model = nullptr;             // child, replaced on each rebuild
  QSortFilterProxyModel* m_Proxy = nullptr;
  QTreeView* m_List = nullptr;
  TRepresWidget* m_Repres = nullptr;
  TAttribWidget* m_Attributes = nullptr;
  XFrame m_Frame;
};
