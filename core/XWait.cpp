/*
 * Provides the base progress sink, which records range, step and cancellation but displays
 * nothing, and helpers that forward to an optional sink.
 */
#include "XWait.h"

XWait::~XWait() = default;

void XWait::SetRange(int min, int max) {
  minimum = min;
  maximum = max;
}
void XWait::SetStep(int s) { step = s; }
void XWait::StepIt() {}
void XWait::SetStatus(const char*) {}
void XWait::Cancel() { cancelled = true; }
bool XWait::CheckCancel() { return cancelled; }

void XWaitStatus(XWait* wait, const char* text) {
  if (wait != nullptr) wait->SetStatus(text);
}

void XWaitStepIt(XWait* wait) {
  if (wait != nullptr) wait->StepIt();
}
