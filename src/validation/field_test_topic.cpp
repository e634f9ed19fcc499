#include <fmt/format.h>

#include "app/command_line.hpp"
#include "app/shell_state.hpp"
#include "render/renderer.hpp"
#include "ui/panel_records.hpp"
#include "validation/field_checks.hpp"

namespace pelk {

void fieldTestAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  const PanelRecords r = panelRecords(app);
  if (frame != 5) return;
  fmt::print("2D field engine: {} on {}\n", computeEngineName(r.renderer.comparisonField.engine),
             r.renderer.adapterName);
  runFieldValidation(app, options.has("--field-test-extended"));
  r.shell.loopQuitRequested = true;
}

}  // namespace pelk
