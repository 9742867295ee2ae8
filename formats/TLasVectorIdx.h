// A block of a LAS point cloud cut by a grid instead of by runs: the points of one
// cell of a 51 by 51 grid laid over the file's frame (TLasFile::ReadIdx), kept as the
// list of runs of consecutive points (intervals) that fall into the cell. N is the
// sum of the interval counts, the frame is the cell, the Z range that of its runs.
//
// A load reads every interval at the step from its own start, never past its own
// end, and packs the points kept from slot 0, until the slots allocated are full.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TLasVector.h"

class TLasVectorIdx : public TLasVector {
 public:
  explicit TLasVectorIdx(TLasFile* file);
  ~TLasVectorIdx() override;

  // Appends the run of `count` points from point `start`; N is left to the reader.
  void AddInterval(uint64_t start, uint32_t count);
  size_t NbInterval() const { return m_Starts.size(); }
  uint64_t IntervalStart(size_t i) const { return m_Starts[i]; }
  uint32_t IntervalCount(size_t i) const { return m_Counts[i]; }

  // The header pairs of the file, then "Nb index" and the number of intervals.
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // The current step: the chosen one, else about one point per pixel of the cell.
  bool PrepareDraw(const double& pixelSize) override;

 protected:
  uint32_t ReadPoints(uint32_t capacity, double* xy, double* z, uint32_t* colors,
                      const TLasLoadSettings& settings, double* gps) override;
  // The smallest sum of the first interval counts that reaches N / step (at least 1):
  // the slots of a load and, unloaded, NbPt.
  uint32_t Capacity(uint32_t step) const override;
  std::unique_ptr<TLasVector> NewPage() const override;

 private:
  std::vector<uint64_t> m_Starts;
  std::vector<uint32_t> m_Counts;
};
