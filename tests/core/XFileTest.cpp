#include "XFile.h"

#include "TestTools.h"
#include "XEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Distinct content per file, so a stream lent to the wrong file shows.
std::string Content(int index, size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = char((index * 131 + i * 7 + i / 256) & 0xff);
  return s;
}

// Open descriptors of this process that point into the folder.
int OpenIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(folder + "/", 0) == 0) count++;
  }
  return count;
}

struct FileSet {
  explicit FileSet(int n, size_t size = 1000, const std::string& prefix = "f") {
    for (int i = 0; i < n; i++) {
      names.push_back(dir.File(prefix + std::to_string(i) + ".bin"));
      contents.push_back(Content(i, size));
      EXPECT_TRUE(vtest::WriteFile(names.back(), contents.back()));
      files.push_back(std::make_unique<XFile>());
    }
  }
  vtest::TempDir dir;
  std::vector<std::string> names;
  std::vector<std::string> contents;
  std::vector<std::unique_ptr<XFile>> files;
};

std::string ReadAt(XFile& file, uint64_t pos, int n) {
  std::string buf(size_t(n), '\0');
  if (!file.Seek(pos)) return "<seek failed>";
  int got = file.Read(&buf[0], n);
  buf.resize(size_t(got));
  return buf;
}

}  // namespace

TEST(XFile, RoundRobinOverMoreFilesThanStreams) {
  const int n = 130;
  FileSet set(n);
  for (int i = 0; i < n; i++) ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str())) << i;
  EXPECT_EQ(OpenIn(set.dir.Path()), XFileManager::Capacity);
  // The two files opened first lost their streams to the last two.
  EXPECT_FALSE(set.files[0]->Good());
  EXPECT_FALSE(set.files[1]->Good());
  for (int i = 2; i < n; i++) EXPECT_TRUE(set.files[i]->Good()) << i;

  int most = 0;
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < n; i++) {
      uint64_t pos = uint64_t((i * 37 + round * 101) % 900);
      ASSERT_EQ(ReadAt(*set.files[i], pos, 64), set.contents[i].substr(pos, 64)) << i;
      int open = OpenIn(set.dir.Path());
      most = std::max(most, open);
      ASSERT_LE(open, XFileManager::Capacity);
    }
  }
  EXPECT_EQ(most, XFileManager::Capacity);

  set.files.clear();  // destructors give every stream back
  EXPECT_EQ(OpenIn(set.dir.Path()), 0);
}

TEST(XFile, EvictedFileReopensAtItsStart) {
  FileSet set(XFileManager::Capacity + 1);
  XFile& first = *set.files[0];
  ASSERT_TRUE(first.Open(set.names[0].c_str(), std::ios::binary));  // read flag added
  EXPECT_EQ(ReadAt(first, 10, 5), set.contents[0].substr(10, 5));
  for (int i = 1; i <= XFileManager::Capacity; i++)
    ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str()));

  EXPECT_FALSE(first.Good());
  EXPECT_FALSE(first.Good());  // Good reopens nothing
  std::istream* in = first.Stream();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->tellg(), 0);
  char buf[5];
  EXPECT_EQ(first.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), set.contents[0].substr(0, 5));
  EXPECT_EQ(ReadAt(first, 10, 5), set.contents[0].substr(10, 5));
  // Reopening the first file evicted the second one.
  EXPECT_FALSE(set.files[1]->Good());
}

TEST(XFile, ReadPastTheEndReopensOnNextUse) {
  FileSet set(1, 10);
  XFile& file = *set.files[0];
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  char buf[20];
  EXPECT_EQ(file.Read(buf, 20), 10);
  EXPECT_FALSE(file.Good());
  EXPECT_TRUE(file.Seek(3));
  EXPECT_EQ(file.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), set.contents[0].substr(3, 2));

  EXPECT_EQ(file.Read(buf, 20), 5);
  EXPECT_FALSE(file.Good());
  EXPECT_EQ(file.Read(buf, 3), 3);  // reopened at the start
  EXPECT_EQ(std::string(buf, 3), set.contents[0].substr(0, 3));
  EXPECT_TRUE(file.Good());
  EXPECT_EQ(OpenIn(set.dir.Path()), 1);  // the reopen used the same stream
}

TEST(XFile, RepeatedReopensKeepOneEntry) {
  // A file read to its end again and again reopens each time; the pool must still
  // count it once, so that filling the rest of the pool evicts nobody.
  FileSet set(XFileManager::Capacity, 10);
  XFile& looped = *set.files[0];
  ASSERT_TRUE(looped.Open(set.names[0].c_str()));
  char buf[20];
  for (int k = 0; k < 3 * XFileManager::Capacity; k++) {
    ASSERT_EQ(looped.Read(buf, 20), 10) << k;  // from the start, past the end
    ASSERT_FALSE(looped.Good());
  }
  ASSERT_TRUE(looped.Seek(0));
  for (int i = 1; i < XFileManager::Capacity; i++)
    ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str())) << i;
  for (int i = 0; i < XFileManager::Capacity; i++) EXPECT_TRUE(set.files[i]->Good()) << i;
  EXPECT_EQ(OpenIn(set.dir.Path()), XFileManager::Capacity);
}

TEST(XFile, MissingFileGivesItsStreamBack) {
  const int n = XFileManager::Capacity - 1;
  FileSet set(n + 1);
  for (int i = 0; i < n; i++) ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str()));

  XFile missing;
  EXPECT_FALSE(missing.Open(set.dir.File("absent.bin").c_str()));
  EXPECT_FALSE(missing.Good());
  EXPECT_EQ(missing.Stream(), nullptr);
  char buf[4];
  EXPECT_EQ(missing.Read(buf, 4), 0);
  EXPECT_FALSE(missing.Seek(0));

  // The last free stream serves the next file, and nothing was evicted: the missing
  // file took no entry in the pool.
  XFile& last = *set.files[n];
  ASSERT_TRUE(last.Open(set.names[n].c_str()));
  for (int i = 0; i < n; i++) EXPECT_TRUE(set.files[i]->Good()) << i;
  missing.Close();
  EXPECT_TRUE(last.Good());
  EXPECT_EQ(ReadAt(last, 100, 8), set.contents[n].substr(100, 8));
  EXPECT_EQ(OpenIn(set.dir.Path()), XFileManager::Capacity);
}

TEST(XFile, CloseAndReuse) {
  FileSet set(2);
  XFile file;
  file.Close();                       // holds no stream: nothing to do
  EXPECT_EQ(file.Stream(), nullptr);  // no name yet
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  file.Close();
  EXPECT_FALSE(file.Good());
  EXPECT_EQ(OpenIn(set.dir.Path()), 0);
  // A closed file reopens on its next use.
  EXPECT_EQ(ReadAt(file, 1, 3), set.contents[0].substr(1, 3));
  // Opening another name on the same file keeps one stream.
  ASSERT_TRUE(file.Open(set.names[1].c_str()));
  EXPECT_EQ(ReadAt(file, 1, 3), set.contents[1].substr(1, 3));
  EXPECT_EQ(OpenIn(set.dir.Path()), 1);

  XFile named(set.names[0].c_str(), std::ios::in | std::ios::binary);
  EXPECT_FALSE(named.Good());  // construction opens nothing
  EXPECT_EQ(ReadAt(named, 0, 2), set.contents[0].substr(0, 2));
}

TEST(XFile, SeeksBeyondFourGigabytes) {
  vtest::TempDir dir;
  const std::string name = dir.File("sparse.bin");
  const uint64_t G = uint64_t(1) << 30;
  struct Plant {
    uint64_t pos;
    char byte;
  };
  const Plant plants[] = {{2 * G - 1, 'a'}, {2 * G, 'b'}, {4 * G + 1, 'c'}, {5 * G + 3, 'z'}};
  int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  bool written = true;
  for (const Plant& p : plants) written = written && ::pwrite(fd, &p.byte, 1, off_t(p.pos)) == 1;
  struct stat st;
  bool sparse = ::fstat(fd, &st) == 0 && uint64_t(st.st_blocks) * 512 < 64 * 1024 * 1024;
  ::close(fd);
  if (!written || !sparse) {
    std::filesystem::remove(name);
    GTEST_SKIP() << "le système de fichiers refuse les fichiers creux";
  }

  XFile file;
  ASSERT_TRUE(file.Open(name.c_str()));
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.pos);
    EXPECT_EQ(ReadAt(file, p.pos, 1), std::string(1, p.byte));
  }
  EXPECT_EQ(ReadAt(file, 2 * G - 1, 2), "ab");
  EXPECT_EQ(ReadAt(file, 5 * G + 1, 8), std::string("\0\0z", 3));  // stops at the end
  EXPECT_FALSE(file.Seek(UINT64_MAX));
  EXPECT_EQ(ReadAt(file, 5 * G + 3, 1), "z");  // the failed seek is cleared by a reopen
}

TEST(XFile, ThreadsSharingThePoolNeverInterleave) {
  // Two readers, 100 files each: together they keep evicting each other's streams.
  FileSet a(100, 4096, "a"), b(100, 4096, "b");
  for (int i = 0; i < 100; i++) {
    ASSERT_TRUE(a.files[i]->Open(a.names[i].c_str()));
    ASSERT_TRUE(b.files[i]->Open(b.names[i].c_str()));
  }
  std::atomic<int> mismatches{0};
  auto reader = [&mismatches](FileSet* set, int seed) {
    XEndian endian;
    for (int k = 0; k < 3000; k++) {
      int i = (k * 7 + seed) % 100;
      uint64_t pos = uint64_t((k * 13 + seed) % 4000);
      XFile& file = *set->files[i];
      XFileLock lock(file);
      if (k % 2) {
        if (ReadAt(file, pos, 32) != set->contents[i].substr(pos, 32)) mismatches++;
      } else {
        // Straight on the stream, as the format readers do.
        if (!file.Seek(pos)) {
          mismatches++;
          continue;
        }
        uint32_t value = 0, expected = 0;
        endian.Read(file.Stream(), true, &value, 4);
        std::memcpy(&expected, set->contents[i].data() + pos, 4);
        if (value != expected) mismatches++;
      }
    }
  };
  std::thread t1(reader, &a, 1), t2(reader, &b, 5);
  t1.join();
  t2.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_LE(OpenIn(a.dir.Path()) + OpenIn(b.dir.Path()), XFileManager::Capacity);
}

TEST(XFile, TwoThreadsReadTwoLargeFilesAtTheSameTime) {
  // Each thread reads the whole of its own 8 MB file in 64 KB pieces. Half-way, the
  // first one stops inside a sequence on its file (its lock held) until the second has
  // read a quarter of its file: that can only happen when reading one pooled file does
  // not hold up the reading of another.
  constexpr size_t kSize = 8 << 20, kPiece = 64 << 10;
  FileSet set(2, kSize, "large");
  for (int i = 0; i < 2; i++) ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str()));
  std::mutex m;
  std::condition_variable cv;
  size_t secondPieces = 0;
  bool overlapped = false;
  std::atomic<int> mismatches{0};

  auto readAll = [&](int i) {
    XFile& file = *set.files[i];
    std::string piece(kPiece, '\0');
    for (size_t pos = 0; pos < kSize; pos += kPiece) {
      XFileLock lock(file);
      if (!file.Seek(pos) || file.Read(&piece[0], int(kPiece)) != int(kPiece) ||
          piece.compare(0, kPiece, set.contents[i], pos, kPiece) != 0)
        mismatches++;
      if (i == 0 && pos == kSize / 2) {
        std::unique_lock<std::mutex> wait(m);
        overlapped = cv.wait_for(wait, std::chrono::seconds(10),
                                 [&] { return secondPieces >= kSize / kPiece / 4; });
      }
      if (i == 1) {
        std::lock_guard<std::mutex> count(m);
        secondPieces++;
        cv.notify_all();
      }
    }
  };
  std::thread first(readAll, 0), second(readAll, 1);
  first.join();
  second.join();
  EXPECT_TRUE(overlapped) << "the second file was not read while the first was";
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(XFile, EvictionSkipsAFileInTheMiddleOfASequence) {
  // The oldest file is held by a reader between its seek and its read while the pool
  // fills up: the next oldest loses its stream instead, and the held sequence reads
  // on the stream it sought.
  FileSet set(XFileManager::Capacity + 1);
  for (int i = 0; i < XFileManager::Capacity; i++)
    ASSERT_TRUE(set.files[i]->Open(set.names[i].c_str()));
  XFile& held = *set.files[0];
  std::mutex m;
  std::condition_variable cv;
  bool sought = false, opened = false;
  std::string got;
  std::thread reader([&] {
    XFileLock lock(held);
    const bool ok = held.Seek(500);
    {
      std::unique_lock<std::mutex> wait(m);
      sought = true;
      cv.notify_all();
      cv.wait(wait, [&] { return opened; });
    }
    std::istream* in = held.Stream();
    if (!ok || !in) return;
    got.assign(8, '\0');
    in->read(&got[0], 8);
  });
  {
    std::unique_lock<std::mutex> wait(m);
    cv.wait(wait, [&] { return sought; });
  }
  EXPECT_TRUE(set.files[XFileManager::Capacity]->Open(set.names[XFileManager::Capacity].c_str()));
  {
    std::lock_guard<std::mutex> wake(m);
    opened = true;
    cv.notify_all();
  }
  reader.join();
  EXPECT_EQ(got, set.contents[0].substr(500, 8));
  EXPECT_TRUE(held.Good());
  EXPECT_FALSE(set.files[1]->Good());
  EXPECT_EQ(OpenIn(set.dir.Path()), XFileManager::Capacity);
}

TEST(XFile, PooledStreamMovesLikeAStandardFileStream) {
  // The same moves on the pooled stream and on a std::ifstream of the same 600,000-byte
  // file give the same bytes, positions and states, with and without read-ahead; reads
  // straddle the buffer, go past the end and are larger than the buffer, seeks land
  // inside, just past and far from what the buffer holds.
  FileSet set(1, 600000);
  XFile& file = *set.files[0];
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  struct Move {
    std::streamoff off;
    std::ios::seekdir dir;
    int read;
  } moves[] = {{0, std::ios::beg, 10},       {5, std::ios::cur, 3},     {8190, std::ios::beg, 5},
               {-4, std::ios::cur, 9000},    {-100, std::ios::end, 50}, {-10, std::ios::end, 50},
               {0, std::ios::beg, 20000},    {123, std::ios::beg, 0},   {0, std::ios::cur, 1},
               {-30000, std::ios::cur, 1},   {19999, std::ios::beg, 1}, {0, std::ios::end, 1},
               {100, std::ios::end, 1},      {7, std::ios::beg, 16400}, {1000, std::ios::beg, 4},
               {4090, std::ios::beg, 20},    {-12, std::ios::cur, 30},  {2, std::ios::cur, 4000},
               {262100, std::ios::beg, 100}, {-150, std::ios::cur, 8},  {40, std::ios::cur, 200000},
               {-5, std::ios::cur, 300000},  {-20, std::ios::end, 30},  {70000, std::ios::beg, 1}};
  XFileLock lock(file);
  std::istream* in = file.Stream();
  ASSERT_NE(in, nullptr);
  for (bool readAhead : {false, true}) {
    std::ifstream twin(set.names[0], std::ios::binary);
    std::optional<XFileReadAhead> scope;
    if (readAhead) scope.emplace();
    for (const Move& m : moves) {
      SCOPED_TRACE(std::to_string(readAhead) + ": " + std::to_string(m.off) + " " +
                   std::to_string(int(m.dir)) + " " + std::to_string(m.read));
      in->clear();
      twin.clear();
      in->seekg(m.off, m.dir);
      twin.seekg(m.off, m.dir);
      EXPECT_EQ(in->fail(), twin.fail());
      EXPECT_EQ(in->tellg(), twin.tellg());
      std::string a(size_t(m.read), '\0'), b(size_t(m.read), '\0');
      in->read(&a[0], m.read);
      twin.read(&b[0], m.read);
      EXPECT_EQ(in->gcount(), twin.gcount());
      EXPECT_EQ(a.substr(0, size_t(in->gcount())), b.substr(0, size_t(twin.gcount())));
      EXPECT_EQ(in->eof(), twin.eof());
      EXPECT_EQ(in->fail(), twin.fail());
      if (!in->fail()) {
        EXPECT_EQ(in->tellg(), twin.tellg());
        EXPECT_EQ(in->peek(), twin.peek());
        EXPECT_EQ(in->get(), twin.get());
      }
    }
  }
}

TEST(XFile, SeekReadsAFileRewrittenUnderTheReader) {
  // Like a file stream, a seek drops what the stream buffered: bytes rewritten on the
  // disk meanwhile are read as they are now.
  FileSet set(1, 4000);
  XFile& file = *set.files[0];
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  EXPECT_EQ(ReadAt(file, 100, 8), set.contents[0].substr(100, 8));
  const std::string changed = Content(9, 4000);
  ASSERT_TRUE(vtest::WriteFile(set.names[0], changed));
  EXPECT_EQ(ReadAt(file, 104, 8), changed.substr(104, 8));
  ASSERT_TRUE(vtest::WriteFile(set.names[0], changed.substr(0, 50)));
  EXPECT_EQ(ReadAt(file, 104, 8), "");
}

TEST(XFile, ReadAheadTakesSeeksFromTheBufferOnlyInItsScope) {
  // The positioned reads each seek-and-read makes, inside a read-ahead scope and
  // outside one, over a 1,000,000-byte file; -1: not counted.
  const size_t size = 1000000;
  FileSet set(1, size);
  XFile& file = *set.files[0];
  struct Case {
    uint64_t pos;
    int read;
    int inScope, outside;
  } cases[] = {
      {10000, 8, 1, 1},      // far from the buffer: one block
      {10100, 8, 0, 1},      // forward inside the block
      {9000, 8, 0, 1},       // backward inside it
      {12280, 16, 1, 1},     // across its end: the rest comes from the next read
      {500000, 8, 1, 1},     // far again
      {999990, 50, -1, -1},  // past the end of the file: 10 bytes
      {100, 300000, 1, 1},   // larger than the largest buffer: straight into the caller
  };
  for (bool readAhead : {true, false}) {
    ASSERT_TRUE(file.Open(set.names[0].c_str()));
    XFileLock lock(file);
    auto* stream = dynamic_cast<XFileStream*>(file.Stream());
    ASSERT_NE(stream, nullptr);
    std::optional<XFileReadAhead> scope;
    if (readAhead) scope.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(readAhead) + ": " + std::to_string(c.pos));
      const uint64_t before = stream->ReadCounts().Reads;
      stream->clear();
      stream->seekg(std::streamoff(c.pos));
      std::string got(size_t(c.read), '\0');
      stream->read(&got[0], c.read);
      got.resize(size_t(stream->gcount()));
      EXPECT_EQ(got, set.contents[0].substr(size_t(c.pos), size_t(c.read)));
      EXPECT_EQ(stream->eof(), c.pos + uint64_t(c.read) > size);
      const int expected = readAhead ? c.inScope : c.outside;
      if (expected >= 0) {
        EXPECT_EQ(stream->ReadCounts().Reads - before, uint64_t(expected));
      }
    }
    EXPECT_LE(stream->ReadCounts().LargestFill, XFileStream::MaxBufferSize);
  }
}

TEST(XFile, ReadAheadLoadsRecordsInOrderFromFewReads) {
  // 20,000 records of 232 bytes (4.6 MB), each read as a drawing pass loads an object:
  // a seek past its 52-byte head, then its 180 bytes of coordinates.
  const int records = 20000;
  const size_t length = 232, head = 52, body = 180;
  FileSet set(1, records * length);
  XFile& file = *set.files[0];
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  auto pass = [&](int step) {
    XFileLock lock(file);
    auto* stream = dynamic_cast<XFileStream*>(file.Stream());
    EXPECT_NE(stream, nullptr);
    if (!stream) return XFileStream::Counts();
    const XFileStream::Counts before = stream->ReadCounts();
    std::string got(body, '\0');
    int wrong = 0;
    for (int i = 0; i < records; i += step) {
      const size_t at = size_t(i) * length + head;
      stream->seekg(std::streamoff(at));
      stream->read(&got[0], std::streamsize(body));
      if (!*stream || got != set.contents[0].substr(at, body)) wrong++;
    }
    EXPECT_EQ(wrong, 0) << step;
    XFileStream::Counts made = stream->ReadCounts();
    made.Reads -= before.Reads;
    made.Bytes -= before.Bytes;
    return made;
  };

  // Without read-ahead a seek drops the buffer: one read per record.
  EXPECT_EQ(pass(1).Reads, uint64_t(records));
  {
    // In order: the reads double up to the largest buffer, and no byte is read twice.
    XFileReadAhead scope;
    const XFileStream::Counts made = pass(1);
    EXPECT_LE(made.Reads, 30u);
    EXPECT_LE(made.Bytes, uint64_t(records) * length);
    EXPECT_LE(made.LargestFill, XFileStream::MaxBufferSize);
  }
  {
    // One record in 50 (11.6 KB apart): each comes from a block or two, not from a
    // read-ahead grown for records that are never taken.
    XFileReadAhead scope;
    const XFileStream::Counts made = pass(50);
    EXPECT_LE(made.Bytes, uint64_t(records / 50) * 2 * XFileStream::BlockSize);
  }
}

TEST(XFile, ReadAheadNeverServesASeekFromBytesReadBeforeItsScope) {
  FileSet set(1, 4000);
  XFile& file = *set.files[0];
  ASSERT_TRUE(file.Open(set.names[0].c_str()));
  const std::string changed = Content(9, 4000), again = Content(5, 4000);
  EXPECT_EQ(ReadAt(file, 100, 8), set.contents[0].substr(100, 8));
  ASSERT_TRUE(vtest::WriteFile(set.names[0], changed));
  {
    // The buffer holds the old bytes at 104: the scope reads them again.
    XFileReadAhead scope;
    EXPECT_EQ(ReadAt(file, 104, 8), changed.substr(104, 8));
    ASSERT_TRUE(vtest::WriteFile(set.names[0], again));
  }
  {
    // Bytes read in an earlier scope are no more use than those read outside one.
    XFileReadAhead scope;
    EXPECT_EQ(ReadAt(file, 108, 8), again.substr(108, 8));
    ASSERT_TRUE(vtest::WriteFile(set.names[0], changed.substr(0, 50)));
  }
  EXPECT_EQ(ReadAt(file, 104, 8), "");
  // Nor are those of another thread's scope.
  ASSERT_TRUE(vtest::WriteFile(set.names[0], again));
  std::thread([&] {
    XFileReadAhead scope;
    EXPECT_EQ(ReadAt(file, 200, 8), again.substr(200, 8));
  }).join();
  ASSERT_TRUE(vtest::WriteFile(set.names[0], changed));
  XFileReadAhead scope;
  EXPECT_EQ(ReadAt(file, 204, 8), changed.substr(204, 8));
}
