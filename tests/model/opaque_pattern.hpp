#pragma once
#include <memory>

#include "model/test_pattern.hpp"

namespace pelk {

// A pattern for tests that only need one to be present and shared.
inline std::shared_ptr<const AntennaPattern> opaquePattern() { return testPattern(); }

}  // namespace pelk
