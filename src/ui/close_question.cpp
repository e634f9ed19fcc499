/*
 * Draws two modal questions about unsaved work, one when closing the program and one before other
 * actions. Both are called on each frame and return at once while their popup is shut. The first
 * acts through the save command and the quit request; the second hands the chosen answer to its
 * caller.
 */
#include "ui/close_question.hpp"

#include <imgui.h>

#include <optional>

#include "app/close_request.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/window/window_events.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void closeQuestionPopup(const SaveProjectCommand& saveProject) {
  if (!ImGui::BeginPopupModal(translateLabel(kCloseQuestionPopup), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::TextUnformatted(translate("Your project has unsaved changes."));
  if (ui::Button(translateLabel("Save and close"))) {
    // Without the desktop's dialog the name is asked in PELK's own window, which closes after.
    if (saveProject(postQuitRequest)) postQuitRequest();
    // Closes even when the save is still waiting for a name, so the naming window is not blocked
    // by this modal.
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

void saveQuestionPopup(SaveQuestion& question, const std::function<void(DialogAnswer)>& answer) {
  if (question.asked) {
    // Cleared at once, so the popup is opened once per question and not again on every frame.
    question.asked = false;
    ImGui::OpenPopup(kSaveQuestionPopup);
  }
  popupWidth(question.question);
  if (!ImGui::BeginPopupModal(kSaveQuestionPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::TextUnformatted(translate(question.question));
  // Stays empty on frames without a click, and then no answer is sent.
  std::optional<DialogAnswer> given;
  if (ui::Button(translateLabel("Save"))) given = DialogAnswer::yes;
  ImGui::SameLine();
  if (ui::Button(translateLabel("Don't save"))) given = DialogAnswer::no;
  ImGui::SameLine();
  if (ui::Button(translateLabel("Cancel"))) given = DialogAnswer::cancel;
  if (given) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // After the popup has ended: the answer may open the file browser or replace the project.
  if (given) answer(*given);
}

}  // namespace pelk
