#pragma once
#include <string>
#include <string_view>

namespace pelk {

// The search form of a text: the French accented letters (UTF-8) become their plain ASCII letter
// and A to Z become lower case; every other byte is kept.
std::string foldAccents(std::string_view text);

}  // namespace pelk
