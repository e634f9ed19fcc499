#pragma once

namespace pelk {

struct App;
struct MainWindowState;
struct VideoExportWindowState;

inline constexpr const char* kCloseQuestionPopup = "Save before closing?";

// A close asked for during a video export cancels the export and keeps the window until the
// export has ended; then the request comes again. Clears the request.
void cancelExportOnClose(MainWindowState& mainWindow, VideoExportWindowState& video);
// The end of the App's frame when the window was asked to close (src/app/app_workspace.cpp,
// beside the save question): a running export is cancelled and the window stays (as
// cancelExportOnClose); otherwise a pending edit is committed and either the quit is posted
// or, with unsaved changes, the "Save before closing?" question opens. Clears the request.
void handleCloseRequest(App& app);

}  // namespace pelk
