#include "app/close_request.hpp"

#include <imgui.h>

#include "app/app.hpp"
#include "app/project_commands.hpp"
#include "app/recovery_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/window/window_events.hpp"

namespace pelk {

void cancelExportOnClose(App& app) {
  if (!app.mainWindow.closeRequested || !app.video.exportRunning) return;
  // Closing mid-export would leave a broken video: the export is cancelled, and the pump asks
  // to close again once its worker has ended and removed the temporary file.
  app.video.videoExporter.cancel();
  app.video.closeAfterExport = true;
  app.mainWindow.closeRequested = false;
}

void handleCloseRequest(App& app) {
  cancelExportOnClose(app);
  if (!app.mainWindow.closeRequested) return;
  app.mainWindow.closeRequested = false;
  endLessonSandbox(app);  // the user's own project is the one to save
  commitEdit(app.document);
  if (app.document.modified) {
    // A close nobody answers (a logout, a shutdown) ends with the process killed while the
    // question waits: the work is copied before it is asked.
    tickRecovery(app, true);
    ImGui::OpenPopup(translateLabel(kCloseQuestionPopup));
  } else {
    postQuitRequest();
  }
}

}  // namespace pelk
