// Numbers as text in the C locale, whatever the process locale: the files and lists
// the system writes use a point as decimal separator in every language.
#pragma once

#include <string>

// The value in fixed notation with that many decimals (0 when negative), rounded as
// "%.Nf" rounds; "inf", "-inf" or "nan" for those values.
std::string XFixedText(double value, int decimals);

// The value in "%g" form (6 significant digits) when that text reads back as the same
// double, else in the shortest "%.Ng" form, N from 7 to 17, that does: 12.5 gives
// "12.5", 1e-05 "1e-05", 1234567 "1234567", 0.1 + 0.2 "0.30000000000000004".
std::string XRealText(double value);
