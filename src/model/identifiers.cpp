#include "model/identifiers.hpp"

#include "platform/random_id.hpp"

namespace pelk {

// One process-wide generator seeded from the operating system and drawn under a lock, so that
// threads never produce the same sequence.
std::string newUuid() { return randomUuidText(); }

}  // namespace pelk
