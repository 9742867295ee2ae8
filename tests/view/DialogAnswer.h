// Answers the toolkit's modal dialogs (colour, file, input, message boxes) that a slot
// under test opens and waits on: arm an answer, then call the slot. The answer runs
// inside the dialog's own event loop once the dialog is the active modal widget.
#pragma once

#include <functional>
#include <memory>

#include <QString>

class QDialog;

namespace vtest {

// What became of an armed answer: whether a dialog came, and its window title.
struct DialogSeen {
  bool shown = false;
  QString title;
};

// The next modal dialog that opens within timeoutMs is handed to answer (which
// accepts, rejects or fills it); afterwards the returned record tells what came. An
// answer that found no dialog gives up after the time-out, so arm one only right
// before the call that opens the dialog.
std::shared_ptr<DialogSeen> AnswerNextDialog(std::function<void(QDialog*)> answer,
                                             int timeoutMs = 5000);

}  // namespace vtest
