#include "app/close_request.hpp"

#include "app/main_window_state.hpp"
#include "app/video_export_window_state.hpp"
#include "export/video_exporter.hpp"

namespace pelk {

void cancelExportOnClose(MainWindowState& mainWindow, VideoExportWindowState& video) {
  if (!mainWindow.closeRequested || !video.exportRunning) return;
  // Closing mid-export would leave a broken video: the export is cancelled, and the pump asks
  // to close again once its worker has ended and removed the temporary file.
  video.videoExporter->cancel();
  video.closeAfterExport = true;
  mainWindow.closeRequested = false;
}

}  // namespace pelk
