#include "app/close_request.hpp"

#include <imgui.h>

#include "app/app.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/window/window_events.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

void cancelExportOnClose(App& app) {
  if (!app.closeRequested || !app.exportRunning) return;
  // Closing mid-export would leave a broken video.
  app.exportCancelRequested = true;
  app.closeRequested = false;
}

void handleCloseRequest(App& app) {
  cancelExportOnClose(app);
  if (!app.closeRequested) return;
  app.closeRequested = false;
  app.endLessonSandbox();  // the user's own project is the one to save
  app.commitEdit();
  if (app.modified) {
    // A close nobody answers (a logout, a shutdown) ends with the process killed while the
    // question waits: the work is copied before it is asked.
    app.tickRecovery(true);
    ImGui::OpenPopup(translateLabel(kCloseQuestionPopup));
  } else {
    postQuitRequest();
  }
}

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
