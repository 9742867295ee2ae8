/*
 * Shows the progress of two nested operations and records a cancel request. Range, step, advance
 * and text calls go to the upper or lower pair according to Primary at the moment of the call, so
 * the caller must switch it before calling. Cancelling only sets a flag shared by both levels; the
 * running work stops when it asks CheckCancel and acts on the answer.
 */
#include "TProcessWait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProcessWait::TProcessWait(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_FirstLabel(new QLabel(this)),
      m_SecondLabel(new QLabel(this)),
      m_FirstBar(new QProgressBar(this)),
      m_SecondBar(new QProgressBar(this)),
      m_CancelButton(new QPushButton(QString::fromUtf8("Annuler"), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_FirstLabel);
  layout->addWidget(m_FirstBar);
  layout->addWidget(m_SecondLabel);
  layout->addWidget(m_SecondBar);
  layout->addWidget(m_CancelButton);
  connect(m_CancelButton, &QPushButton::clicked, this, &TProcessWait::Cancel);
}

void TProcessWait::SetRange(int min, int max) {
  QProgressBar* bar = ActiveBar();
  bar->setRange(min, max);
  // Without this, a value still inside the new range would stay: a bar left at 10 would start a 0
  // to 50 run at 10.
  bar->setValue(min);
}

void TProcessWait::SetStep(int s) { (Primary ? m_nFirstStep : m_nSecondStep) = s; }

// QProgressBar ignores a value outside its range, which keeps the last one shown.
void TProcessWait::StepIt() {
  QProgressBar* bar = ActiveBar();
  bar->setValue(bar->value() + (Primary ? m_nFirstStep : m_nSecondStep));
}

// The texts of the platform-free code are UTF-8 (file names come from QFile::encodeName).
void TProcessWait::SetStatus(const char* text) {
  ActiveLabel()->setText(QString::fromUtf8(text != nullptr ? text : ""));
}

void TProcessWait::SetLabel(const QString& text) { ActiveLabel()->setText(text); }

bool TProcessWait::CheckCancel() {
  QCoreApplication::processEvents();
  return cancelled;
}

void TProcessWait::Cancel() { cancelled = true; }

void TProcessWait::reject() { Cancel(); }
