/*
 * Tests the CPU reference step of the volume solver through stepVolumeCpu, which takes a grid, a
 * field state, a step number and two optional memories, and returns the next state. The caller
 * owns the CPML and Debye memories, and the step updates them in place, so a run has to pass the
 * same objects from step to step. The tests cover which memories are refused or sized, which field
 * values must stay exactly zero, whether tensor and per-edge materials agree, and what a failed
 * solve leaves behind. Random starting states have already been through step 0, so several tests
 * continue from step 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "message_of.hpp"
#include "volume_engine/reference_step.hpp"
#include "volume_engine_fixtures.hpp"

namespace pelk {
namespace {

VolumeGrid localRelaxationGrid() {
  VolumeGrid g = cubeGrid(8, 0);
  setUniformTensors(g, CellTensor{});
  LocalRelaxationPole pole;
  pole.susceptibility = isotropicTensor(0.5);
  pole.tauNs = 0.2;
  // Index 200 of the 512 cells is x 0, y 1, z 3, since (3 * 8 + 1) * 8 + 0 = 200. It carries the
  // same pole twice.
  g.local = {LocalRelaxationCell{200, {pole, pole}}};
  return g;
}

TEST(StepVolumeCpu, RefusesMissingOrMisfitMemoriesBeforeAnyField) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    size_t stateCells;  // 0: one per cell
    bool cpml;          // pass a CPML memory
    size_t cpmlSize;
    bool debye;  // pass a Debye memory
    size_t poleSize, localSize;
    uint64_t step;
    const char* refusal;
  };
  // No Debye block here, so the CPML memory is the only one this grid can be refused for.
  auto cpmlGrid = [] {
    VolumeGrid g = cubeGrid(12, 3);
    g.cpml = true;
    return g;
  };
  auto debyeGrid = [] {
    VolumeGrid g = cubeGrid(12, 3);
    g.cpml = true;
    addDebyeBlock(g, {4, 4, 4}, {7, 7, 7});
    return g;
  };
  constexpr size_t kCells = 12 * 12 * 12;
  // Each row breaks one requirement and satisfies those checked before it. The 8-cell cube has 512
  // cells, so a state of 513 is one too long; kCells - 1 gives 1727 pole records for 1728 cells.
  const Case cases[] = {
      {"a state one value too long", [] { return cubeGrid(8, 0); }, 513, false, 0, false, 0, 0, 0,
       "runtime: Invalid volume state size"},
      {"CPML without memory", cpmlGrid, 0, false, 0, false, 0, 0, 0,
       "runtime: CPML requires persistent auxiliary memory"},
      {"CPML memory of another grid", cpmlGrid, 0, true, 10, false, 0, 0, 0,
       "runtime: Invalid CPML memory size"},
      {"poles without memory", debyeGrid, 0, true, 0, false, 0, 0, 0,
       "runtime: Debye stepping requires persistent polarization state"},
      {"empty pole memory after the first step", debyeGrid, 0, true, 0, true, 0, 0, 1,
       "runtime: Invalid Debye state size"},
      {"pole memory of another grid", debyeGrid, 0, true, 0, true, kCells - 1, 0, 0,
       "runtime: Invalid Debye state size"},
      {"local relaxation without memory", localRelaxationGrid, 0, false, 0, false, 0, 0, 0,
       "runtime: Local Debye stepping requires polarization memory"},
      {"local relaxation memory too short", localRelaxationGrid, 0, false, 0, true, 0, 15, 0,
       "runtime: Invalid local Debye state size"},
      {"empty local memory after the first step", localRelaxationGrid, 0, false, 0, true, 0, 0, 3,
       "runtime: Invalid local Debye state size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    const std::vector<VolumeValue> state(c.stateCells ? c.stateCells : g.cells.size());
    // With cpmlSize 0 the vector is empty yet its address is still passed, which the step accepts.
    // That lets the Debye rows get past the CPML check.
    std::vector<VolumeCpmlMemory> cpml(c.cpmlSize);
    VolumeDebyeMemory debye;
    debye.polarization.resize(c.poleSize);
    debye.localRelaxation.resize(c.localSize);
    EXPECT_EQ(refusalOf([&] {
                stepVolumeCpu(g, state, c.step, c.cpml ? &cpml : nullptr, c.debye ? &debye : nullptr);
              }),
              c.refusal);
  }
  // The single-value state is wrong for this grid too, so the expected message also shows that the
  // grid is validated before the state size.
  VolumeGrid invalid = cubeGrid(8, 0);
  invalid.dt *= 2.0f;
  EXPECT_EQ(messageOf([&] {
              stepVolumeCpu(invalid, std::vector<VolumeValue>(1), 0, nullptr, nullptr);
            }),
            "Invalid volume material count or CFL timestep");
}

TEST(StepVolumeCpu, EmptyMemoriesAreSizedWhereTheStepAllowsIt) {
  VolumeGrid g = cubeGrid(12, 3);
  g.cpml = true;
  addDebyeBlock(g, {4, 4, 4}, {7, 7, 7});
  const std::vector<VolumeValue> state = randomVolumeState(g, 1);
  std::vector<VolumeCpmlMemory> cpml;
  VolumeDebyeMemory debye;
  // Sized by hand because an empty pole memory is refused after step 0, and this call is step 9.
  debye.polarization.resize(g.cells.size());
  stepVolumeCpu(g, state, 9, &cpml, &debye);  // a CPML memory at any step
  EXPECT_EQ(cpml.size(), g.cells.size());
  VolumeDebyeMemory fresh;
  stepVolumeCpu(g, state, 0, &cpml, &fresh);  // the pole memory at step 0
  EXPECT_EQ(fresh.polarization.size(), g.cells.size());
}

TEST(StepVolumeCpu, PeriodicVacuumKeepsItsWholeFieldInTheFirstParts) {
  const VolumeGrid g = cubeGrid(8, 0, true);
  std::vector<VolumeValue> state = randomVolumeState(g, 2);
  // Starts at 1 because randomVolumeState has already taken step 0.
  for (int s = 1; s < 4; ++s) state = stepVolumeCpu(g, state, uint64_t(s), nullptr, nullptr);
  double total = 0.0;
  for (const VolumeValue& v : state)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v.electricB[c], 0.0f);
      EXPECT_EQ(v.magneticB[c], 0.0f);
      total += std::fabs(v.electricA[c]) + std::fabs(v.magneticA[c]);
    }
  // Guards against a field that is zero everywhere, which would satisfy the checks above
  // trivially.
  EXPECT_GT(total, 100.0);
}

TEST(StepVolumeCpu, BoundariesAndConductorsHoldZeroWithTheirPolarization) {
  VolumeGrid g = cubeGrid(14, 3);
  g.cpml = true;
  addDebyeBlock(g, {3, 3, 3}, {10, 10, 10});
  addConductorPlate(g, 7, 4, 9);
  std::vector<VolumeValue> state = randomVolumeState(g, 4);
  std::vector<VolumeCpmlMemory> cpml;
  VolumeDebyeMemory debye;
  // The memories start empty and the grid has poles, so the count must begin at step 0, where they
  // get sized; later steps reuse them.
  for (uint64_t s = 0; s < 4; ++s) state = stepVolumeCpu(g, state, s, &cpml, &debye);
  const int32_t last = 13;
  for (int32_t z = 0; z <= last; ++z)
    for (int32_t y = 0; y <= last; ++y)
      for (int32_t x = 0; x <= last; ++x) {
        const size_t i = cellIndex(g, x, y, z);
        const std::array<int32_t, 3> q{x, y, z};
        for (int c = 0; c < 3; ++c) {
          // The two axes across component c: for c = 0 they are y and z.
          const int a = (c + 1) % 3, b = (c + 2) % 3;
          const bool face = q[a] == 0 || q[a] == last || q[b] == 0 || q[b] == last;
          // Bit c marks component c as conducting. The plate's value 3 sets x and y; in its slot
          // at y = (4 + 9) / 2 = 6 the value 2 leaves x free.
          const bool conductor = (g.cells[i].conductor >> c) & 1u;
          // An electric component vanishes on both the low and high faces of its two cross axes,
          // and also at the last index along its own axis.
          if (face || q[c] == last || conductor) {
            EXPECT_EQ(state[i].electricA[c] + state[i].electricB[c], 0.0f) << x << y << z << c;
            for (uint32_t m = 0; m < g.poles; ++m) EXPECT_EQ(debye.polarization[i][m][c], 0.0);
          }
          // Magnetic components are held at zero only at the upper end of the cross axes; index 0
          // is not checked.
          if (q[a] == last || q[b] == last) {
            EXPECT_EQ(state[i].magneticA[c] + state[i].magneticB[c], 0.0f) << x << y << z << c;
          }
        }
      }
}

// Isotropic tensors (permittivity, conductivity, a pole's susceptibility) make the semi-implicit
// tensor step the per-edge update of the edge values they imply.
TEST(StepVolumeCpu, IsotropicTensorsStepAsTheirEdgeMaterial) {
  struct Case {
    const char* name;
    bool conductivity;
    bool pole;
    bool local;  // the pole as a local relaxation term of every cell
  };
  const Case cases[] = {
      {"permittivity", false, false, false},
      {"permittivity and conductivity", true, false, false},
      {"permittivity, conductivity and a susceptibility", true, true, false},
      {"permittivity and local relaxation", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid tensors = cubeGrid(12, 3);
    tensors.cpml = true;
    if (c.pole) {
      tensors.poles = 1;
      tensors.tau[0] = 0.15f;
    }
    tensors.setPermittivityTensors(std::vector<CellTensor>(tensors.cells.size(), isotropicTensor(2.5)));
    std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
    if (c.pole) chi[0].assign(tensors.cells.size(), isotropicTensor(1.5));
    std::vector<CellTensor> sigma;
    if (c.conductivity) sigma.assign(tensors.cells.size(), isotropicTensor(0.04));
    tensors.setPassiveTensors(sigma, chi);
    // Set before the copy below, so both grids get the same per-edge loss when no conductivity
    // tensor is given.
    if (!c.conductivity)
      for (VolumeCellMaterial& m : tensors.cells) m.sigma = {0.04f, 0.02f, 0.0f};
    // Copied after the tensors are set, so the cells keep their edge values; clearing the tensors
    // then leaves those alone to drive the step.
    VolumeGrid plain = tensors;
    plain.tensors.clear();
    plain.conductivity.clear();
    plain.debye = {};
    // Only the tensor grid gets local terms. The plain one expresses the same relaxation as an
    // ordinary pole, with strength 1.5 and time 0.15 on every edge.
    if (c.local) {
      LocalRelaxationPole pole;
      pole.susceptibility = isotropicTensor(1.5);
      pole.tauNs = 0.15;
      for (uint64_t i = 0; i < tensors.cells.size(); ++i) tensors.local.push_back({i, {pole}});
      plain.poles = 1;
      plain.tau[0] = 0.15f;
      for (VolumeCellMaterial& m : plain.cells) m.debye[0] = {1.5f, 1.5f, 1.5f};
    }
    const std::vector<VolumeValue> start = randomVolumeState(plain, 6);
    // Both runs take steps 1 to 6 from one start. Sums of the parts are compared, not the parts,
    // because the tensor solve merges them.
    const StateDifference d = stateDifference(referenceSteps(plain, start, 1, 6),
                                              referenceSteps(tensors, start, 1, 6), false);
    EXPECT_LT(d.electric, 1e-6);
    EXPECT_LT(d.magnetic, 1e-6);
  }
}

// A failed tensor solve repeats from the same memories: the absorber's recursion values are
// kept only when the whole step succeeds.
TEST(StepVolumeCpu, AFailedTensorSolveLeavesTheMemoriesAsTheyWere) {
  VolumeGrid g = cubeGrid(12, 3);
  g.cpml = true;
  setUniformTensors(g, {2.0, 2.0, 2.0, 0.2, 0.0, 0.1});
  std::vector<VolumeValue> state = randomVolumeState(g, 8);
  std::vector<VolumeCpmlMemory> cpml;
  VolumeDebyeMemory debye;
  // A successful step first, so the CPML memory is sized and the later comparison has contents to
  // check.
  state = stepVolumeCpu(g, state, 1, &cpml, &debye);
  const std::vector<VolumeCpmlMemory> before = cpml;
  // x = 1 lies inside the 3-cell absorber but off the boundary face, so the NaN sits where the
  // absorber's recursion works.
  state[cellIndex(g, 1, 6, 6)].electricA[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(messageOf([&] { stepVolumeCpu(g, state, 2, &cpml, &debye); }),
            "Invalid tensor forcing or diagonal loss");
  // Stops the test on a size mismatch, since the loop indexes both vectors.
  ASSERT_EQ(cpml.size(), before.size());
  for (size_t i = 0; i < cpml.size(); ++i) {
    // Compares bytes, so even a change in the sign of a zero would count.
    EXPECT_EQ(std::memcmp(&cpml[i], &before[i], sizeof(VolumeCpmlMemory)), 0) << i;
  }
}

}  // namespace
}  // namespace pelk
