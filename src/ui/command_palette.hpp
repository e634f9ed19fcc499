#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace pelk {

// The English labels of the command search, in the order they are listed.
std::span<const char* const> paletteCommandLabels();

// The commands a search text lists, by index: its comma-separated terms pass the translated or
// the English label (a term beginning with "-" excludes; letters compared without case).
std::vector<int32_t> listedCommands(const char* search);

}  // namespace pelk
