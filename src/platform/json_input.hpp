#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelk {

// What JSON text from outside the program may make it build. The parse takes time linear in
// the text and never recurses, so any later recursive walk of the value is bounded by maxDepth.
struct JsonInputRules {
  // The deepest value: the number of arrays and objects around it (members of the top-level
  // object have depth 1; the top-level value has depth 0). Deeper text stops the parse with
  // std::runtime_error(depthMessage).
  int maxDepth = 64;
  const char* depthMessage = "JSON nesting is too deep";
  // The memory the parsed value may take at its peak, as estimated while it is built (growing
  // arrays count their spare room and the block they grow out of); more stops the parse with
  // std::runtime_error(memoryMessage).
  std::uint64_t maxValueBytes = UINT64_MAX;
  const char* memoryMessage = "JSON text holds more than fits in memory";
  // Whether text after the first value is left unread; otherwise it is the library's parse error.
  bool ignoreTrailingText = false;
  // The members of a top-level object that are kept; the others are parsed (their syntax and
  // depth checked) but never built. Empty keeps them all.
  std::vector<std::string_view> keptMembers;
};

// The value of `text`. Malformed text raises the JSON library's parse error, as its own parser
// does; comments are not allowed.
nlohmann::json parseJsonInput(std::string_view text, const JsonInputRules& rules);

}  // namespace pelk
