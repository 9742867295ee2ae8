/*
 * Checks the functions that turn dates and times packed as decimal digits (15042021, 102512.5)
 * into texts, parts, differences and seconds. Hand-written cases pin down unknown, partial and
 * boundary codes. Two sweeps then compare the functions with a table python3 prints, read back in
 * step with the loop. The sweeps count mismatches and report the first five, and they check the
 * number of rows so that a short table cannot pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "DatabasesTestTools.h"
#include "XDateTime.h"

namespace {

struct TextCase {
  std::string (*fn)(uint32_t, char);
  // Plain integers carry no leading zero, so 01/01/2021 is 1012021, seven digits.
  uint32_t code;
  char separator;
  const char* expected;
};

TEST(XDateTime, DateTexts) {
  const TextCase cases[] = {
      {DateDDMMYYYYText, 0, '/', "Date inconnue"},
      {DateDDMMYYYYText, 2021, '/', "2021"},
      {DateDDMMYYYYText, 32132021, '/', "\?\?/\?\?/2021"},
      {DateDDMMYYYYText, 1012021, '/', "01/01/2021"},
      {DateDDMMYYYYText, 15042021, '/', "15/04/2021"},
      {DateDDMMYYYYText, 15042021, '-', "15-04-2021"},
      {DateDDMMYYText, 0, '-', "Date inconnue"},
      {DateDDMMYYText, 150420, '-', "15-04-2020"},
      {DateDDMMYYText, 150421, '-', "15-04-1921"},
      {DateDDMMYYText, 150499, '-', "15-04-1999"},
      {DateDDMMYYText, 1955, '-', "1955"},
      {DateDDMMYYText, 420, '/', "04/2020"},  // below 1300: a month
      {DateMMYYText, 0, '/', "Date inconnue"},
      {DateMMYYText, 1299, '/', "12/1999"},
      {DateMMYYText, 1300, '/', "13/2000"},
      {DateMMYYText, 420, '/', "04/2020"},
      {DateMMYYText, 1955, '/', "1955"},
      {DateMMYYText, 150420, '/', "15/04/2020"},  // above 9999: a day
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(c.fn(c.code, c.separator), c.expected) << c.code << " " << c.separator;
}

TEST(XDateTime, ConversionsAndDifferences) {
  // The second argument is the last two-digit year put in the century after the third: 21 gives
  // 1921 with 20 but 2021 with 30, and 20 itself gives 2020.
  EXPECT_EQ(DateDDMMYYToDDMMYYYY(150421, 20, 1900), 15041921u);
  EXPECT_EQ(DateDDMMYYToDDMMYYYY(150421, 30, 1900), 15042021u);
  EXPECT_EQ(DateDDMMYYToDDMMYYYY(10185, 20, 1900), 1011985u);
  EXPECT_EQ(DateDDMMYYToDDMMYYYY(10120, 20, 1900), 1012020u);

  // First date minus second, in days: April's 30 days separate the two.
  EXPECT_EQ(DateDDMMYYYYDiff(15052021, 15042021), 30);
  EXPECT_EQ(DateDDMMYYYYDiff(15042021, 15052021), -30);
  EXPECT_EQ(DateDDMMYYYYDiff(15042022, 15042021), 365);
  EXPECT_EQ(DateDDMMYYDiff(150521, 150421), 30);

  EXPECT_EQ(DateMMYYMonth(420), 4);
  EXPECT_EQ(DateMMYYYear2(420), 20);
  EXPECT_EQ(DateDDMMYYDay(150420), 15);
  EXPECT_EQ(DateDDMMYYMonth(150420), 4);
  EXPECT_EQ(DateDDMMYYYear2(150420), 20);
}

TEST(XDateTime, TimeCases) {
  EXPECT_EQ(TimeText(102500), "10h 25");
  EXPECT_EQ(TimeText(102512), "10h 25m 12");
  EXPECT_EQ(TimeText(5), "00h 00m 05");
  EXPECT_EQ(TimeTextDec(102512.5, 3), "10h 25m 12.500");
  EXPECT_EQ(TimeTextDec(-1, 3), "Heure inconnue");
  // NaN compares false with every number, so a test for negative values alone would miss it.
  EXPECT_EQ(TimeTextDec(std::nan(""), 3), "Heure inconnue");
  EXPECT_EQ(TimeTextDec(102512.25, 0), "10h 25m 12");
  EXPECT_EQ(TimeTextDec(102512.25, 1), "10h 25m 12.2");  // ties round to even, as printf does
  // Any number of decimals, beyond any fixed format buffer.
  std::string many = TimeTextDec(1.5, 300);
  // The seconds are not padded here, and 1.5 is exact in binary, so only zeros follow the 5.
  EXPECT_EQ(many.size(), std::string("00h 00m 1.").size() + 300);
  EXPECT_EQ(many.substr(0, 11), "00h 00m 1.5");
  EXPECT_EQ(many.find_first_not_of('0', 11), std::string::npos);

  EXPECT_EQ(TimeAdd(235959, 2), 240001);  // no wrap at midnight
  // Differences are signed HHMMSS codes: -10000 is minus one hour.
  EXPECT_EQ(TimeSub(100000, 100001), -1);
  EXPECT_EQ(TimeSub(100000, 110000), -10000);
  EXPECT_EQ(SecondsToTime(3661.5), 10101.5);
  EXPECT_EQ(SecondsToTime(-3600), -10000);
  EXPECT_EQ(SecondsToTime(3660), 10100);  // 1 h 1 min, not 1 h 0 min 60 s
  EXPECT_EQ(TimeToSeconds(102512.5), 37512.5);
}

// Every day of two centuries as a DDMMYYYY code, against the dates python3 writes.
TEST(XDateTime, EveryDayOfTwoCenturies) {
  VTEST_REQUIRE_TOOL("python3");
  std::istringstream table(dtest::Python(R"(
import datetime
d = datetime.date(1900, 1, 1)
while d <= datetime.date(2099, 12, 31):
    print(d.day * 1000000 + d.month * 10000 + d.year, d.day, d.month, d.year, d.strftime("%d/%m/%Y"))
    d += datetime.timedelta(days=1)
)"));
  uint32_t code;
  int32_t day, month, year;
  std::string text;
  int days = 0, wrong = 0;
  // Extraction fails at the end of the table or on malformed output; the day count below catches
  // an early stop.
  while (table >> code >> day >> month >> year >> text) {
    ++days;
    if (DateDDMMYYYYText(code, '/') == text && DateDDMMYYYYDay(code) == day &&
        DateDDMMYYYYMonth(code) == month && DateDDMMYYYYYear(code) == year)
      continue;
    if (++wrong <= 5) ADD_FAILURE() << code << " gives " << DateDDMMYYYYText(code, '/');
  }
  // 200 * 365 days plus 49 leap days, as 1900 is not a leap year.
  EXPECT_EQ(days, 73049);
  EXPECT_EQ(wrong, 0);
}

// Every whole and half second of a day as an HHMMSS code; python3 writes the texts.
TEST(XDateTime, EveryHalfSecondOfADay) {
  VTEST_REQUIRE_TOOL("python3");
  std::istringstream texts(dtest::Python(R"(
for k in range(172800):
    h, m, s = k // 7200, k % 7200 // 120, k % 120 / 2
    print("%02dh %02dm %.3f" % (h, m, s))
)"));
  std::string text;
  int k = 0, wrong = 0;
  for (; std::getline(texts, text); ++k) {
    const double t = k / 2.0;
    // k counts half seconds, 7200 to the hour and 120 to the minute; the first two divisions must
    // stay integer. For k = 75025: 10 h, 25 min, 12.5 s, so 102512.5.
    const double code = 10000.0 * (k / 7200) + 100.0 * (k % 7200 / 120) + (k % 120) / 2.0;
    // Halves are exact in a double, so the seconds must match exactly.
    bool ok = TimeToSeconds(code) == t && std::fabs(SecondsToTime(t) - code) <= 1e-9 &&
              TimeTextDec(code, 3) == text;
    if (!ok && ++wrong <= 5)
      ADD_FAILURE() << t << " s: " << TimeToSeconds(code) << " " << SecondsToTime(t) << " "
                    << TimeTextDec(code, 3) << " for " << text;
  }
  EXPECT_EQ(k, 172800);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
