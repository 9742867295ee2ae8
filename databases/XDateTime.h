// Dates and times packed as decimal numbers, as the survey indexes give them: a date as
// DDMMYYYY or DDMMYY, a month as MMYY, a time as HHMMSS with optional decimal seconds.
// These free functions take the codes apart, make display texts of them, convert times
// to seconds and back, and compute differences. 0 is the unknown date and a negative
// time the unknown time. Texts are Latin-1 and numbers are written in the C locale.
#pragma once

#include <cstdint>
#include <string>

// Parts of a DDMMYYYY code (15042021 is 15 April 2021).
int32_t DateDDMMYYYYDay(uint32_t code);
int32_t DateDDMMYYYYMonth(uint32_t code);
int32_t DateDDMMYYYYYear(uint32_t code);
// Parts of a DDMMYY code (150420 is 15 April 2020); the year has two digits.
int32_t DateDDMMYYDay(uint32_t code);
int32_t DateDDMMYYMonth(uint32_t code);
int32_t DateDDMMYYYear2(uint32_t code);
// Parts of an MMYY code (420 is April 2020).
int32_t DateMMYYMonth(uint32_t code);
uint16_t DateMMYYYear2(uint32_t code);

// The DDMMYYYY code of a DDMMYY code: the year is century + yy when yy is greater than
// the pivot, else century + 100 + yy.
uint32_t DateDDMMYYToDDMMYYYY(uint32_t code, uint16_t pivot, uint16_t century);

// "Date inconnue" for 0; a bare year for 1 to 9999; else day, separator, month,
// separator, year, with "??" for a day outside 1..31 or a month outside 1..12.
std::string DateDDMMYYYYText(uint32_t code, char separator);
// "Date inconnue" for 0; a bare year for 1301 to 9999; an MMYY text below 1300; else
// day, month and the full year of the two-digit year.
std::string DateDDMMYYText(uint32_t code, char separator);
// "Date inconnue" for 0; a DDMMYY text above 9999; a bare year for 1301 to 9999; else
// month and the full year of the two-digit year.
std::string DateMMYYText(uint32_t code, char separator);

// a − b in days, a month counting 365 / 12 days, rounded half up.
int32_t DateDDMMYYYYDiff(uint32_t a, uint32_t b);
int32_t DateDDMMYYDiff(uint32_t a, uint32_t b);

// Seconds since midnight of an HHMMSS code, and back (the sign is kept).
double TimeToSeconds(double code);
double SecondsToTime(double seconds);
// Sum and difference of two HHMMSS codes as an HHMMSS code, without wrapping at
// midnight; negative when the result is.
double TimeAdd(double a, double b);
double TimeSub(double a, double b);
// "10h 25" when the seconds are 0, else "10h 25m 12".
std::string TimeText(uint32_t code);
// "10h 25m 12.500" for 102512.5 with 3 decimals; "Heure inconnue" for a negative time.
std::string TimeTextDec(double code, uint16_t decimals);
