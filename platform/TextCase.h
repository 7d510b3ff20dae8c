// Comparing UTF-8 texts without regard to case (names in the registry store, string
// tables). Letters are compared by their upper-case forms as the C.UTF-8 locale gives
// them; bytes that are not valid UTF-8 compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The text with every letter in upper case (one code point for one).
std::string UpperCaseText(std::string_view Text);

// True when both texts are equal without regard to case.
bool SameTextNoCase(std::string_view A, std::string_view B);

}  // namespace orv
