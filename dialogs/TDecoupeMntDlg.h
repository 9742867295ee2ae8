// Stand-in of the terrain-model cut-out export dialog: an empty dialog that keeps the
// data base the main window gives it, until its subsystem builds the real one under
// this name.
#pragma once

#include <QDialog>

class XGeoBase;

class TDecoupeMntDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDecoupeMntDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
      : QDialog(parent, flags) {
    setWindowTitle(tr("Export d'un découpage de MNT"));
  }

  // The data base whose objects give the frames to cut.
  void SetBase(XGeoBase* base) { m_Base = base; }
  XGeoBase* Base() const { return m_Base; }

 private:
  XGeoBase* m_Base = nullptr;
};
