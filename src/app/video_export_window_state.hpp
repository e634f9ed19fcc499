#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "app/view_mode.hpp"
#include "export/video_export_settings.hpp"
#include "platform/gl/gl_objects.hpp"

namespace pelk {

// The video's size: 1280 x 720 or 1920 x 1080, and its frames per second, in the order of their
// lists in the export window.
enum class ExportResolution : int32_t { hd = 0, fullHd = 1 };
enum class ExportFrameRate : int32_t { fps30 = 0, fps60 = 1 };

struct VideoExporter;
struct VideoExportJob;

// The animation export of the 2D plan or the 3D view: the "Export animation" window and the
// frame pump (src/ui/export_ui.cpp), the start (src/app/app_export.cpp), the frames
// (src/ui/export_frame.cpp).
struct VideoExportWindowState {
  VideoExportWindowState();
  ~VideoExportWindowState();
  VideoExportWindowState(const VideoExportWindowState&) = delete;
  VideoExportWindowState& operator=(const VideoExportWindowState&) = delete;

  // Set from a successful start until the pump has seen the export end.
  bool exportRunning = false;
  bool exportWindowOpen = false;
  std::string exportStatus;  // the window's status line, in English
  // Held apart so that the many readers of `exportRunning` see neither the encoder nor the job;
  // both are always present.
  std::unique_ptr<VideoExporter> videoExporter;
  std::unique_ptr<VideoExportJob> exportJob;
  VideoExportSettings exportSettings;
  GlTexture exportCoverage;  // the coverage preview as the export started
  bool resumeFieldClockAfterExport = false;
  bool closeAfterExport = false;  // the window was asked to close during the export
  ViewMode exportView = ViewMode::plan;  // split for the combined field only
  ExportResolution exportResolution = ExportResolution::hd;
  ExportFrameRate exportFrameRate = ExportFrameRate::fps30;
  int32_t exportSeconds = 4;      // 1..30
  float exportStartNs = 0.0f;
  float exportEndNs = 60.0f;
  float exportPhaseSpeed = 1.0f;  // 0..10, combined field only
  bool exportFitPlan = true;
  bool exportCameraTour = false;
  glm::vec2 exportPlanViewSize{600.0f, 600.0f};  // px, the plan centre and extent of a video
};

}  // namespace pelk
