/*
 * Fills the hooks for a program without validation runs: starting still yields an error file, and
 * the run itself then throws.
 */
#include "app/validation_hooks.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace pelk {

ValidationHooks validationHooksStandIn() {
  ValidationHooks hooks;
  hooks.start = [](const StartupOptions&, const std::filesystem::path&) {
    // Relative to the working folder; a folder that already exists is no error.
    std::filesystem::create_directories("validation");
    return std::filesystem::path("pelk-error.txt");
  };
  hooks.oneShot = [](OneShotRun run, App&, const StartupOptions&) {
    throw std::runtime_error(
        fmt::format("The validation run {} is not available in this build.", oneShotOption(run)));
  };
  hooks.beforeFrame = [](App&, const StartupOptions& options, std::int32_t&) {
    // A normal run passes through here on each frame.
    if (!options.testMode) return;
    throw std::runtime_error(fmt::format("The validation run {} is not available in this build.",
                                         testModeArgument(options)));
  };
  // Empty bodies, because calling an unset std::function would throw.
  hooks.duringFrame = [](App&, const StartupOptions&, std::int32_t) {};
  hooks.afterFrame = [](App&, const StartupOptions&, std::int32_t) {};
  return hooks;
}

}  // namespace pelk
