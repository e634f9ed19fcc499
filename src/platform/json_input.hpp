#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
  // Arrays and objects deeper than this are not built: a null stands for each, and their syntax,
  // depth and texts are still checked.
  int maxBuiltDepth = INT32_MAX;
  // The longest text or member name; a longer one stops the parse with
  // std::runtime_error(textMessage), also where nothing is built.
  std::size_t maxTextBytes = SIZE_MAX;
  const char* textMessage = "JSON text is too long";
  // Arrays that are the value of a member of one of these names, at any depth, hold at most so
  // many elements; a longer one stops the parse with std::runtime_error(listMessage) before its
  // next element is built.
  std::vector<std::pair<std::string_view, std::size_t>> listLimits;
  const char* listMessage = "JSON list is too long";
  // Members of the top-level member `capturedIn` whose value, an array or an object, is taken as
  // its compact text instead of being built into the value (the member is then left out of it),
  // and read in the same pass under its own rules, as if it were a text of its own.
  std::string_view capturedIn;
  std::vector<std::pair<std::string_view, const JsonInputRules*>> capturedMembers;
};

// A captured member: its compact text and its value as read under its own rules.
struct JsonCapture {
  std::string text;
  nlohmann::json value;
};
using JsonCaptures = std::map<std::string, JsonCapture, std::less<>>;

// The value of `text`. Malformed text raises the JSON library's parse error, as its own parser
// does; comments are not allowed. Captured members go to `captured`; without it they are built
// like any other.
nlohmann::json parseJsonInput(std::string_view text, const JsonInputRules& rules,
                              JsonCaptures* captured = nullptr);

// Valid JSON text without the white space between its tokens.
std::string compactJsonText(std::string_view text);

// The text of the valid JSON object `object` with the value of each top-level member named in
// `values` replaced by its text there (every occurrence of a repeated name), and the names it
// lacks appended at its end in the order given; every other byte stays. Only the top level is
// read: a large value is copied, never parsed. Malformed text throws std::runtime_error.
std::string withTopLevelMembers(std::string_view object,
                                const std::vector<std::pair<std::string, std::string>>& values);

// Each top-level member of the valid JSON object `object`, in order, with the text of its value;
// the values are skipped, never parsed. Malformed text throws std::runtime_error.
std::vector<std::pair<std::string, std::string_view>> topLevelMemberTexts(std::string_view object);

}  // namespace pelk
