// Stand-in of the municipality and address search panel: a plain widget with the signals, slots and
// setters the main window connects, until its subsystem builds the real one under this name.
// Without a gazetteer it knows no municipality; a test gives it the name to answer.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "XFrame.h"
#include "XGeoVector.h"

class TCommuneDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TCommuneDlg(QWidget* parent = nullptr) : QWidget(parent) {}

  // The gazetteer name ("<INSEE code> <name>") of the municipality nearest to a point of
  // the data projection; empty while no gazetteer is loaded.
  std::string InseeCodeAt(double, double) const { return m_Answer; }
  // The name InseeCodeAt answers wherever it is asked (tests).
  void SetGazetteerAnswer(const std::string& name) { m_Answer = name; }

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgLoadCadastre(QString);
  void sgUpdateSelectionFrame(XFrame*);
  void sgShowFrame();
  void sgHideOutFrame();
  void sgExportRasterData();
  void sgShowAll();

 private:
  std::string m_Answer;
};
