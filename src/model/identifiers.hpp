#pragma once
#include <string>

namespace pelk {

// A random version-4 UUID text (8-4-4-4-12 lowercase hexadecimal digits) for new element
// identifiers and the unique parts of temporary file names. Safe from any thread.
std::string newUuid();

}  // namespace pelk
