// The LAS source shared by the render thread and the GUI thread, and damaged files
// through the source.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "LasTestTools.h"
#include "MutationHarness.h"

namespace {

using ltest::IndexedFile;

class LasThreads : public ltest::LasTest {};

// What one nearest-point query returned. When nothing was found, z and dist are left out of the
// comparison, so two misses are equal whatever those fields hold. Found results must match
// exactly: the same query on the same points has to give the same doubles.
struct Nearest {
  bool found;
  double z, dist;
  bool operator==(const Nearest& o) const {
    return found == o.found && (!found || (z == o.z && dist == o.dist));
  }
};

// While one thread draws every block over and over (choosing its step, loading,
// reading the colours, unloading), the other searches nearest points, grids the cloud
// and writes information pages: both see what they would see alone.
TEST_F(LasThreads, DrawingAndQueriesDoNotDisturbEachOther) {
  // Point i lies at (i, 2i, 3i), so its X tells which record it is. The 20000 points make 20
  // blocks of a thousand.
  lasfix::File f = IndexedFile(20000);
  for (uint32_t i = 0; i < 20000; i++) f.points[i].classification = uint8_t(i % 3 == 0 ? 2 : 5);
  auto source = ReadSource(f);
  ASSERT_TRUE(source);
  // Each probe lies inside a block's frame, because a point in the gap between two frames (X
  // between 999 and 1000, say) finds nothing. The last one is exactly the file's last point, on
  // the corner of its frame.
  const std::vector<XPt2D> probes = {XPt2D(10.3, 20.4), XPt2D(5123.7, 10247.1), XPt2D(19999, 39998),
                                     XPt2D(7000.5, 14001.2)};
  const auto queries = [&](const std::string& tif, std::vector<Nearest>& out) {
    out.clear();
    for (const XPt2D& p : probes) {
      Nearest n{false, 0, 0};
      n.found = source->FindNearest(p, n.z, n.dist);
      out.push_back(n);
    }
    return source->ComputeDtm(tif.c_str(), 250.0, 0);
  };
  // The reference results are taken before the render thread starts.
  std::vector<Nearest> alone, shared;
  const std::string aloneTif = dir_.File("seul.tif");
  ASSERT_TRUE(queries(aloneTif, alone));
  for (const Nearest& n : alone) EXPECT_TRUE(n.found);
  const std::string aloneGrid = vtest::ReadFile(aloneTif);

  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  std::string drawError;
  std::thread render([&]() {
    // A coarser pixel allows a larger step, so passes at different sizes can change the shared
    // step while the other thread's queries run.
    const double pixels[] = {1.0, 20.0, 60.0};
    for (int pass = 0; !stop && drawError.empty(); pass++) {
      for (XGeoObject* obj : source->Objects) {
        auto* block = static_cast<TLasVector*>(obj);
        block->PrepareDraw(pixels[pass % 3]);
        const uint32_t step = TLasVector::CurrentStep();
        if (!block->LoadGeom2D()) {
          drawError = "a block did not load";
          break;
        }
        for (uint32_t i = 0; i < block->NbPt() && drawError.empty(); i++) {
          const XPt2D p = block->Pt(i);
          const double z = block->Z(i);
          // Slot i of a thinned block holds record First + i x step: slot 4 of the block starting
          // at 3000, at step 10, is point 3040. The product is widened to 64 bits before the sum.
          const uint32_t expected = uint32_t(block->First() + uint64_t(i) * step);
          if (p.X != expected || z != 3.0 * expected)
            drawError = "point " + std::to_string(i) + " of a block at step " +
                        std::to_string(step) + " is point " + std::to_string(p.X);
          else if (uint32_t(block->PointColor(i)) !=
                   TLasVector::RampColor(TLasVector::RampIndex(z, 0, 3 * 19999.0)))
            drawError = "a point lost its elevation colour";
        }
        block->Unload();
        drawn++;
      }
    }
  });
  for (int round = 0; round < 4; round++) {
    const std::string tif = dir_.File("partage" + std::to_string(round) + ".tif");
    ASSERT_TRUE(queries(tif, shared));
    EXPECT_EQ(shared, alone) << "round " << round;
    EXPECT_EQ(vtest::ReadFile(tif), aloneGrid) << "round " << round;
    // Blocks 0, 7 and 14 get a page in each round.
    for (size_t b = 0; b < source->Objects.size(); b += 7) {
      std::ostringstream page;
      static_cast<TLasVector*>(source->Objects[b])->WriteHtml(page);
    }
  }
  while (drawn < 60 && drawError.empty()) std::this_thread::yield();
  // Without an error, at least 60 blocks have been drawn by now: three passes over the 20 blocks,
  // one at each pixel size. The flag is tested between passes, so the render thread finishes its
  // current pass before it ends.
  stop = true;
  render.join();
  EXPECT_EQ(drawError, "");
}

// Damaged files through the source: Read, then every block loaded and searched, end
// in a result or a refusal, in bounds.
TEST_F(LasThreads, DamagedFilesThroughTheSource) {
  // The first seed has 2100 points, enough for two full blocks and one of 100; the second is a
  // small version 1.4 file of format 7.
  const std::vector<std::string> seeds = {lasfix::Bytes(lasfix::SampleFile(2, 1, 2100, 0)),
                                          lasfix::Bytes(lasfix::SampleFile(4, 7, 40))};
  vtest::TempDir shm(true);
  const std::string path = shm.File("mutant.las");
  vtest::MutationRun run;
  run.name = "las-source";
  run.seed = 777;
  run.count = 400;
  run.headerBytes = 400;
  // The limit is a fixed 2 MiB plus four times n: for n = 100000 it is 2497152 bytes. A damaged
  // count in a small file therefore cannot justify a huge allocation.
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 4 * n; };
  // An empty string means the mutant was handled properly; other text describes the failure.
  const auto target = [&path](const uint8_t* data, size_t size) {
    if (!vtest::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size)))
      return std::string("cannot write the mutant");
    TLasFile source;
    // Refusing a damaged file is a valid outcome. The checks below apply once Read has accepted
    // it.
    if (!source.Read(path.c_str())) return std::string();
    uint64_t points = 0;
    for (XGeoObject* obj : source.Objects) {
      auto* block = static_cast<TLasVector*>(obj);
      if (!block->LoadGeom()) return std::string("a block of a read file does not load");
      points += block->NbPt();
      block->Unload();
      double z, d;
      // This corner lies on the frame's edge, which still counts as inside, so the points are
      // searched instead of the block being skipped. The result itself does not matter here.
      block->FindNearest(XPt2D(block->Bounds.Xmin, block->Bounds.Ymax), z, d);
    }
    // The sum can match the file's count because nothing here thins the loads or filters them by
    // class.
    if (points != source.PointCount()) return std::string("blocks do not hold every point");
    std::vector<std::string> list;
    source.HeaderAttributes(list);
    return std::string();
  };
  EXPECT_EQ(vtest::RunMutations(seeds, target, run), run.count);
}

}  // namespace
