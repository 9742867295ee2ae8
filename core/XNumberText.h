// Numbers as text in the C locale, whatever the process locale: the files and lists
// the system writes use a point as decimal separator in every language.
#pragma once

#include <string>

// The value in fixed notation with that many decimals (0 when negative), rounded as
// "%.Nf" rounds; "inf", "-inf" or "nan" for those values.
std::string XFixedText(double value, int decimals);
