/*
 * Serves the points of one grid cell from a list of runs of the file. The reader adds the runs and
 * sets the point count; PrepareDraw then derives the step from that count, Capacity gives the
 * number of slots, and ReadPoints fills them run by run through TLasFile::LoadPoints. The two run
 * lists are parallel: entry k of one belongs to entry k of the other.
 */
#include "TLasVectorIdx.h"

#include <algorithm>

#include "TLasFile.h"

TLasVectorIdx::TLasVectorIdx(TLasFile* file) : TLasVector(file, 0, 0) {}

TLasVectorIdx::~TLasVectorIdx() = default;

void TLasVectorIdx::AddInterval(uint64_t start, uint32_t count) {
  m_Starts.push_back(start);
  m_Counts.push_back(count);
}

bool TLasVectorIdx::ReadAttributes(std::vector<std::string>& list) const {
  if (!TLasVector::ReadAttributes(list)) return false;
  list.push_back("Nb index");
  list.push_back(std::to_string(m_Starts.size()));
  return true;
}

bool TLasVectorIdx::PrepareDraw(const double& pixelSize) {
  ChooseStep(PtCount, Bounds, pixelSize, 1.0);
  return true;
}

// Runs of 300, 500 and 400 points at step 2 have a target of 600, so the sum stops at 300 + 500 =
// 800 slots.
uint32_t TLasVectorIdx::Capacity(uint32_t step) const {
  const uint32_t target = std::max<uint32_t>(1, PtCount / std::max<uint32_t>(1, step));
  if (m_Counts.empty()) return target;
  uint64_t sum = 0;
  for (uint32_t count : m_Counts) {
    sum += count;
    if (sum >= target) break;
  }
  return uint32_t(std::min<uint64_t>(sum, UINT32_MAX));
}

uint32_t TLasVectorIdx::ReadPoints(uint32_t capacity, double* xy, double* z, uint32_t* colors,
                                   const TLasLoadSettings& settings, double* gps) {
  if (m_File == nullptr) return 0;
  const uint32_t step = std::max<uint32_t>(1, settings.step);
  double gpsMin = 9e99, gpsMax = -9e99;
  uint32_t loaded = 0;
  for (size_t k = 0; k < m_Starts.size() && loaded < capacity; k++) {
    // The points start, start + step ... that lie inside the interval.
    const uint32_t own = m_Counts[k] / step + (m_Counts[k] % step != 0 ? 1 : 0);
    // Ten points at step 4 make own 3 (offsets 0, 4 and 8); the cut to the slots left keeps the
    // last run inside the arrays.
    const uint32_t want = std::min(own, capacity - loaded);
    double range[2] = {9e99, -9e99};
    const uint32_t got = m_File->LoadPoints(m_Starts[k], want, xy + 2 * size_t(loaded), z + loaded,
                                            colors ? colors + loaded : nullptr, settings, range);
    if (got > 0) {
      gpsMin = std::min(gpsMin, range[0]);
      gpsMax = std::max(gpsMax, range[1]);
    }
    // Advancing by the points obtained, not by those wanted, leaves no gap before the next run.
    loaded += got;
  }
  // When nothing was kept the range stays inverted (9e99, -9e99), which means empty.
  if (gps != nullptr) {
    gps[0] = gpsMin;
    gps[1] = gpsMax;
  }
  return loaded;
}

std::unique_ptr<TLasVector> TLasVectorIdx::NewPage() const {
  auto page = std::make_unique<TLasVectorIdx>(m_File);
  page->PtCount = PtCount;
  page->m_Starts = m_Starts;
  page->m_Counts = m_Counts;
  return page;
}
