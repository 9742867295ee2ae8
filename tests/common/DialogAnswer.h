// Answers the toolkit's modal dialogs (message boxes, file, colour and input dialogs)
// that a slot under test opens and waits on: arm an answer, then call the slot. A timer
// looks for the active modal widget (progress dialogs, which wait for no answer, are
// passed over); once a dialog shows, the routine records what it showed (title; for a
// message box its text, buttons and default button) and runs the answer inside the
// dialog's own event loop.
//
//   auto seen = vtest::AnswerMessageBox(QMessageBox::No);
//   view.ClearAnnotations();
//   EXPECT_EQ(seen->text, "...");
//
// Several dialogs in a row (a question, then the file dialog it leads to) take one
// armed list: vtest::AnswerDialogs({vtest::PressButton(QMessageBox::Yes),
// vtest::ChooseFile("")}).
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace vtest {

// What became of an armed answer: whether a dialog came and what it showed.
struct DialogSeen {
  bool shown = false;
  QString title;
  // Message boxes only: the text, the buttons' texts in the box's order, its standard
  // buttons and its default one.
  QString text;
  QStringList buttons;
  QMessageBox::StandardButtons standardButtons = QMessageBox::NoButton;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  // Integer input dialogs only: the range offered and the value shown at first.
  int minimum = 0, maximum = 0, start = 0;
  // Colour dialogs only: the colour shown at first.
  QColor startColour;
  // The answer found what it was asked to press or fill.
  bool answered = false;
};

using DialogAnswerFn = std::function<void(QDialog*, DialogSeen&)>;

// The next modal dialog that opens within timeoutMs is handed to answer (which
// accepts, rejects or fills it); afterwards the returned record tells what came. An
// answer that found no dialog gives up after the time-out, so arm one only right
// before the call that opens the dialog.
std::shared_ptr<DialogSeen> AnswerNextDialog(std::function<void(QDialog*)> answer,
                                             int timeoutMs = 5000);
// The same with an answer of the forms below.
std::shared_ptr<DialogSeen> AnswerNext(DialogAnswerFn answer, int timeoutMs = 5000);
// Answers the dialogs that open one after the other, one answer each, in order; the
// records are in the same order.
std::vector<std::shared_ptr<DialogSeen>> AnswerDialogs(std::vector<DialogAnswerFn> answers,
                                                       int timeoutMs = 5000);

// Answers: press a message box's standard button (a box without it is rejected, and
// answered stays false); choose a file in a file dialog and accept it, or cancel it
// for an empty name.
DialogAnswerFn PressButton(QMessageBox::StandardButton button);
DialogAnswerFn ChooseFile(const QString& path);
// Enter the value in an integer input dialog and accept it, or cancel it for a negative
// value; choose the colour in a colour dialog and accept it, or cancel it for an invalid
// colour.
DialogAnswerFn EnterInt(int value);
DialogAnswerFn ChooseColour(const QColor& colour);

// Drops every armed answer that has not found its dialog yet (a test's TearDown, after
// an answer armed for a dialog that was not to come).
void CancelDialogAnswers();

// Shorthands for one dialog.
std::shared_ptr<DialogSeen> AnswerMessageBox(QMessageBox::StandardButton button,
                                             int timeoutMs = 5000);
std::shared_ptr<DialogSeen> AnswerFileDialog(const QString& path, int timeoutMs = 5000);
std::shared_ptr<DialogSeen> AnswerInt(int value, int timeoutMs = 5000);
std::shared_ptr<DialogSeen> AnswerColour(const QColor& colour, int timeoutMs = 5000);

}  // namespace vtest
