// Stages 4 to 7 of the 2D field validation run: thin layers with a perfect conductor, Debye
// dispersion, the local study and adaptive batching.
#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "model/identifiers.hpp"
#include "render/renderer.hpp"
#include "validation/field_reference.hpp"
#include "validation/field_validation.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

// Steps the thin-layer project 100 times in each polarization and compares all four components
// with the CPU run built from the same study.
void checkThinLayers(FieldStepper& field) {
  for (bool transverseElectric : {false, true}) {
    FieldSettings settings = fieldTestSettings();
    settings.electromagnetic = true;
    settings.transverseElectric = transverseElectric;
    field.configure(thinLayerProject(), kFieldPlanMin, kFieldPlanMax, settings);
    field.reset();
    CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
    stepCpuElectromagneticRun(cpu, 100);
    // The budget of 128 is above the 100 steps needed, so one call must reach the target.
    expect(advanceFieldOnce(field, settings, 100.0, 128), "PEC GPU catchup failed");
    const double difference =
        largestComponentDifference(field.readElectromagneticState(), cpuElectromagneticState(cpu),
                                   "PEC/rotated thin-layer GPU/CPU mismatch");
    expect(difference < 1e-4, "PEC/rotated thin-layer GPU/CPU mismatch");
  }
}

namespace {

// The project for a given number of poles. Two is debyeProject() as it stands, one changes a
// relaxation time in it, and three and four add walls with times of their own. debyeCaseCheck()
// confirms the count in the study.
Project debyeCase(int32_t poles) {
  Project p = debyeProject();
  // Needs the last wall of debyeProject() to have at least three layers.
  if (poles == 1) p.walls.back().layers[2].debyeTauNs = 0.05f;
  const auto poleWall = [](PlanPoint a, PlanPoint b, float tau) {
    WallLayer l = fieldLayer(0.1f, 2.0f, 0.0f);
    l.debyeDelta = 1.0f;
    l.debyeTauNs = tau;
    // A new identifier for each wall keeps the added ones distinct from those already in the
    // project.
    return fieldWall(newUuid(), a, b, 0.1f, {l});
  };
  // Four poles need both added walls, hence the test for three or more here and for exactly four
  // below.
  if (poles >= 3) p.walls.push_back(poleWall({9.0f, 0.0f}, {9.0f, 8.0f}, 0.1f));
  if (poles == 4) p.walls.push_back(poleWall({0.0f, 7.0f}, {8.0f, 7.0f}, 1.0f));
  return p;
}

void debyeCaseCheck(FieldStepper& field, int32_t poles, bool convolution, bool transverseElectric) {
  FieldSettings settings = fieldTestSettings();
  settings.electromagnetic = true;
  settings.transverseElectric = transverseElectric;
  settings.convolutionPml = convolution;
  settings.calibratedLine = !transverseElectric;
  field.configure(debyeCase(poles), kFieldPlanMin, kFieldPlanMax, settings);
  field.reset();
  expect(field.study.debyePoles == poles, "Missing Debye poles");
  CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
  stepCpuElectromagneticRun(cpu, 240);
  // Batches of 53 do not divide 240: four full ones make 212 and 28 steps remain. The replay below
  // uses 128 and then 112, so its equality check also shows that the batch size does not affect
  // the result.
  advanceFieldToStep(field, settings, 240.0, 53);
  const std::vector<glm::vec4> gpu = field.readElectromagneticState();
  const std::vector<glm::vec4> reference = cpuElectromagneticState(cpu);
  for (size_t k = 0; k < gpu.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      const double d = std::abs(double(gpu[k][c]) - double(reference[k][c]));
      // Written as a negated comparison so that NaN, which compares false with everything, also
      // ends here. The message names the case and the cell, which a plain maximum could not.
      if (!(d < 1e-4))
        throw std::runtime_error(fmt::format("Debye CPU/GPU mismatch: CPML={} TE={} cell={} "
                                             "error={}",
                                             convolution, transverseElectric, k, d));
    }
  const std::array<double, 6> engine = diagnosticSums(field.diagnose());
  const std::array<double, 6> cpuSums = diagnosticSums(cpuDiagnostics(cpu));
  // Relative tolerance with a floor: for a reference below 1e-6 the allowed difference stays at
  // 1e-10 instead of shrinking to zero.
  expect(std::abs(engine[0] - cpuSums[0]) < 1e-4 * std::max(cpuSums[0], 1e-6),
         "Debye diagnostic energy mismatch");
  expect(std::abs(engine[1] - cpuSums[1]) < 1e-4 * std::max(cpuSums[1], 1e-6),
         "Debye diagnostic loss mismatch");
  field.reset();
  advanceFieldToStep(field, settings, 240.0, 128);
  const std::vector<glm::vec4> replay = field.readElectromagneticState();
  // Compared for equality, since the same engine repeats the same steps from a reset field.
  for (size_t k = 0; k < replay.size(); ++k)
    expect(replay[k].x == gpu[k].x && replay[k].z == gpu[k].z, "Debye reset/replay failed");
}

}  // namespace

void checkDebyeDispersion(FieldStepper& field) {
  for (int32_t poles = 1; poles <= 4; ++poles)
    for (bool convolution : {false, true})
      for (bool transverseElectric : {false, true})
        debyeCaseCheck(field, poles, convolution, transverseElectric);
}

// Checks only how configure() places the region and reports changes; no step is run. The edits
// build on each other, so their order matters.
void checkLocalStudy(FieldStepper& field) {
  Project project;
  project.primarySource.pos = {3.0f, 3.0f};
  project.currentReceiver.position.x = 3.25f;
  project.currentReceiver.position.y = 3.75f;
  FieldSettings settings = fieldTestSettings();
  settings.wavelength = 6.0f;
  settings.electromagnetic = settings.localStudy = settings.studyAtReceiver = true;
  settings.physicalSpan = 1.0f;
  const glm::vec2 planMin{-10.0f, -10.0f}, planMax{20.0f, 20.0f};
  field.configure(project, planMin, planMax, settings);
  // The receiver at (3.25, 3.75) is kept apart from the source at (3, 3), so a region centred on
  // the source would fail here.
  const glm::vec2 centre = (field.study.regionMin + field.study.regionMax) * 0.5f;
  expect(std::abs(centre.x - 3.25f) < 1e-5f && std::abs(centre.y - 3.75f) < 1e-5f,
         "Local study receiver centering");
  expect(field.study.wavelength == 6.0f,
         "Local study changed adequately resolved illustrative wavelength");
  // The region follows the receiver, so a move of 0.25 m must count as a change even though no
  // wall or source was edited.
  project.currentReceiver.position.x += 0.25f;
  expect(field.configure(project, planMin, planMax, settings),
         "Moving local study did not invalidate field");
  // The plan is 30 m wide, from -10 to 20. The full region must be wider than that, which the 1 m
  // local span could not be.
  settings.localStudy = false;
  expect(field.configure(project, planMin, planMax, settings) &&
             field.study.regionMax.x - field.study.regionMin.x > 30.0f,
         "Leaving local study did not restore full domain");
}

// Runs two steppers to the same time, one with a fixed budget and one with a budget that may
// change each round, and requires the same sample times and the same field. Both are local to this
// check, so the renderer's comparison field is not touched.
void checkAdaptiveBatching(App& app) {
  Renderer& renderer = app.renderer;
  const FieldSettings settings = fieldTestSettings();
  const auto attached = [&] {
    auto field = std::make_unique<FieldStepper>();
    field->attach(renderer.context, renderer.computeEngine);
    field->workers = renderer.workers;
    field->configure(Project{}, kFieldPlanMin, kFieldPlanMax, settings);
    return field;
  };
  const std::unique_ptr<FieldStepper> fixed = attached();
  const std::unique_ptr<FieldStepper> adaptive = attached();
  // Step 160 plus a quarter step against rounding in the product with dt.
  const double target = 160.25 * double(fixed->study.dt);
  std::vector<double> fixedTimes, adaptiveTimes;
  // Each call runs at most 128 steps, so the target takes more than one; the callback collects the
  // sample times across the calls.
  while (!fixed->advance(target, settings, 128, [&](double t) { fixedTimes.push_back(t); })) {
  }
  std::vector<glm::vec2> state;
  for (bool reached = false; !reached;) {
    const int32_t budget = adaptive->stepsPerFrame(0.5);
    expect(budget >= 1 && budget <= 128, "Invalid adaptive GPU step budget");
    reached = adaptive->advance(target, settings, budget,
                                [&](double t) { adaptiveTimes.push_back(t); });
    // Read in every round, so the steps of that round have finished before the next budget is
    // asked for. The copy left after the loop is the final state.
    state = adaptive->readScalarState();
  }
  // The times are compared as exact doubles: sampling must follow the step count and not the
  // places where a batch happens to end.
  expect(fixedTimes == adaptiveTimes, "Adaptive batching changed fixed probe cadence");
  const std::vector<glm::vec2> reference = fixed->readScalarState();
  for (size_t k = 0; k < state.size(); ++k)
    expect(state[k].x == reference[k].x, "Adaptive timing changed deterministic field state");
}

}  // namespace pelk
