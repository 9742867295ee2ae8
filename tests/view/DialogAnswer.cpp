/*
 * Polls every 5 ms for a visible modal dialog, using a timer that keeps firing inside the dialog's
 * own event loop while the calling slot is blocked.
 */
#include "DialogAnswer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace vtest {

std::shared_ptr<DialogSeen> AnswerNextDialog(std::function<void(QDialog*)> answer, int timeoutMs) {
  auto seen = std::make_shared<DialogSeen>();
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, clock, answer, timeoutMs] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) {
      // Stopped before the answer runs: an answer that spins the event loop would otherwise be
      // called again.
      timer->stop();
      seen->shown = true;
      seen->title = dialog->windowTitle();
      answer(dialog);
      timer->deleteLater();
    } else if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
  return seen;
}

}  // namespace vtest
