// Stand-ins for the panels, windows and per-frame ticks that later topics build. A panel draws
// a plain area with its title and no controls; a floating window opens as an empty window with
// its title while its flag is set; a tick does nothing, because nothing it would advance can
// exist yet. Each is replaced, by name, when its topic lands.
#include <stdexcept>

#include "app/app.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

void emptyWindow(const char* name, bool& open) {
  if (!open) return;
  ImGui::SetNextWindowSize(ImVec2(420.0f, 240.0f), ImGuiCond_FirstUseEver);
  ui::Window window(name, &open);
}

}  // namespace

// Floating windows.
void App::guidedFieldWindow() { emptyWindow("Visualize waves here", waveField.guidedFieldOpen); }

}  // namespace pelk
