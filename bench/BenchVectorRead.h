// The two halves shared by the vector-format reading benchmarks: our side's work on the
// imported class, and the report of the comparison with ogrinfo.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoVector.h"

// LoadGeom, ReadAttributes and Unload of every object of the class, then the base is
// cleared. 0 when the class holds `objects` objects, each of which loaded and gave
// `values` name, value pairs; 2 for another count, 3 when an object failed.
inline int BenchReadEveryObject(XGeoBase& base, XGeoClass* cls, size_t objects, size_t values) {
  if (!cls || cls->Objects.size() != objects) return 2;
  std::vector<std::string> list;
  size_t failures = 0;
  volatile double sum = 0;
  for (XGeoVector* o : cls->Objects) {
    if (!o->LoadGeom())
      failures++;
    else
      sum = sum + o->Pts()[0];
    if (!o->ReadAttributes(list) || list.size() != 2 * values) failures++;
    o->Unload();
  }
  base.Clear();
  return failures == 0 ? 0 : 3;
}

// Prints the input, both sides' times and peak memories, and the ratios with their
// targets (a memory target of 0 prints none).
inline void BenchPrintReadComparison(int objects, int vertices, const std::string& path,
                                     const BenchMeasure& ours, const BenchMeasure& peer,
                                     double timeTarget, double memoryTarget) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) st.st_size = 0;
  const size_t slash = path.rfind('/');
  std::printf("input: %d polygons of %d vertices, three attributes; %s of %.1f MB\n", objects,
              vertices, path.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
              double(st.st_size) / 1e6);
  std::printf("ours (import, load, attributes, unload):  %7.3f s  peak %7.1f MB\n", ours.seconds,
              ours.peakKb / 1024.);
  std::printf("ogrinfo -al -q:                           %7.3f s  peak %7.1f MB\n", peer.seconds,
              peer.peakKb / 1024.);
  std::printf("time ratio (ogrinfo / ours, target >= %g):   %.2f\n", timeTarget,
              peer.seconds / ours.seconds);
  const double memory = double(ours.peakKb) / double(peer.peakKb);
  if (memoryTarget > 0)
    std::printf("memory ratio (ours / ogrinfo, target < %g): %.2f\n", memoryTarget, memory);
  else
    std::printf("memory ratio (ours / ogrinfo):             %.2f\n", memory);
}
