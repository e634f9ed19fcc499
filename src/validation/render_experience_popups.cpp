// Popups and action buttons stay readable: a popup asked to open 80 px wide still opens wide
// enough to read its title in both languages, and no action-button label was clipped since the
// run switched the label audit on.
#include <imgui.h>

#include <array>
#include <stdexcept>

#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/render_experience_run.hpp"

namespace pelk {
namespace {

constexpr float kReadablePopupWidth = 350.0f;
constexpr float kRequestedPopupSide = 80.0f;

struct StackedLabels {
  bool saved = stackedLabels;
  StackedLabels() { stackedLabels = true; }
  ~StackedLabels() { stackedLabels = saved; }
};

struct PopupEnd {
  ~PopupEnd() { ImGui::EndPopup(); }
};

struct WindowEnd {
  ~WindowEnd() { ImGui::End(); }
};

void checkPopup(const char* label) {
  const char* id = translateLabel(label);
  ImGui::OpenPopup(id);
  ImGui::SetNextWindowSize(ImVec2(kRequestedPopupSide, kRequestedPopupSide), ImGuiCond_Always);
  popupWidth(label);
  if (!ImGui::BeginPopup(id)) throw std::runtime_error("Popup regression failed to open");
  PopupEnd end;
  if (ImGui::GetWindowWidth() < kReadablePopupWidth)
    throw std::runtime_error("Popup permits unreadable narrow width");
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(translate(label));
  ImGui::PopTextWrapPos();
  {
    StackedLabels stacked;
    std::array<char, 81> name{"Test"};
    ImGui::InputText(compactLabel("Name##receiver").c_str(), name.data(), name.size());
  }
  ImGui::CloseCurrentPopup();
}

}  // namespace

void checkPopupLayouts() {
  for (const int language : {0, 1}) {
    interfaceLanguage = language;
    ImGui::Begin("Popup layout regression", nullptr, 0);
    WindowEnd end;
    for (const char* label : {"Visible layers", "Rename room"}) checkPopup(label);
  }
  if (labelAuditClipped != 0) throw std::runtime_error("A 1.1 action button was truncated");
}

}  // namespace pelk
