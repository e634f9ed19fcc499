#pragma once

namespace pelk {

struct MainWindowState;
struct VideoExportWindowState;

inline constexpr const char* kCloseQuestionPopup = "Save before closing?";

// A close asked for during a video export cancels the export and keeps the window until the
// export has ended; then the request comes again. Clears the request.
void cancelExportOnClose(MainWindowState& mainWindow, VideoExportWindowState& video);

}  // namespace pelk
