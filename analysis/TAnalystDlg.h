// Stand-in of the thematic analysis panel: a plain widget with the signals, slots and setters the
// main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <vector>

#include "XFrame.h"

#include "XGeoAnalyst.h"

class XGeoBase;

Q_DECLARE_OPAQUE_POINTER(XGeoAnalyst*)

class TAnalystDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TAnalystDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetAnalystList(std::vector<XGeoAnalyst*>* analysts) { m_Analysts = analysts; }
  void UpdateBase() {}

 signals:
  void sgUpdateFrame(XFrame*);
  void sgOpenAnalystFile(QString);
  void sgRunAnalyst(XGeoAnalyst*);

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XGeoAnalyst*>* m_Analysts = nullptr;
};
