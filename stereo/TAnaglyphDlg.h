// Stand-in of the stereo anaglyph window: a plain widget with the signals, slots and setters the
// main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "XAnnotation.h"
#include "XFrame.h"
#include "XPt2D.h"

class XGeoBase;
class XGeoVector;

class TAnaglyphDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TAnaglyphDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetAnnotations(std::vector<XAnnotation*>* list) { m_Annotations = list; }

 public slots:
  void GoTo(double, double) {}

 signals:
  void sgUpdateTarget(XPt2D);
  void sgUpdateCoord(const QString&);
  void sgUpdateFrame(XFrame*);
  void sgUpdateAnnotation();
  void sgCenterView(XPt2D);

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XAnnotation*>* m_Annotations = nullptr;
};
