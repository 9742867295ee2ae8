// Progress sink shown as a window-modal Qt progress dialog. A command creates one on
// the stack around its loop; the dialog closes when the object is destroyed.
#pragma once

#include <QProgressDialog>
#include <QString>

#include <functional>

#include "XWait.h"

class QWidget;

class TWinWait : public XWait {
 public:
  explicit TWinWait(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~TWinWait() override;
  TWinWait(const TWinWait&) = delete;
  TWinWait& operator=(const TWinWait&) = delete;

  void SetRange(int min, int max) override;
  void SetStep(int step) override;
  void StepIt() override;
  // The text is UTF-8, as every text of the platform-free code (paths come from
  // QFile::encodeName).
  void SetStatus(const char* text) override;
  bool CheckCancel() override;
  virtual void SetLabel(const QString& text);

  // What the dialog shows: its label, value and range.
  QString Label() const { return m_Dialog.labelText(); }
  int Value() const { return m_Dialog.value(); }
  int Minimum() const { return m_Dialog.minimum(); }
  int Maximum() const { return m_Dialog.maximum(); }
  // The press on "Annuler", as the user gives it.
  void PressCancel() { m_Dialog.cancel(); }

  // A watcher of every progress dialog of the program, called after each change of
  // range, label (SetStatus and SetLabel alike) and step: tests follow a command's
  // progress through it and press "Annuler" at a label of their choice. GUI thread
  // only; an empty function removes it.
  enum class Event { Range, Label, Step };
  using Observer = std::function<void(TWinWait& wait, Event event)>;
  static void SetTestObserver(Observer observer);

 private:
  void Notify(Event event);

  QProgressDialog m_Dialog;
  int32_t m_nIncrement = 1;
};
