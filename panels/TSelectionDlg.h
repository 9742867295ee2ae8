// The selection panel: the main window's selected objects, one row each with its state
// icons, its class and its name, and below them the selection frame, edited as two
// corners or as a corner with a width and a height, rounded to whole kilometres, moved by
// a tenth of its size and shown in the map view.
#pragma once

#include <QAbstractItemModel>
#include <QWidget>

#include <vector>

#include "TPanelTools.h"
#include "XFrame.h"
#include "XGeoVector.h"
#include "XPt2D.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSortFilterProxyModel;
class QTreeView;
class XGeoBase;

class TSelectionItemModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TSelectionItemModel(QObject* parent);
  // The list, which must outlive the model; none shows no row.
  void SetSelection(std::vector<XGeoVector*>* selection) { m_Selection = selection; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<XGeoVector*>* m_Selection = nullptr;
};

class TSelectionDlg : public QWidget {
  Q_OBJECT

 public:
  TSelectionDlg();
  void SetBase(XGeoBase* base) { m_Base = base; }
  // Shows the list (the main window's, which outlives the panel's model).
  void SetSelection(std::vector<XGeoVector*>* selection);
  // Shows a frame in the fields; emits nothing.
  void SetFrame(const XFrame& frame);
  // The frame the fields describe.
  XFrame GetFrame() const;

  // What the tests look at.
  QTreeView* Tree() const { return m_Tree; }
  QDoubleSpinBox* Field(int i) const { return m_Fields[i]; }
  QLabel* SecondLabel() const { return m_SecondLabel; }
  QLabel* ThirdLabel() const { return m_ThirdLabel; }
  QCheckBox* WidthHeight() const { return m_WidthHeight; }

 public slots:
  void SelectObject(const QModelIndex& index);
  void ClickList(const QModelIndex& index);
  void ChangeRepres();
  void DeleteRepres();
  void ShowFrame();
  void RoundKm();
  void UpdateWH(bool checked);
  void UpdateFrame();
  void GoLeft() { Translate(0.1, 0., 0., 0.); }
  void GoRight() { Translate(0., 0.1, 0., 0.); }
  void GoUp() { Translate(0., 0., 0.1, 0.); }
  void GoDown() { Translate(0., 0., 0., 0.1); }
  void Translate(double left, double right, double up, double down);

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateFrame(XFrame*);
  void sgShowFrame();
  void sgUpdateSelectionFrame(XFrame*);
  void sgCenterView(XPt2D);
  // Before an object's own style is replaced: the window stops its render pass.
  void sgStopRender();

 private:
  // Sends the frame to the view, then shows it in the fields.
  void SendFrame(XFrame frame, bool show);
  void BaseChanged(const XFrame& frame);

  XGeoBase* m_Base = nullptr;
  std::vector<XGeoVector*>* m_Selection = nullptr;
  bool m_bFillGuard = true;  // false while SetFrame fills the fields
  QSortFilterProxyModel* m_Proxy = nullptr;
  QTreeView* m_Tree = nullptr;
  QDoubleSpinBox* m_Fields[4] = {nullptr, nullptr, nullptr, nullptr};
  QLabel* m_SecondLabel = nullptr;
  QLabel* m_ThirdLabel = nullptr;
  QCheckBox* m_WidthHeight = nullptr;
};
