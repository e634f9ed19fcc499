#include "ui/exploration_panels.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app/app.hpp"
#include "interface/skin.hpp"
#include "i18n/translation.hpp"
#include "app/combined_field_state.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr int32_t kFirstToolsKept = 6;  // Select / move, Walls, Door, Window, Emitter, Receiver

}  // namespace

void preparePlanForMarking(App& app) {
  app.mainWindow.viewMode = 0;
  app.plan.fitPlanRequested = true;
  app.viewSettings.field = false;
  app.waveField.fieldTime = 0.0f;
  app.waveField.fieldPlaying = false;
  app.coverage.receiverPathsOpen = false;
  setCombinedFieldActive(app, false);
  commitEdit(app.document);
  if (app.plan.tool >= kFirstToolsKept) app.plan.tool = kToolSelect;
}

std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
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
