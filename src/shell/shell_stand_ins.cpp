/*
 * Both functions refuse a validation run by throwing std::runtime_error with the run's option in
 * the message, which leaves the reporting to whoever catches it.
 */
#include "shell/shell_stand_ins.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "app/app.hpp"

namespace pelk {

void runOneShotStandIn(OneShotRun run, App&, const StartupOptions&) {
  // Stays empty if no case matches; the throw below still happens, as [[noreturn]] demands.
  const char* option = "";
  switch (run) {
    case OneShotRun::SessionReliability: option = "--ui-test-session-reliability"; break;
    case OneShotRun::RadioProfile: option = "--ui-test-profile-radio"; break;
    case OneShotRun::RenderPassProfile: option = "--ui-test-render-pass-profile"; break;
    // Shares the next label's text, so a refused PropagationComparison also names
    // --ui-test-render-memory.
    case OneShotRun::PropagationComparison:
    case OneShotRun::RenderMemoryChecks: option = "--ui-test-render-memory"; break;
    case OneShotRun::RadioDetailChecks: option = "--ui-test-radio-detail"; break;
    case OneShotRun::DemoScenes: option = "--ui-test-demos12"; break;
    case OneShotRun::Upgrade12Checks: option = "--ui-test-upgrade12"; break;
  }
  throw std::runtime_error(
      fmt::format("The validation run {} is not available in this build.", option));
}

void scriptedStepBeforeFrameStandIn(const StartupOptions& options, App&) {
  // Outside test mode the call has no effect, so only test runs are refused.
  if (!options.testMode) return;
  throw std::runtime_error(fmt::format("The validation run {} is not available in this build.",
                                       testModeArgument(options)));
}

}  // namespace pelk
