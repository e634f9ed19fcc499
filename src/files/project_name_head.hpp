#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelk {

// The top-level "name" of a project file, read from the head of its text: the text is read from
// its start only as far as that member (the members before it are checked for their syntax but
// never built), so a large project costs no more than what precedes its name, and nothing after
// the name is examined.
struct ProjectNameHead {
  bool readable = false;            // a JSON object, read without fault up to its name or its end
  std::optional<std::string> name;  // none: the object has no "name" member
};

// Gives the next bytes of a text into `buffer` and returns how many, 0 at its end; may throw.
using ByteReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Any failure, of the reader or of the text up to the name (malformed, not an object, a name that
// is not a text), reads as not readable.
ProjectNameHead readProjectNameHead(const ByteReader& read);
// Of a regular file within the project size limit.
ProjectNameHead readProjectNameHead(const std::filesystem::path& file);

}  // namespace pelk
