/*
 * Answers modal dialogs from a polling timer, because the code that opens one blocks in the
 * dialog's event loop, where timers still fire. Arm does the polling; AnswerNext calls it for a
 * single answer, while ArmFrom chains a list so that finding one dialog arms the answer to the
 * next. The timer and the caller share a DialogSeen, filled by Record and then by the answer. The
 * ready-made answers reject a dialog of a type they can't handle, so the blocked call returns
 * instead of hanging.
 */
#include "DialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace vtest {

namespace {

// The parent of the armed answers' timers.
QObject* Armed() {
  // The first call needs a live QApplication, which then owns this object.
  static QObject* armed = new QObject(qApp);
  return armed;
}

void Record(QDialog* dialog, DialogSeen& seen) {
  seen.shown = true;
  seen.title = dialog->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    seen.text = box->text();
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    seen.standardButtons = box->standardButtons();
    // The box has no default button when this pointer is null; the field then keeps NoButton.
    if (box->defaultButton()) seen.defaultButton = box->standardButton(box->defaultButton());
  }
}

// Polls for a modal dialog other than the one already answered before it (which may
// still be closing), records it and answers it; then calls next, if any.
void Arm(std::shared_ptr<DialogSeen> seen, DialogAnswerFn answer, int timeoutMs,
         QPointer<QDialog> previous, std::function<void(QDialog*)> next) {
  // As a child of Armed(), the timer can be found by CancelDialogAnswers while it still waits.
  auto* timer = new QTimer(Armed());
  // The time-out runs from arming. For a later answer in a list that is the moment the dialog
  // before it was found, so each gets its full time.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer,
                   [timer, seen, clock, answer, timeoutMs, previous, next] {
                     auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                     // A progress dialog shows a batch at work and waits for no answer:
                     // the box the batch opens later is the one to answer.
                     if (qobject_cast<QProgressDialog*>(dialog)) dialog = nullptr;
                     // previous turns null once its dialog is destroyed, so a new dialog that
                     // happens to reuse the address is not passed over.
                     if (dialog && dialog->isVisible() && dialog != previous.data()) {
                       // Stopped before the answer runs: a nested event loop inside the answer
                       // would otherwise let this timer fire again and answer a second dialog. The
                       // deletion is deferred because the running lambda belongs to this timer's
                       // connection.
                       timer->stop();
                       timer->deleteLater();
                       // Recorded before the answer, which may change or close the dialog.
                       Record(dialog, *seen);
                       // The next answer is armed first: the dialog this one leads to
                       // may open inside the call that closes it.
                       if (next) next(dialog);
                       answer(dialog, *seen);
                     } else if (clock->elapsed() > timeoutMs) {
                       // Giving up leaves shown false and does not call next, so the remaining
                       // answers of a list are never armed.
                       timer->stop();
                       timer->deleteLater();
                     }
                   });
  timer->start();
}

void ArmFrom(std::shared_ptr<std::vector<std::shared_ptr<DialogSeen>>> seen,
             std::shared_ptr<std::vector<DialogAnswerFn>> answers, size_t i, int timeoutMs,
             QPointer<QDialog> previous) {
  // Reached only with an empty list, which arms nothing.
  if (i >= answers->size()) return;
  std::function<void(QDialog*)> next;
  // With two answers, index 0 gets a next that arms index 1, and index 1 gets an empty one, which
  // ends the chain.
  if (i + 1 < answers->size())
    next = [seen, answers, i, timeoutMs](QDialog* current) {
      ArmFrom(seen, answers, i + 1, timeoutMs, QPointer<QDialog>(current));
    };
  Arm((*seen)[i], (*answers)[i], timeoutMs, previous, next);
}

}  // namespace

void CancelDialogAnswers() {
  // Timers already stopped but not yet deleted may turn up here too; stopping and releasing them
  // again has no further effect.
  for (QTimer* timer : Armed()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
    timer->stop();
    timer->deleteLater();
  }
}

std::shared_ptr<DialogSeen> AnswerNext(DialogAnswerFn answer, int timeoutMs) {
  auto seen = std::make_shared<DialogSeen>();
  Arm(seen, std::move(answer), timeoutMs, QPointer<QDialog>(), nullptr);
  return seen;
}

std::shared_ptr<DialogSeen> AnswerNextDialog(std::function<void(QDialog*)> answer, int timeoutMs) {
  return AnswerNext(
      [answer](QDialog* dialog, DialogSeen& seen) {
        // Set for whatever dialog comes, since the caller's function gets no record to mark.
        seen.answered = true;
        answer(dialog);
      },
      timeoutMs);
}

std::vector<std::shared_ptr<DialogSeen>> AnswerDialogs(std::vector<DialogAnswerFn> answers,
                                                       int timeoutMs) {
  auto seen = std::make_shared<std::vector<std::shared_ptr<DialogSeen>>>();
  for (size_t i = 0; i < answers.size(); i++) seen->push_back(std::make_shared<DialogSeen>());
  ArmFrom(seen, std::make_shared<std::vector<DialogAnswerFn>>(std::move(answers)), 0, timeoutMs,
          QPointer<QDialog>());
  // Copies the pointers, not the records, so the caller sees them filled in later.
  return *seen;
}

DialogAnswerFn PressButton(QMessageBox::StandardButton which) {
  return [which](QDialog* dialog, DialogSeen& seen) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QAbstractButton* button = box ? box->button(which) : nullptr;
    // Covers both a dialog that is no message box and a box lacking this button.
    if (!button) return dialog->reject();
    seen.answered = true;
    button->click();
  };
}

DialogAnswerFn ChooseFile(const QString& path) {
  return [path](QDialog* dialog, DialogSeen& seen) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) return dialog->reject();
    seen.answered = true;
    // Cancelling on request counts as answered, unlike the rejection above.
    if (path.isEmpty()) return dialog->reject();
    files->selectFile(path);
    // Called through QDialog because QFileDialog's own accept() is protected; the virtual call
    // still reaches it.
    dialog->accept();
  };
}

DialogAnswerFn EnterInt(int value) {
  return [value](QDialog* dialog, DialogSeen& seen) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    if (!input) return dialog->reject();
    seen.answered = true;
    // The range and start value are read before setIntValue replaces the value shown.
    seen.minimum = input->intMinimum();
    seen.maximum = input->intMaximum();
    seen.start = input->intValue();
    if (value < 0) return dialog->reject();
    // The spin box clamps the value to its range: with 1 to 10, a value of 50 is entered as 10.
    input->setIntValue(value);
    dialog->accept();
  };
}

DialogAnswerFn ChooseColour(const QColor& colour) {
  return [colour](QDialog* dialog, DialogSeen& seen) {
    auto* colours = qobject_cast<QColorDialog*>(dialog);
    if (!colours) return dialog->reject();
    seen.answered = true;
    // Must precede setCurrentColor, which overwrites the colour first shown.
    seen.startColour = colours->currentColor();
    if (!colour.isValid()) return dialog->reject();
    colours->setCurrentColor(colour);
    dialog->accept();
  };
}

std::shared_ptr<DialogSeen> AnswerMessageBox(QMessageBox::StandardButton button, int timeoutMs) {
  return AnswerNext(PressButton(button), timeoutMs);
}

std::shared_ptr<DialogSeen> AnswerFileDialog(const QString& path, int timeoutMs) {
  return AnswerNext(ChooseFile(path), timeoutMs);
}

std::shared_ptr<DialogSeen> AnswerInt(int value, int timeoutMs) {
  return AnswerNext(EnterInt(value), timeoutMs);
}

std::shared_ptr<DialogSeen> AnswerColour(const QColor& colour, int timeoutMs) {
  return AnswerNext(ChooseColour(colour), timeoutMs);
}

}  // namespace vtest
