// The shared block cache: keeping, waiting, eviction, forgetting; and the TIFF images
// reading through it from several threads, under a small budget, and closing.
#include "XBlockCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "RasterTestTools.h"
#include "TestTools.h"
#include "TiffFuzzTargets.h"
#include "XFile.h"
#include "XTiffImage.h"

namespace {

std::shared_ptr<XBlock> Filled(size_t size, uint8_t value) {
  auto block = XNewBlock(size);
  if (block) std::memset(block->Data(), value, size);
  return block;
}

// A gate that a loader waits at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return open; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

// Shared settings changed for one test and put back after it.
class SharedCache : public testing::Test {
 protected:
  void SetUp() override { m_Saved = XBlockCache::Shared().Settings(); }
  void TearDown() override { XBlockCache::Shared().SetSettings(m_Saved); }
  XBlockCacheSettings m_Saved;
};

}  // namespace

TEST(XBlockCache, KeepsBlocksAndDropsTheLeastRecentlyUsed) {
  XBlockCacheSettings settings;
  settings.budget = 310;
  XBlockCache cache(settings);
  const uint64_t r = cache.NewReader(), other = cache.NewReader();
  EXPECT_NE(r, other);
  int loads = 0;
  auto get = [&](uint64_t reader, uint64_t block, size_t size) {
    return cache.Get(XBlockKey{reader, 0, block}, [&] {
      loads++;
      return Filled(size, uint8_t(block));
    });
  };
  ASSERT_NE(get(r, 1, 100), nullptr);
  ASSERT_NE(get(r, 2, 100), nullptr);
  ASSERT_NE(get(other, 1, 100), nullptr);  // the reader is part of the key
  EXPECT_EQ(loads, 3);
  EXPECT_EQ(get(r, 1, 100)->Data()[0], 1);  // held: no load, and now the most recent
  EXPECT_EQ(loads, 3);
  ASSERT_NE(get(r, 3, 100), nullptr);  // over the budget: block 2, the oldest, goes
  EXPECT_EQ(loads, 4);
  EXPECT_EQ(cache.Find(XBlockKey{r, 2, 0}), nullptr);
  EXPECT_EQ(cache.Find(XBlockKey{r, 0, 2}), nullptr);
  EXPECT_NE(cache.Find(XBlockKey{r, 0, 1}), nullptr);
  EXPECT_EQ(cache.Bytes(), 300u);
  EXPECT_LE(cache.PeakBytes(), 300u);

  // A block larger than the budget is handed out, not kept.
  XBlockRef big = get(r, 9, 1000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Size(), 1000u);
  EXPECT_EQ(cache.Find(XBlockKey{r, 0, 9}), nullptr);
  EXPECT_LE(cache.Bytes(), 300u);

  // A failed load keeps nothing and is tried again next time.
  EXPECT_EQ(cache.Get(XBlockKey{r, 0, 7}, [] { return std::shared_ptr<XBlock>(); }), nullptr);
  EXPECT_NE(get(r, 7, 10), nullptr);

  // Forgetting a reader drops its blocks only; a block held by a caller stays valid.
  XBlockRef kept = cache.Find(XBlockKey{r, 0, 1});
  ASSERT_NE(kept, nullptr);
  cache.Forget(r);
  EXPECT_EQ(cache.BytesOf(r), 0u);
  EXPECT_EQ(cache.BytesOf(other), 100u);
  EXPECT_EQ(cache.Bytes(), 100u);
  EXPECT_EQ(kept->Data()[99], 1);

  // A lower budget drops blocks at once.
  cache.SetBudget(50);
  EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(XBlockCache, ABlockInFlightIsWaitedForNotDecodedTwice) {
  XBlockCache cache;
  const uint64_t r = cache.NewReader();
  Gate gate;
  std::atomic<int> loads{0};
  std::atomic<bool> entered{false};
  const XBlockKey key{r, 2, 5};
  XBlockRef first, second;
  std::thread decoder([&] {
    first = cache.Get(key, [&] {
      loads++;
      entered = true;
      gate.Wait();
      return Filled(64, 42);
    });
  });
  while (!entered) std::this_thread::yield();
  std::thread waiter([&] {
    second = cache.Get(key, [&] {
      loads++;
      return Filled(64, 0);
    });
  });
  // The waiter is blocked on the decode in flight; let it go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gate.Open();
  decoder.join();
  waiter.join();
  EXPECT_EQ(loads.load(), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache.Loads(), 1u);

  // A reader forgotten while its block decodes: the caller gets it, the cache does not.
  Gate late;
  std::atomic<bool> started{false};
  XBlockRef orphan;
  std::thread slow([&] {
    orphan = cache.Get(XBlockKey{r, 0, 1}, [&] {
      started = true;
      late.Wait();
      return Filled(8, 1);
    });
  });
  while (!started) std::this_thread::yield();
  cache.Forget(r);
  late.Open();
  slow.join();
  EXPECT_NE(orphan, nullptr);
  EXPECT_EQ(cache.Find(XBlockKey{r, 0, 1}), nullptr);
  EXPECT_EQ(cache.BytesOf(r), 0u);

  // A failed decode fails its waiters too.
  Gate failing;
  std::atomic<bool> begun{false};
  XBlockRef a = Filled(1, 1), b = Filled(1, 1);
  std::thread fails([&] {
    a = cache.Get(XBlockKey{r, 0, 2}, [&] {
      begun = true;
      failing.Wait();
      return std::shared_ptr<XBlock>();
    });
  });
  while (!begun) std::this_thread::yield();
  std::thread waits([&] { b = cache.Get(XBlockKey{r, 0, 2}, [] { return Filled(1, 9); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  failing.Open();
  fails.join();
  waits.join();
  EXPECT_EQ(a, nullptr);
  // The waiter either waited (and failed) or came after the failure and loaded itself.
  if (b) {
    EXPECT_EQ(b->Data()[0], 9);
  }
}

TEST_F(SharedCache, TiledImageThroughTheCache) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  vtest::TempDir dir;
  const uint32_t n = 3000;
  const std::string raw = dir.File("src.raw"), tif = dir.File("tiled.tif");
  const std::vector<uint8_t> rgb = rtest::Texture(n, n, 3, 11);
  ASSERT_TRUE(vtest::WriteFile(raw, std::string(rgb.begin(), rgb.end())));
  ASSERT_TRUE(vtest::WriteFile(dir.File("src.hdr"),
                               "ENVI\nsamples = 3000\nlines = 3000\nbands = 3\nheader offset = 0\n"
                               "file type = ENVI Standard\ndata type = 1\ninterleave = bip\n"
                               "byte order = 0\n"));
  ASSERT_EQ(vtest::RunProgram(
                {"gdal_translate", "-q", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE", raw, tif})
                .status,
            0);
  XBlockCache& cache = XBlockCache::Shared();
  XFile file;
  ASSERT_TRUE(file.Open(tif.c_str()));
  std::unique_ptr<XBaseImage> image = rtest::OpenTiffImage(&file);
  ASSERT_NE(image, nullptr);
  const uint64_t key = static_cast<XTiffImage*>(image.get())->CacheKey();

  // Two threads on the same tile: one decode.
  const uint64_t before = cache.Loads();
  std::vector<uint8_t> a(16 * 16 * 3), b(a.size());
  std::thread t1([&] { EXPECT_TRUE(image->GetArea(&file, 300, 300, 16, 16, a.data())); });
  std::thread t2([&] { EXPECT_TRUE(image->GetArea(&file, 290, 310, 16, 16, b.data())); });
  t1.join();
  t2.join();
  EXPECT_EQ(cache.Loads() - before, 1u);
  EXPECT_EQ(std::memcmp(a.data(), rgb.data() + (300 * n + 300) * 3, 48), 0);

  // Row by row under 8 MB: every row right, the budget never passed.
  cache.Forget(key);
  cache.SetBudget(uint64_t(8) << 20);
  cache.ResetPeak();
  const uint64_t loadsBefore = cache.Loads();
  std::vector<uint8_t> row(n * 3);
  for (uint32_t j = 0; j < n; j++) {
    ASSERT_TRUE(image->GetLine(&file, j, row.data()));
    ASSERT_EQ(std::memcmp(row.data(), rgb.data() + size_t(j) * n * 3, row.size()), 0) << j;
  }
  EXPECT_LE(cache.PeakBytes(), uint64_t(8) << 20);
  // Each tile decoded once: 12 x 12 tiles of 256 x 256.
  EXPECT_EQ(cache.Loads() - loadsBefore, 144u);
  EXPECT_GT(cache.BytesOf(key), 0u);

  // Closed, its blocks are gone.
  image.reset();
  EXPECT_EQ(cache.BytesOf(key), 0u);
}

TEST(XParallelForTest, EveryJobRunsOnceWhateverTheThreadCount) {
  for (uint32_t threads : {0u, 1u, 4u, 64u}) {
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(500)}) {
      std::vector<std::atomic<int>> runs(n);
      std::mutex mutex;
      std::set<std::thread::id> ids;
      XParallelFor(n, threads, [&](size_t k) {
        runs[k]++;
        std::lock_guard<std::mutex> lock(mutex);
        ids.insert(std::this_thread::get_id());
      });
      for (size_t k = 0; k < n; k++)
        ASSERT_EQ(runs[k].load(), 1) << threads << " " << n << " " << k;
      EXPECT_LE(ids.size(), std::max<size_t>(1, std::min<size_t>(threads, n)));
    }
  }
}
