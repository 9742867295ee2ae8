#include "XDateTime.h"

#include <cmath>
#include <cstdio>

#include "XBase.h"
#include "XNumberText.h"

namespace {

const char kUnknownDate[] = "Date inconnue";
const char kUnknownTime[] = "Heure inconnue";

// A leading part: the whole part of the code scaled down.
int32_t Leading(double code, double factor) {
  return static_cast<int32_t>(std::floor(code * factor));
}

// A trailing part: the fraction left after scaling down, scaled back up and rounded
// half up, so that the rounding errors of the scaling cancel.
int32_t Trailing(double code, double factor, double back) {
  double scaled = code * factor;
  return XRound((scaled - std::floor(scaled)) * back);
}

// The year of a two-digit year: 2000 + yy below 21, else 1900 + yy.
int32_t FullYear(int32_t yy) { return yy < 21 ? 2000 + yy : 1900 + yy; }

std::string IntText(const char* format, int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Two digits for a value in 1..max, else "??".
std::string PartText(int32_t value, int32_t max) {
  return (value >= 1 && value <= max) ? IntText("%02d", value) : std::string("??");
}

// The HHMMSS code of a signed number of seconds: whole hours, whole minutes of what is
// left, and the rest in seconds.
double FromSeconds(double t) {
  double d = std::fabs(t);
  double h = std::floor(d / 3600.0);
  double m = std::floor((d - 3600.0 * h) / 60.0);
  double s = d - 3600.0 * h - 60.0 * m;
  double code = 10000.0 * h + 100.0 * m + s;
  return t < 0.0 ? -code : code;
}

// A whole non-negative number with at least two digits, as "%02d" writes it, for any
// size of number.
std::string TwoDigits(double value) {
  std::string text = XFixedText(value, 0);
  return text.size() < 2 ? "0" + text : text;
}

// Hours, minutes and seconds of an HHMMSS code with decimal seconds.
void SplitTime(double code, double& h, double& m, double& s) {
  h = std::floor(code * 0.0001);
  m = std::floor((code - 10000.0 * h) * 0.01);
  s = code - 10000.0 * h - 100.0 * m;
}

}  // namespace

int32_t DateDDMMYYYYDay(uint32_t code) { return Leading(code, 0.000001); }

int32_t DateDDMMYYYYMonth(uint32_t code) { return Trailing(Leading(code, 0.0001), 0.01, 100.0); }

int32_t DateDDMMYYYYYear(uint32_t code) { return Trailing(code, 0.0001, 10000.0); }

int32_t DateDDMMYYDay(uint32_t code) { return Leading(code, 0.0001); }

int32_t DateDDMMYYMonth(uint32_t code) { return Trailing(Leading(code, 0.01), 0.01, 100.0); }

int32_t DateDDMMYYYear2(uint32_t code) { return Trailing(code, 0.01, 100.0); }

int32_t DateMMYYMonth(uint32_t code) { return Leading(code, 0.01); }

uint16_t DateMMYYYear2(uint32_t code) {
  return static_cast<uint16_t>(code - 100u * static_cast<uint32_t>(Leading(code, 0.01)));
}

uint32_t DateDDMMYYToDDMMYYYY(uint32_t code, uint16_t pivot, uint16_t century) {
  int32_t yy = DateDDMMYYYear2(code);
  uint32_t year = static_cast<uint32_t>(yy > pivot ? century + yy : century + 100 + yy);
  return static_cast<uint32_t>(DateDDMMYYDay(code)) * 1000000u +
         static_cast<uint32_t>(DateDDMMYYMonth(code)) * 10000u + year;
}

std::string DateDDMMYYYYText(uint32_t code, char separator) {
  if (code == 0) return kUnknownDate;
  if (code <= 9999) return IntText("%d", static_cast<int32_t>(code));
  return PartText(DateDDMMYYYYDay(code), 31) + separator + PartText(DateDDMMYYYYMonth(code), 12) +
         separator + IntText("%d", DateDDMMYYYYYear(code));
}

std::string DateDDMMYYText(uint32_t code, char separator) {
  if (code == 0) return kUnknownDate;
  if (code >= 1301 && code <= 9999) return IntText("%d", static_cast<int32_t>(code));
  if (code < 1300) return DateMMYYText(code, separator);
  return IntText("%02d", DateDDMMYYDay(code)) + separator + IntText("%02d", DateDDMMYYMonth(code)) +
         separator + IntText("%d", FullYear(DateDDMMYYYear2(code)));
}

std::string DateMMYYText(uint32_t code, char separator) {
  if (code == 0) return kUnknownDate;
  if (code > 9999) return DateDDMMYYText(code, separator);
  if (code >= 1301) return IntText("%d", static_cast<int32_t>(code));
  return IntText("%02d", DateMMYYMonth(code)) + separator +
         IntText("%d", FullYear(DateMMYYYear2(code)));
}

namespace {

int32_t DaysBetween(int32_t dayA, int32_t monthA, int32_t yearA, int32_t dayB, int32_t monthB,
                    int32_t yearB) {
  return XRound((monthA - monthB) * 30.416666666666668 + (dayA - dayB) + (yearA - yearB) * 365.0);
}

}  // namespace

int32_t DateDDMMYYYYDiff(uint32_t a, uint32_t b) {
  return DaysBetween(DateDDMMYYYYDay(a), DateDDMMYYYYMonth(a), DateDDMMYYYYYear(a),
                     DateDDMMYYYYDay(b), DateDDMMYYYYMonth(b), DateDDMMYYYYYear(b));
}

int32_t DateDDMMYYDiff(uint32_t a, uint32_t b) {
  return DaysBetween(DateDDMMYYDay(a), DateDDMMYYMonth(a), DateDDMMYYYear2(a), DateDDMMYYDay(b),
                     DateDDMMYYMonth(b), DateDDMMYYYear2(b));
}

double TimeToSeconds(double code) {
  double h, m, s;
  SplitTime(code, h, m, s);
  return h * 3600.0 + m * 60.0 + s;
}

// Whole hours and whole minutes are taken by remainders, not from the fraction of the
// hours times 60, whose rounding can lose a minute (3660 s would give 1 h 0 min 60 s).
double SecondsToTime(double seconds) { return FromSeconds(seconds); }

double TimeAdd(double a, double b) { return FromSeconds(TimeToSeconds(a) + TimeToSeconds(b)); }

double TimeSub(double a, double b) { return FromSeconds(TimeToSeconds(a) - TimeToSeconds(b)); }

std::string TimeText(uint32_t code) {
  int32_t hours = Leading(code, 0.0001);
  int32_t minutes = Trailing(Leading(code, 0.01), 0.01, 100.0);
  int32_t seconds = Trailing(code, 0.01, 100.0);
  std::string text = IntText("%02d", hours) + "h " + IntText("%02d", minutes);
  if (seconds != 0) text += "m " + IntText("%02d", seconds);
  return text;
}

std::string TimeTextDec(double code, uint16_t decimals) {
  if (!(code >= 0.0)) return kUnknownTime;  // negative, or not a number
  double h, m, s;
  SplitTime(code, h, m, s);
  return TwoDigits(h) + "h " + TwoDigits(m) + "m " + XFixedText(s, decimals);
}
