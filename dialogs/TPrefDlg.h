// Stand-in of the preferences dialog: "Annuler" and "Appliquer" without pages, with the
// two signals the main window connects, until its subsystem builds the real one under
// this name.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

class TPrefDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TPrefDlg(QWidget* parent = nullptr) : QDialog(parent) {
    setWindowTitle(tr("Préférences"));
    auto* cancel = new QPushButton(tr("Annuler"), this);
    auto* apply = new QPushButton(tr("Appliquer"), this);
    auto* buttons = new QHBoxLayout(this);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  }

 public slots:
  // What the display and internet pages ask for after a change.
  void UpdateBase() { emit sgUpdateBase(true); }
  void UpdateProxy() { emit sgUpdateProxy(); }

 signals:
  void sgUpdateBase(bool);
  void sgUpdateProxy();
};
