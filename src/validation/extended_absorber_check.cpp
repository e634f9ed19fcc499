// The 2D electromagnetic field near its convolutional absorber, with and without the extended
// absorber, in both polarizations: the engine's field against the CPU stepper of the same study
// at three checkpoints and after 256 steps, then a two-cycle pulse that must die out.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "render/renderer.hpp"
#include "validation/field_checks.hpp"
#include "validation/field_reference.hpp"
#include "validation/field_validation.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::string_view kDiagnosticFile = "extended-cpml-diagnostic.txt";

// The wall stands between the source at x = 2 and the right side of the 6 x 6 region that
// absorberCase configures. The two-cycle pulse ends the excitation, without which the late-time
// decay test could not hold.
Project extendedAbsorberProject() {
  Project project;
  project.primarySource.pos = {2.0f, 3.0f};
  project.primarySource.fieldPulseCycles = 2.0f;
  project.walls = {fieldWall("extended-wall", {3.0f, 0.5f}, {3.0f, 5.5f}, 0.4f,
                             {fieldLayer(0.4f, 4.0f, 0.01f)})};
  return project;
}

// With 128 cells a fraction of 0.2 makes the absorber 25.6 cells wide, just above the 24 that
// absorberCase demands. A lower resolution or fraction has to keep that product.
FieldSettings extendedAbsorberSettings(bool extended, bool transverseElectric) {
  FieldSettings s;
  s.wavelength = 3.0f;
  s.electromagnetic = true;
  s.transverseElectric = transverseElectric;
  s.convolutionPml = true;
  s.extendedCpml = extended;
  s.resolution = 128;
  s.pmlFraction = 0.2f;
  return s;
}

// sqrt(sum (gpu - cpu)^2 / max(sum cpu^2, 1e-30)) over the four components.
double relativeDifference(const std::vector<glm::vec4>& gpu, const std::vector<glm::vec4>& cpu) {
  // The sums run over the length of gpu, so cpu must hold at least as many cells. The floor of
  // 1e-30 keeps an all-zero reference from dividing by zero.
  double difference = 0.0, norm = 0.0;
  for (size_t k = 0; k < gpu.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      const double d = double(gpu[k][c]) - double(cpu[k][c]);
      difference += d * d;
      norm += double(cpu[k][c]) * double(cpu[k][c]);
    }
  return std::sqrt(difference / std::max(norm, 1e-30));
}

// The worst step-256 errors over the four cases. The physical one is held to a limit at the end of
// the run, while the split one is only reported.
struct CaseMaxima {
  double physical = 0.0;
  double split = 0.0;
};

// Runs one combination on both steppers from the same study, so that differences come from the
// stepping and not from the setup. The field is configured and reset first because the four cases
// share one stepper.
void absorberCase(FieldStepper& field, bool extended, bool transverseElectric, CaseMaxima& maxima) {
  const Project project = extendedAbsorberProject();
  const FieldSettings settings = extendedAbsorberSettings(extended, transverseElectric);
  field.configure(project, {0.0f, 0.0f}, {6.0f, 6.0f}, settings);
  field.reset();
  const FieldStudy& study = field.study;
  const bool unitKappa = !study.cpml.empty() && study.cpml[0].r[0] == 1.0f;
  // The width rule holds for each case, the unit value of r[0] only for the extended ones.
  expect((!extended || unitKappa) && float(study.cells) * study.pmlFraction >= 24.0f,
         "GPU extended absorber configuration is invalid");

  const std::string flags = fmt::format("extended={:d} TE={:d}", extended, transverseElectric);
  CpuElectromagneticRun cpu = startCpuElectromagneticRun(study);
  for (int64_t i = 0; i < 256; ++i) {
    stepCpuElectromagneticRun(cpu);
    // Step i counts from zero, so these are the states after 1, 32 and 128 steps, and the engine
    // is brought to i + 1 to match. The checkpoints are logged without a limit, to show where a
    // later mismatch began to grow.
    if (i == 0 || i == 31 || i == 127) {
      advanceFieldOnce(field, settings, double(i + 1), 256);
      const double relative =
          relativeDifference(field.readElectromagneticState(), cpuElectromagneticState(cpu));
      appendResultLine(kDiagnosticFile, fmt::format("{} checkpoint={} relative={:g}\n", flags,
                                                    i + 1, relative));
    }
  }
  expect(advanceFieldOnce(field, settings, 256.0, 256),
         "Extended absorber GPU advance incomplete");
  const std::vector<glm::vec4> gpu = field.readElectromagneticState();
  const std::vector<glm::vec4> reference = cpuElectromagneticState(cpu);

  double maxComponent = 0.0, peak = 0.0, norm = 0.0, physicalDifference = 0.0, physicalNorm = 0.0;
  for (size_t k = 0; k < gpu.size(); ++k) {
    for (int c = 0; c < 4; ++c) {
      maxComponent = std::max(maxComponent, double(std::abs(gpu[k][c] - reference[k][c])));
      peak = std::max(peak, double(std::abs(gpu[k][c])));
      norm += double(reference[k][c]) * double(reference[k][c]);
    }
    // The first two components are parts of one quantity, so their sum is compared here. Parts of
    // 0.6 and 0.4 against 0.5 and 0.5 differ in relativeDifference, yet both sum to 1.0 and add
    // nothing to the physical error.
    const double g[3] = {double(gpu[k][0]) + gpu[k][1], gpu[k][2], gpu[k][3]};
    const double r[3] = {double(reference[k][0]) + reference[k][1], reference[k][2],
                         reference[k][3]};
    for (int c = 0; c < 3; ++c) {
      physicalDifference += (g[c] - r[c]) * (g[c] - r[c]);
      physicalNorm += r[c] * r[c];
    }
  }
  const double relative = relativeDifference(gpu, reference);
  const double physical = std::sqrt(physicalDifference / std::max(physicalNorm, 1e-30));
  maxima.physical = std::max(maxima.physical, physical);
  maxima.split = std::max(maxima.split, relative);
  expect(maxComponent < 3e-5, "Absorber auxiliary component mismatch");
  appendResultLine(kDiagnosticFile,
                   fmt::format("{} relative={:g} norm={:g} peak={:g} physical={:g} "
                               "max_component={:g} dt={:g} time={:g}\n",
                               flags, relative, norm, peak, physical, maxComponent, study.dt,
                               double(study.dt) * double(field.stepCount)));

  // The same run goes on from step 256 to 4096, and the peak kept from step 256 is the yardstick
  // for what remains.
  advanceFieldToStep(field, settings, 4096.0, 128);
  double late = 0.0;
  for (const glm::vec4& cell : field.readElectromagneticState())
    for (int c = 0; c < 4; ++c) {
      // This has to come before the maximum: std::max(late, NaN) returns late, so a NaN would
      // vanish from the result.
      expect(std::isfinite(cell[c]), "Extended absorber pulse became nonfinite");
      late = std::max(late, double(std::abs(cell[c])));
    }
  appendResultLine(kDiagnosticFile, fmt::format("{} late/early={:g}\n", flags, late / peak));
  // With a peak of 2e-3 the remainder must stay below 2e-5. The lower bound on the peak rejects a
  // run in which hardly any field was ever excited.
  expect(peak > 1e-12 && late < 0.01 * peak, "Extended absorber pulse failed late-time decay");
}

}  // namespace

void runExtendedAbsorberCheck(App& app) {
  FieldStepper& field = app.renderer.comparisonField;
  CaseMaxima maxima;
  for (bool extended : {false, true})
    for (bool transverseElectric : {false, true})
      absorberCase(field, extended, transverseElectric, maxima);
  if (!(maxima.physical < 2e-5))
    throw std::runtime_error(
        fmt::format("Boundary physical CPU/GPU maximum discrepancy {}", maxima.physical));
  writeSummaryFile("extended-cpml-gpu.txt",
                   fmt::format("2D extended absorber: both polarizations, 256-step CPU/GPU "
                               "maximum relative error {:g}; auxiliary split relative "
                               "discrepancy {:g}; absolute component error below 3e-5 and "
                               "4096-step pulse decay below 1% passed.\n",
                               maxima.physical, maxima.split));
}

}  // namespace pelk
