// The LAS source cut by a grid: cells, runs of consecutive points, points outside the
// header frame, and loads that read only each run's own points.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "LasTestTools.h"
#include "TLasVectorIdx.h"
#include "XError.h"

namespace {

struct GridPoint {
  int32_t x, y, z;
  uint8_t cls = 0;
};

// A frame as its four numbers, for comparisons.
std::vector<double> F(const XFrame& f) { return {f.Xmin, f.Ymin, f.Xmax, f.Ymax}; }

class LasGrid : public ltest::LasTest {
 protected:
  // A file of the points (scale 1), its header frame replaced when one is given.
  std::unique_ptr<TLasFile> ReadGrid(const std::vector<GridPoint>& points,
                                     const XFrame* frame = nullptr, XError* error = nullptr) {
    lasfix::File f;
    f.format = 1;
    f.scale[0] = f.scale[1] = f.scale[2] = 1.0;
    for (const GridPoint& g : points) {
      lasfix::Point p;
      p.x = g.x;
      p.y = g.y;
      p.z = g.z;
      p.classification = g.cls;
      f.points.push_back(p);
    }
    std::string bytes = lasfix::Bytes(f);
    if (frame != nullptr) {
      const double values[4] = {frame->Xmax, frame->Xmin, frame->Ymax, frame->Ymin};
      for (int k = 0; k < 4; k++) std::memcpy(&bytes[179 + 8 * k], &values[k], 8);
    }
    auto source = std::make_unique<TLasFile>();
    if (!source->ReadIdx(Write(bytes).c_str(), error)) return nullptr;
    return source;
  }
  static TLasVectorIdx* Cell(TLasFile& source, size_t i) {
    return i < source.Objects.size() ? dynamic_cast<TLasVectorIdx*>(source.Objects[i]) : nullptr;
  }
  // "start+count" of each interval.
  static std::string Intervals(const TLasVectorIdx& block) {
    std::string out;
    for (size_t k = 0; k < block.NbInterval(); k++)
      out += (k ? " " : "") + std::to_string(block.IntervalStart(k)) + "+" +
             std::to_string(block.IntervalCount(k));
    return out;
  }
  // The Z of the loaded points (the tests' points carry their index as Z).
  static std::vector<int> LoadedZ(TLasVectorIdx& block) {
    std::vector<int> out;
    if (!block.LoadGeom()) return out;
    for (uint32_t i = 0; i < block.NbPt(); i++) out.push_back(int(block.Z(i)));
    return out;
  }
};

TEST_F(LasGrid, CellsOfTheHeaderFrame) {
  // The frame 0..100 gives cells of 2 by 2; the maximum corner is row 50, column 50.
  auto source = ReadGrid({{0, 0, 5}, {100, 100, 7}, {1, 1, 6}, {3, 1, 9}});
  ASSERT_TRUE(source);
  ASSERT_EQ(source->Objects.size(), 3u);
  TLasVectorIdx* first = Cell(*source, 0);
  TLasVectorIdx* next = Cell(*source, 1);
  TLasVectorIdx* corner = Cell(*source, 2);
  ASSERT_TRUE(first && next && corner);
  EXPECT_EQ(Intervals(*first), "0+1 2+1");
  EXPECT_EQ(first->Count(), 2u);
  EXPECT_EQ(F(first->Bounds), F(XFrame(0, 0, 2, 2)));
  EXPECT_EQ(first->ZMin(), 5);
  EXPECT_EQ(first->ZMax(), 6);
  EXPECT_EQ(Intervals(*next), "3+1");
  EXPECT_EQ(F(next->Bounds), F(XFrame(2, 0, 4, 2)));
  EXPECT_EQ(Intervals(*corner), "1+1");
  EXPECT_EQ(F(corner->Bounds), F(XFrame(100, 100, 102, 102)));
  EXPECT_EQ(corner->ZMin(), 7);
  EXPECT_EQ(corner->First(), 0u);
  EXPECT_EQ(corner->Map(), source.get());
}

TEST_F(LasGrid, RunsOfConsecutivePoints) {
  const XFrame frame(0, 0, 100, 100);
  struct Case {
    const char* name;
    std::vector<GridPoint> points;
    std::vector<std::string> intervals;  // per block, in grid order
  };
  const std::vector<Case> cases = {
      {"one cell", {{0, 0, 1}, {1, 1, 2}, {1, 0, 3}, {0, 1, 4}}, {"0+4"}},
      {"alternating",
       {{10, 10, 1}, {90, 90, 2}, {10, 10, 3}, {90, 90, 4}, {10, 10, 5}, {90, 90, 6}},
       {"0+1 2+1 4+1", "1+1 3+1 5+1"}},
      {"runs", {{50, 0, 1}, {50, 1, 1}, {0, 0, 1}, {50, 0, 1}}, {"2+1", "0+2 3+1"}},
      // Outside the header frame: the nearest edge cell.
      {"outside",
       {{-500, 50, 1}, {300, 50, 2}, {50, -7, 3}, {50, 1000, 4}},
       {"2+1", "0+1", "1+1", "3+1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = ReadGrid(c.points, &frame);
    ASSERT_TRUE(source);
    std::vector<std::string> got;
    for (size_t i = 0; i < source->Objects.size(); i++) got.push_back(Intervals(*Cell(*source, i)));
    EXPECT_EQ(got, c.intervals);
  }
  // The outside points lie in the first and last column and row.
  auto source = ReadGrid(cases[3].points, &frame);
  ASSERT_TRUE(source);
  EXPECT_EQ(F(Cell(*source, 0)->Bounds), F(XFrame(50, 0, 52, 2)));      // y = -7: row 0
  EXPECT_EQ(F(Cell(*source, 1)->Bounds), F(XFrame(0, 50, 2, 52)));      // x = -500: column 0
  EXPECT_EQ(F(Cell(*source, 2)->Bounds), F(XFrame(100, 50, 102, 52)));  // x = 300: column 50
  EXPECT_EQ(F(Cell(*source, 3)->Bounds), F(XFrame(50, 100, 52, 102)));  // y = 1000: row 50

  // A frame of zero width: one column, cut by rows.
  auto column = ReadGrid({{5, 0, 1}, {5, 100, 2}, {5, 50, 3}});
  ASSERT_TRUE(column);
  ASSERT_EQ(column->Objects.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(Cell(*column, i)->Bounds.Xmin, 5);
    EXPECT_EQ(Cell(*column, i)->Bounds.Xmax, 5);
  }
  EXPECT_EQ(F(Cell(*column, 1)->Bounds), F(XFrame(5, 50, 5, 52)));

  auto empty = ReadGrid({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Objects.empty());
}

TEST_F(LasGrid, LoadsReadOnlyTheirOwnPoints) {
  // Points 0-24 and 50-56 in the cell at the origin, 25-49 in another; Z is the index,
  // every third point of class 2.
  std::vector<GridPoint> points;
  for (int i = 0; i < 57; i++) {
    const bool own = i < 25 || i >= 50;
    points.push_back({own ? 1 : 99, own ? 1 : 99, i, uint8_t(i % 3 == 0 ? 2 : 1)});
  }
  const XFrame frame(0, 0, 100, 100);
  auto source = ReadGrid(points, &frame);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->Objects.size(), 2u);
  TLasVectorIdx& block = *Cell(*source, 0);
  ASSERT_EQ(Intervals(block), "0+25 50+7");
  ASSERT_EQ(block.Count(), 32u);

  std::vector<int> all;
  for (int i = 0; i < 25; i++) all.push_back(i);
  for (int i = 50; i < 57; i++) all.push_back(i);
  EXPECT_EQ(LoadedZ(block), all);
  EXPECT_EQ(block.NbPt(), 32u);
  block.Unload();

  // Step 10: each interval from its own start.
  ltest::UseStep(10);
  EXPECT_EQ(block.NbPt(), 25u) << "unloaded: the first intervals that reach N / step";
  EXPECT_EQ(LoadedZ(block), (std::vector<int>{0, 10, 20, 50}));
  EXPECT_EQ(block.NbPt(), 4u) << "loaded: the points loaded";
  block.Unload();

  // A class filter packs the kept points from slot 0.
  ltest::UseStep(1);
  TLasVector::SetClassif(2);
  std::vector<int> kept;
  for (int z : all)
    if (z % 3 == 0) kept.push_back(z);
  EXPECT_EQ(LoadedZ(block), kept);
  EXPECT_EQ(block.NbPt(), uint32_t(kept.size()));
  block.Unload();
  TLasVector::SetClassif(-1);

  // The nearest point is searched among the cell's own points.
  double z = 0, dist = 0;
  ASSERT_TRUE(block.FindNearest(XPt2D(1.5, 1), z, dist));
  EXPECT_EQ(dist, 0.5);
  EXPECT_EQ(z, 0);  // the first of the nearest points
  EXPECT_FALSE(block.IsLoaded());

  // The header pairs end with the number of intervals.
  std::vector<std::string> list;
  ASSERT_TRUE(block.ReadAttributes(list));
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[list.size() - 2], "Nb index");
  EXPECT_EQ(list.back(), "2");
  std::ostringstream page;
  EXPECT_TRUE(block.WriteHtml(page));
  EXPECT_NE(page.str().find("Nb index"), std::string::npos);

  // Drawing chooses about one point per pixel of the cell: 32 points over 2 x 2
  // ground units at 0.5 per pixel (16 pixels) give the step 2.
  ASSERT_TRUE(block.PrepareDraw(0.5));
  EXPECT_EQ(TLasVector::CurrentStep(), 2u);
}

TEST_F(LasGrid, OpeningFailures) {
  ftest::XErrorLog log;
  TLasFile source;
  EXPECT_FALSE(source.ReadIdx(dir_.File("absent.las").c_str(), &log));
  EXPECT_TRUE(log.Has('E', "TLasFile::ReadIdx", XErrOpen)) << log.Text();
  EXPECT_EQ(source.Reader(), nullptr);

  // A file cut short after its header: the points cannot be read.
  lasfix::File f = ltest::IndexedFile(10);
  std::string bytes = lasfix::Bytes(f);
  ftest::XErrorLog cut;
  const bool read = source.ReadIdx(Write(bytes.substr(0, bytes.size() - 30)).c_str(), &cut);
  EXPECT_FALSE(read);
  EXPECT_TRUE(source.Objects.empty());
  EXPECT_FALSE(cut.entries.empty());
}

}  // namespace
