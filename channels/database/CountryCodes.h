// Country codes as the sort and broadcaster tables want them.
#pragma once

#include <string>
#include <string_view>

// A known three-letter code ("DEU", any case) becomes its two-letter form ("DE");
// any other code is taken as given, cut to two characters.
std::string RV_TwoLetterCountry(std::string_view code);
