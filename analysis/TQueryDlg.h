// Stand-in of the query panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <vector>

#include "XFrame.h"
#include "XGeoVector.h"

#include "XGeoQuery.h"

class XGeoBase;

Q_DECLARE_OPAQUE_POINTER(XGeoQuery*)

class TQueryDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TQueryDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetQueryList(std::vector<XGeoQuery*>* queries) { m_Queries = queries; }
  void UpdateBase() {}

 signals:
  void sgUpdateFrame(XFrame*);
  void sgUpdateSelectionList(std::vector<XGeoVector*>*);
  void sgOpenQueryFile(QString);
  void sgRunQuery(XGeoQuery*);

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XGeoQuery*>* m_Queries = nullptr;
};
