// Progress dialog of the two-level batch commands: an upper label and bar follow the
// outer loop (files, classes, tiles), a lower pair the inner operation, which reports
// through XWait like any other. Every XWait call goes to the pair chosen by Primary;
// the caller sets Primary to false around each inner call:
//
//   TProcessWait wait(this);
//   wait.SetRange(0, n);
//   wait.setModal(true);
//   wait.show();
//   for each item: wait.SetStatus(name); wait.Primary = false; Run(item, &wait);
//                  wait.Primary = true; wait.StepIt(); if (wait.CheckCancel()) break;
//
// Cancelling ("Annuler", Escape or the close button) is final for both levels. The
// dialog never hides itself on a cancel: it stays up until its owner destroys it, so
// an operation can never go on unseen and out of reach.
#pragma once

#include <QDialog>

#include "XWait.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TProcessWait : public QDialog, public XWait {
  Q_OBJECT

 public:
  explicit TProcessWait(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // The active bar gets the range and the value min.
  void SetRange(int min, int max) override;
  // The step of the active pair.
  void SetStep(int step) override;
  // The active bar advances by its pair's step; a value beyond its range is not shown,
  // the bar keeps its last value.
  void StepIt() override;
  // The active label shows the UTF-8 text.
  void SetStatus(const char* text) override;
  virtual void SetLabel(const QString& text);
  // Delivers the pending events of the GUI thread (a click on "Annuler", repaints),
  // then answers whether the dialog was cancelled.
  bool CheckCancel() override;

  bool Primary = true;  // true: the upper pair is active

 public slots:
  void Cancel() override;
  // Escape and the close button cancel; the dialog stays shown.
  void reject() override;

 private:
  QLabel* ActiveLabel() const { return Primary ? m_FirstLabel : m_SecondLabel; }
  QProgressBar* ActiveBar() const { return Primary ? m_FirstBar : m_SecondBar; }

  QLabel* m_FirstLabel;
  QLabel* m_SecondLabel;
  QProgressBar* m_FirstBar;
  QProgressBar* m_SecondBar;
  QPushButton* m_CancelButton;
  int m_nFirstStep = 1;
  int m_nSecondStep = 1;
};
