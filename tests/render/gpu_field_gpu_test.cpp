/*
 * Steps a 2D field on both compute engines and compares the result with a separate run of the CPU
 * steppers. Each case pairs a wall material with solver settings, configures a FieldGpu and
 * advances it 100 steps. The reference run is built from the study that configure produced, so
 * both sides share the same coefficients and time step. The states are then read back and compared
 * cell by cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "field2d/field_diagnostics.hpp"
#include "field2d/field_readout.hpp"
#include "field2d/field_stepping.hpp"
#include "field_fixture.hpp"
#include "gpu_context.hpp"
#include "render/field_gpu.hpp"

namespace pelk {
namespace {

// The field validation's tolerance between the kernels and the CPU steppers, and a tighter one
// relative to the field's largest value: single-precision rounding stays near 1e-6 of it, while
// a fault in a rarely reached term (a pole's decay off by 1 % in one wall) gives 4e-4.
constexpr float kFieldTolerance = 1e-4f;
// Multiplied by the largest field value, so it is the stricter bound while that value is below 10.
// A peak of 0.5 allows an error of 5e-6.
constexpr float kRelativeTolerance = 1e-5f;

class GpuFieldGpu : public GpuTest {
 protected:
  FieldGpu make(ComputeEngine engine) {
    FieldGpu field;
    field.attach(&sharedHeadlessGlContext(), engine);
    return field;
  }
};

struct FieldCase {
  const char* name;
  FieldWall wall;
  std::function<void(FieldSettings&)> settings;
};

// Flags not set by a case keep their FieldSettings defaults. TE sets electromagnetic as well as
// transverseElectric, since it is a variant of the electromagnetic solver.
const FieldCase kSolverCases[] = {
    {"scalar wave", FieldWall::plain, [](FieldSettings&) {}},
    {"TM", FieldWall::plain, [](FieldSettings& s) { s.electromagnetic = true; }},
    {"TE", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = true; }},
    {"TM with the convolutional absorber", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.convolutionPml = true; }},
    {"TE with the convolutional absorber", FieldWall::plain,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
    {"TM Debye wall", FieldWall::dispersive, [](FieldSettings& s) { s.electromagnetic = true; }},
    {"TE Debye wall with the convolutional absorber", FieldWall::dispersive,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
    {"TE tensor wall", FieldWall::anisotropic,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = true; }},
    {"TE tensor wall with the convolutional absorber", FieldWall::anisotropic,
     [](FieldSettings& s) { s.electromagnetic = s.transverseElectric = s.convolutionPml = true; }},
};

FieldSettings caseSettings(const FieldCase& c, int32_t resolution = 48) {
  FieldSettings s;
  s.resolution = resolution;
  c.settings(s);
  return s;
}

TEST_F(GpuFieldGpu, HundredStepsMatchTheCpuSteppersOnBothEngines) {
  constexpr int kSteps = 100;
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    for (const FieldCase& c : kSolverCases) {
      SCOPED_TRACE(std::string(computeEngineName(engine)) + " " + c.name);
      const FieldSettings settings = caseSettings(c);
      const Project project = fieldProject(c.wall);
      FieldGpu field = make(engine);
      ASSERT_TRUE(field.configure(project, kFieldPlanMin, kFieldPlanMax, settings));
      const FieldStudy& s = field.study;
      // Guards the comparison: an unresolved study would not be a fair test, and the pole and
      // tensor checks show that the wall really switches on the terms that the case is named
      // after.
      ASSERT_TRUE(s.bandwidthResolved && s.thinResolved);
      ASSERT_EQ(s.debyePoles, c.wall == FieldWall::dispersive ? 1 : 0);
      ASSERT_EQ(s.tensorCoupling, c.wall == FieldWall::anisotropic);
      // The extra quarter step keeps rounding from ending the run at step 99, without reaching
      // step 101. The budget of 128 covers the 100 steps in one call.
      EXPECT_TRUE(field.advance((kSteps + 0.25) * double(s.dt), settings, 128));
      EXPECT_EQ(field.stepCount, uint64_t(kSteps));

      CpuFieldRun cpu(s, settings.electromagnetic);
      for (int i = 0; i < kSteps; ++i) cpu.step();
      // The field must have reached beyond the source, or the comparison says little.
      float largest = 0.0f;
      const std::vector<glm::vec2> scalar = field.readScalarState();
      ASSERT_EQ(scalar.size(), size_t(s.cells) * size_t(s.cells));
      float worst = 0.0f;
      for (size_t k = 0; k < scalar.size(); ++k) {
        largest = std::max(largest, std::fabs(cpu.value(k)));
        worst = std::max(worst, std::fabs(scalar[k].x - cpu.value(k)));
        // The second component is compared with the CPU velocity in scalar mode only;
        // electromagnetic runs compare their four components further down.
        if (!settings.electromagnetic) {
          worst = std::max(worst, std::fabs(scalar[k].y - cpu.scalar.v[k]));
        }
      }
      EXPECT_GT(largest, 1e-3f);
      EXPECT_LT(worst, kFieldTolerance);
      EXPECT_LT(worst, kRelativeTolerance * largest);
      if (settings.electromagnetic) {
        const std::vector<glm::vec4> em = field.readElectromagneticState();
        float emWorst = 0.0f;
        for (size_t k = 0; k < em.size(); ++k) {
          // The order a, b, p, q must match the components x, y, z, w of the state texture.
          const glm::vec4 ref{cpu.state.a[k], cpu.state.b[k], cpu.state.p[k], cpu.state.q[k]};
          for (int v = 0; v < 4; ++v) {
            // Needed because std::max(emWorst, NaN) returns emWorst, so a NaN would otherwise slip
            // through the tolerance checks.
            ASSERT_TRUE(std::isfinite(em[k][v]));
            emWorst = std::max(emWorst, std::fabs(em[k][v] - ref[v]));
          }
        }
        EXPECT_LT(emWorst, kFieldTolerance);
        EXPECT_LT(emWorst, kRelativeTolerance * largest);
      }
      // The CPU engine is the steppers themselves.
      if (engine == ComputeEngine::cpu) {
        // Both sides run the same code on the same study, so even a rounding difference would mean
        // that state was changed on the way in or out.
        EXPECT_EQ(worst, 0.0f);
      }
      EXPECT_EQ(takeGlError(), 0u);
    }
  }
}

}  // namespace
}  // namespace pelk
