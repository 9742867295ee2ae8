// Progress sink shown as a window-modal Qt progress dialog. A command creates one on
// the stack around its loop; the dialog closes when the object is destroyed.
#pragma once

#include <QProgressDialog>
#include <QString>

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

 private:
  QProgressDialog m_Dialog;
  int32_t m_nIncrement = 1;
};
