// Receives what OpenJPEG reports during the calls on one codec: errors are kept until
// the failing call returns (then they become the error text), warnings go to a
// formatter under the warning lead-in, information messages are dropped. Nothing
// thrown ever crosses OpenJPEG's frames.
#pragma once

#include <openjpeg.h>

#include <string>
#include <vector>

#include "XJ2kMessage.h"

class XJ2kCodecMessages {
 public:
  explicit XJ2kCodecMessages(XJ2kFormatter* warnings) : warnings_(warnings) {}
  void Install(opj_codec_t* codec);
  // Fills `err` from the errors OpenJPEG gave, or with `fallback` when it gave none;
  // returns false.
  bool Fail(XJ2kError& err, const std::string& fallback);
  void Clear() { errors_.clear(); }

 private:
  static void OnError(const char* msg, void* data);
  static void OnWarning(const char* msg, void* data);
  static void OnInfo(const char* msg, void* data);

  XJ2kFormatter* warnings_;
  std::vector<std::string> errors_;
};

// Keeps the peak figures shown by the memory statistics: the compressed bytes held
// at the peak, and the heap in use at the peak less those bytes.
class XJ2kMemoryMeter {
 public:
  // Records the compressed bytes held now and samples the heap.
  void Sample(uint64_t compressedHeld);
  uint64_t PeakCompressed() const { return peakCompressed_; }
  uint64_t PeakState() const {
    return peakHeap_ > peakCompressed_ ? peakHeap_ - peakCompressed_ : 0;
  }

 private:
  uint64_t peakCompressed_ = 0, peakHeap_ = 0;
};
