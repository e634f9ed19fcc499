// "--blank-startup-test", frames 0 to 19: what a user sees at the first start.
#include <stdexcept>

#include "app/app.hpp"
#include "validation/topic_steps.hpp"

namespace pelk {

void blankStartupStep(App&, const StartupOptions&, std::int32_t&) {
  throw std::runtime_error("The validation run --blank-startup-test is not available in this build.");
}

void blankStartupAfterFrame(App&, const StartupOptions&, std::int32_t) {}

}  // namespace pelk
