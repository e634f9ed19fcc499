/*
 * Clears the view so that points can be marked on the plan, and supplies small drawing helpers for
 * the tabs. The preparation writes straight into the caller's records: it switches off the field,
 * its playback and the overlays, then commits the pending edit and checks the tool. The helpers
 * keep no state of their own; a section's open flag stays with the caller.
 */
#include "app/main_window_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_mode.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "ui/exploration_panels.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app/combined_field_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr int32_t kFirstToolsKept = 6;  // Select / move, Walls, Door, Window, Emitter, Receiver

}  // namespace

void preparePlanForMarking(const PlanMarkingRecords& r) {
  r.mainWindow.viewMode = ViewMode::plan;
  r.plan.fitPlanRequested = true;
  r.viewSettings.field = false;
  r.waveField.fieldTime = 0.0f;
  r.waveField.fieldPlaying = false;
  r.coverage.receiverPathsOpen = false;
  setCombinedFieldActive(r.localVolume, false);
  commitEdit(r.document);
  // Tools 0 to 5 are kept; tool 6 or above falls back to selection.
  if (r.plan.tool >= kFirstToolsKept) r.plan.tool = kToolSelect;
}

std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up its argument list, so it gets the copy and `args` remains unread for the
  // real write.
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // An empty result or a formatting error returns an empty string.
  if (size > 0) {
    std::vector<char> buffer(std::size_t(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), std::size_t(size));
  }
  va_end(args);
  return text;
}

bool flagSection(const char* label, bool& open) {
  ImGui::SetNextItemOpen(open);
  open = ui::CollapsingHeader(label);
  return open;
}

void warningText(const char* text, ImVec4 colour) {
  ui::StyleColors warning(ImGuiCol_Text, readableColor(colour));
  wrappedText(translate(text));
}

}  // namespace pelk
