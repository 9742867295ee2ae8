// Stand-in of the KML export dialog: an empty dialog that keeps the data base and the
// main window's selection list it is given, until its subsystem builds the real one
// under this name.
#pragma once

#include <QDialog>

#include <vector>

class XGeoBase;
class XGeoVector;

class TExportKmlDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TExportKmlDlg(QWidget* parent = nullptr) : QDialog(parent) {
    setWindowTitle(tr("Export KML"));
  }

  // The data base exported whole, and the selection list exported on its own.
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetSelection(std::vector<XGeoVector*>* selection) { m_Selection = selection; }
  XGeoBase* Base() const { return m_Base; }
  std::vector<XGeoVector*>* Selection() const { return m_Selection; }

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XGeoVector*>* m_Selection = nullptr;
};
