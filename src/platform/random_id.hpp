#pragma once
#include <string>

namespace pelk {

// A random version-4 UUID text (36 lowercase characters with dashes) from one process-wide
// generator seeded from the operating system; safe to call from any thread.
std::string randomUuidText();

}  // namespace pelk
