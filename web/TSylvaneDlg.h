// Stand-in of the portal overview panel: a plain widget with the signals, slots and setters the
// main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include <vector>

#include "XAnnotation.h"

class XGeoBase;

class TSylvaneDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TSylvaneDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void InitGeoBase(XGeoBase*) {}
  void SetAnnotations(std::vector<XAnnotation*>* list) { m_Annotations = list; }

 private:
  std::vector<XAnnotation*>* m_Annotations = nullptr;
};
