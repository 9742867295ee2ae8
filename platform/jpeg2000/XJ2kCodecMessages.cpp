/*
 * Collects OpenJPEG's messages through C callbacks and samples the heap for the memory statistics.
 * Install hands OpenJPEG the object's own address, so the object must stay in place while the
 * codec can still report. Fail joins the stored errors and empties the list, so they are not
 * reported twice.
 */
#include "XJ2kCodecMessages.h"

#include <malloc.h>

#include <algorithm>

namespace {

std::string Trimmed(const char* msg) {
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

void XJ2kCodecMessages::Install(opj_codec_t* codec) {
  opj_set_error_handler(codec, &XJ2kCodecMessages::OnError, this);
  opj_set_warning_handler(codec, &XJ2kCodecMessages::OnWarning, this);
  opj_set_info_handler(codec, &XJ2kCodecMessages::OnInfo, this);
}

bool XJ2kCodecMessages::Fail(XJ2kError& err, const std::string& fallback) {
  std::string text;
  for (const std::string& e : errors_) {
    if (e.empty()) continue;
    text += (text.empty() ? "" : "\n") + e;
  }
  errors_.clear();
  return err.Set(text.empty() ? fallback : text);
}

void XJ2kCodecMessages::OnError(const char* msg, void* data) {
  // An exception must not unwind through C code; if storing the text fails, the message is
  // dropped.
  try {
    static_cast<XJ2kCodecMessages*>(data)->errors_.push_back(Trimmed(msg));
  } catch (...) {
  }
}

void XJ2kCodecMessages::OnWarning(const char* msg, void* data) {
  try {
    auto* self = static_cast<XJ2kCodecMessages*>(data);
    if (self->warnings_) self->warnings_->Message(kJ2kWarningLeadIn, Trimmed(msg));
  } catch (...) {
  }
}

void XJ2kCodecMessages::OnInfo(const char*, void*) {}

void XJ2kMemoryMeter::Sample(uint64_t compressedHeld) {
  struct mallinfo2 mi = mallinfo2();
  // uordblks counts allocated arena bytes; large blocks mapped separately are counted in hblkhd.
  uint64_t heap = uint64_t(mi.uordblks) + uint64_t(mi.hblkhd);
  peakCompressed_ = std::max(peakCompressed_, compressedHeld);
  peakHeap_ = std::max(peakHeap_, heap);
}
