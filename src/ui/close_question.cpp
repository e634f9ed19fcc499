#include "ui/close_question.hpp"

#include <imgui.h>

#include <optional>

#include "app/app.hpp"
#include "app/close_request.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/window/window_events.hpp"
#include "ui/widgets/labels.hpp"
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

void saveQuestionPopup(App& app) {
  if (app.document.saveQuestion.asked) {
    app.document.saveQuestion.asked = false;
    ImGui::OpenPopup(kSaveQuestionPopup);
  }
  popupWidth(app.document.saveQuestion.question);
  if (!ImGui::BeginPopupModal(kSaveQuestionPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::TextUnformatted(translate(app.document.saveQuestion.question));
  std::optional<DialogAnswer> answer;
  if (ui::Button(translateLabel("Save"))) answer = DialogAnswer::yes;
  ImGui::SameLine();
  if (ui::Button(translateLabel("Don't save"))) answer = DialogAnswer::no;
  ImGui::SameLine();
  if (ui::Button(translateLabel("Cancel"))) answer = DialogAnswer::cancel;
  if (answer) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // After the popup has ended: the answer may open the file browser or replace the project.
  if (answer) app.answerSaveQuestion(*answer);
}

}  // namespace pelk
