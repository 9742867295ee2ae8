// The LAS library through its exported entry points, as the program loads it: files of
// every LAS version and several point formats written by the tests' own writer are
// read field by field, sought, copied byte for byte, and refused when compressed or
// damaged.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "LasFixture.h"
#include "MutationHarness.h"
#include "TestTools.h"
#include "XLasApi.h"

namespace {

// This path is initialised before a test runs, and the library is loaded only on the first call of
// Lib(), so the constructor below can rely on it.
const std::string kLibrary = std::string(VELMOR_BIN_DIR) + "/libvelmor_las.so";

// The entry points, resolved by name from the shared library.
struct Las {
  // The pointers stay null when the library fails to load or a name isn't found. Calling through
  // them is valid only once loading has succeeded, which the fixture checks before each test.
  void* lib = nullptr;
  XLasCreateFn create = nullptr;
  XLasHandleFn destroy = nullptr, closeReader = nullptr, readPoint = nullptr, writePoint = nullptr,
               updateInventory = nullptr, closeWriter = nullptr;
  XLasOpenReaderFn openReader = nullptr;
  XLasGetHeaderPointerFn header = nullptr;
  XLasGetPointPointerFn point = nullptr;
  XLasGetPointCountFn count = nullptr;
  XLasSeekPointFn seek = nullptr;
  XLasSetHeaderFn setHeader = nullptr;
  XLasOpenWriterFn openWriter = nullptr;
  XLasSetPointFn setPoint = nullptr;

  Las() {
    // RTLD_NOW resolves the library's function references at load time, so an unresolved one shows
    // up here and not in the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded later.
    lib = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    Bind(create, "laszip_create");
    Bind(destroy, "laszip_destroy");
    Bind(openReader, "laszip_open_reader");
    Bind(header, "laszip_get_header_pointer");
    Bind(point, "laszip_get_point_pointer");
    Bind(count, "laszip_get_point_count");
    Bind(readPoint, "laszip_read_point");
    Bind(seek, "laszip_seek_point");
    Bind(closeReader, "laszip_close_reader");
    Bind(setHeader, "laszip_set_header");
    Bind(openWriter, "laszip_open_writer");
    Bind(setPoint, "laszip_set_point");
    Bind(writePoint, "laszip_write_point");
    Bind(updateInventory, "laszip_update_inventory");
    Bind(closeWriter, "laszip_close_writer");
  }
  ~Las() {
    if (lib) dlclose(lib);
  }
  // The cast takes the pointer type from the member, and nothing compares it with the function
  // behind the name. A member's type therefore has to match the signature that the library
  // exports.
  template <class F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
  }
};

// The library is loaded once, on first use, and is shared by all tests until the process ends.
// Handles must be destroyed before then, as their code lives in it.
Las& Lib() {
  static Las las;
  return las;
}

// A reader open on a file, destroyed at the end of the scope.
struct Reader {
  // The starting values stand for "nothing happened yet": a compressed flag of -1 differs from
  // both answers the library gives, and opened is nonzero, which means failure, until the open
  // call returns 0.
  void* h = nullptr;
  XLasHeader* header = nullptr;
  XLasPoint* point = nullptr;
  int compressed = -1;
  int opened = 1;
  explicit Reader(const std::string& path) {
    Las& las = Lib();
    if (las.create(&h) != 0) return;
    opened = las.openReader(h, path.c_str(), &compressed);
    if (opened == 0) {
      // Both pointers are fetched once and only after a successful open. Tests then look at the
      // same point structure after each readPoint, so they rely on the library refilling it in
      // place.
      las.header(h, &header);
      las.point(h, &point);
    }
  }
  ~Reader() {
    // The file is closed before its handle is destroyed. A failed open has nothing to close, but
    // its handle still has to be released.
    if (opened == 0) Lib().closeReader(h);
    if (h) Lib().destroy(h);
  }
};

struct Variant {
  uint8_t minor, format;
};

// Formats below 6 use the older point layout and those from 6 on the extended one, so both
// branches of the field comparison run.
const Variant kVariants[] = {{0, 0}, {2, 1}, {2, 3}, {3, 4}, {4, 6}, {4, 7}, {4, 8}};

std::string Name(const Variant& v) {
  return "LAS 1." + std::to_string(v.minor) + " format " + std::to_string(v.format);
}

// Every field the point structure holds, against the point written.
void ExpectPoint(const lasfix::Point& w, const XLasPoint& r, uint8_t format, uint32_t i) {
  SCOPED_TRACE("point " + std::to_string(i));
  // A negative offset in the layout means that the format lacks the field. The point structure
  // must then hold zero there, not a value left over from elsewhere.
  const lasfix::Layout l = lasfix::FormatLayout(format);
  EXPECT_EQ(r.X, w.x);
  EXPECT_EQ(r.Y, w.y);
  EXPECT_EQ(r.Z, w.z);
  EXPECT_EQ(r.intensity, w.intensity);
  EXPECT_EQ(r.scan_direction_flag, w.scanDirection);
  EXPECT_EQ(r.edge_of_flight_line, w.edge);
  EXPECT_EQ(r.user_data, w.userData);
  EXPECT_EQ(r.point_source_id, w.sourceId);
  // The older formats fill the plain members. The extended ones fill the extended members, and the
  // plain ones must carry the nearest value that fits.
  if (format < 6) {
    EXPECT_EQ(r.return_number, w.returnNumber);
    EXPECT_EQ(r.number_of_returns, w.numberOfReturns);
    EXPECT_EQ(r.classification, w.classification);
    EXPECT_EQ(r.synthetic_flag, w.synthetic);
    EXPECT_EQ(r.keypoint_flag, w.keypoint);
    EXPECT_EQ(r.withheld_flag, w.withheld);
    EXPECT_EQ(r.scan_angle_rank, w.scanAngleRank);
  } else {
    EXPECT_EQ(r.extended_return_number, w.returnNumber);
    EXPECT_EQ(r.extended_number_of_returns, w.numberOfReturns);
    EXPECT_EQ(r.extended_classification, w.classification);
    // The 5-bit class holds the class below 32, else 0.
    EXPECT_EQ(r.classification, w.classification < 32 ? w.classification : 0);
    // The flags share one number: synthetic is bit 0, keypoint bit 1, withheld bit 2 and overlap
    // bit 3. A withheld overlap point gives 4 | 8 = 12.
    EXPECT_EQ(r.extended_classification_flags,
              w.synthetic | w.keypoint << 1 | w.withheld << 2 | w.overlap << 3);
    EXPECT_EQ(r.synthetic_flag, w.synthetic);
    EXPECT_EQ(r.withheld_flag, w.withheld);
    EXPECT_EQ(r.extended_scanner_channel, w.scannerChannel);
    EXPECT_EQ(r.extended_scan_angle, w.scanAngle);
    // The plain return number has three bits, so larger ones are capped: return 9 reads as 7.
    EXPECT_EQ(r.return_number, std::min<int>(w.returnNumber, 7));
  }
  EXPECT_EQ(r.gps_time, l.gps >= 0 ? w.gps : 0.0);
  EXPECT_EQ(r.rgb[0], l.rgb >= 0 ? w.red : 0);
  EXPECT_EQ(r.rgb[1], l.rgb >= 0 ? w.green : 0);
  EXPECT_EQ(r.rgb[2], l.rgb >= 0 ? w.blue : 0);
  EXPECT_EQ(r.rgb[3], l.nir >= 0 ? w.nir : 0);
  // The wave packet is compared as 29 raw bytes, and only for formats that have one.
  if (l.wave >= 0) {
    EXPECT_EQ(0, std::memcmp(r.wave_packet, w.wave, 29));
  }
  // The size is asserted first because the next line reads that many bytes through the pointer.
  ASSERT_EQ(r.num_extra_bytes, int32_t(w.extra.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.extra_bytes), w.extra.size()), w.extra);
}

class LasLibrary : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test calls through null
  // pointers.
  void SetUp() override { ASSERT_NE(Lib().lib, nullptr) << dlerror(); }
  // The counter gives each file its own name, so a test can write another file while a reader
  // still has an earlier one open.
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.File("f" + std::to_string(n_++) + ".las");
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  vtest::TempDir dir_;
  int n_ = 0;
};

// Asks for more names than the struct above binds, such as the version and spatial index
// functions. Only their presence is checked here, not what they do.
TEST_F(LasLibrary, ExportsEveryEntryPoint) {
  const char* names[] = {"laszip_get_version",
                         "laszip_create",
                         "laszip_destroy",
                         "laszip_open_reader",
                         "laszip_get_header_pointer",
                         "laszip_close_reader",
                         "laszip_get_point_pointer",
                         "laszip_get_point_count",
                         "laszip_read_point",
                         "laszip_exploit_spatial_index",
                         "laszip_has_spatial_index",
                         "laszip_seek_point",
                         "laszip_set_header",
                         "laszip_open_writer",
                         "laszip_set_point",
                         "laszip_write_point",
                         "laszip_write_indexed_point",
                         "laszip_update_inventory",
                         "laszip_close_writer"};
  for (const char* name : names) EXPECT_NE(dlsym(Lib().lib, name), nullptr) << name;
}

TEST_F(LasLibrary, ReadsEveryFieldOfEveryVersionAndSeeks) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(Name(v));
    const lasfix::File f = lasfix::SampleFile(v.minor, v.format, 40);
    Reader r(Write(lasfix::Bytes(f)));
    ASSERT_EQ(r.opened, 0);
    EXPECT_EQ(r.compressed, 0);
    const XLasHeader& h = *r.header;
    EXPECT_EQ(h.version_minor, v.minor);
    EXPECT_EQ(h.point_data_format, v.format);
    // The sample points carry 2 extra bytes each, which the record length has to include.
    EXPECT_EQ(h.point_data_record_length, lasfix::FormatLayout(v.format).size + 2);
    EXPECT_EQ(h.file_source_id, 17);
    EXPECT_EQ(h.global_encoding, f.globalEncoding);
    EXPECT_EQ(h.project_id_data_1, 0x01020304u);
    // The name fields are fixed 32-byte arrays. Copying 32 bytes first and then cutting at the
    // first zero keeps the comparison from running past the array.
    EXPECT_STREQ(std::string(h.system_identifier, 32).c_str(), "SYSTEME TEST");
    EXPECT_STREQ(std::string(h.generating_software, 32).c_str(), "lasfix 1");
    EXPECT_EQ(h.file_creation_day, 45);
    EXPECT_EQ(h.file_creation_year, 2021);
    EXPECT_EQ(h.header_size, lasfix::HeaderSize(v.minor));
    EXPECT_EQ(h.y_scale_factor, 0.02);
    EXPECT_EQ(h.y_offset, 6860000.0);
    EXPECT_EQ(h.min_x, 650000.0 + 10.0);
    // The largest stored x belongs to point 39: 1000 + 37 * 39 = 2443, which at a scale of 0.01
    // lies 24.43 above the offset.
    EXPECT_EQ(h.max_x, 650000.0 + 0.01 * (1000 + 37 * 39));
    // For extended formats in LAS 1.4 the 32-bit count stays 0 and only the 64-bit one is filled.
    // Earlier versions have just the 32-bit count. The count function must give 40 in both cases.
    EXPECT_EQ(h.number_of_point_records, v.minor < 4 || v.format < 6 ? 40u : 0u);
    EXPECT_EQ(h.extended_number_of_point_records, v.minor >= 4 ? 40u : 0u);
    int64_t count = 0;
    ASSERT_EQ(Lib().count(r.h, &count), 0);
    EXPECT_EQ(count, 40);
    // Asserted because the lines below index both records.
    ASSERT_EQ(h.number_of_variable_length_records, 2u);
    EXPECT_EQ(std::string(h.vlrs[0].user_id), "LASF_Projection");
    EXPECT_EQ(h.vlrs[0].record_id, 34735);
    EXPECT_EQ(std::string(h.vlrs[1].description), "second record");
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(h.vlrs[1].data), h.vlrs[1].record_length_after_header),
        "payload of the second record");

    for (uint32_t i = 0; i < 40; i++) {
      ASSERT_EQ(Lib().readPoint(r.h), 0);
      ExpectPoint(f.points[i], *r.point, v.format, i);
    }
    EXPECT_NE(Lib().readPoint(r.h), 0) << "a read past the last point fails";
    // Seeking has to work after the failed read at the end, backwards as well as forwards, and to
    // both the first and the last point.
    for (uint32_t k : {17u, 3u, 39u, 0u, 18u}) {
      ASSERT_EQ(Lib().seek(r.h, k), 0);
      ASSERT_EQ(Lib().readPoint(r.h), 0);
      EXPECT_EQ(r.point->X, f.points[k].x) << "seek to " << k;
    }
    // With 40 points, 41 lies beyond even the position just after the last one.
    EXPECT_NE(Lib().seek(r.h, 41), 0);
    EXPECT_NE(Lib().seek(r.h, -1), 0);
  }
}

// Runs of records larger than the read buffer: seeks inside and outside the run held
// in memory return the right points.
TEST_F(LasLibrary, SeeksAcrossBufferedRuns) {
  // At 28 bytes a record, 80000 points of format 1 take 2,240,000 bytes.
  const lasfix::File f = lasfix::SampleFile(2, 1, 80000, 0);
  Reader r(Write(lasfix::Bytes(f)));
  ASSERT_EQ(r.opened, 0);
  // The order mixes long jumps with steps to the neighbouring point. Record 37449 starts at byte
  // 1,048,572 of the points, four bytes below 1 MiB, so it spans that mark, and 37450 begins just
  // after it.
  for (uint32_t k : {0u, 79999u, 40000u, 40001u, 1u, 37449u, 37450u, 79998u}) {
    ASSERT_EQ(Lib().seek(r.h, k), 0);
    ASSERT_EQ(Lib().readPoint(r.h), 0);
    EXPECT_EQ(r.point->X, f.points[k].x) << k;
    EXPECT_EQ(r.point->gps_time, f.points[k].gps) << k;
  }
}

TEST_F(LasLibrary, CopyKeepsRecordsAndRewritesCountsAndBounds) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(Name(v));
    const std::string source = lasfix::Bytes(lasfix::SampleFile(v.minor, v.format, 25));
    Reader r(Write(source));
    ASSERT_EQ(r.opened, 0);
    // Counts and bounds that the writer must replace by those of the points written.
    XLasHeader given = *r.header;
    // These values are wrong on purpose. If the writer passed them through, the byte comparison at
    // the end would fail.
    given.number_of_point_records = 999;
    given.extended_number_of_point_records = 999;
    for (uint32_t& c : given.number_of_points_by_return) c = 7;
    given.min_x = given.min_y = given.min_z = -1;
    given.max_x = given.max_y = given.max_z = 1;
    void* w = nullptr;
    ASSERT_EQ(Lib().create(&w), 0);
    ASSERT_EQ(Lib().setHeader(w, &given), 0);
    const std::string out = dir_.File("copy" + std::to_string(n_++) + ".las");
    ASSERT_EQ(Lib().openWriter(w, out.c_str(), 0), 0);
    // Each point goes through four calls in this order: read, hand over to the writer, write, then
    // add to the counts and bounds. The inventory call belongs to each written point, since the
    // final header depends on it.
    for (int i = 0; i < 25; i++) {
      ASSERT_EQ(Lib().readPoint(r.h), 0);
      ASSERT_EQ(Lib().setPoint(w, r.point), 0);
      ASSERT_EQ(Lib().writePoint(w), 0);
      ASSERT_EQ(Lib().updateInventory(w), 0);
    }
    // The writer has to be closed before the file is read back, as the counts and bounds are known
    // only after the last point.
    ASSERT_EQ(Lib().closeWriter(w), 0);
    Lib().destroy(w);
    // The fixture's header holds the counts and bounds of its points, so the copy
    // equals the source byte for byte: header, records, user bytes and points.
    const std::string copy = vtest::ReadFile(out);
    // With equal sizes asserted, the loop can index both strings with one counter. It reports the
    // first differing offset and stops, which is more useful than printing two binary strings.
    ASSERT_EQ(copy.size(), source.size());
    for (size_t i = 0; i < copy.size(); i++)
      if (copy[i] != source[i]) {
        ADD_FAILURE() << "first difference at byte " << i;
        break;
      }
  }
}

// Compression can be marked by a bit in the header or by a record of its own, and either must be
// noticed. The open fails, yet the flag is still set to 1, so a caller can tell a compressed file
// from a damaged one.
TEST_F(LasLibrary, CompressedFilesFailWithTheFlagSet) {
  lasfix::File bit = lasfix::SampleFile(2, 1, 5);
  bit.compressedBit = true;
  lasfix::File record = lasfix::SampleFile(4, 6, 5);
  record.compressionRecord = true;
  for (const lasfix::File& f : {bit, record}) {
    Reader r(Write(lasfix::Bytes(f)));
    EXPECT_NE(r.opened, 0);
    EXPECT_EQ(r.compressed, 1);
  }
  Reader plain(Write(lasfix::Bytes(lasfix::SampleFile(2, 1, 5))));
  EXPECT_EQ(plain.opened, 0);
  EXPECT_EQ(plain.compressed, 0);
}

TEST_F(LasLibrary, WriterRefusesCompressionAndUnwritablePaths) {
  Reader r(Write(lasfix::Bytes(lasfix::SampleFile(2, 1, 3))));
  ASSERT_EQ(r.opened, 0);
  void* w = nullptr;
  ASSERT_EQ(Lib().create(&w), 0);
  ASSERT_EQ(Lib().setHeader(w, r.header), 0);
  // The last argument asks for compression, which is refused even though the path is writable. The
  // same handle is then tried with a folder that doesn't exist.
  EXPECT_NE(Lib().openWriter(w, dir_.File("c.laz").c_str(), 1), 0);
  EXPECT_NE(Lib().openWriter(w, dir_.File("missing/x.las").c_str(), 0), 0);
  EXPECT_NE(Lib().writePoint(w), 0) << "no writer is open";
  // No close call comes first because neither open succeeded.
  Lib().destroy(w);
}

// A header that does not describe the file: the reader refuses it at once.
TEST_F(LasLibrary, RefusesHeadersThatDoNotFitTheFile) {
  // One valid file serves as the base, and each case overwrites a single header field in it, so a
  // refusal can be traced to that field.
  const std::string good = lasfix::Bytes(lasfix::SampleFile(2, 1, 10));
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // The bytes are copied in the machine's own order, which matches the little-endian LAS fields on
  // a little-endian host.
  const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // Several values sit right at the limit: a record length of 27 where format 1 needs 28, 11
  // points where the file has 10, and a point offset one byte past the end of the file.
  const std::vector<Case> cases = {
      {"signature", 0, "LASG"},
      {"version 2.0", 24, std::string("\2\0", 2)},
      {"version 1.5", 24, std::string("\1\5", 2)},
      {"header size below the version's", 94, u16(200)},
      {"offset past the end", 96, u32(uint32_t(good.size() + 1))},
      {"offset inside the header", 96, u32(100)},
      {"more records than the header holds", 100, u32(9)},
      {"point format 11", 104, std::string("\x0b", 1)},
      {"records shorter than their format", 105, u16(27)},
      {"more points than the file holds", 107, u32(11)},
      {"a huge count", 107, u32(0xFFFFFFFFu)},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // As many bytes are replaced as are put in, so the file size and all later offsets stay
    // unchanged.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    Reader r(Write(bytes));
    EXPECT_NE(r.opened, 0) << c.what;
  }
  // A cut at 100 bytes ends inside the header, and an empty file lacks even the signature.
  Reader shortFile(Write(good.substr(0, 100)));
  EXPECT_NE(shortFile.opened, 0);
  Reader empty(Write(""));
  EXPECT_NE(empty.opened, 0);
}

// Damaged copies of small files, with edits aimed at the counts, offsets and record
// lengths of the header: every open, read and seek ends in a result, in bounds.
TEST_F(LasLibrary, DamagedFilesFailCleanly) {
  // The three seeds cover the older and the extended point layouts with three header versions.
  // They are kept small so that many copies can be run.
  const std::vector<std::string> seeds = {lasfix::Bytes(lasfix::SampleFile(2, 3, 12)),
                                          lasfix::Bytes(lasfix::SampleFile(4, 6, 12)),
                                          lasfix::Bytes(lasfix::SampleFile(0, 0, 5, 0))};
  vtest::TempDir shm(true);
  const std::string path = shm.File("mutant.las");
  // Builds an edit that overwrites one header field of the given size at a fixed offset.
  const auto field = [](size_t at, size_t size) {
    return [at, size](std::string& s, vtest::Mutator& m) {
      static const uint32_t values[] = {0u, 1u, 2u, 0xFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu, 227u, 375u};
      // Picks a boundary value and moves it by -1, 0 or +1, so 227 can become 226 or 228. Zero
      // minus one wraps to all bits set, which gives the largest value a field of any size can
      // hold.
      const uint64_t v = uint64_t(values[m.Next() % 8]) + (m.Next() % 3) - 1;
      // Writes the lowest byte first, as LAS stores numbers, and stops at the end of the string
      // because a mutant may be shorter than the field's offset.
      for (size_t k = 0; k < size && at + k < s.size(); k++) s[at + k] = char(v >> (8 * k));
    };
  };
  vtest::MutationRun run;
  run.name = "las";
  // The fixed seed is there so that a failing mutant can be produced again.
  run.seed = 4141;
  run.count = 1500;
  run.headerBytes = 400;
  // Offsets 94 to 107 are the fields of the refusal test above. Offset 247 holds the 64-bit point
  // count of LAS 1.4, which is edited whole and in halves. In the older seeds that offset lies
  // behind the header, so the same edits hit records or points.
  run.edits = {field(94, 2),  field(96, 4),  field(100, 4), field(104, 1),    field(105, 2),
               field(107, 4), field(247, 8), field(247, 4), field(247 + 4, 4)};
  // Allows 2 MiB plus four times n, so an n of 1000 gives 2,101,152 bytes. A huge count in a
  // damaged header must not turn into an allocation of that size.
  run.allocationLimit = [](size_t n) { return (size_t(2) << 20) + 4 * n; };
  // Returns an empty string when the mutant was handled properly, otherwise a message. The reader
  // lives only inside this call, so the file is closed before the next mutant overwrites the same
  // path.
  const auto target = [&path](const uint8_t* data, size_t size) {
    if (!vtest::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size)))
      return std::string("cannot write the mutant");
    Reader r(path);
    // Refusing a damaged file is a good result. Only files that the reader accepts have to pass
    // the checks below.
    if (r.opened != 0) return std::string();
    int64_t count = 0;
    Lib().count(r.h, &count);
    int64_t read = 0;
    while (Lib().readPoint(r.h) == 0) read++;
    // An accepted count is a promise: exactly that many points must be readable before the first
    // failure.
    if (read != count) return "read " + std::to_string(read) + " of " + std::to_string(count);
    // Seeks start from the end position that the loop left behind. For 12 points they go to 6, 0
    // and 11, and the count test skips an empty file, where count - 1 would be -1.
    for (int64_t k : {count / 2, int64_t(0), count - 1})
      if (count > 0 && (Lib().seek(r.h, k) != 0 || Lib().readPoint(r.h) != 0))
        return "cannot read point " + std::to_string(k) + " of " + std::to_string(count);
    return std::string();
  };
  EXPECT_EQ(vtest::RunMutations(seeds, target, run), run.count);
}

}  // namespace
