// The non-modal dialog of the road routing tool: it picks the road class, an optional
// class of destination nodes and one of turn restrictions, the five road attributes
// and the search parameters; "Calculer" computes, for each selected object, the
// cheapest routes (one navigator source per object, its routes in a result class of
// the layer "Navigation"), and "ID Tronçons" labels both ends of every road with its
// initial and final node numbers.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleValidator;
class QLineEdit;
class QShowEvent;
class XError;
class XGeoBase;
class XGeoClass;
class XGeoMap;
class XGeoVector;
class XPt2D;

class TNavigatorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TNavigatorDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~TNavigatorDlg() override;

  // Stores the base and the log (handed to each navigator) and fills the pickers.
  void SetBase(XGeoBase* base, XError* log);

  // Rotation of a label along the segment from a to b, in degrees counter-clockwise: a
  // multiple of 10, so that the text runs along the segment and never upside down; 0
  // for a segment of zero length.
  static uint16_t LabelRotation(const XPt2D& a, const XPt2D& b);

  // The main window's list of selected objects, the start objects; not owned, may be
  // null.
  std::vector<XGeoVector*>* Selection = nullptr;

 signals:
  // Emitted with false after a computation or a labelling: the main window refreshes.
  void sgUpdateBase(bool);
  // Emitted before the end labels of a previous "ID Tronçons" are deleted while the
  // selection list holds one of them: the main window clears its selection.
  void sgClearSelection();

 public slots:
  // Fills the attribute pickers from the first object of the chosen road class.
  void UpdateClasseRoute(int);
  void Compute();
  void LabelId();

 protected:
  // Refills the pickers when the base's classes changed while the dialog was hidden.
  void showEvent(QShowEvent* event) override;

 private:
  // The first class of the base's drawing order with that name; null when none.
  XGeoClass* FindClass(const QString& name) const;
  // Warns "Pas de routes trouvées !".
  void NoRoads();
  // The source of the end labels, emptied (its labels deleted, the selection cleared
  // first when it holds one), or a new one added to the base.
  XGeoMap* FreshLabelSource();

  XGeoBase* m_Base = nullptr;
  XError* m_Log = nullptr;
  QComboBox* m_RoadClass;
  QComboBox* m_NodeClass;
  QComboBox* m_RestrictionClass;
  QComboBox* m_Cost;
  QComboBox* m_RoadNumber;
  QComboBox* m_InitialNode;
  QComboBox* m_FinalNode;
  QComboBox* m_Direction;
  QLineEdit* m_ResultClass;
  QLineEdit* m_MaxCost;
  QLineEdit* m_SnapDistance;
  QLineEdit* m_MaxSpeed;
  QCheckBox* m_Straight;
  QDoubleValidator* m_Validator;
};
