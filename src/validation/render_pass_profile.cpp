// "--ui-test-render-pass-profile": the 3D scene render of one render stage against the stage
// before it, measured pass by pass at 2560 x 1440 on the same scene and camera poses.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/scene_view.hpp"
#include "app/view_settings.hpp"
#include "files/project_file.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_analysis.hpp"
#include "platform/gl/gl_objects.hpp"
#include "profiling/profile_counters.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/profile_results.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1440;
// Number of timed frames per case. The frame number also drives the moving camera, so changing
// this value also changes the last yaw reached and with it the image that is compared.
constexpr int kMeasuredFrames = 48;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The radio map of the stage complete, and its threshold at the upper median of its complete
// cells' powers, so that the display modes split the map.
float medianCompleteDbm(App& app) {
  // The map is advanced by repeated calls, with a pause of 1 ms between them. A status other than
  // the preparing text ends the wait as a failure. Completion is tested last, so a map that
  // finishes after the 100 s limit still fails.
  const auto start = Clock::now();
  for (;;) {
    app.renderer.updateRadioMap(app.document.project, app.viewSettings.radioMapSettings);
    const std::string& status = app.renderer.radioMap.status;
    expect(status.empty() || status == kRadioMapPreparingStatus, "Render profile map failed");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    expect(msSince(start) < 100000.0, "Render profile map timeout");
    if (app.renderer.radioMap.complete) break;
  }
  std::vector<float> dbm;
  // Only cells counted as complete take part, and zero power is left out because its logarithm is
  // not finite.
  for (const auto& texel : app.renderer.readRadioMapVolume(0))
    if (texel[2] > 0.99f && texel[0] > 0.0f) dbm.push_back(dbmOfMilliwatts(texel[0]));
  expect(!dbm.empty(), "No usable radio-profile samples");
  std::sort(dbm.begin(), dbm.end());
  // With four values this takes index 2, the third smallest; with one value, index 0. The index is
  // valid only because an empty list was refused above.
  return dbm[dbm.size() / 2];
}

// What stays fixed while one case is measured. The plan is analysed once per stage and kept here,
// so its analysis does not enter the frame times.
struct RenderPassCase {
  bool architectureOnly = false;
  int pose = 0;
  PlanGeometry plan;
};

void renderPassProfileFrame(App& app, const RenderPassCase& c, int frame) {
  // Pose 1 of the architecture-only run turns the camera. The yaw is computed from the frame
  // number instead of being added up, so both stages pass through the same views: frame 0 gives
  // 0.75 and frame 47 gives 0.75 + 0.376 = 1.126.
  if (c.architectureOnly && c.pose == 1) app.renderer.camera.yaw = 0.75f + 0.008f * float(frame);
  SceneRenderInputs inputs;
  inputs.width = kWidth;
  inputs.height = kHeight;
  inputs.view = sceneRenderView(app.viewSettings);
  app.renderer.renderScene(app.document.project, c.plan, inputs);
}

nlohmann::json measureCase(App& app, const RenderPassCase& c) {
  Renderer& renderer = app.renderer;
  // Six warm-up frames take the first-use work of the case. They are flushed and given 30 ms
  // before the samples are cleared, which keeps them out of the statistics.
  for (int f = 0; f < 6; ++f) renderPassProfileFrame(app, c, f);
  flushGl();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  renderer.profiler.clearSamples();
  // The upload totals keep running from case to case, so they are noted here and subtracted at the
  // end to get the bytes of the measured frames alone.
  const std::uint64_t vertexBytes = renderer.uploadedVertexBytes;
  const std::uint64_t staticBytes = renderer.uploadedStaticBytes;
  std::vector<double> cpu;
  cpu.reserve(kMeasuredFrames);
  resetProfileCounters();
  profileCounters().enabled = true;
  for (int f = 0; f < kMeasuredFrames; ++f) {
    const auto start = Clock::now();
    renderPassProfileFrame(app, c, f);
    // The CPU time is taken before the flush and the sleep, so it covers only the work of
    // submitting the frame.
    cpu.push_back(msSince(start));
    flushGl();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  profileCounters().enabled = false;
  // GPU times become available later than the frames they belong to. They have to be collected
  // before the pass and frame samples are read below.
  waitForGpuTimestamps(renderer.profiler, "Render pass timing query timed out");
  nlohmann::json passes = nlohmann::json::object();
  for (int p = 0; p < kProfiledPasses; ++p)
    passes[kScenePassNames[std::size_t(p)]] = timingStatistics(renderer.profiler.passSamples[p]);
  const auto buffers = renderer.bufferMemory();
  nlohmann::json result = {{"buffer_bytes", buffers},
                           {"cpu_frame", timingStatistics(cpu)},
                           {"gpu_passes", passes},
                           {"gpu_render", timingStatistics(renderer.profiler.frameSamples)},
                           {"static_uploaded_bytes", renderer.uploadedStaticBytes - staticBytes},
                           {"threshold_dbm", app.viewSettings.radioMapSettings.thresholdDbm},
                           {"vertex_uploaded_bytes", renderer.uploadedVertexBytes - vertexBytes},
                           {"viewport", {kWidth, kHeight}}};
  // Dropped frames would leave the statistics with gaps, so the run stops here and the case is not
  // added to the results.
  if (renderer.profiler.droppedFrames != 0)
    throw std::runtime_error("Render timing query ring overflowed");
  return result;
}

}  // namespace

void runRenderPassProfile(App& app, const StartupOptions& options) {
  const std::int32_t step = stepOption(options, "--step=", 4, 1, 5, "Invalid render test step");
  const bool architectureOnly = optionValue(options.arguments, "--architecture-only").has_value();
  Renderer& renderer = app.renderer;
  validationSettings().softwareDevice = isSoftwareRasterizer(renderer.adapterName);
  const std::string folder = fmt::format("render-passes/{}", step);
  std::filesystem::create_directories(validationPath(folder));
  nlohmann::json results = {{"step", step},
                            {"adapter", renderer.adapterName},
                            {"architecture_only", architectureOnly},
                            {"cases", nlohmann::json::array()}};
  createTimestampQueries(renderer.profiler);
  // Every pass of every frame is timed, also where the scene stands still.
  renderer.keepStillArchitecture = false;
  renderer.profiler.frameSamples.reserve(20000);
  const int modes = architectureOnly ? 2 : 3;
  std::vector<std::vector<std::uint8_t>> references;
  ImageDifference worst;

  // The earlier stage goes first because its images are the references for the later one. Step 4
  // renders stage 3, then stage 4.
  for (const std::int32_t stage : {step - 1, step}) {
    const bool candidate = stage == step;
    renderer.setRenderStage(unsigned(stage));
    // The project is loaded and the view settings are rebuilt for each stage, so nothing set
    // during the first stage carries over to the second.
    app.document.project =
        loadProjectFile(architectureOnly ? "examples/showcase/34-busy-office.pelk"
                                         : "examples/showcase/56-carte-radio-en-hauteur.pelk");
    renderer.dispatchCoverage(app.document.project, std::nullopt);
    app.viewSettings = ViewSettings{};
    app.viewSettings.radioMap = !architectureOnly;
    app.viewSettings.radioMapSettings.quality = 1;
    app.viewSettings.radioMapSettings.verticalSamples = 96;
    // Quality and vertical samples must be set before this call, since the threshold is derived
    // from the map they produce. Each stage computes its own threshold, which is recorded with
    // every case.
    if (!architectureOnly) app.viewSettings.radioMapSettings.thresholdDbm = medianCompleteDbm(app);
    RenderPassCase c;
    c.architectureOnly = architectureOnly;
    c.plan = analyzePlan(app.document.project);
    // The radio run has 3 displays x 3 poses = 9 cases per stage. The architecture-only run has 2
    // x 3 = 6, where the second mode reveals the interior.
    for (int m = 0; m < modes; ++m) {
      for (int p = 0; p < 3; ++p) {
        app.viewSettings.radioMapSettings.display = RadioMapDisplay(m);
        app.viewSettings.revealInterior = architectureOnly && m == 1;
        // A new camera for each case removes the yaw left by a turning pose. Pose 0 is high and
        // far, pose 1 low and far, pose 2 high and near.
        renderer.camera = OrbitCamera{};
        renderer.camera.yaw = 0.75f;
        renderer.camera.pitch = p == 1 ? 0.13f : 0.72f;
        renderer.camera.distance = p == 2 ? 8.0f : 24.0f;
        c.pose = p;
        nlohmann::json result = measureCase(app, c);
        result["mode"] = m;
        result["pose"] = p;
        result["stage"] = stage;
        // Read after the measurement, so the readback costs nothing in the timings. The image is
        // that of the last measured frame.
        std::vector<std::uint8_t> image = renderer.readExportFrame(renderer.sceneTexture);
        if (!candidate) {
          references.push_back(image);
        } else {
          // The index follows the order in which the references were stored: mode 2, pose 1 is
          // entry 2 * 3 + 1 = 7. Both stages must therefore run the same loops.
          const ImageDifference d = compareBgraImages(references.at(std::size_t(m * 3 + p)), image);
          result["image_quality"] = d;
          // Step 4 may differ slightly from its predecessor, within both limits at once. For the
          // other steps a single channel off by one is a failure.
          const bool passes = step == 4 ? d.meanRgbError < 0.5 && d.fractionPixelsOver8 < 0.003
                                        : d.maximumChannelError == 0;
          expect(passes, "High-resolution rendering quality failed");
          worst.maximumChannelError = std::max(worst.maximumChannelError, d.maximumChannelError);
          worst.meanRgbError = std::max(worst.meanRgbError, d.meanRgbError);
        }
        if (m == 0 && p == 2)
          writeRunBmp(fmt::format("{}/{}.bmp", folder, candidate ? "candidate" : "reference"),
                      kWidth, kHeight, image);
        results["cases"].push_back(result);
        // The whole file is written again after each case, so a run that stops early still leaves
        // the cases finished before it.
        writeResultFile(folder + "/results.json", results.dump(2));
      }
    }
  }
  printSummaryLine(fmt::format(
      "PASS: render stage {} against stage {}, {} cases at {} x {} (largest channel error {}, "
      "mean RGB error {:.4f}, {} engine)",
      step, step - 1, results["cases"].size(), kWidth, kHeight, worst.maximumChannelError,
      worst.meanRgbError, computeEngineName(renderer.computeEngine)));
}

}  // namespace pelk
