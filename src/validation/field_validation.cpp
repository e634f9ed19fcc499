// "--field-test": the 2D wave field end to end, the engine's field against the CPU steppers of
// the same study. This file holds the fixtures, the shared checks, the entry and stages 1 to 3.
#include "validation/field_validation.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "field2d/field_update.hpp"
#include "files/builtin_projects.hpp"
#include "model/identifiers.hpp"
#include "render/renderer.hpp"
#include "validation/field_checks.hpp"
#include "validation/field_reference.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

// The relaxation time is set even for layers without dispersion, so a fixture that adds only
// debyeDelta, as debyeProject() does for its first layer, still has a known one.
WallLayer fieldLayer(float thickness, float epsilon, float sigma) {
  WallLayer l;
  l.thickness = thickness;
  l.epsilon = epsilon;
  l.sigma = sigma;
  l.debyeTauNs = 0.05f;
  return l;
}

// The layer thicknesses are not checked against the wall's; callers keep their sum equal to it, as
// in 0.0125 + 0.075 + 0.0125 = 0.1.
Wall fieldWall(std::string id, PlanPoint a, PlanPoint b, float thickness,
               std::vector<WallLayer> layers) {
  Wall w;
  w.id = std::move(id);
  w.a = a;
  w.b = b;
  w.thickness = thickness;
  w.height = 2.7f;
  w.assemblyPriority = 1;
  w.layers = std::move(layers);
  return w;
}

// An open door standing on the floor. It is tied to its wall by id, so the wall must have its
// final id before this is called.
Opening fieldDoor(std::string id, const std::string& wall, float centre, float width,
                  float height) {
  Opening door;
  door.id = std::move(id);
  door.wall = wall;
  door.center = centre;
  door.width = width;
  door.bottom = 0.0f;
  door.height = height;
  door.window = false;
  door.open = true;
  return door;
}

Project layeredApartment() {
  Project p = apartmentSample();
  // at() throws if the sample has no walls. The three layers of 0.25 fill the thickness of 0.75,
  // with air between two lossy sheets.
  Wall& first = p.walls.at(0);
  first.thickness = 0.75f;
  first.layers = {fieldLayer(0.25f, 4.0f, 0.002f), fieldLayer(0.25f, 1.0f, 0.0f),
                  fieldLayer(0.25f, 4.0f, 0.002f)};
  return p;
}

Project thinLayerProject() {
  Project p = layeredApartment();
  // Added last on purpose: debyeProject() finds this wall through walls.back().
  p.walls.push_back(fieldWall(newUuid(), {2.4f, 1.7f}, {5.1f, 5.8f}, 0.1f,
                              {fieldLayer(0.0125f, 2.94f, 0.0116f), fieldLayer(0.075f, 1.0f, 0.0f),
                               fieldLayer(0.0125f, 2.94f, 0.0116f)}));
  FurnitureObject pec;
  pec.id = newUuid();
  pec.name = "PEC test";
  pec.pos = {3.0f, 2.0f};
  pec.size = {1.0f, 2.0f};
  pec.height = 2.0f;
  pec.epsilon = 2.0f;
  pec.sigma = 0.0f;
  pec.fieldEnabled = pec.perfectConductor = true;
  p.furniture.push_back(pec);
  return p;
}

// Only the outer layers change; the air core stays. The first is anisotropic and keeps the
// relaxation time of 0.05, the last is isotropic with one ten times longer.
Project debyeProject() {
  Project p = thinLayerProject();
  std::vector<WallLayer>& layers = p.walls.back().layers;
  layers[0].debyeDelta = 2.0f;
  layers[0].epsilonX = 4.0f;
  layers[0].epsilonY = 7.0f;
  layers[2].debyeDelta = 3.0f;
  layers[2].debyeTauNs = 0.5f;
  return p;
}

Project doorProject() {
  Project p;
  p.primarySource.pos = {3.0f, 4.0f};
  Wall w = fieldWall("door-wall", {6.0f, 0.0f}, {6.0f, 8.0f}, 0.3f, {});
  // The id is replaced before the door below copies it; the other way round, the door would refer
  // to a wall that does not exist.
  w.id = newUuid();
  w.material = 2;
  p.walls = {w};
  p.openings = {fieldDoor(newUuid(), w.id, 0.5f, 1.4f, 2.1f)};
  return p;
}

// The second source is a copy, so both share one frequency and their pattern stands still. They
// lie 2 apart, on either side of y = 4.
Project interferenceProject() {
  Project p;
  p.primarySource.pos = {3.0f, 3.0f};
  Source second = p.primarySource;
  second.id = newUuid();
  second.name = "Emitter 2";
  second.pos = {3.0f, 5.0f};
  p.extraSources.push_back(second);
  return p;
}

FieldSettings fieldTestSettings() {
  FieldSettings s;
  // A small grid, because the CPU stepper works through the same cells. The probe and gather
  // checks read cells up to index 32, so the grid must stay larger than that.
  s.resolution = 64;
  return s;
}

std::array<double, 6> diagnosticSums(const std::vector<DiagnosticTile>& tiles) {
  std::array<double, 6> sums{};
  for (const DiagnosticTile& tile : tiles)
    for (size_t v = 0; v < sums.size(); ++v) sums[v] += double(tile[v]);
  return sums;
}

void checkFieldDiagnostics(const CpuElectromagneticRun& cpu,
                           const std::vector<DiagnosticTile>& gpu) {
  const std::array<double, 6> engine = diagnosticSums(gpu);
  const std::array<double, 6> reference = diagnosticSums(cpuDiagnostics(cpu));
  for (size_t v = 0; v < engine.size(); ++v)
    expect(std::isfinite(engine[v]) && std::abs(engine[v] - reference[v]) <
                                           1e-4 * std::max(std::abs(reference[v]), 1e-6),
           "GPU energy/flux diagnostic differs from CPU");
  // The first sum must be positive because a driven field holds energy; the second may be zero.
  expect(engine[0] > 0.0 && engine[1] >= 0.0, "Energy positivity failed");
}

double largestComponentDifference(const std::vector<glm::vec4>& gpu,
                                  const std::vector<glm::vec4>& cpu, std::string_view nonfinite) {
  double largest = 0.0;
  for (size_t k = 0; k < gpu.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      const double d = std::abs(double(gpu[k][c]) - double(cpu[k][c]));
      // Checked before the maximum is taken: std::max(largest, NaN) returns largest, so a NaN cell
      // would otherwise go unnoticed.
      expect(std::isfinite(d), nonfinite);
      largest = std::max(largest, d);
    }
  return largest;
}

namespace {

std::vector<float> firstValues(const std::vector<glm::vec2>& state) {
  std::vector<float> out(state.size());
  for (size_t k = 0; k < state.size(); ++k) out[k] = state[k].x;
  return out;
}

void expectStable(const std::vector<glm::vec2>& state, std::string_view message) {
  // The bound of 100 catches a field that is growing without limit long before it overflows to
  // infinity.
  for (const glm::vec2& v : state) expect(std::isfinite(v.x) && std::abs(v.x) < 100.0f, message);
}

// Steps 0..steps-1 of the scalar wave on a copy of the field's study.
std::vector<float> cpuScalarField(const FieldStudy& study, int64_t steps) {
  ScalarFieldState state = zeroScalarField(study.cells);
  for (int64_t n = 0; n < steps; ++n) stepScalarFieldCpu(study, state, n);
  return state.u;
}

}  // namespace

// Compares 80 steps with the CPU, then tests probes, replay, rewind and a long run on the same
// configured field. The order matters, since the replay is compared with the values read in the
// first part. Returns the largest difference for the summary.
double checkScalarField(FieldStepper& field) {
  const FieldSettings settings = fieldTestSettings();
  field.configure(apartmentSample(), kFieldPlanMin, kFieldPlanMax, settings);
  field.reset();
  const FieldStudy study = field.study;
  const int32_t n = study.cells;
  const std::vector<float> cpu = cpuScalarField(study, 80);
  // At most 11 steps a call, so the 80 steps take eight calls, the last one with 3 steps. The
  // replay below uses a limit of 128 instead.
  advanceFieldToStep(field, settings, 80.0, 11);
  const std::vector<float> gpu = firstValues(field.readScalarState());
  double error = 0.0;
  for (size_t k = 0; k < gpu.size(); ++k) {
    expect(std::isfinite(gpu[k]), "Nonfinite GPU field");
    error = std::max(error, double(std::abs(gpu[k] - cpu[k])));
  }
  expect(error < 1e-4, "GPU scalar field differs from CPU reference");

  // Cells are stored row by row: (20, 21) is at index 21 * n + 20.
  const auto f = [&](int32_t i, int32_t j) { return gpu[size_t(j) * size_t(n) + size_t(i)]; };
  const auto centre = [&](float i, float j) {
    return study.regionMin + glm::vec2((i + 0.5f) * study.dx, (j + 0.5f) * study.dy);
  };
  // Exactly at a cell centre the interpolation has to return that cell's own value.
  const glm::vec2 a = centre(20.0f, 21.0f);
  const glm::vec2 probes = field.readProbes(a, centre(30.0f, 31.0f));
  expect(std::abs(probes.x - f(20, 21)) < 1e-6f && std::abs(probes.y - f(30, 31)) < 1e-6f,
         "Probe readback differs from field");
  const glm::vec2 moved = a + glm::vec2(0.25f * study.dx, 0.75f * study.dy);
  // The point lies 0.25 of a cell to the right and 0.75 up, so the weights are 0.75 * 0.25 =
  // 0.1875, 0.25 * 0.25 = 0.0625, 0.75 * 0.75 = 0.5625 and 0.25 * 0.75 = 0.1875. They add up to 1.
  const float bilinear = 0.1875f * f(20, 21) + 0.0625f * f(21, 21) + 0.5625f * f(20, 22) +
                         0.1875f * f(21, 22);
  const glm::vec2 outside = study.regionMax + glm::vec2(1.0f, 1.0f);
  const glm::vec2 read = field.readProbes(moved, outside);
  expect(std::abs(read.x - bilinear) < 1e-6f, "Bilinear probe interpolation failed");
  // A probe outside the region reports a non-finite value, so it cannot be taken for a quiet
  // field.
  expect(!std::isfinite(read.y), "Outside probe not reported");

  field.reset();
  advanceFieldToStep(field, settings, 80.0, 128);
  // Compared without a margin: the same steps must give the same bits, however they are spread
  // over calls.
  expect(firstValues(field.readScalarState()) == gpu, "Scalar replay depends on frame batching");
  // A target before the current time cannot be reached by stepping forward; the field has to start
  // again from zero.
  field.advance(0.0, settings, 128);
  for (const glm::vec2& v : field.readScalarState())
    expect(v.x == 0.0f && v.y == 0.0f, "Scalar rewind did not reset");
  while (!field.advance(120.0, settings, 128)) {
  }
  expectStable(field.readScalarState(), "Long-run scalar instability");
  return error;
}

namespace {

// The engine's gathered values against the centred bilinear interpolation of its own state.
void checkPhasorGather(FieldStepper& field, const std::vector<glm::vec4>& state) {
  const FieldStudy& study = field.study;
  const int32_t n = study.cells;
  const auto at = [&](int32_t i, int32_t j) {
    // Indices are clamped to the grid, so the neighbours i - 1 and j - 1 used below also exist at
    // the border.
    return state[size_t(std::clamp(j, 0, n - 1)) * size_t(n) + size_t(std::clamp(i, 0, n - 1))];
  };
  const glm::vec2 x0 = study.regionMin;
  std::vector<glm::vec2> points;
  for (const glm::vec2 uv : {glm::vec2(20.25f, 21.75f), glm::vec2(30.7f, 31.1f)})
    points.push_back({(uv.x + 0.5f) * study.dx + x0.x, (uv.y + 0.5f) * study.dy + x0.y});
  const std::vector<glm::vec4> gathered = field.gatherSamples(points);
  expect(gathered.size() == points.size(),
         "GPU phasor gather differs from centered bilinear reference");
  for (size_t p = 0; p < points.size(); ++p) {
    // Undoes the half-cell shift from above: 20.25 becomes a position of 20.75 cells, and here
    // again 20.25, so i0 = 20 and fx = 0.25.
    const float s = (points[p].x - x0.x) / study.dx - 0.5f;
    const float t = (points[p].y - x0.y) / study.dy - 0.5f;
    const int32_t i0 = int32_t(std::floor(s)), j0 = int32_t(std::floor(t));
    const float fx = s - float(i0), fy = t - float(j0);
    const auto bilinear = [&](auto value) {
      return (1.0f - fx) * (1.0f - fy) * value(i0, j0) + fx * (1.0f - fy) * value(i0 + 1, j0) +
             (1.0f - fx) * fy * value(i0, j0 + 1) + fx * fy * value(i0 + 1, j0 + 1);
    };
    // The two stored parts are added first, as the out-of-plane field is their sum.
    const float e = bilinear([&](int32_t i, int32_t j) { return at(i, j).x + at(i, j).y; });
    // The in-plane components averaged from their faces to the cell centre.
    const float hp = bilinear(
        [&](int32_t i, int32_t j) { return (at(i, j).z + at(i, j - 1).z) / 2; });
    const float hq = bilinear(
        [&](int32_t i, int32_t j) { return (at(i, j).w + at(i - 1, j).w) / 2; });
    expect(std::abs(gathered[p].x - e) < 1e-6f && std::abs(gathered[p].z - hp) < 1e-6f &&
               std::abs(gathered[p].w - hq) < 1e-6f,
           "GPU phasor gather differs from centered bilinear reference");
  }
}

struct ProbeRecord {
  double time = 0.0;
  float a = 0.0f;
  // Exact equality of time and value, which is what the comparison of two cadences needs.
  bool operator==(const ProbeRecord&) const = default;
};

// Starts from zero each time, so that two calls differ only in maxSteps. Only the first probe is
// kept: the second lies outside the region, and a NaN in the record would make it unequal to
// itself.
std::vector<ProbeRecord> probeCadence(FieldStepper& field, const FieldSettings& settings,
                                      glm::vec2 probeA, glm::vec2 probeB, int32_t maxSteps) {
  std::vector<ProbeRecord> records;
  field.reset();
  const double target = 160.25 * double(field.study.dt);
  while (!field.advance(target, settings, maxSteps, [&](double t) {
    records.push_back({t, field.readProbes(probeA, probeB).x});
  })) {
  }
  return records;
}

}  // namespace

// The CPU run and the field are both taken to step 160 and compared before anything resets the
// field. Probe cadence, replay, rewind and the long run come after that.
void checkElectromagneticField(FieldStepper& field) {
  FieldSettings settings = fieldTestSettings();
  settings.electromagnetic = true;
  field.configure(layeredApartment(), kFieldPlanMin, kFieldPlanMax, settings);
  field.reset();
  CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
  stepCpuElectromagneticRun(cpu, 160);
  advanceFieldToStep(field, settings, 160.0, 13);
  // The scalar readback gives the whole out-of-plane field, so it is compared with a + b; the four
  // separate components follow below.
  const std::vector<glm::vec2> scalar = field.readScalarState();
  double error = 0.0;
  for (size_t k = 0; k < scalar.size(); ++k)
    error = std::max(error, double(std::abs(scalar[k].x - (cpu.state.a[k] + cpu.state.b[k]))));
  const std::vector<glm::vec4> state = field.readElectromagneticState();
  error = std::max(error, largestComponentDifference(state, cpuElectromagneticState(cpu),
                                                     "Nonfinite EM component"));
  checkPhasorGather(field, state);
  expect(error < 1e-4, "GPU electromagnetic field differs from CPU");
  // Has to come before probeCadence(), which resets the field and moves it away from the CPU run's
  // step.
  checkFieldDiagnostics(cpu, field.diagnose());

  const FieldStudy& study = field.study;
  const glm::vec2 probeA = study.regionMin + glm::vec2(20.5f * study.dx, 21.5f * study.dy);
  const glm::vec2 probeB = study.regionMax + glm::vec2(1.0f, 1.0f);
  // A limit of 7 splits the run into many calls and 128 into few, yet both must sample at the same
  // times and read the same values.
  const std::vector<ProbeRecord> fine = probeCadence(field, settings, probeA, probeB, 7);
  const std::vector<ProbeRecord> coarse = probeCadence(field, settings, probeA, probeB, 128);
  expect(!fine.empty() && fine.size() == coarse.size(),
         "Probe sampling count depends on frame budget");
  expect(fine == coarse, "Probe sampling depends on frame budget");

  field.reset();
  advanceFieldToStep(field, settings, 160.0, 128);
  const std::vector<glm::vec2> replay = field.readScalarState();
  for (size_t k = 0; k < replay.size(); ++k)
    expect(replay[k].x == scalar[k].x, "EM replay batch dependence");
  field.advance(0.0, settings, 128);
  for (const glm::vec2& v : field.readScalarState()) expect(v.x == 0.0f, "EM rewind failed");
  while (!field.advance(300.0, settings, 128)) {
  }
  expectStable(field.readScalarState(), "EM long-run instability");
  writeResultFile("em-gpu.txt",
                  fmt::format("Maximum electric/magnetic component CPU/GPU error: {:g}\nReplay, "
                              "reset and 300 ns finite-state checks passed.\n",
                              error));
}

void checkResolutions(FieldStepper& field) {
  // Empties the file, since the loop only appends to it.
  writeResultFile(kFieldQualityFile, "");
  // The grid grows from 256 to 768 and then shrinks to 384, so buffers are resized in both
  // directions on one field. The last size also runs the other polarization.
  for (int32_t n : {256, 768, 384}) {
    FieldSettings settings;
    settings.wavelength = 3.0f;
    settings.electromagnetic = true;
    settings.transverseElectric = n == 384;
    settings.resolution = n;
    field.configure(layeredApartment(), kFieldPlanMin, kFieldPlanMax, settings);
    field.reset();
    // One call has to be enough, as its limit of 16 steps is twice the 8 that are needed.
    expect(advanceFieldOnce(field, settings, 8.0, 16), "Quality field catchup failed");
    const std::vector<glm::vec2> scalar = field.readScalarState();
    CpuElectromagneticRun cpu = startCpuElectromagneticRun(field.study);
    stepCpuElectromagneticRun(cpu, 8);
    checkFieldDiagnostics(cpu, field.diagnose());
    double error = 0.0;
    for (size_t k = 0; k < scalar.size(); ++k) {
      expect(std::isfinite(scalar[k].x), "Nonfinite resized field");
      error = std::max(error, double(std::abs(scalar[k].x - (cpu.state.a[k] + cpu.state.b[k]))));
    }
    expect(error < 1e-4, "Resized GPU field differs from CPU");
    appendResultLine(kFieldQualityFile,
                     fmt::format("{} cells: maximum CPU/GPU error {:g}\n", n, error));
  }
}

// All stages from checkScalarField() on work on the renderer's comparison field, and those shown
// here configure and reset it first. The summary is written last, after every stage has returned,
// because its text reports them as passed.
void runFieldValidation(App& app, bool extended) {
  if (extended) return runExtendedAbsorberCheck(app);
  FieldStepper& field = app.renderer.comparisonField;
  const double scalarError = checkScalarField(field);
  checkElectromagneticField(field);
  checkResolutions(field);
  checkThinLayers(field);
  checkDebyeDispersion(field);
  checkLocalStudy(field);
  checkAdaptiveBatching(app);
  checkFieldPreviews(app);
  runPhysicalBenchmark(app);
  checkWallJunctions(field);
  checkRotatedTensors(field);
  checkFourPoleTensor(field);
  runExtendedAbsorberCheck(app);
  writeSummaryFile(
      "field-gpu.txt",
      fmt::format("GPU/CPU maximum scalar amplitude error: {:g}\nPhysical-frequency performance: "
                  "see physical-field-performance.csv.\nBatched deterministic replay, rewind "
                  "reset and 120 ns stability passed.\nApartment 2D/3D, door and interference "
                  "previews generated.\n",
                  scalarError));
}

}  // namespace pelk
