// The MIF/MID reader: the forms of the object section and of the .mid, the pairing of
// objects with rows, on-demand loading (from two threads too), damaged counts, and the
// pairs that ogr2ogr writes, read as GDAL reads them.
#include "XMifMid.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FormatsTestTools.h"
#include "MifMidTestTools.h"
#include "MutationHarness.h"
#include "TestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XMifMidVector.h"

using ftest::DumpMifObjects;
using ftest::MifHeader;
using ftest::WriteMifPair;

namespace {

// Two columns, so a whole .mid line holds a name and a number. Rows come back from the reader as
// name, value, name, value.
const std::vector<std::string> kColumns = {"name Char(20)", "n Integer"};

// Takes every step-th element from index from on. With 1 and 2 it picks the values out of a name,
// value list: {"name", "a", "n", "1"} gives "a|1". The bar goes in by position, not by content, so
// an empty first value still shows, as in "|5".
std::string Joined(const std::vector<std::string>& list, size_t from, size_t step) {
  std::string s;
  for (size_t i = from; i < list.size(); i += step) s += (i > from ? "|" : "") + list[i];
  return s;
}

// Puts each attribute as name:type:length:decimals with a closing semicolon, so one string
// comparison covers the order, the count and the fields of the columns. A Char(20) column reads
// "name:4:20:0;".
std::string SchemaText(const XGeoSchema& schema) {
  std::string s;
  for (const XGeoAttribut& a : schema.Attributes)
    s += a.name + ":" + std::to_string(a.type) + ":" + std::to_string(a.length) + ":" +
         std::to_string(a.dec_count) + ";";
  return s;
}

using MifMidTest = ftest::MifMidFixture;

//-----------------------------------------------------------------------------
// The forms of the format
//-----------------------------------------------------------------------------
struct FormCase {
  const char* name;
  std::string mif;
  std::string mid;
  // One line per object: kind, row number after "r", part starts or "-" when there are none, then
  // the vertices. "ML r0 0,2 1 2,3 4,5 6" is a polyline on row 0 whose second part starts at
  // vertex 2.
  std::string objects;  // DumpMifObjects
  std::string row0;     // values of row 0, "|" between them
  // Left empty by the cases that are not about columns, which then skip the SetClass step.
  std::string schema;   // SchemaText, when checked
};

// Runs each form through the same steps: write the pair, read it, compare the objects, then row 0,
// then the schema if the case gives one. Forms that mean the same share one expected dump, line3.
TEST_F(MifMidTest, FormsOfTheFileReadAlike) {
  const std::string h = MifHeader(kColumns);
  const std::string line3 = "ML r0 0 1 2,3 4,5 6\n";
  // The row number in the dump shows how objects and .mid lines pair up. In "objects after NONE"
  // the two points take rows 0 and 1, NONE uses up row 2 without giving an object, and the last
  // point lands on r3. A .mid line with too few values still gives both columns, the missing one
  // empty: "a" reads as "a|".
  const FormCase cases[] = {
      {"point count on the keyword's line", h + "Pline 3\n1 2\n3 4\n5 6\n    Pen (1,2,0)\n",
       "a,1\n", line3, "a|1", ""},
      {"point count on the next line", h + "Pline\n3\n1 2\n3 4\n5 6\n", "a,1\n", line3, "a|1", ""},
      {"two sections", h + "PLINE MULTIPLE 2\n  2\n1 2\n3 4\n  1\n5 6\n", "a,1\n",
       "ML r0 0,2 1 2,3 4,5 6\n", "a|1", ""},
      {"CR LF line ends",
       "Version 300\r\nDelimiter \",\"\r\nColumns 2\r\n  name Char(20)\r\n  n Integer\r\nData\r\n"
       "\r\nPline\r\n3\r\n1 2\r\n3 4\r\n5 6\r\n    Pen (1,2,0)\r\n",
       "a,1\r\n", line3, "a|1", "name:4:20:0;n:2:11:0;"},
      {"tab without a delimiter clause", MifHeader(kColumns, "") + "Point 1 2\n", "a,b\t1\n",
       "P r0 - 1 2\n", "a,b|1", ""},
      {"quoted comma", h + "Point 1 2\n", "\"x, y\",3\n", "P r0 - 1 2\n", "x, y|3", ""},
      {"doubled quotes", h + "Point 1 2\n", "\"Rue \"\"du Port\"\"\",4\n", "P r0 - 1 2\n",
       "Rue \"du Port\"|4", ""},
      {"empty quoted value", h + "Point 1 2\n", "\"\",5\n", "P r0 - 1 2\n", "|5", ""},
      {"short .mid line", h + "Point 1 2\n", "a\n", "P r0 - 1 2\n", "a|", ""},
      {"mixed-case keywords",
       "vErSiOn 300\ncHaRsEt \"x\"\ndElImItEr \",\"\ncOlUmNs 2\n  name Char(20)\n  n Integer\n"
       "dAtA\npOiNt 1 2\nrEgIoN 1\n 3\n0 0\n1 0\n0 0\nLINE 0 0 -2.5e1 1E2\n",
       "a,1\nb,2\nc,3\n", "P r0 - 1 2\nMP r1 0 0 0,1 0,0 0\nL r2 - 0 0,-25 100\n", "a|1", ""},
      {"INTEGER stays a string", MifHeader({"n INTEGER", "d Date"}) + "Point 1 2\n", "1,20240115\n",
       "P r0 - 1 2\n", "1|20240115", "n:4:254:0;d:4:254:0;"},
      {"a style clause after a point", h + "Point 1 2\n    Symbol (35,0,12)\nPoint 3 4\n",
       "a,1\nb,2\n", "P r0 - 1 2\nP r1 - 3 4\n", "a|1", ""},
      {"objects after NONE", h + "Point 1 2\nPoint 3 4\nNONE\nPoint 5 6\n", "a,1\nb,2\nc,3\nd,4\n",
       "P r0 - 1 2\nP r1 - 3 4\nP r3 - 5 6\n", "a|1", ""},
      {"region with a center",
       h + "Region 2\n 4\n0 0\n0 1\n1 1\n0 0\n 3\n5 5\n6 5\n5 5\n    Brush (2,16777215)\n"
           "    Center 0.5 0.5\n",
       "a,1\n", "MP r0 0,4 0 0,0 1,1 1,0 0,5 5,6 5,5 5\n", "a|1", ""},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same stem is used for each case, so the pair of the case before is overwritten.
    const std::string path = WriteMifPair(m_Dir.Path(), "forms", c.mif, c.mid.c_str());
    XMifMid source;
    ftest::XErrorLog log;
    ASSERT_TRUE(source.Read(path.c_str(), &log)) << log.Text();
    EXPECT_EQ(source.Name(), "forms.mif");
    EXPECT_EQ(DumpMifObjects(source), c.objects);
    std::vector<std::string> row;
    ASSERT_TRUE(source.ReadRow(0, row));
    // Index 0 is a column name, so the values sit at the odd positions.
    EXPECT_EQ(Joined(row, 1, 2), c.row0);
    if (!c.schema.empty()) {
      XGeoClass cls;
      source.SetClass(&cls);
      EXPECT_EQ(SchemaText(cls.Schema), c.schema);
      // The objects have cls as their owner class after SetClass, and cls ends with this block, so
      // DeleteAll runs while it still exists.
      source.DeleteAll();
    }
  }
}

// Checks how a column's type text becomes type, length and decimals. The spelling matters:
// "Integer" and "integer" give type 2, "Smallint" gives type 1, but "SMALLINT" falls back to a
// string of 254 like Date and Logical. Char and Decimal without a width become strings of 20, and
// "decimal(8)" keeps its 8 with no decimals.
TEST_F(MifMidTest, ColumnTypesGiveTheSchema) {
  const std::vector<std::string> columns = {
      "a Char(30)", "b Integer",  "c Decimal (10,2)", "d Date",    "e integer",
      "f Smallint", "g SMALLINT", "h float",          "i Float",   "j Decimal",
      "k Char",     "l Logical",  "m decimal(8)",     "n char (5)"};
  // With a null .mid text the pair has no rows; the schema comes from the header alone.
  const std::string path =
      WriteMifPair(m_Dir.Path(), "types", MifHeader(columns) + "Point 1 2\n", nullptr);
  XMifMid source;
  ASSERT_TRUE(source.Read(path.c_str()));
  ASSERT_EQ(source.ColumnTypes().size(), columns.size());
  EXPECT_EQ(source.ColumnTypes()[2], "Decimal (10,2)") << "the rest of the line stays";
  XGeoClass cls;
  // Old content in the schema shows that SetClass replaces it: neither the name nor the attribute
  // "old" may remain below.
  cls.Schema.SchemaName = "old";
  cls.Schema.AddAttribut("old", "old", "", 4, 1, 0);
  source.SetClass(&cls);
  EXPECT_EQ(cls.Schema.SchemaName, "");
  EXPECT_EQ(SchemaText(cls.Schema),
            "a:4:30:0;b:2:11:0;c:6:10:2;d:4:254:0;e:2:11:0;f:1:6:0;g:4:254:0;h:3:20:0;"
            "i:3:20:0;j:4:20:0;k:4:20:0;l:4:254:0;m:6:8:0;n:4:5:0;");
  ASSERT_EQ(cls.Objects.size(), 1u);
  // The cast relies on the reader putting only vectors in its list; the back pointer is what leads
  // from an object to its class.
  EXPECT_EQ(static_cast<XGeoVector*>(cls.Objects[0])->OwnerClass, &cls);
  source.DeleteAll();
}

// The three headers fail in ReadHeader with code 7, while a file that cannot be opened fails
// earlier, in Read, with code 3. The codes tell the two stages apart.
TEST_F(MifMidTest, HeadersThatEndBeforeDataFail) {
  struct Bad {
    const char* name;
    std::string mif;
  };
  // The end of the file comes before DATA in all three. In the last one, three columns are
  // announced and one line follows, so the reader runs out while still collecting columns.
  const Bad cases[] = {
      {"no DATA", "Version 300\nColumns 1\n  a Char(10)\nPoint 1 2\n"},
      {"empty file", ""},
      {"fewer column lines than announced", "Version 300\nColumns 3\n  a Char(10)\n"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteMifPair(m_Dir.Path(), "bad", c.mif, nullptr);
    XMifMid source;
    ftest::XErrorLog log;
    EXPECT_FALSE(source.Read(path.c_str(), &log));
    EXPECT_TRUE(log.Has('E', "XMifMid::ReadHeader", 7)) << log.Text();
  }
  XMifMid source;
  ftest::XErrorLog log;
  EXPECT_FALSE(source.Read(m_Dir.File("absent.mif").c_str(), &log));
  EXPECT_TRUE(log.Has('E', "XMifMid::Read", 3)) << log.Text();
  // The log is optional: the same failure with a null log must still return false.
  EXPECT_FALSE(source.Read(m_Dir.File("absent.mif").c_str(), nullptr));

  // A header that ends at DATA reads, with no object; so does one without a .mid.
  const std::string path = WriteMifPair(m_Dir.Path(), "empty", "Columns 0\nData", nullptr);
  XMifMid empty;
  EXPECT_TRUE(empty.Read(path.c_str()));
  EXPECT_TRUE(empty.Objects.empty());
  // A row filled beforehand shows that a failed ReadRow empties the caller's list and does not
  // leave old values in it.
  std::vector<std::string> row = {"stale"};
  EXPECT_FALSE(empty.ReadRow(0, row));
  EXPECT_TRUE(row.empty());
}

//-----------------------------------------------------------------------------
// Rows
//-----------------------------------------------------------------------------
TEST_F(MifMidTest, EveryObjectTakesItsRowAndCollectionPartsShareOne) {
  // Eight rows give five objects here. Rows 1, 2, 3 and 6 have none, and the collection on row 4
  // gives a region and a polyline that both carry r4. Counting objects instead of rows would
  // therefore pair every object after the first with wrong values.
  const std::string path =
      WriteMifPair(m_Dir.Path(), "rows", MifHeader(kColumns) + ftest::kMifEightObjects,
                   ftest::MifEightRows().c_str());
  XMifMid source;
  ASSERT_TRUE(source.Read(path.c_str()));
  EXPECT_EQ(DumpMifObjects(source),
            "P r0 - 1 2\n"
            "MP r4 0 0 0,0 1,1 1,0 0\n"
            "ML r4 0 2 2,3 3\n"
            "MP r5 0 10 10,10 11,11 11,10 10\n"
            "P r7 - 7 8\n");
  // The frame covers all objects: the lower corner comes from the region at 0 0 and the upper one
  // from the region that reaches 11 11.
  const XFrame f = source.Frame();
  EXPECT_EQ(f.Xmin, 0);
  EXPECT_EQ(f.Ymin, 0);
  EXPECT_EQ(f.Xmax, 11);
  EXPECT_EQ(f.Ymax, 11);

  // Each object's values are those GDAL gives the feature of its row.
  VTEST_REQUIRE_TOOL("ogrinfo");
  // Features are indexed by row, so there are eight of them, also for rows that gave no object.
  // That is why the loop looks them up with m_Row and not with the object's position.
  const auto features = ftest::OgrinfoValues(path);
  ASSERT_EQ(features.size(), 8u);
  for (XGeoObject* o : source.Objects) {
    const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(o);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> list;
    ASSERT_TRUE(static_cast<XGeoVector*>(o)->ReadAttributes(list));
    std::vector<std::string> ours;
    // Turns the name, value pairs into the "name=value" form of the other list. The test on i + 1
    // keeps the loop inside a list of odd length.
    for (size_t i = 0; i + 1 < list.size(); i += 2) ours.push_back(list[i] + "=" + list[i + 1]);
    EXPECT_EQ(ours, features[m->m_Row]) << "row " << m->m_Row;
    EXPECT_EQ(m->AttributeValue("n"), std::to_string(m->m_Row));
    EXPECT_EQ(m->AttributeValue("N"), "") << "names match exactly";
  }
}

// Counts the reads of a file that begin at its start.
class CountingFile : public std::filebuf {
 public:
  // Counts bulk reads made while the position is 0, so it grows by one each time the reader starts
  // over from the beginning.
  int readsFromStart = 0;

 protected:
  // Notes the target of an absolute seek before passing it on. Seeks through seekoff are not
  // followed, so the count holds as long as the reader seeks by absolute position.
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    m_Position = std::streamoff(pos);
    return std::filebuf::seekpos(pos, which);
  }
  // The test comes before the read, since the position moves on by the bytes received. After a
  // first read that got something, the next one in sequence starts beyond 0 and is not counted.
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    if (m_Position == 0) readsFromStart++;
    const std::streamsize got = std::filebuf::xsgetn(s, n);
    m_Position += got;
    return got;
  }

 private:
  std::streamoff m_Position = 0;
};

// A reader whose files are CountingFile buffers. Read and ReadRow run as usual, and the test looks
// at the counter of the .mid from outside.
class CountingMifMid : public XMifMid {
 public:
  // Not owned: the buffer belongs to the unique_ptr handed to the reader, so this pointer is good
  // only while the reader keeps that file open. It stays null until a .mid has been opened.
  CountingFile* mid = nullptr;

 protected:
  std::unique_ptr<std::streambuf> OpenFile(const std::string& path) override {
    auto file = std::make_unique<CountingFile>();
    // A null result tells the caller that the file could not be opened; mid is then left as it
    // was.
    if (!file->open(path, std::ios::in | std::ios::binary)) return nullptr;
    // The length is tested first because size() - 4 would wrap around for a shorter path. Only the
    // lower-case ending is matched, which is the one the test's pair has.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".mid") == 0) mid = file.get();
    return file;
  }
};

TEST_F(MifMidTest, RowsReadForwardAndGoBackOnlyForAnEarlierRow) {
  // Rows larger than the first windows, so that the start of the file is read again
  // only when the reader goes back to it.
  std::string mid;
  // Each line takes 40,004 bytes: "r0,", 40,000 letters and the line end. The eight together make
  // 320,032 bytes.
  for (int i = 0; i < 8; i++) mid += "r" + std::to_string(i) + "," + std::string(40000, 'x') + "\n";
  const std::string path = WriteMifPair(m_Dir.Path(), "counted",
                                        MifHeader(kColumns) + ftest::kMifEightObjects, mid.c_str());
  CountingMifMid source;
  ASSERT_TRUE(source.Read(path.c_str()));
  std::vector<std::string> row;
  // Pairs of a row and the total of reads from the start after it. Row 5 needs the first pass, row
  // 6 goes on from there, row 6 again costs nothing more, and row 2 lies behind, so a second pass
  // begins.
  const int expected[][2] = {{5, 1}, {6, 1}, {6, 1}, {2, 2}};
  for (const auto& e : expected) {
    ASSERT_TRUE(source.ReadRow(uint32_t(e[0]), row)) << e[0];
    ASSERT_NE(source.mid, nullptr);
    EXPECT_EQ(row[1], "r" + std::to_string(e[0]));
    EXPECT_EQ(source.mid->readsFromStart, e[1]) << "after row " << e[0];
  }
  // The cache leaves the values of a value read alone.
  EXPECT_EQ(source.ReadValue(7, "name"), "r7");
  // Row 2 was the last one read by ReadRow before ReadValue moved on to row 7; it must still give
  // its own values.
  ASSERT_TRUE(source.ReadRow(2, row));
  EXPECT_EQ(row[1], "r2");
  // The rows are 0 to 7, so 8 is the first one past the end.
  EXPECT_FALSE(source.ReadRow(8, row)) << "no such row";
  EXPECT_TRUE(row.empty());
  ASSERT_TRUE(source.ReadRow(3, row)) << "a failed row leaves the next ones readable";
  EXPECT_EQ(row[1], "r3");
}

TEST_F(MifMidTest, LongRowsReadWhole) {
  // The value is far longer than its neighbours, so a reader that cut long lines would also shift
  // the rows behind it.
  const std::string longValue(3000, 'L');
  const std::string mid = "a,1\n\"" + longValue + "\",2\nc,3\nd,4";  // no final line end
  const std::string path = WriteMifPair(
      m_Dir.Path(), "long", MifHeader(kColumns) + "Point 1 1\nPoint 2 2\nPoint 3 3\nPoint 4 4\n",
      mid.c_str());
  XMifMid source;
  ASSERT_TRUE(source.Read(path.c_str()));
  const std::string want[] = {"a|1", longValue + "|2", "c|3", "d|4"};
  // The second pass goes from row 3 back to row 0, after the end of the file has been reached.
  // Going back has to work from that state too.
  for (int pass = 0; pass < 2; pass++) {
    for (uint32_t r = 0; r < 4; r++) {
      std::vector<std::string> row;
      ASSERT_TRUE(source.ReadRow(r, row)) << r;
      EXPECT_EQ(Joined(row, 1, 2), want[r]) << r;
      // Mixes single values with whole rows on the same row; neither call may disturb the other.
      EXPECT_EQ(source.ReadValue(r, "n"), std::to_string(r + 1));
    }
  }
}

//-----------------------------------------------------------------------------
// Loading
//-----------------------------------------------------------------------------
TEST_F(MifMidTest, AnObjectEndingTheFileLoadsAndLeavesTheOthersLoadable) {
  // None of these ends with a line break, so the last number is closed by the end of the file
  // itself. Loading such an object meets the end of the stream, which must not count as a failure
  // nor stop later loads of objects that lie before it.
  const char* endings[] = {"Region 1\n 4\n0 0\n0 5\n5 5\n0 0", "Pline 2\n1 1\n2 2", "Line 1 1 2 2",
                           "Point 4 4"};
  for (const char* last : endings) {
    SCOPED_TRACE(last);
    const std::string mif = MifHeader(kColumns) + "Pline 2\n7 7\n8 8\nLine 0 0 1 1\n" + last;
    const std::string path = WriteMifPair(m_Dir.Path(), "end", mif, nullptr);
    XMifMid source;
    ASSERT_TRUE(source.Read(path.c_str()));
    ASSERT_EQ(source.Objects.size(), 3u);
    // The last one first, then the others, then the last one again.
    const size_t order[] = {2, 0, 1, 2, 0};
    for (size_t i : order) {
      XGeoVector* v = static_cast<XGeoVector*>(source.Objects[i]);
      // The second call finds the geometry already there and must also return true. Unload then
      // puts the object back, so that the next visit in the order reads the file again.
      EXPECT_TRUE(v->LoadGeom()) << i;
      EXPECT_TRUE(v->IsLoaded());
      EXPECT_TRUE(v->LoadGeom()) << "loaded twice";
      v->Unload();
    }
  }
}

// Takes the results of one thread first, then lets two threads work on the same reader and
// compares. The objects share the source's files, so a position moved by one thread during a read
// of the other would show as a mismatch.
TEST_F(MifMidTest, TwoThreadsGetTheSingleThreadResults) {
  // Regions, polylines of up to 400 vertices, and points followed by NONE (which takes
  // a row of its own).
  std::string mif = MifHeader(kColumns), mid;
  for (int i = 0; i < 400; i++) {
    const std::string n = std::to_string(i);
    // The quoted comma makes a split at the wrong place visible, and the number column lets each
    // object be recognised by its index.
    mid += "\"obj, " + n + "\"," + n + "\n";
    if (i % 3 == 0) {
      mif += "Region 2\n 4\n" + n + " 0\n" + n + " 1\n1 1\n" + n + " 0\n 3\n5 5\n6 " + n +
             "\n5 5\n    Pen (1,2,0)\n";
    } else if (i % 3 == 1) {
      // The vertex count equals i, from 1 up to 397, so the loads differ much in length.
      mif += "Pline " + n + "\n";
      for (int k = 0; k < i; k++) mif += std::to_string(k) + " " + n + ".5\n";
    } else {
      mif += "Point " + n + " 2\nNONE\n";
      // This extra line belongs to NONE and pushes later objects down: object 2 is on row 2, its
      // NONE on row 3, and object 3 on row 4. The object's index and its row therefore differ from
      // there on.
      mid += "none " + n + ",-1\n";
    }
  }
  const std::string path = WriteMifPair(m_Dir.Path(), "threads", mif, mid.c_str());
  XMifMid source;
  ASSERT_TRUE(source.Read(path.c_str()));
  ASSERT_EQ(source.Objects.size(), 400u);
  // Taken before the threads start; the same dump afterwards shows that their loading and
  // unloading left nothing changed.
  const std::string whole = DumpMifObjects(source);
  std::vector<std::string> dumps, rows;
  for (XGeoObject* o : source.Objects) {
    std::vector<std::string> list;
    ASSERT_TRUE(static_cast<XGeoVector*>(o)->ReadAttributes(list));
    rows.push_back(Joined(list, 1, 2));
  }
  // One object's vertices as text.
  auto vertices = [](XGeoVector* v) {
    std::ostringstream s;
    // Seventeen digits are enough to tell any two doubles apart, so equal texts mean equal
    // coordinates.
    s.precision(17);
    for (uint32_t i = 0; i < v->NbPt(); i++) s << v->Pt(i).X << ' ' << v->Pt(i).Y << ',';
    // Parts() may be null, for points for instance, and is tested before it is indexed.
    for (uint32_t p = 0; v->Parts() && p < v->NbPart(); p++) s << v->Parts()[p] << ';';
    return s.str();
  };
  for (XGeoObject* o : source.Objects) {
    XGeoVector* v = static_cast<XGeoVector*>(o);
    ASSERT_TRUE(v->LoadGeom());
    dumps.push_back(vertices(v));
    v->Unload();
  }
  // Each thread loads and unloads its half of the objects, and reads every row.
  auto work = [&](size_t first, bool backwards, int& mismatches) {
    for (int round = 0; round < 3; round++) {
      for (size_t k = 0; k < source.Objects.size(); k++) {
        // One thread walks up and the other down, so their reads are far apart in the files most
        // of the time and the .mid reader often has to go back.
        const size_t i = backwards ? source.Objects.size() - 1 - k : k;
        XGeoVector* v = static_cast<XGeoVector*>(source.Objects[i]);
        // The parity splits the objects: one thread loads the even ones, the other the odd ones.
        // An object's geometry is thus loaded and unloaded by a single thread, while attributes
        // are read by both.
        if (i % 2 == first) {
          if (!v->LoadGeom() || vertices(v) != dumps[i]) mismatches++;
          v->Unload();
        }
        std::vector<std::string> list;
        if (!v->ReadAttributes(list) || Joined(list, 1, 2) != rows[i]) mismatches++;
        const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(v);
        // Compares with the index i and not with the row, since the column n was written from i.
        if (m->AttributeValue("n") != std::to_string(i)) mismatches++;
      }
    }
  };
  // One counter per thread, read only after both joins, so no lock or atomic is needed.
  int bad1 = 0, bad2 = 0;
  // std::thread copies its arguments; std::ref is needed to bind the int& parameter to the counter
  // here.
  std::thread t1(work, 0, false, std::ref(bad1));
  std::thread t2(work, 1, true, std::ref(bad2));
  t1.join();
  t2.join();
  EXPECT_EQ(bad1, 0);
  EXPECT_EQ(bad2, 0);
  EXPECT_EQ(DumpMifObjects(source), whole);
}

// Counts that the file cannot hold end the list at the first number that fails; the
// objects before keep loading, and nothing allocates for what is only announced.
TEST_F(MifMidTest, DamagedCountsEndTheListAndStayBounded) {
  struct Damaged {
    const char* name;
    const char* tail;
    const char* objects;  // the damaged object's line in the dump, "" when left out
  };
  // Two good objects come first, so the damaged one is on row 2. The "Point 9 9" behind it must
  // not show up in any dump, because the list ends at the failure. With "Pline Multiple
  // 4294967295" two sections are read, of 2 and 1 vertices, and the third count meets the word
  // Point: the object keeps its three vertices with starts 0,2.
  const Damaged cases[] = {
      {"REGION -1", "Region -1\n 3\n0 0\n1 1\n0 0\nPoint 9 9\n", "MP r2 unloadable\n"},
      {"REGION 4000000000", "Region 4000000000\n 3\n0 0\n1 1\n0 0\nPoint 9 9\n",
       "MP r2 unloadable\n"},
      {"PLINE MULTIPLE 4294967295", "Pline Multiple 4294967295\n 2\n0 0\n1 1\n 1\n3 3\nPoint 9 9\n",
       "ML r2 0,2 0 0,1 1,3 3\n"},
      {"point count 2^31", "Pline 2147483648\n0 0\n1 1\n2 2\nPoint 9 9\n", "ML r2 unloadable\n"},
      {"polygon count beyond its polygons", "Region 2000000000\n 3\n0 0\n1 1\n0 0\nPoint 9 9\n",
       "MP r2 unloadable\n"},
      {"negative point count", "Pline -3\n0 0\n1 1\nPoint 9 9\n", "ML r2  \n"},
      {"cut in a pair", "Region 1\n 3\n0 0\n1 1\n0", "MP r2 unloadable\n"},
      {"cut point", "Point 9", ""},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mif = MifHeader(kColumns) + "Point 1 2\nPline 2\n3 4\n5 6\n" + c.tail;
    const std::string path = WriteMifPair(m_Dir.Path(), "damaged", mif, "a,1\nb,2\nc,3\nd,4\n");
    XMifMid source;
    bool read = false;
    std::string dump;
    size_t largest = 0;
    // The time and the largest allocation are both taken around Read and the dump, so loading the
    // geometry is covered as well. The texts of the pair are built before, outside the
    // measurement.
    const std::chrono::nanoseconds spent = vtest::TimeSpent([&] {
      vtest::AllocationWatch watch;
      watch.Start();
      read = source.Read(path.c_str());
      if (read) dump = DumpMifObjects(source);
      largest = watch.Stop();
    });
    ASSERT_TRUE(read);
    // The first two objects must load in full whatever follows them.
    EXPECT_EQ(dump, std::string("P r0 - 1 2\nML r1 0 3 4,5 6\n") + c.objects);
    // The file's first window is the largest block; nothing is sized by a count alone.
    if (vtest::AllocationWatch::Available()) {
      EXPECT_LE(largest, XTextScanner::SmallChunk);
    }
    for (XGeoObject* o : source.Objects) {
      XGeoVector* v = static_cast<XGeoVector*>(o);
      // No damaged case holds more than three vertices before its failure, so an announced count
      // would exceed this at once.
      EXPECT_LE(v->NbPt(), 3u) << "counts are those read";
    }
    EXPECT_LT(spent, std::chrono::seconds(1));
  }
}

//-----------------------------------------------------------------------------
// Import
//-----------------------------------------------------------------------------
TEST_F(MifMidTest, ImportMakesTheClassOfTheFileInTheLayerOfItsFolder) {
  // The folder's name matters: it becomes the name of the layer that receives the class.
  const std::string folder = m_Dir.File("roads");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // Windows pairs often carry an upper-case .MID beside the .mif.
  WriteMifPair(folder, "network", MifHeader(kColumns) + "Point 1 2\nLine 0 0 3 3\n", nullptr);
  vtest::WriteFile(folder + "/network.MID", "a,1\nb,2\n");
  XGeoBase base;
  XGeoClass* cls = ImportMifMid(&base, folder + "/network.mif");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Name(), "network");
  ASSERT_NE(cls->OwnerLayer, nullptr);
  EXPECT_EQ(cls->OwnerLayer->Name(), "roads");
  ASSERT_EQ(cls->Objects.size(), 2u);
  std::vector<std::string> list;
  // The second object gets "b|2", which can only come from the .MID file, as no other row file was
  // written.
  ASSERT_TRUE(static_cast<XGeoVector*>(cls->Objects[1])->ReadAttributes(list));
  EXPECT_EQ(Joined(list, 1, 2), "b|2");
  EXPECT_EQ(SchemaText(cls->Schema), "name:4:20:0;n:2:11:0;");

  EXPECT_EQ(ImportMifMid(&base, folder + "/absent.mif"), nullptr);
  // The failed import must not leave an empty class behind in the base.
  EXPECT_EQ(base.NbClass(), 1u);
}

//-----------------------------------------------------------------------------
// What ogr2ogr writes
//-----------------------------------------------------------------------------
TEST_F(MifMidTest, PairsWrittenByGdalReadAsGdalReadsThem) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::string path =
      ftest::OgrMifFromCsv(m_Dir.Path(), "gdal", ftest::kMifGdalCsv, ftest::kMifGdalCsvt);
  ASSERT_FALSE(path.empty());

  XGeoBase base;
  XGeoClass* cls = ImportMifMid(&base, path);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(SchemaText(cls->Schema), "name:4:40:0;count:2:11:0;value:6:10:2;day:4:254:0;");

  // Geometries: one object per feature that has one, same vertices and part starts.
  const std::vector<std::string> gdal = ftest::GdalGeometries(path);
  // Features without geometry have a .mid row but no object, so they are dropped before the two
  // lists are matched by position.
  std::vector<std::string> withGeometry;
  for (const std::string& g : gdal)
    if (g.find(";NULL") == std::string::npos) withGeometry.push_back(g);
  ASSERT_EQ(cls->Objects.size(), withGeometry.size());
  const auto features = ftest::OgrinfoValues(path);
  // The raw lines serve for the date column, which is compared with the bytes of the file and not
  // with ogrinfo's text.
  std::ifstream midFile(m_Dir.File("gdal.mid"), std::ios::binary);
  std::vector<std::string> midLines;
  for (std::string l; std::getline(midFile, l);) midLines.push_back(l);
  for (size_t k = 0; k < cls->Objects.size(); k++) {
    SCOPED_TRACE(withGeometry[k]);
    XGeoVector* v = static_cast<XGeoVector*>(cls->Objects[k]);
    const XMifMidVector* m = dynamic_cast<const XMifMidVector*>(v);
    ASSERT_TRUE(v->LoadGeom());
    // fid;name;starts;x y z|...
    std::istringstream in(withGeometry[k]);
    std::string fid, name, starts, points;
    std::getline(in, fid, ';');
    std::getline(in, name, ';');
    std::getline(in, starts, ';');
    std::getline(in, points);
    // GDAL numbers the features of the pair from 1, our rows start at 0.
    EXPECT_EQ(std::stoul(fid), m->m_Row + 1);
    std::string ourStarts = "0";  // points and single lines: one part from 0
    if (v->Parts()) {
      ourStarts.clear();
      for (uint32_t p = 0; p < v->NbPart(); p++)
        ourStarts += (p ? "," : "") + std::to_string(v->Parts()[p]);
    }
    EXPECT_EQ(ourStarts, starts);
    std::istringstream pts(points);
    std::string one;
    uint32_t i = 0;
    // Starting values beyond the data on both sides, so the first vertex sets all four limits.
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (; std::getline(pts, one, '|'); i++) {
      std::istringstream xyz(one);
      double x, y;
      // Only x and y are taken; a z that follows is left unread.
      xyz >> x >> y;
      // Must stop the test before Pt(i) is called with an index past our vertices. The count after
      // the loop catches the opposite case, where we hold more than GDAL.
      ASSERT_LT(i, v->NbPt());
      EXPECT_EQ(v->Pt(i).X, x);
      EXPECT_EQ(v->Pt(i).Y, y);
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    EXPECT_EQ(i, v->NbPt());
    const XFrame f = v->Frame();
    EXPECT_EQ(f.Xmin, xmin);
    EXPECT_EQ(f.Xmax, xmax);
    EXPECT_EQ(f.Ymin, ymin);
    EXPECT_EQ(f.Ymax, ymax);
    v->Unload();

    // Values: those of ogrinfo for the feature of the row, the date as the .mid has it.
    std::vector<std::string> list;
    ASSERT_TRUE(v->ReadAttributes(list));
    ASSERT_EQ(list.size(), 8u);
    ASSERT_LT(m->m_Row, features.size());
    const std::vector<std::string>& theirs = features[m->m_Row];
    ASSERT_EQ(theirs.size(), 4u);
    // Stops before the fourth column, the date. Our values are in the Latin-1 bytes of the file
    // and ogrinfo's are UTF-8, hence the conversion.
    for (size_t c = 0; c < 3; c++)
      EXPECT_EQ(list[2 * c] + "=" + ftest::Latin1ToUtf8(list[2 * c + 1]), theirs[c]);
    const std::string& raw = midLines[m->m_Row];
    // The date is the last column, so it is the text behind the last comma. Searching from the end
    // avoids the commas inside quoted names.
    EXPECT_EQ(list[7], raw.substr(raw.rfind(',') + 1));
  }
  // The first value holds the delimiter and doubled quotes.
  EXPECT_EQ(dynamic_cast<XMifMidVector*>(cls->Objects[0])->AttributeValue("name"),
            "Caf\xE9, \"Le Port\"");
}

}  // namespace
