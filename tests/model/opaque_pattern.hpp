#pragma once
#include <memory>

#include "model/elements.hpp"

namespace pelk {

// A pattern pointer for tests that only need one to be present and shared: the pattern type
// belongs to the radio model, so the pointer aliases a small owned object and is never read.
inline std::shared_ptr<const AntennaPattern> opaquePattern() {
  auto holder = std::make_shared<int>(0);
  return {holder, reinterpret_cast<const AntennaPattern*>(holder.get())};
}

}  // namespace pelk
