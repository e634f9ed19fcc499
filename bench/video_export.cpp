// Frames per second of a 1280 x 720, 30 fps animation export of the apartment sample on this
// machine's GL and compute engine: the frame pump as the main loop runs it (render on this thread,
// NV12 and H.264 on the export's worker), and each half alone.
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_export.hpp"
#include "app/document_state.hpp"
#include "bench_timing.hpp"
#include "export/video_frames.hpp"
#include "files/builtin_projects.hpp"
#include "interface/interface_context.hpp"
#include "platform/folders.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/video_file.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/export_frame.hpp"
#include "ui/floating_windows.hpp"

namespace {

// The export takes its frame size from its own settings, while the encode loop below passes these
// two constants to the converter and the file, so both must describe the same picture.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSeconds = 4;

using pelk::since;

// Runs one empty interface frame. NewFrame needs the display size and a positive time step set
// beforehand, and Render only builds the draw data without drawing it.
void interfaceFrame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::Render();
}

// Takes three timings in a fixed order: the pumped export comes first because the render and
// encode loops reuse the job, coverage, frame count and bitrate it leaves in app.video.
void run(pelk::App& app, const char* label, const std::filesystem::path& folder) {
  app.video.exportSeconds = kSeconds;
  // The pump as the main loop runs it, with nothing else drawn.
  const auto start = std::chrono::steady_clock::now();
  beginExport(app, folder / "bench.mp4");
  const int frames = app.video.exportSettings.frameCount;
  // Each tick advances the export on this thread. The short sleep while the exporter is full keeps
  // the wait from spinning on a core the encoder could use.
  while (app.video.exportRunning) {
    tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
    if (!app.video.videoExporter->canAcceptFrame())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double pumpMs = since(start);
  // Any other status is only printed, and the two separate timings still follow.
  if (app.video.exportStatus != "MP4 saved successfully.")
    fmt::print("  {}\n", app.video.exportStatus);

  // Rendering alone (a wave field frame may take several calls), and conversion and encoding
  // alone on one thread.
  std::vector<std::uint8_t> frame;
  const auto renderStart = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    // An empty result means the frame is not ready, so the same index is asked for again and all
    // its calls count towards its time.
    do {
      frame = pelk::renderExportFrame(app.renderer, *app.video.exportJob, &app.video.exportCoverage,
                                      app.video.exportSettings, i);
    } while (frame.empty());
  }
  // Waits for outstanding GL work before the clock is read, so that it counts as rendering.
  pelk::finishGl();
  const double renderMs = since(renderStart);
  // The runs share one folder, so a previous run's file is removed first; on the first run there
  // is none and remove just returns false.
  std::filesystem::remove(folder / "encode.mp4");
  const auto encodeStart = std::chrono::steady_clock::now();
  pelk::VideoFile file = pelk::createVideoFile(
      folder / "encode.mp4", {kWidth, kHeight, 30, app.video.exportSettings.bitrate});
  std::vector<double> convert;
  // Every pass converts the last frame rendered above, which keeps rendering out of this time but
  // gives the encoder an unchanging picture.
  for (int i = 0; i < frames; ++i) {
    const auto t = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> nv12 = pelk::convertBgraToNv12(frame, kWidth, kHeight);
    convert.push_back(since(t));
    const pelk::VideoSampleTime time = pelk::videoSampleTime(i, 30);
    pelk::writeVideoFrame(file, nv12, time.start, time.duration);
  }
  // Finishing the file is inside the timed span, so the encode rate includes it.
  pelk::finishVideoFile(file, [] { return false; });
  const double encodeMs = since(encodeStart);

  fmt::print("{}: {} frames of {} x {}\n", label, frames, kWidth, kHeight);
  // For example, 120 frames in 2000 ms give 60 frames/s, which is 2.00x real time at 30 fps.
  fmt::print("  export (render + encode, overlapped): {:.1f} frames/s, {:.2f}x real time\n",
             frames * 1000.0 / pumpMs, frames * 1000.0 / pumpMs / 30.0);
  fmt::print("  render alone: {:.1f} ms per frame ({:.1f} frames/s)\n", renderMs / frames,
             frames * 1000.0 / renderMs);
  fmt::print("  NV12 + H.264 alone: {:.1f} frames/s (NV12 median {:.2f} ms per frame)\n",
             frames * 1000.0 / encodeMs, pelk::median(convert));
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(kWidth, kHeight);
  pelk::createInterfaceContext("");
  pelk::ImguiRenderer backend;
  pelk::initializeImguiRenderer(backend);
  interfaceFrame();  // fonts and the shared draw data, as after any interface frame

  const pelk::PrivateFolder folder("pelk-bench-", "Cannot create a folder for the benchmark.");
  {
    // This block destroys the App while the folder, the ImGui renderer and the GL context still
    // exist.
    auto app = std::make_unique<pelk::App>();
    app->renderer.initialize(context);
    fmt::print("video export on {}, {} engine, {} hardware threads\n", context.info.renderer,
               app->renderer.computeEngine == pelk::ComputeEngine::cpu ? "CPU" : "GPU",
               std::thread::hardware_concurrency());
    app->document.project = pelk::apartmentSample();
    discardEdit(app->document);
    updateField(*app);
    // The three runs share this App, so view settings changed for one carry over to the next.
    run(*app, "apartment, pulse fronts over the coverage", folder.path);
    app->video.exportView = pelk::ViewMode::scene;
    run(*app, "apartment, 3D view", folder.path);
    app->video.exportView = pelk::ViewMode::plan;
    app->viewSettings.field = true;
    // 30 ns spread over 4 seconds of video is 7.5 ns per second, or about 0.25 ns per frame.
    app->video.exportStartNs = 0.0f;
    app->video.exportEndNs = 30.0f;
    run(*app, "apartment, 2D wave field from 0 to 30 ns", folder.path);
  }
  // The renderer backend goes before the ImGui context it belongs to; the GL context, declared
  // first, is destroyed last.
  pelk::shutdownImguiRenderer(backend);
  ImGui::DestroyContext();
  return 0;
}
