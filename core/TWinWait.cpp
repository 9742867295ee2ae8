#include "TWinWait.h"

#include <utility>

namespace {
TWinWait::Observer& TestObserver() {
  static TWinWait::Observer observer;
  return observer;
}
}  // namespace

void TWinWait::SetTestObserver(Observer observer) { TestObserver() = std::move(observer); }

void TWinWait::Notify(Event event) {
  if (TestObserver()) TestObserver()(*this, event);
}

TWinWait::TWinWait(QWidget* parent, Qt::WindowFlags flags)
    : m_Dialog(QString::fromLatin1("Traitement en cours"), QString::fromLatin1("Annuler"), 0, 100,
               parent, flags) {
  cancelled = false;
  m_Dialog.setRange(0, 100);
  m_Dialog.setValue(0);
  m_nIncrement = 1;
  m_Dialog.setMinimumDuration(0);
  m_Dialog.setWindowModality(Qt::WindowModal);
}

TWinWait::~TWinWait() = default;

void TWinWait::SetRange(int min, int max) {
  m_Dialog.setRange(min, max);
  m_Dialog.setValue(min);
  Notify(Event::Range);
}

void TWinWait::SetStep(int s) { m_nIncrement = s; }

// A value change on a modal dialog lets Qt process pending events, which is how a
// press on the cancel button is seen between steps.
void TWinWait::StepIt() {
  m_Dialog.setValue(m_Dialog.value() + m_nIncrement);
  Notify(Event::Step);
}

void TWinWait::SetStatus(const char* text) {
  m_Dialog.setLabelText(QString::fromUtf8(text != nullptr ? text : ""));
  Notify(Event::Label);
}

void TWinWait::SetLabel(const QString& text) {
  m_Dialog.setLabelText(text);
  Notify(Event::Label);
}

// The answer is latched: the dialog forgets its cancelled state when it resets itself
// at the maximum, the command must not.
bool TWinWait::CheckCancel() {
  if (cancelled) return true;
  if (m_Dialog.wasCanceled()) cancelled = true;
  return cancelled;
}
