// Progress sinks. Long operations take an optional XWait pointer, call SetRange, then
// StepIt per item, and stop when CheckCancel answers true. Every concrete sink
// overrides SetRange, SetStep, StepIt, SetStatus and CheckCancel.
#pragma once

#include <cstdint>

class XWait {
 public:
  XWait() = default;
  virtual ~XWait();

  virtual void SetRange(int min, int max);
  virtual void SetStep(int step);
  virtual void StepIt();
  virtual void SetStatus(const char* text);
  virtual void Cancel();
  virtual bool CheckCancel();

  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t step = 1;
  bool cancelled = false;  // set once the user or the program asked to stop
};

// Null-safe forms: nothing happens when the pointer is null.
void XWaitStatus(XWait* wait, const char* text);
void XWaitStepIt(XWait* wait);
