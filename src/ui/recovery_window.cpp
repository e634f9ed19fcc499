#include <imgui.h>

#include <algorithm>

#include "ui/recovery_window.hpp"
#include "app/recovery_texts.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void recoveryWindow(RecoveryState& recovery,
                    const std::function<void(const std::filesystem::path&)>& restore) {
  if (!recovery.recoveryWindowOpen) return;
  // The library keeps a size the user gave it in the preferences.
  ImGui::SetNextWindowSize(ImVec2(650.0f, 400.0f), ImGuiCond_FirstUseEver);
  {
    ui::Window window(kRecoveryWindowTitle, &recovery.recoveryWindowOpen);
    if (window) {
      wrappedText(translate("Select an automatic copy to restore."));
      if (!recovery.recoveryMessage.empty())
        wrappedText(translate(recovery.recoveryMessage.c_str()));
      if (recovery.recoveryCopies.empty()) {
        ui::StyleColors disabled(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        wrappedText(translate("No recovery copies yet."));
      }
      const ImGuiStyle& style = ImGui::GetStyle();
      const float below = ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y + 12.0f;
      {
        ui::Child list("recovery_list", ImVec2(0.0f, -below), true);
        // A restore replaces the list; the rows are drawn from a copy of it.
        const std::vector<std::filesystem::path> copies = recovery.recoveryCopies;
        for (const std::filesystem::path& copy : copies) {
          ui::IdScope row(copy.c_str());
          const float wrap = std::max(ImGui::GetContentRegionAvail().x - 8.0f, 40.0f);
          const auto found = recovery.recoveryLabels.find(copy);
          const std::string label =
              found == recovery.recoveryLabels.end() ? std::string() : found->second;
          const ImVec2 labelSize = wrappedTextSize(label, wrap);
          const ImVec2 rowSize(ImGui::GetContentRegionAvail().x, labelSize.y + 8.0f);
          // Rows scrolled out of the list only take their room.
          if (!ImGui::IsRectVisible(rowSize)) {
            ImGui::Dummy(rowSize);
            continue;
          }
          const ImVec2 corner = ImGui::GetCursorScreenPos();
          const bool clicked = ImGui::Selectable("##restore", false, 0, ImVec2(0.0f, rowSize.y));
          recordItem("##restore", label);
          addWrappedText(ImGui::GetWindowDrawList(), ImVec2(corner.x + 4.0f, corner.y + 4.0f),
                         ImGui::GetColorU32(ImGuiCol_Text), label, wrap);
          if (!clicked) continue;
          try {
            restore(copy);
          } catch (const std::exception&) {
            recovery.recoveryMessage = kRecoveryCopyUnopenable;
          }
        }
      }
      if (actionButton("Not now")) recovery.recoveryWindowOpen = false;
    }
  }
  // Once the user has answered, markers of copies that ended are dropped, so the next start
  // does not offer them again.
  if (recovery.recoveryWindowOpen || !recovery.recoveryStore) return;
  try {
    recovery.recoveryStore->removeStaleMarkers();
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryUnavailable;  // the folder went away under the program
  }
}

}  // namespace pelk
