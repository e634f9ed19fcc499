#include "ui/close_question.hpp"

#include <imgui.h>

#include "app/app.hpp"
#include "app/close_request.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/window/window_events.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void closeQuestionPopup(App& app) {
  if (!ImGui::BeginPopupModal(translateLabel(kCloseQuestionPopup), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::TextUnformatted(translate("Your project has unsaved changes."));
  if (ui::Button(translateLabel("Save and close"))) {
    // Without the desktop's dialog the name is asked in PELK's own window, which closes after.
    if (app.saveFile(false, postQuitRequest)) postQuitRequest();
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ui::Button(translateLabel("Discard and close"))) {
    postQuitRequest();
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ui::Button(translateLabel("Cancel"))) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace pelk
