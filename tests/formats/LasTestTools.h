// Shared pieces of the LAS source tests: the program's own LAS library pinned as the
// one to load (so that a LAS library of the system cannot change the results), the
// display settings put back to their start values, and fixture files written by the
// tests' own LAS writer.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "LasFixture.h"
#include "TLasFile.h"
#include "TLasVector.h"
#include "TLasZip.h"
#include "TestTools.h"

namespace ltest {

inline const std::string& OwnLibrary() {
  static const std::string path = std::string(VELMOR_BIN_DIR) + "/libvelmor_las.so";
  return path;
}

// The display settings as a new process has them (current step 1).
inline void ResetDisplay() {
  TLasVector::SetViewMode(TLasViewElevation);
  TLasVector::SetClassif(-1);
  TLasVector::SetPointStep(0);
  TLasVector::ResetZRange();
  TLasVector probe(nullptr, 0, 1);
  probe.PrepareDraw(0.0);
}

// Makes `step` the current step, as drawing a block with that chosen step does.
inline void UseStep(uint32_t step) {
  const uint32_t chosen = TLasVector::PointStep();
  TLasVector::SetPointStep(step);
  TLasVector probe(nullptr, 0, 1);
  probe.PrepareDraw(1.0);
  TLasVector::SetPointStep(chosen);
}

using vtest::ScopedEnv;

class LasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLasZip::SetLibraryPath(QString::fromStdString(OwnLibrary()));
    ResetDisplay();
  }
  void TearDown() override {
    ResetDisplay();
    TLasZip::SetLibraryPath(QString());
  }
  std::string Write(const std::string& bytes, const std::string& name = {}) {
    const std::string path = dir_.File(name.empty() ? "f" + std::to_string(n_++) + ".las" : name);
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  // A source read from the file (its blocks built); null when Read fails.
  std::unique_ptr<TLasFile> ReadSource(const lasfix::File& file, const std::string& name = {}) {
    auto source = std::make_unique<TLasFile>();
    if (!source->Read(Write(lasfix::Bytes(file), name).c_str())) return nullptr;
    return source;
  }
  TLasVector* Block(TLasFile& source, size_t i) {
    return i < source.Objects.size() ? dynamic_cast<TLasVector*>(source.Objects[i]) : nullptr;
  }
  vtest::TempDir dir_;
  int n_ = 0;
};

// A file of n points of the format whose point i lies at raw (i, 2 i, 3 i) with the
// scale 1 and offset 0: a loaded coordinate gives the index of its point.
inline lasfix::File IndexedFile(uint32_t n, uint8_t minor = 2, uint8_t format = 1) {
  lasfix::File f;
  f.minor = minor;
  f.format = format;
  f.scale[0] = f.scale[1] = f.scale[2] = 1.0;
  for (uint32_t i = 0; i < n; i++) {
    lasfix::Point p;
    p.x = int32_t(i);
    p.y = int32_t(2 * i);
    p.z = int32_t(3 * i);
    p.intensity = uint16_t(i);
    p.gps = 1000.0 + i;
    f.points.push_back(p);
  }
  return f;
}

}  // namespace ltest
