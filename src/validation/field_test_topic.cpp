/*
 * Runs the 2D field validation once, at frame 5, after printing the engine and adapter in use. The
 * request to quit follows when the run has returned.
 */
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/shell_state.hpp"
#include "render/renderer.hpp"
#include "validation/field_checks.hpp"

namespace pelk {

void fieldTestAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  if (frame != 5) return;
  fmt::print("2D field engine: {} on {}\n", computeEngineName(app.renderer.comparisonField.engine),
             app.renderer.adapterName);
  runFieldValidation(app, options.has("--field-test-extended"));
  app.shell.loopQuitRequested = true;
}

}  // namespace pelk
