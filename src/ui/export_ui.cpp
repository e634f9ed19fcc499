// The "Export animation" window and the per-frame pump of a running export.
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/combined_field_state.hpp"
#include "app/error_report.hpp"
#include "app/project_commands.hpp"
#include "export/export_timeline.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/dialog.hpp"
#include "ui/export_frame.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr float kWindowWidth = 520.0f;
constexpr float kWindowHeight = 720.0f;
constexpr float kFooterPx = 80.0f;
constexpr float kFooterWhileExportingPx = 150.0f;
constexpr float kSaveButtonPx = 40.0f;
constexpr float kTwoColumnFontSizes = 22.0f;
constexpr const char* kProposedName = "Pelk-animation.mp4";

// Two widgets side by side when the window is wide enough, else one under the other.
template <typename Left, typename Right>
void sideBySide(const char* id, Left left, Right right) {
  const bool two = ImGui::GetContentRegionAvail().x >= kTwoColumnFontSizes * ImGui::GetFontSize();
  if (!ImGui::BeginTable(id, two ? 2 : 1, ImGuiTableFlags_SizingStretchSame)) return;
  ImGui::TableNextColumn();
  left();
  ImGui::TableNextColumn();
  right();
  ImGui::EndTable();
}

// The end of an export, successful or not: the worker is joined and the interface is free again.
void endExport(App& app, std::string status) {
  app.video.exportRunning = false;
  app.waveField.fieldPlaying = app.video.resumeFieldClockAfterExport;
  app.video.exportStatus = std::move(status);
  app.mainWindow.status = app.video.exportStatus;
  if (app.video.closeAfterExport) {
    app.mainWindow.closeRequested = true;
    app.video.closeAfterExport = false;
  }
}

}  // namespace

void App::exportDialog() {
  if (!video.exportWindowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight), ImGuiCond_FirstUseEver);
  // No close button while an export runs: closing the window would not stop it.
  ui::Window window("Export animation", video.exportRunning ? nullptr : &video.exportWindowOpen);
  if (!window) return;
  CompactStyleScope compact;
  const bool combined =
      video.exportRunning ? video.exportJob.slice.has_value() : combinedFieldState(*this).switchOn;
  {
    ui::Disabled frozen(video.exportRunning);
    const float footer = video.exportRunning ? kFooterWhileExportingPx : kFooterPx;
    {
      ui::Child settings("Export settings",
                         ImVec2(0.0f, std::max(ImGui::GetContentRegionAvail().y - footer, 1.0f)));
      if (settings) {
        if (viewSettings.field && !combined) {
          helpNote("Replay starts from zero",
                   "Wave field export replays from a cleared field at time zero. Its frequency "
                   "mode and field amplitudes are separate from RF coverage.");
          const FieldStudy& study = renderer.field.study;
          if (study.cells != 0 && study.cells < study.thinCells)
            wrappedText(translate("Fine details unresolved. Increase simulation resolution before export."));
          const int32_t n = viewSettings.fieldSettings.resolution;
          textTranslated("Physics grid: %d x %d", n, n);
        }
        ImGui::TextDisabled("%s", translate("H.264 MP4 / no audio"));
        if (combined) {
          wrappedText(translate("Harmonic phase animation; fixed camera and field."));
        } else if (video.exportView > 1) {
          video.exportView = 0;
        }
        ui::SeparatorText("Video");
        if (combined) {
          const char* views[] = {"2D slice", "3D field", "Split view"};
          ui::Combo("View", &video.exportView, views, 3);
        } else {
          const char* views[] = {"2D plan", "3D view"};
          ui::Combo("View", &video.exportView, views, 2);
        }
        sideBySide(
            "video_format",
            [&] {
              const char* sizes[] = {"1280 x 720", "1920 x 1080"};
              ui::Combo("Resolution", &video.exportResolution, sizes, 2);
            },
            [&] {
              const char* rates[] = {"30 fps", "60 fps"};
              ui::Combo("Frame rate", &video.exportFrameRate, rates, 2);
            });
        if (video.exportView == 1 && !combined && viewTools.tourViewpoints.size() >= 2)
          toggleSwitch("Use camera tour", &video.exportCameraTour);
        ui::SeparatorText("Timing");
        ui::SliderInt("Duration / seconds", &video.exportSeconds, 1, 30, "%d");
        if (combined) {
          ui::SliderFloat("Phase speed / playback multiple", &video.exportPhaseSpeed, 0.0f, 10.0f,
                          "%.2fx");
          helpNote("Magnitude exports a still field",
                   "Paused harmonic animation exports a still field. Magnitude and average "
                   "energy flow are time-independent.");
        } else {
          if (viewSettings.field && actionButton("Use playback interval")) {
            video.exportStartNs = waveField.loopStart;
            video.exportEndNs = waveField.loopEnd;
          }
          sideBySide(
              "time_interval",
              [&] { ui::InputFloat("Start / ns", &video.exportStartNs, 0.0f, 0.0f, "%.3f"); },
              [&] { ui::InputFloat("End / ns", &video.exportEndNs, 0.0f, 0.0f, "%.3f"); });
        }
        if (video.exportView != 1)
          toggleSwitch(combined ? "Fit sampled field" : "Fit whole plan", &video.exportFitPlan);
      }
    }
    if (!video.exportCameraTour) {
      helpNote("3D: current camera",
               "Exports the real-time renderer from the current camera. Photorealistic offline "
               "rendering is not available.");
    }
    if (ui::Button("Save MP4...", ImVec2(-1.0f, kSaveButtonPx))) {
      const auto start = [this](const std::filesystem::path& path) {
        try {
          beginExport(path);
        } catch (const std::exception& failure) {
          video.exportStatus = reportError(failure.what(), std::source_location::current());
        }
      };
      try {
        // A timeline that cannot play is refused before the file dialog opens.
        if (!combined) exportFrameTime(0, 2, video.exportStartNs, video.exportEndNs);
        FileDialogRequest request;
        request.save = true;
        request.proposed = kProposedName;
        request.filters = translateFilterList({{"MP4 video", "*.mp4"}});
        request.defaultExtension = "mp4";
        const auto path = chooseFile(*this, std::move(request), start);
        if (path && !path->empty()) start(*path);
      } catch (const std::exception& failure) {
        video.exportStatus = reportError(failure.what(), std::source_location::current());
      }
    }
  }
  if (video.exportRunning) {
    const VideoExportStatus progress = video.videoExporter.status();
    ImGui::ProgressBar(float(progress.encodedFrames) / float(std::max(1, progress.totalFrames)),
                       ImVec2(-1.0f, 0.0f));
    textTranslated("%d / %d frames encoded", progress.encodedFrames, progress.totalFrames);
    if (ui::Button("Cancel export")) video.videoExporter.cancel();
  }
  if (!video.exportStatus.empty()) wrappedText(translate(video.exportStatus.c_str()));
}

void App::tickExport() {
  if (!video.exportRunning) return;
  try {
    const VideoExportStatus before = video.videoExporter.status();
    if (video.videoExporter.canAcceptFrame()) {
      std::vector<std::uint8_t> frame = renderExportFrame(
          renderer, video.exportJob, video.exportCoverage ? &video.exportCoverage : nullptr,
          video.exportSettings, before.submittedFrames);
      if (frame.empty()) {
        const double reached = double(renderer.field.stepCount) * double(renderer.field.study.dt);
        video.exportStatus = fmt::format("Preparing wave field: {:.1f} ns", reached);
        return;
      }
      video.videoExporter.submitFrame(std::move(frame));
      video.exportStatus = "Rendering and encoding...";
    }
    const VideoExportStatus after = video.videoExporter.status();
    if (!videoExportFinal(after.state)) return;
    video.videoExporter.join();
    switch (after.state) {
      case VideoExportState::Done:
        endExport(*this, "MP4 saved successfully.");
        break;
      case VideoExportState::Cancelled:
        endExport(*this, "Export cancelled. Destination preserved.");
        break;
      default:
        endExport(*this, reportError(after.message, std::source_location::current()));
        break;
    }
  } catch (const std::exception& failure) {
    // A frame that cannot be drawn ends the export at once; the worker removes its file.
    video.videoExporter.cancel();
    video.videoExporter.join();
    endExport(*this, reportError(failure.what(), std::source_location::current()));
  }
}

}  // namespace pelk
