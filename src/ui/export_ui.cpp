// The "Export animation" window and the per-frame pump of a running export.
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/combined_field_state.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/wave_field_state.hpp"
#include "export/export_timeline.hpp"
#include "export/video_exporter.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/dialog.hpp"
#include "render/renderer.hpp"
#include "ui/export_frame.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr float kWindowWidth = 520.0f;
constexpr float kWindowHeight = 720.0f;
constexpr float kFooterPx = 80.0f;
// Taller because the progress bar, the frame count and the Cancel button join the footer during an
// export.
constexpr float kFooterWhileExportingPx = 150.0f;
constexpr float kSaveButtonPx = 40.0f;
constexpr float kTwoColumnFontSizes = 22.0f;
constexpr const char* kProposedName = "Pelk-animation.mp4";

// Two widgets side by side when the window is wide enough, else one under the other.
template <typename Left, typename Right>
void sideBySide(const char* id, Left left, Right right) {
  // Measured in font sizes so it follows the text scale: with a 16 px font two columns need 352
  // px.
  const bool two = ImGui::GetContentRegionAvail().x >= kTwoColumnFontSizes * ImGui::GetFontSize();
  // ImGui wants EndTable only after a BeginTable that returned true; on false neither widget is
  // drawn this frame.
  if (!ImGui::BeginTable(id, two ? 2 : 1, ImGuiTableFlags_SizingStretchSame)) return;
  ImGui::TableNextColumn();
  left();
  ImGui::TableNextColumn();
  right();
  ImGui::EndTable();
}

// The end of an export, successful or not: the worker is joined and the interface is free again.
void endExport(VideoExportWindowState& video, WaveFieldState& waveField,
               MainWindowState& mainWindow, std::string status) {
  video.exportRunning = false;
  waveField.fieldPlaying = video.resumeFieldClockAfterExport;
  video.exportStatus = std::move(status);
  mainWindow.status = video.exportStatus;
  // A wish to close made during the export is carried out now, after success, cancel or failure
  // alike, and cleared so that it acts once.
  if (video.closeAfterExport) {
    mainWindow.closeRequested = true;
    video.closeAfterExport = false;
  }
}

}  // namespace

// Edits the export settings in r.video, and on Save MP4 hands a path to r.commands.beginExport.
// From then on tickExport does the work, and this window shows its progress and offers the cancel.
void exportDialog(const ExportDialogRecords& r) {
  if (!r.video.exportWindowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(kWindowWidth, kWindowHeight), ImGuiCond_FirstUseEver);
  // No close button while an export runs: closing the window would not stop it.
  ui::Window window("Export animation",
                    r.video.exportRunning ? nullptr : &r.video.exportWindowOpen);
  if (!window) return;
  CompactStyleScope compact;
  // A running export is judged by its frozen job, so switching the combined field on or off
  // meanwhile does not change the window. exportJob must be set whenever exportRunning is true,
  // since it is read unchecked.
  const bool combined = r.video.exportRunning ? r.video.exportJob->slice.has_value()
                                              : combinedFieldState(r.localVolume).switchOn;
  {
    // Its scope closes before the progress part, so Cancel export stays usable while the settings
    // and the Save button are greyed out.
    ui::Disabled frozen(r.video.exportRunning);
    const float footer = r.video.exportRunning ? kFooterWhileExportingPx : kFooterPx;
    {
      // The height is held at 1 px or more because ImGui reads 0 as all the space that is left.
      ui::Child settings("Export settings",
                         ImVec2(0.0f, std::max(ImGui::GetContentRegionAvail().y - footer, 1.0f)));
      if (settings) {
        if (r.viewSettings.field && !combined) {
          helpNote("Replay starts from zero",
                   "Wave field export replays from a cleared field at time zero. Its frequency "
                   "mode and field amplitudes are separate from RF coverage.");
          const FieldStudy& study = r.renderer.field.study;
          if (study.cells != 0 && study.cells < study.thinCells)
            wrappedText(translate("Fine details unresolved. Increase simulation resolution before export."));
          const int32_t n = r.viewSettings.fieldSettings.resolution;
          textTranslated("Physics grid: %d x %d", n, n);
        }
        ImGui::TextDisabled("%s", translate("H.264 MP4 / no audio"));
        if (combined) {
          wrappedText(translate("Harmonic phase animation; fixed camera and field."));
        } else if (r.video.exportView == ViewMode::split) {
          // Split is offered for combined fields alone; resetting it also keeps the index below
          // within the two-entry list.
          r.video.exportView = ViewMode::plan;
        }
        ui::SeparatorText("Video");
        int view = int(r.video.exportView);
        // The list index is cast straight to ViewMode, so the names must stand in the enumerators'
        // order.
        if (combined) {
          const char* views[] = {"2D slice", "3D field", "Split view"};
          if (ui::Combo("View", &view, views, 3)) r.video.exportView = ViewMode(view);
        } else {
          const char* views[] = {"2D plan", "3D view"};
          if (ui::Combo("View", &view, views, 2)) r.video.exportView = ViewMode(view);
        }
        sideBySide(
            "video_format",
            [&] {
              const char* sizes[] = {"1280 x 720", "1920 x 1080"};
              ui::Combo("Resolution", &r.video.exportResolution, sizes, 2);
            },
            [&] {
              const char* rates[] = {"30 fps", "60 fps"};
              ui::Combo("Frame rate", &r.video.exportFrameRate, rates, 2);
            });
        // Hiding the switch does not clear exportCameraTour; the choice is still there when the 3D
        // view and a tour of two viewpoints bring it back.
        if (r.video.exportView == ViewMode::scene && !combined &&
            r.viewTools.tourViewpoints.size() >= 2)
          toggleSwitch("Use camera tour", &r.video.exportCameraTour);
        ui::SeparatorText("Timing");
        ui::SliderInt("Duration / seconds", &r.video.exportSeconds, 1, 30, "%d");
        if (combined) {
          ui::SliderFloat("Phase speed / playback multiple", &r.video.exportPhaseSpeed, 0.0f, 10.0f,
                          "%.2fx");
          helpNote("Magnitude exports a still field",
                   "Paused harmonic animation exports a still field. Magnitude and average "
                   "energy flow are time-independent.");
        } else {
          if (r.viewSettings.field && actionButton("Use playback interval")) {
            r.video.exportStartNs = r.waveField.loopStart;
            r.video.exportEndNs = r.waveField.loopEnd;
          }
          sideBySide(
              "time_interval",
              [&] { ui::InputFloat("Start / ns", &r.video.exportStartNs, 0.0f, 0.0f, "%.3f"); },
              [&] { ui::InputFloat("End / ns", &r.video.exportEndNs, 0.0f, 0.0f, "%.3f"); });
        }
        if (r.video.exportView != ViewMode::scene)
          toggleSwitch(combined ? "Fit sampled field" : "Fit whole plan", &r.video.exportFitPlan);
      }
    }
    if (!r.video.exportCameraTour) {
      helpNote("3D: current camera",
               "Exports the real-time renderer from the current camera. Photorealistic offline "
               "rendering is not available.");
    }
    if (ui::Button("Save MP4...", ImVec2(-1.0f, kSaveButtonPx))) {
      // Takes r by copy since it may be called after this function has returned; the copied record
      // still refers to the live state. It needs its own try because such a late call runs outside
      // the one below.
      const auto start = [r](const std::filesystem::path& path) {
        try {
          r.commands.beginExport(path);
        } catch (const std::exception& failure) {
          r.video.exportStatus = reportError(failure.what(), std::source_location::current());
        }
      };
      // The exportFrameTime call for frame 0 of 2 is made for its throw alone and the result is
      // dropped. A combined field runs on phase and has no interval to test.
      try {
        // A timeline that cannot play is refused before the file dialog opens.
        if (!combined) exportFrameTime(0, 2, r.video.exportStartNs, r.video.exportEndNs);
        FileDialogRequest request;
        request.save = true;
        request.proposed = kProposedName;
        request.filters = translateFilterList({{"MP4 video", "*.mp4"}});
        request.defaultExtension = "mp4";
        // A path that comes back at once is started here; an absent or empty one starts nothing.
        const auto path = r.commands.chooseFile(std::move(request), start);
        if (path && !path->empty()) start(*path);
      } catch (const std::exception& failure) {
        r.video.exportStatus = reportError(failure.what(), std::source_location::current());
      }
    }
  }
  if (r.video.exportRunning) {
    const VideoExportStatus progress = r.video.videoExporter->status();
    ImGui::ProgressBar(float(progress.encodedFrames) / float(std::max(1, progress.totalFrames)),
                       ImVec2(-1.0f, 0.0f));
    textTranslated("%d / %d frames encoded", progress.encodedFrames, progress.totalFrames);
    // Cancel is a request: the window stays in its exporting state until tickExport sees a final
    // status and calls endExport.
    if (ui::Button("Cancel export")) r.video.videoExporter->cancel();
  }
  if (!r.video.exportStatus.empty()) wrappedText(translate(r.video.exportStatus.c_str()));
}

// Moves a running export on by at most one video frame per call, then checks whether the worker
// has finished. With canAcceptFrame false the drawing is skipped and the status is still checked,
// so the interface is not held up by a full encoder.
void tickExport(VideoExportWindowState& video, WaveFieldState& waveField,
                MainWindowState& mainWindow, Renderer& renderer) {
  if (!video.exportRunning) return;
  try {
    // Its submittedFrames is the index of the next frame to draw. An empty result submits nothing,
    // so the next call asks for the same index again and the field gets further.
    const VideoExportStatus before = video.videoExporter->status();
    if (video.videoExporter->canAcceptFrame()) {
      std::vector<std::uint8_t> frame = renderExportFrame(
          renderer, *video.exportJob, video.exportCoverage ? &video.exportCoverage : nullptr,
          video.exportSettings, before.submittedFrames);
      if (frame.empty()) {
        const double reached =
            double(renderer.field.stepCount) * double(renderer.field.study.dt);
        video.exportStatus = fmt::format("Preparing wave field: {:.1f} ns", reached);
        return;
      }
      video.videoExporter->submitFrame(std::move(frame));
      video.exportStatus = "Rendering and encoding...";
    }
    const VideoExportStatus after = video.videoExporter->status();
    if (!videoExportFinal(after.state)) return;
    // Joined before endExport, which frees the interface and can ask the main window to close.
    video.videoExporter->join();
    switch (after.state) {
      case VideoExportState::Done:
        endExport(video, waveField, mainWindow, "MP4 saved successfully.");
        break;
      case VideoExportState::Cancelled:
        endExport(video, waveField, mainWindow, "Export cancelled. Destination preserved.");
        break;
      default:
        endExport(video, waveField, mainWindow,
                  reportError(after.message, std::source_location::current()));
        break;
    }
  } catch (const std::exception& failure) {
    // A frame that cannot be drawn ends the export at once; the worker removes its file.
    video.videoExporter->cancel();
    // The cancel comes first, as a worker still waiting for frames could keep the join from
    // returning.
    video.videoExporter->join();
    endExport(video, waveField, mainWindow,
              reportError(failure.what(), std::source_location::current()));
  }
}

}  // namespace pelk
