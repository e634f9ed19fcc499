#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk {

// A counted word is written in a format text as "[[singular|plural]]" after the number it
// counts; once the text is formatted, each choice becomes the form the last number before it
// takes in the text's language.

// French (0) takes the singular for counts below two, English (1) for one only.
bool singularCount(double count, std::int32_t language);

// The formatted text with each choice replaced by its form; a choice with no number before it
// takes the plural.
std::string withCountForms(std::string_view text, std::int32_t language);

// True when the text holds a choice.
bool hasCountForms(std::string_view text);

}  // namespace pelk
