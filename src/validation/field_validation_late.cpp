// Stages 8 to 12 of the 2D field validation run: previews through the video frame path, the
// physical-frequency benchmark, wall junction rules, rotated tensors and a four-pole tensor.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/app.hpp"
#include "app/view_settings.hpp"
#include "files/builtin_projects.hpp"
#include "model/plan_analysis.hpp"
#include "platform/safe_file.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "ui/export_frame.hpp"
#include "validation/field_reference.hpp"
#include "validation/field_validation.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// One row of the preview table. The rows are filled by position, so the four switches must stay in
// the order threeD, raised, monochrome, electromagnetic; two of them swapped would still compile
// and only change the picture.
struct Preview {
  const char* file;
  Project project;
  bool threeD, raised, monochrome, electromagnetic;
  int32_t resolution;
};

// One field preview at 39 to 40 ns through the export frame path, as a top-down bitmap.
void checkFieldPreviewCatchUp(App& app, const Preview& preview) {
  Renderer& renderer = app.renderer;
  // Copied by value, so the coverage dispatch and the plan rectangle of the job use the same four
  // numbers: min x, min y, max x, max y. Bounds of -1, -1, 11, 9 would give the plan centre (5,
  // 4).
  const std::array<float, 4> bounds = renderer.coverageBounds;
  renderer.dispatchCoverage(preview.project, bounds, false);
  VideoExportJob job;
  job.language = 1;
  job.project = preview.project;
  job.plan = analyzePlan(preview.project);
  job.planMin = {bounds[0], bounds[1]};
  job.planMax = {bounds[2], bounds[3]};
  job.planCenter = (job.planMin + job.planMax) * 0.5f;
  // The view starts from the app's current settings, so options not set below carry over into the
  // bitmaps. The overrides must come after this line, which would otherwise overwrite them.
  job.view = app.viewSettings;
  job.view.field = job.view.cutaway = true;
  FieldSettings& s = job.view.fieldSettings;
  s.electromagnetic = preview.electromagnetic;
  s.monochrome = preview.monochrome;
  s.raised = preview.raised;
  s.resolution = preview.resolution;
  job.threeD = preview.threeD;
  job.startNs = 39.0f;
  job.endNs = 40.0f;
  VideoExportSettings video;
  video.width = 1280;
  video.height = 720;
  video.framesPerSecond = 30;
  video.frameCount = 2;
  video.bitrate = 8'000'000;
  std::vector<std::uint8_t> pixels;
  // An empty result means that the field has not reached the requested time yet, so the same frame
  // is asked for again. The limit is tested before the call: calls 0 to 99 may run, and a field
  // still behind after these 100 ends the stage.
  for (int32_t call = 0; pixels.empty(); ++call) {
    expect(call < 100, "Field preview did not catch up");
    pixels = renderExportFrame(renderer, job, nullptr, video, 1);
  }
  replaceFileSafely(validationPath(preview.file),
                    encodeScreenshotBmp(video.width, video.height, pixels));
}

}  // namespace

// Renders each row of the table to its own bitmap. The pixels are not compared with a reference;
// the stage fails only when a step throws, such as a frame that stays empty. The pictures are
// there to be looked at.
void checkFieldPreviews(App& app) {
  Project doorClosed = doorProject();
  // The two door previews differ only in this flag, so a difference between the bitmaps comes from
  // the door. It needs doorProject() to have at least one opening.
  doorClosed.openings[0].open = false;
  const Project apartment = apartmentSample();
  const std::vector<Preview> previews = {
      {"field-apartment-2d.bmp", apartment, false, false, false, false, 384},
      {"field-apartment-3d.bmp", apartment, true, true, false, false, 384},
      {"field-monochrome-2d.bmp", apartment, false, false, true, false, 384},
      {"field-monochrome-3d.bmp", apartment, true, true, true, false, 384},
      {"em-apartment-2d.bmp", apartment, false, false, false, true, 384},
      {"em-apartment-3d.bmp", apartment, true, false, false, true, 384},
      {"layered-em-2d.bmp", layeredApartment(), false, false, false, true, 384},
      {"layered-em-3d.bmp", layeredApartment(), true, false, false, true, 384},
      {"thin-junctions-2d.bmp", thinLayerProject(), false, false, false, true, 384},
      {"quality-high-2d.bmp", experimentProject(3), false, false, false, true, 768},
      {"quality-high-3d.bmp", experimentProject(3), true, false, false, true, 768},
      {"field-door-open.bmp", doorProject(), false, false, false, false, 384},
      {"field-door-closed.bmp", doorClosed, false, false, false, false, 384},
      {"field-interference.bmp", interferenceProject(), false, false, false, false, 384},
  };
  for (const Preview& preview : previews) checkFieldPreviewCatchUp(app, preview);
}

namespace {

// The steady clock never runs backwards, so a change of the system time during a run can't distort
// the result. Fractions of a millisecond are kept.
double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

void expectFinite(const std::vector<glm::vec4>& state, std::string_view message) {
  for (const glm::vec4& v : state)
    for (int c = 0; c < 4; ++c) expect(std::isfinite(v[c]), message);
}

// Source, wall and probes all lie inside the 1 m square that the benchmark configures. The wall
// stands at x = 0.6, between the probes at x = 0.4 and x = 0.75, so one samples the source side
// and the other the field behind the wall.
Project benchmarkProject(float frequency, bool pole) {
  Project p;
  p.primarySource.pos = {0.25f, 0.5f};
  p.primarySource.frequency = frequency;
  WallLayer l = fieldLayer(0.03f, 2.5f, 0.01f);
  // A strength of zero is the case without a pole; the rest of the layer is the same in both
  // cases, so their times can be compared.
  l.debyeDelta = pole ? 1.0f : 0.0f;
  p.walls = {fieldWall("performance-wall", {0.6f, 0.2f}, {0.6f, 0.8f}, 0.03f, {l})};
  return p;
}

// Indexed by the monitor number that benchmarkCase() tests as 1 and 2, and written to the CSV; the
// order must match those tests.
constexpr const char* kMonitors[] = {"none", "two_probes", "energy"};

// The median of three timed runs of 256 steps after 64 warm-up steps; `samples` is the last
// run's count of monitor samples.
double benchmarkCase(FieldStepper& field, const FieldSettings& settings, int32_t monitor,
                     int32_t& samples) {
  std::array<double, 3> times{};
  for (double& elapsed : times) {
    field.reset();
    // The warm-up runs before the clock starts, so costs of the first steps after a reset stay out
    // of the measurement.
    advanceFieldOnce(field, settings, 64.0, 64);
    // The state is thrown away. Reading it back forces the warm-up steps to finish, which keeps
    // their remaining work out of the timed part.
    field.readElectromagneticState();
    // Cleared for each run; otherwise the count would add up over all three.
    samples = 0;
    const auto started = std::chrono::steady_clock::now();
    // Left empty for monitor 0, which gives the baseline without sampling.
    FieldStepCallback callback;
    if (monitor == 1)
      callback = [&](double) {
        ++samples;
        const glm::vec2 v = field.readProbes({0.4f, 0.5f}, {0.75f, 0.5f});
        expect(std::isfinite(v.x) && std::isfinite(v.y), "Physical benchmark probe instability");
      };
    if (monitor == 2)
      callback = [&](double) {
        ++samples;
        // Walks every tile but tests only the first two entries, energy and loss.
        for (const DiagnosticTile& tile : field.diagnose())
          expect(std::isfinite(tile[0]) && std::isfinite(tile[1]),
                 "Physical benchmark diagnostic instability");
      };
    // The target is absolute: 64 warm-up steps and 256 measured ones make 320. The extra quarter
    // step keeps rounding in the product with dt from dropping the last step, and is too short to
    // ask for another. A single call with a budget of 256 must reach it.
    expect(field.advance(320.25 * double(field.study.dt), settings, 256, callback),
           "Physical benchmark did not complete fixed step count");
    // This readback belongs to the timed part: the clock may stop only when the steps are really
    // done. The scan for non-finite values comes after the clock is read, so its cost is not
    // counted.
    const std::vector<glm::vec4> state = field.readElectromagneticState();
    elapsed = elapsedMs(started);
    expectFinite(state, "Physical benchmark nonfinite field");
  }
  // With three sorted times the middle one is the median: 12, 10 and 30 ms give 12, so one
  // disturbed run does not shift the result.
  std::sort(times.begin(), times.end());
  return times[1];
}

}  // namespace

// Times up to 2 x 2 x 2 x 2 = 16 configurations with three monitors each, so at most 48 CSV rows.
// The headings are written first and each row is appended as soon as it is known. No time limit is
// checked, but a non-finite field or an incomplete run fails the stage.
void runPhysicalBenchmark(App& app) {
  FieldStepper& field = app.renderer.comparisonField;
  constexpr std::string_view csv = "physical-field-performance.csv";
  constexpr std::string_view text = "physical-field-performance.txt";
  fmt::print("Physical-frequency benchmark columns: grid,frequency_GHz,polarization,debye_poles,"
             "monitor,steps,simulated_ns,samples,median_elapsed_ms\n");
  writeResultFile(csv, "grid,frequency_GHz,polarization,debye_poles,monitor,steps,simulated_ns,"
                       "samples,median_elapsed_ms\n");
  // The device is named from its own description ("Adapter: ..." and the engine that ran).
  writeResultFile(
      text,
      fmt::format("{}1 m cropped physical-frequency domain, CPML, 30 mm dielectric "
                  "wall; both polarizations and optional passive Debye pole.\nEach median uses "
                  "three reset runs: 64 warmup steps, then 256 measured steps including "
                  "colorization and final full-state readback. Probe/diagnostic sampling uses "
                  "the production fixed cadence. This measures wall-clock {} submission/"
                  "synchronization cost, not isolated timestamps or real-building accuracy.\n",
                  app.renderer.deviceReport(),
                  computeEngineText(field.engine, "GPU", "CPU-engine")));
  for (int32_t n : {384, 768})
    for (float frequency : {2.4f, 5.0f})
      for (bool transverseElectric : {false, true})
        for (bool pole : {false, true}) {
          FieldSettings settings;
          settings.electromagnetic = settings.convolutionPml = settings.physicalFrequency = true;
          settings.transverseElectric = transverseElectric;
          settings.sourceRadius = 0.02f;
          settings.physicalSpan = 1.0f;
          settings.resolution = n;
          // One configuration serves all three monitors; benchmarkCase() resets the field before
          // each run, so no state passes from one to the next.
          field.configure(benchmarkProject(frequency, pole), {0.0f, 0.0f}, {1.0f, 1.0f},
                          settings);
          // A grid too coarse for the frequency is no failure. The case is noted in the text file
          // with the cell count it would need and gets no CSV row, so a reader of the table must
          // expect gaps.
          if (!field.study.bandwidthResolved) {
            appendResultLine(text, fmt::format("Skipped unresolved configuration: {} grid, {:g} "
                                               "GHz, requires {} cells.\n",
                                               n, frequency, field.study.bandwidthCells));
            continue;
          }
          for (int32_t monitor = 0; monitor < 3; ++monitor) {
            int32_t samples = 0;
            const double median = benchmarkCase(field, settings, monitor, samples);
            // The simulated time covers the 256 measured steps only, not the warm-up. The pole
            // count is taken from the study, so the row shows what was really configured.
            const std::string line = fmt::format(
                "{},{:g},{},{},{},256,{:g},{},{:g}\n", n, frequency,
                transverseElectric ? "TEz" : "TMz", field.study.debyePoles, kMonitors[monitor],
                double(field.study.dt) * 256.0, samples, median);
            appendResultLine(csv, line);
            fmt::print("Physical-frequency benchmark: {}", line);
          }
        }
}

// Crosses two walls at (3, 3) and checks which material wins there, first in the study's
// coefficients and then by 64 steps against the CPU. The four rules run in both polarizations,
// eight cases in all.
void checkWallJunctions(FieldStepper& field) {
  for (bool transverseElectric : {false, true})
    for (int32_t rule = 0; rule < 4; ++rule) {
      Project p;
      p.primarySource.pos = {2.0f, 3.0f};
      // The layers add up to the wall's 0.6 m, and the 0.4 m middle one has permittivity 1. The
      // crossing point lies in that layer, while the branch has permittivity 9 throughout, so the
      // two candidates are easy to tell apart.
      Wall host = fieldWall("host", {1.0f, 3.0f}, {5.0f, 3.0f}, 0.6f,
                            {fieldLayer(0.1f, 2.0f, 0.0f), fieldLayer(0.4f, 1.0f, 0.0f),
                             fieldLayer(0.1f, 3.0f, 0.0f)});
      Wall branch = fieldWall("branch", {3.0f, 1.0f}, {3.0f, 5.0f}, 0.4f,
                              {fieldLayer(0.4f, 9.0f, 0.0f)});
      // Rule 0 makes neither wall continuous, rule 1 only the host, and rules 2 and 3 both. With
      // both continuous the priority decides: 3 against 2 for the branch in rule 2, and for the
      // host in rule 3.
      host.continuousAssembly = rule != 0;
      branch.continuousAssembly = rule > 1;
      host.assemblyPriority = rule == 3 ? 3 : 2;
      branch.assemblyPriority = rule == 2 ? 3 : 2;
      p.walls = {host, branch};
      FieldSettings settings = fieldTestSettings();
      settings.electromagnetic = true;
      settings.transverseElectric = transverseElectric;
      // Each pass changes the walls or the polarization, so configure() must report a change each
      // time; a false result would mean that the old materials stay in use.
      expect(field.configure(p, {0.0f, 0.0f}, {6.0f, 6.0f}, settings),
             "Junction edit failed GPU invalidation");
      field.reset();
      const FieldStudy& study = field.study;
      // Finds the cell that holds the world point (3, 3), counted from the region's corner rather
      // than from the plan origin. With a corner at -1 and cells of 0.125 this would be 4 / 0.125
      // = 32. The coefficients are stored row by row, hence j times the cells per row plus i.
      const int32_t i = int32_t(std::floor((3.0f - study.regionMin.x) / study.dx));
      const int32_t j = int32_t(std::floor((3.0f - study.regionMin.y) / study.dy));
      // The coefficient is the inverse permittivity: 1 / 1 where the host wins (rules 1 and 3), 1
      // / 9 = 0.1111 where the branch does (rules 0 and 2).
      const float expected = rule == 1 || rule == 3 ? 1.0f : 0.11111111f;
      expect(std::abs(study.scalarCoefficients[size_t(j) * size_t(study.cells) + size_t(i)].x -
                      expected) < 1e-5f,
             "Junction GPU material mask incorrect");
      CpuElectromagneticRun cpu = startCpuElectromagneticRun(study);
      stepCpuElectromagneticRun(cpu, 64);
      expect(advanceFieldOnce(field, settings, 64.0, 64), "Junction GPU run incomplete");
      expect(largestComponentDifference(field.readElectromagneticState(),
                                        cpuElectromagneticState(cpu),
                                        "Junction CPU/GPU mismatch") < 2e-5,
             "Junction CPU/GPU mismatch");
    }
}

namespace {

// Variant 0 is a conductive tensor wall, variant 1 adds a Debye pole, and variant 2 is a slanted
// wall without loss, driven by a short pulse. A perfectly conducting box stands beside the wall in
// all three.
Project tensorProject(float angle, int32_t variant) {
  Project p;
  p.primarySource.pos = {1.0f, 2.0f};
  p.primarySource.height = 1.0f;
  WallLayer l = fieldLayer(0.8f, 2.0f, variant == 2 ? 0.0f : 0.03f);
  l.debyeDelta = variant == 1 ? 4.0f : 0.0f;
  // The two axes must differ, or turning the tensor would change nothing. With 3 and 12 at 45
  // degrees the off-diagonal term has the size (12 - 3) / 2 = 4.5.
  l.epsilonX = 3.0f;
  l.epsilonY = 12.0f;
  l.tensorAngle = angle;
  Wall w = fieldWall("tensor", {3.0f, 0.5f}, {3.0f, 4.5f}, 0.8f, {l});
  if (variant == 2) {
    // The slanted ends make the wall faces cut through cells, which gives the interface smoothing
    // something to do. The pulse ends after two cycles, so the later decay check has a field that
    // can die away.
    w.a = {2.3f, 0.7f};
    w.b = {3.7f, 4.1f};
    p.primarySource.fieldPulseCycles = 2.0f;
  }
  p.walls = {w};
  FurnitureObject metal;
  metal.id = "metal";
  metal.name = "Metal";
  metal.pos = {4.0f, 1.0f};
  metal.size = {0.4f, 0.6f};
  metal.height = 2.0f;
  metal.fieldEnabled = metal.perfectConductor = true;
  p.furniture = {metal};
  return p;
}

double largestOutOfPlane(const std::vector<glm::vec4>& state) {
  double largest = 0.0;
  // The out-of-plane field is stored in two parts, x and y, and only their sum counts. Parts of
  // 0.5 and -0.5 give 0, where taking the larger part would report 0.5.
  for (const glm::vec4& v : state) largest = std::max(largest, double(std::abs(v.x + v.y)));
  return largest;
}

}  // namespace

// Runs 3 angles x 2 boundary types x 3 variants = 18 cases. Each compares 96 steps with the CPU,
// checks the diagnostics and repeats the run after a reset; variant 2 goes on to a late-time decay
// check. The largest error is gathered over all cases and judged once at the end.
void checkRotatedTensors(FieldStepper& field) {
  double largest = 0.0;
  for (float angle : {17.0f, 45.0f, -61.0f})
    for (bool convolution : {false, true})
      for (int32_t variant = 0; variant < 3; ++variant) {
        FieldSettings settings = fieldTestSettings();
        settings.wavelength = 3.0f;
        settings.electromagnetic = settings.transverseElectric = true;
        settings.convolutionPml = convolution;
        settings.smoothInterfaces = variant == 2;
        field.configure(tensorProject(angle, variant), {0.0f, 0.0f}, {6.0f, 5.0f}, settings);
        field.reset();
        expect(field.study.tensorCoupling, "Rotated tensor did not select coupled update");
        if (variant == 2)
          expect(field.study.interfaceCells > 0,
                 "GPU interface fixture did not smooth interfaces");
        // The CPU run is built from the configured study, so it must follow configure(). Both
        // sides then step the same coefficients, and the comparison measures the stepping alone.
        CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
        stepCpuElectromagneticRun(cpu, 96);
        expect(advanceFieldOnce(field, settings, 96.0, 96), "Tensor GPU advance incomplete");
        const std::vector<glm::vec4> gpu = field.readElectromagneticState();
        for (const glm::vec4& v : gpu)
          expect(std::isfinite(v.z) && std::isfinite(v.w), "Nonfinite tensor GPU state");
        largest = std::max(largest, largestComponentDifference(gpu, cpuElectromagneticState(cpu),
                                                               "Nonfinite tensor GPU state"));
        // Taken before the reset below, while the field still holds step 96, the step the CPU run
        // has reached too.
        const std::vector<DiagnosticTile> tiles = field.diagnose();
        for (const DiagnosticTile& tile : tiles)
          expect(std::isfinite(tile[0]) && tile[0] >= 0.0f, "Invalid tensor energy diagnostic");
        // The Debye variant is left out of the energy comparison; its tiles are still checked
        // above for finite, non-negative energy. The tolerance is relative, with a floor of 1e-9
        // on the reference, so a reference of zero still allows 1e-14.
        if (variant != 1) {
          const double engine = diagnosticSums(tiles)[0];
          const double reference = diagnosticSums(cpuDiagnostics(cpu))[0];
          expect(std::abs(engine - reference) < 1e-5 * std::max(reference, 1e-9),
                 "Tensor energy diagnostic lost off-diagonal coupling");
        }
        field.reset();
        expect(advanceFieldOnce(field, settings, 96.0, 96), "Tensor GPU replay incomplete");
        const std::vector<glm::vec4> replay = field.readElectromagneticState();
        // Compared for equality, without a tolerance: the same engine repeats the same 96 steps,
        // so a difference means that reset() left something of the first run behind.
        for (size_t k = 0; k < replay.size(); ++k)
          expect(replay[k].y == gpu[k].y && replay[k].z == gpu[k].z, "Tensor replay differs");
        if (variant != 2) continue;
        const double peak = largestOutOfPlane(gpu);
        // Goes on from the replay's step 96 without a reset. The peak above comes from the first
        // run at that same step.
        advanceFieldToStep(field, settings, 4096.0, 128);
        const std::vector<glm::vec4> late = field.readElectromagneticState();
        expectFinite(late, "Smoothed interface became unstable");
        // The lower bound on the peak keeps an empty field from passing, since zero also stays
        // small. A peak of 0.2 must fall below 0.002.
        expect(peak > 1e-6 && largestOutOfPlane(late) < 0.01 * peak,
               "Smoothed-interface pulse failed late-time decay");
      }
  expect(largest < 3e-5, "Rotated tensor live CPU/GPU mismatch");
  writeResultFile("tensor-live-gpu.txt",
                  fmt::format("18 rotated/conductive/Debye/PEC/PML/CPML/interface cases; 96 steps "
                              "plus exact reset/replay. Maximum component error {:g}.\n",
                              largest));
}

namespace {

// Four layers of 0.2 m fill the 0.8 m wall. Each has its own relaxation time, from 0.0001 to 5 ns,
// and its own angle, so one wall needs four separate poles and four different tensors.
Project fourPoleProject() {
  Project p;
  p.primarySource.pos = {1.0f, 2.0f};
  p.primarySource.fieldPulseCycles = 2.0f;
  std::vector<WallLayer> layers;
  const std::array<std::array<float, 3>, 4> poles = {
      {{1.0f, 0.0001f, 17.0f}, {2.0f, 0.05f, 36.0f}, {3.0f, 0.5f, 55.0f}, {4.0f, 5.0f, 74.0f}}};
  for (const auto& [delta, tau, angle] : poles) {
    WallLayer l = fieldLayer(0.2f, 2.0f, 0.03f);
    l.epsilonX = 3.0f;
    l.epsilonY = 12.0f;
    l.debyeDelta = delta;
    l.debyeTauNs = tau;
    l.tensorAngle = angle;
    layers.push_back(l);
  }
  p.walls = {fieldWall("four-pole-tensor", {3.0f, 0.5f}, {3.0f, 4.5f}, 0.8f, layers)};
  return p;
}

// The accuracy run at 64 cells and the timed runs at 256 and 768 share these settings and differ
// only in the resolution.
FieldSettings fourPoleSettings(int32_t resolution) {
  FieldSettings s = fieldTestSettings();
  s.wavelength = 3.0f;
  s.electromagnetic = s.transverseElectric = s.convolutionPml = true;
  s.resolution = resolution;
  return s;
}

}  // namespace

void checkFourPoleTensor(FieldStepper& field) {
  const Project project = fourPoleProject();
  const FieldSettings settings = fourPoleSettings(64);
  field.configure(project, {0.0f, 0.0f}, {6.0f, 5.0f}, settings);
  field.reset();
  // Checked before any stepping: with fewer poles or without the coupled update the later
  // comparisons could pass without testing this case.
  expect(field.study.tensorCoupling && field.study.debyePoles == 4,
         "Four-pole tensor fixture invalid");
  CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
  stepCpuElectromagneticRun(cpu, 256);
  advanceFieldToStep(field, settings, 256.0, 128);
  const std::vector<glm::vec4> gpu = field.readElectromagneticState();
  const std::vector<glm::vec4> reference = cpuElectromagneticState(cpu);
  double difference = 0.0;
  // The maximum, which also goes into the result file, covers x, z and w; y is not part of it.
  for (size_t k = 0; k < gpu.size(); ++k)
    for (int c : {0, 2, 3})
      difference = std::max(difference, double(std::abs(gpu[k][c] - reference[k][c])));
  expect(difference < 3e-5, "Four-pole coupled tensor CPU/GPU mismatch");
  const double peak = largestOutOfPlane(gpu);
  // Continues from step 256, where the peak was taken, so the reset must not be repeated here.
  advanceFieldToStep(field, settings, 4096.0, 128);
  const std::vector<glm::vec4> lateState = field.readElectromagneticState();
  for (const glm::vec4& v : lateState)
    expect(std::isfinite(v.x) && std::isfinite(v.z), "Long-run tensor field instability");
  const double late = largestOutOfPlane(lateState);
  expect(late < 0.01 * peak, "Pulsed tensor field failed late-time decay");
  writeResultFile("tensor-long-run.txt",
                  fmt::format("Four Debye poles with rotated tensors and CPML: 256-step maximum "
                              "CPU/GPU component error {:g}.\n4096-step pulse decay: Hz peak {:g} "
                              "-> {:g}.\n",
                              difference, peak, late));
  std::string table = "grid,steps,simulated_ns,elapsed_ms_including_readback\n";
  for (int32_t n : {256, 768}) {
    const FieldSettings large = fourPoleSettings(n);
    field.configure(project, {0.0f, 0.0f}, {6.0f, 5.0f}, large);
    field.reset();
    // Started after configure() and reset(), so building the study is not timed. Unlike
    // benchmarkCase() this is one run without warm-up.
    const auto started = std::chrono::steady_clock::now();
    advanceFieldOnce(field, large, 128.0, 128);
    // The result is unused; reading it back makes the clock wait for the 128 steps to finish, as
    // the column name says.
    field.readElectromagneticState();
    const std::string line =
        fmt::format("{},128,{:g},{:g}\n", n, double(field.study.dt) * 128.0, elapsedMs(started));
    fmt::print("Four-pole tensor benchmark: {}", line);
    table += line;
  }
  writeResultFile("tensor-performance.csv", table);
}

}  // namespace pelk
