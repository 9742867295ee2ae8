// The LAS source: blocks cut by the reader, loads thinned, filtered and coloured by the
// display settings, the drawing step, the nearest point, the header pairs and the
// information page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "FormatsTestTools.h"
#include "LasTestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"

namespace {

using ltest::IndexedFile;

class LasSource : public ltest::LasTest {
 protected:
  // The indexes of the loaded points of a block (x is the index in IndexedFile).
  static std::vector<int> LoadedIndexes(TLasVector& block) {
    std::vector<int> out;
    if (!block.LoadGeom()) return out;
    for (uint32_t i = 0; i < block.NbPt(); i++) out.push_back(int(block.Pt(i).X));
    block.Unload();
    return out;
  }
};

TEST_F(LasSource, CutsTheFileIntoBlocksOfAThousandPoints) {
  lasfix::File f = IndexedFile(2500);
  f.points[1500].y = -7;  // a low Y and a high Z inside the second block
  f.points[1200].z = 99999;
  auto source = ReadSource(f);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->Objects.size(), 3u);
  const uint32_t counts[] = {1000, 1000, 500};
  for (size_t b = 0; b < 3; b++) {
    SCOPED_TRACE("block " + std::to_string(b));
    TLasVector* block = Block(*source, b);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->First(), 1000 * b);
    EXPECT_EQ(block->Count(), counts[b]);
    EXPECT_FALSE(block->IsLoaded()) << "a block's points are not kept";
    EXPECT_EQ(block->TypeVector(), XGeoVectorMPoint3D);
    EXPECT_EQ(block->Name(), "LAS");
    EXPECT_EQ(block->Map(), source.get());
    const double first = 1000.0 * b, last = first + counts[b] - 1;
    EXPECT_EQ(block->Bounds.Xmin, first);
    EXPECT_EQ(block->Bounds.Xmax, last);
    EXPECT_EQ(block->Bounds.Ymin, b == 1 ? -7.0 : 2 * first);
    EXPECT_EQ(block->Bounds.Ymax, 2 * last);
    EXPECT_EQ(block->ZMin(), 3 * first);
    EXPECT_EQ(block->ZMax(), b == 1 ? 99999.0 : 3 * last);
  }
  // The Z range outlives a load.
  TLasVector* second = Block(*source, 1);
  ASSERT_TRUE(second->LoadGeom());
  second->Unload();
  EXPECT_EQ(second->ZMax(), 99999.0);

  auto empty = ReadSource(IndexedFile(0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Objects.empty());
}

TEST_F(LasSource, ReadJoinsTheClassOfTheImport) {
  XGeoBase base;
  auto source = ReadSource(IndexedFile(1500), "chantier.las");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FirstClass(), nullptr);
  XGeoClass* cls = base.AddClass("LAS", "chantier");
  source->SetClass(cls);
  EXPECT_EQ(source->FirstClass(), cls);
  EXPECT_EQ(cls->Objects.size(), 2u);
  source->Close();
  EXPECT_TRUE(cls->Objects.empty()) << "closing takes the blocks out of their class";
  EXPECT_TRUE(source->Objects.empty());
}

TEST_F(LasSource, StepKeepsOnePointInStep) {
  auto source = ReadSource(IndexedFile(2500));
  ASSERT_TRUE(source);
  ltest::UseStep(10);
  TLasVector& block = *Block(*source, 1);
  EXPECT_EQ(block.NbPt(), 100u);
  const std::vector<int> got = LoadedIndexes(block);
  ASSERT_EQ(got.size(), 100u);
  for (int k = 0; k < 100; k++) EXPECT_EQ(got[k], 1000 + 10 * k);
  // A block shorter than the step still loads its first point.
  ltest::UseStep(1000);
  EXPECT_EQ(LoadedIndexes(*Block(*source, 2)), std::vector<int>({2000}));
}

// With a class filter a rejected point is followed by the next point of the file,
// while the seek after a kept point goes to first + (reads so far) x step; a load
// never reads into the next block nor past the last point.
TEST_F(LasSource, ClassFilterSkipsAndSeeksWithinTheBlock) {
  lasfix::File f = IndexedFile(2500);
  for (uint32_t i = 0; i < 2500; i++) {
    uint8_t cls = i % 10 == 3 ? 5 : 1;
    if (i >= 1000 && i < 2000) cls = 9;  // the middle block is all water
    if (i == 2499) cls = 7;              // one point of class 7, the file's last
    f.points[i].classification = cls;
  }
  auto source = ReadSource(f);
  ASSERT_TRUE(source);

  TLasVector::SetClassif(5);
  ltest::UseStep(10);
  std::vector<int> expected;
  for (int k = 0; k < 25; k++) expected.push_back(3 + 40 * k);
  EXPECT_EQ(LoadedIndexes(*Block(*source, 0)), expected);

  ltest::UseStep(1);
  TLasVector::SetClassif(9);
  EXPECT_TRUE(LoadedIndexes(*Block(*source, 0)).empty()) << "read into the next block";
  EXPECT_EQ(LoadedIndexes(*Block(*source, 1)).size(), 1000u);
  TLasVector& last = *Block(*source, 2);
  EXPECT_FALSE(last.LoadGeom()) << "a block without the class loads nothing";
  EXPECT_FALSE(last.IsLoaded());
  TLasVector::SetClassif(7);
  EXPECT_EQ(LoadedIndexes(last), std::vector<int>({2499})) << "the last point repeats";
  TLasVector::SetClassif(-1);
  EXPECT_EQ(LoadedIndexes(last).size(), 500u);
}

// Formats 6 to 10 filter and colour by their 8-bit class.
TEST_F(LasSource, ExtendedFormatsUseTheFullClass) {
  lasfix::File f = IndexedFile(6, 4, 6);
  const uint8_t classes[] = {64, 0, 64, 9, 200, 2};
  for (int i = 0; i < 6; i++) f.points[i].classification = classes[i];
  auto source = ReadSource(f);
  ASSERT_TRUE(source);
  TLasVector& block = *Block(*source, 0);
  TLasVector::SetClassif(64);
  EXPECT_EQ(LoadedIndexes(block), std::vector<int>({0, 2}));
  TLasVector::SetClassif(0);
  EXPECT_EQ(LoadedIndexes(block), std::vector<int>({1}));
  TLasVector::SetClassif(-1);
  TLasVector::SetViewMode(TLasViewClassification);
  ASSERT_TRUE(block.LoadGeom());
  EXPECT_EQ(block.PointColor(0), 0) << "class 64 has no colour";
  EXPECT_EQ(block.PointColor(3), 0x0000FF);
  EXPECT_EQ(block.PointColor(5), 0x7F3300);
  block.Unload();
}

TEST_F(LasSource, ColoursOfEachDisplayMode) {
  lasfix::File f = IndexedFile(4, 2, 3);
  const uint16_t rgb[4][3] = {{300, 20, 20}, {200, 100, 50}, {255, 255, 255}, {65535, 256, 0}};
  const uint8_t classes[4] = {9, 2, 6, 30};
  for (int i = 0; i < 4; i++) {
    f.points[i].red = rgb[i][0];
    f.points[i].green = rgb[i][1];
    f.points[i].blue = rgb[i][2];
    f.points[i].classification = classes[i];
    f.points[i].intensity = uint16_t(100 + i);
  }
  auto source = ReadSource(f);
  ASSERT_TRUE(source);
  TLasVector& block = *Block(*source, 0);
  // z = 0, 3, 6, 9; the elevation range of the file is 0..9.
  const int ramp[4] = {0, TLasVector::RampIndex(3, 0, 9), TLasVector::RampIndex(6, 0, 9), 255};
  const struct {
    int mode;
    int colors[4];
  } cases[] = {
      {TLasViewIntensity, {100 * 256, 101 * 256, 102 * 256, 103 * 256}},
      {TLasViewPage, {100 * 256, 101 * 256, 102 * 256, 103 * 256}},
      {TLasViewClassification, {0x0000FF, 0x7F3300, 0xFF0000, 0}},
      {TLasViewColor, {0x010000, 0xC86432, 0xFFFFFF, 0xFF0100}},
      {TLasViewElevation,
       {int(TLasVector::RampColor(ramp[0])), int(TLasVector::RampColor(ramp[1])),
        int(TLasVector::RampColor(ramp[2])), int(TLasVector::RampColor(ramp[3]))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    TLasVector::SetViewMode(c.mode);
    ASSERT_TRUE(block.LoadGeom());
    ASSERT_TRUE(block.HasPointColors());
    for (int i = 0; i < 4; i++) EXPECT_EQ(block.PointColor(uint32_t(i)), c.colors[i]) << i;
    block.Unload();
  }
}

TEST_F(LasSource, ElevationRampIndexAndColours) {
  const struct {
    double z, zmin, zmax;
    int index;
  } cases[] = {
      {-5, 0, 100, 0},     {0, 0, 100, 0},        {50, 0, 100, 127},
      {200, 0, 100, 255},  {100, 0, 100, 255},    {1, 0, 255, 1},
      {0.5, 0, 0.01, 255}, {7, 1e99, -1e99, 128}, {-3e5, 1e99, -1e99, 128},
  };
  for (const auto& c : cases) EXPECT_EQ(TLasVector::RampIndex(c.z, c.zmin, c.zmax), c.index) << c.z;
  // The exact halves go up (the denominator is 254.99 + 0.01 = 255).
  EXPECT_EQ(TLasVector::RampIndex(0.5, 0, 254.99), 1);
  EXPECT_EQ(TLasVector::RampIndex(1.5, 0, 254.99), 2);
  const struct {
    int index;
    uint32_t rgb;
  } colors[] = {{0, 0x502840},   {39, 0x50288E},  {40, 0x503C90},  {63, 0x503CBE},
                {64, 0x503C80},  {100, 0x5048C8}, {127, 0x507EFE}, {128, 0x5080FF},
                {150, 0x50ACA7}, {191, 0x7EFE03}, {192, 0x80FF00}, {255, 0xFE0300}};
  for (const auto& c : colors) EXPECT_EQ(TLasVector::RampColor(c.index), c.rgb) << c.index;
}

TEST_F(LasSource, ClassAndRgbColours) {
  const struct {
    unsigned cls;
    uint32_t rgb;
  } classes[] = {{0, 0},         {1, 0},        {2, 0x7F3300}, {3, 0x4C6500},  {5, 0x55FB00},
                 {6, 0xFF0000},  {9, 0x0000FF}, {12, 0},       {13, 0xC21EAF}, {17, 0xDADBCC},
                 {21, 0x09F0F2}, {23, 0},       {24, 0},       {64, 0},        {255, 0}};
  for (const auto& c : classes) EXPECT_EQ(TLasVector::ClassColor(c.cls), c.rgb) << c.cls;
  EXPECT_EQ(TLasVector::RgbColor(300, 20, 20), 0x010000u);
  EXPECT_EQ(TLasVector::RgbColor(200, 100, 50), 0xC86432u);
  EXPECT_EQ(TLasVector::RgbColor(255, 255, 255), 0xFFFFFFu);
  EXPECT_EQ(TLasVector::RgbColor(0, 0, 256), 0x000001u);
}

TEST_F(LasSource, PrepareDrawChoosesTheStep) {
  TLasVector block(nullptr, 0, 1000);
  block.Bounds = XFrame(0, 0, 100, 100);
  const struct {
    uint32_t chosen;
    double pixel;
    uint32_t step;
  } cases[] = {
      {0, 0.0, 1},     {0, -2.0, 1},          {0, 1.0, 1}, {0, 5.0, 40}, {0, 10.0, 160},
      {0, 50.0, 4000}, {0, 1e9, 4294967295u}, {7, 0.0, 7}, {7, 10.0, 7},
  };
  for (const auto& c : cases) {
    TLasVector::SetPointStep(c.chosen);
    EXPECT_TRUE(block.PrepareDraw(c.pixel));
    EXPECT_EQ(TLasVector::CurrentStep(), c.step) << c.chosen << " " << c.pixel;
  }
  TLasVector::SetPointStep(0);
  TLasVector flat(nullptr, 0, 1000);
  flat.Bounds = XFrame(0, 0, 100, 0);  // no height: not finite, step 1
  flat.PrepareDraw(1.0);
  EXPECT_EQ(TLasVector::CurrentStep(), 1u);
  ltest::UseStep(3);
  EXPECT_EQ(block.NbPt(), 333u);
}

TEST_F(LasSource, FindNearestReadsEveryPointOfTheBlock) {
  auto source = ReadSource(IndexedFile(2500));
  ASSERT_TRUE(source);
  TLasVector& block = *Block(*source, 1);
  // Drawn thinned and still loaded: the search reads every point all the same, and
  // leaves the drawing's arrays and step alone.
  ltest::UseStep(50);
  ASSERT_TRUE(block.LoadGeom());
  const double* xy = block.Pts();
  double z = 0, dist = 0;
  ASSERT_TRUE(block.FindNearest(XPt2D(1234.2, 2468.4), z, dist));
  EXPECT_EQ(z, 3 * 1234.0);
  EXPECT_NEAR(dist, std::hypot(0.2, 0.4), 1e-9);
  EXPECT_EQ(block.Pts(), xy);
  EXPECT_EQ(block.NbPt(), 20u);
  EXPECT_EQ(TLasVector::CurrentStep(), 50u);
  block.Unload();
  // On the frame's edge the block is searched; outside it is not.
  EXPECT_TRUE(block.FindNearest(XPt2D(1000, 2000), z, dist));
  EXPECT_EQ(dist, 0.0);
  EXPECT_FALSE(block.FindNearest(XPt2D(999.9, 2000), z, dist));
  // Over the file: the blocks whose frame holds the point.
  ASSERT_TRUE(source->FindNearest(XPt2D(2100.6, 4201), z, dist));
  EXPECT_EQ(z, 3 * 2101.0);
  EXPECT_FALSE(source->FindNearest(XPt2D(-5, -5), z, dist));
  // A class that the block lacks: nothing found.
  TLasVector::SetClassif(4);
  EXPECT_FALSE(block.FindNearest(XPt2D(1000, 2000), z, dist));
}

TEST_F(LasSource, HeaderPairsAndDates) {
  ltest::ScopedEnv utc("TZ", "UTC");
  lasfix::File f = lasfix::SampleFile(2, 1, 4);
  f.software = std::string(32, 'S');  // no NUL: all 32 characters
  f.points[0].gps = 262000000.0;
  f.points[1].gps = 262000000.9;
  f.points[2].gps = 262086400.0;
  f.points[3].gps = 262000001.0;
  auto source = ReadSource(f);
  ASSERT_TRUE(source);
  TLasVector& block = *Block(*source, 0);
  ASSERT_TRUE(block.LoadGeom());
  block.Unload();
  EXPECT_EQ(source->GpsMin(), 262000000.0);
  EXPECT_EQ(source->GpsMax(), 262086400.0);
  std::vector<std::string> list;
  ASSERT_TRUE(block.ReadAttributes(list));
  const double area = source->Bounds.Width() * source->Bounds.Height();
  std::ostringstream density;
  density << 4.0 / area;
  const std::vector<std::string> expected = {"Software",
                                             std::string(32, 'S'),
                                             "SystemID",
                                             "SYSTEME TEST",
                                             "Version",
                                             "1.2",
                                             "Format des points",
                                             "1",
                                             "Nb points total",
                                             "4",
                                             "Densit\xE9 moyenne",
                                             density.str(),
                                             "Date Min",
                                             "Thu Jan  2 11:33:02 2020\n",
                                             "Date Max",
                                             "Fri Jan  3 11:33:02 2020\n"};
  EXPECT_EQ(list, expected);
  // The instant `date -u -d @1577964782` shows: the GPS epoch of 6 January 1980, less
  // the 18 leap seconds of that date; before the first leap second, none.
  EXPECT_EQ(TLasFile::GpsDate(262000000.0), "Thu Jan  2 11:33:02 2020\n");
  const vtest::ProgramResult date =
      vtest::RunProgram({"date", "-u", "-d", "@1577964782", "+%a %b %e %H:%M:%S %Y"});
  EXPECT_EQ(date.out, TLasFile::GpsDate(262000000.0));
  EXPECT_EQ(TLasFile::GpsDate(-1000000000.0), "Sun Jan  6 00:00:00 1980\n");
  EXPECT_EQ(TLasFile::GpsDate(9e99), "");
  TLasFile closed;
  EXPECT_FALSE(closed.HeaderAttributes(list));
  TLasVector orphan(nullptr, 0, 1);
  EXPECT_FALSE(orphan.ReadAttributes(list));
}

TEST_F(LasSource, InformationPageLeavesTheDisplayAlone) {
  ltest::ScopedEnv utc("TZ", "UTC");
  XGeoBase base;  // outlives the source, whose blocks its class lists
  lasfix::File f = IndexedFile(1500);
  auto source = ReadSource(f, "page.las");
  ASSERT_TRUE(source);
  source->SetClass(base.AddClass("LAS", "page"));
  TLasVector& block = *Block(*source, 1);
  TLasVector::SetViewMode(TLasViewClassification);
  ltest::UseStep(100);
  std::ostringstream page;
  EXPECT_TRUE(block.WriteHtml(page));
  const std::string html = page.str();
  EXPECT_NE(html.find("<B>page</B>"), std::string::npos) << html.substr(0, 400);
  EXPECT_NE(html.find("Format des points"), std::string::npos);
  EXPECT_NE(html.find("Nombre de points</I> : 5<BR>"), std::string::npos)
      << "the page's points at the current step";
  // Dates of the page's own points: 1000 + 1000 to 1000 + 1400 s of GPS time.
  EXPECT_NE(html.find(TLasFile::GpsDate(2000.0)), std::string::npos);
  EXPECT_EQ(TLasVector::ViewMode(), TLasViewClassification);
  EXPECT_EQ(TLasVector::CurrentStep(), 100u);
  EXPECT_FALSE(block.IsLoaded());
}

}  // namespace
