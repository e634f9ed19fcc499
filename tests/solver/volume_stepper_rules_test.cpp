/*
 * Pins down the rules a volume stepper follows around the field update itself: how pole textures
 * are laid out, how much memory a grid asks for, what attaching, moving and clearing do to the
 * engine, and which kernel a grid gets. The planning, budget and kernel functions are called
 * directly with tables of inputs and exact answers. The stepper tests pass a null context, so
 * their field steps run on the CPU engine; the order there is attach, configure, reset or step,
 * then read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "message_of.hpp"
#include "solver/volume_gl_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"

namespace pelk {
namespace {

// The poles' copies of the grid are laid end to end along the shortest axis: 40 cells and 8 poles
// give 320. The product may reach 2048 but not pass it, so 256 x 8 is accepted and 260 x 8 = 2080
// is refused. Zero poles leave the size unchanged and report axis 0.
TEST(PlanPoleAtlas, PolesStackOnTheSmallestAxisWithinTheTextureLimit) {
  struct Case {
    std::array<int32_t, 3> size;
    uint32_t poles;
    std::array<int32_t, 3> atlas;
    uint32_t axis;
    const char* refusal;
  };
  constexpr const char* kCapacity =
      "invalid: This dispersive field exceeds the texture capacity. Shorten the smallest region "
      "dimension or reduce Grid resolution.";
  const Case cases[] = {
      {{100, 40, 60}, 8, {100, 320, 60}, 1, ""},
      {{300, 400, 256}, 8, {300, 400, 2048}, 2, ""},
      {{300, 400, 260}, 8, {}, 0, kCapacity},
      {{50, 50, 50}, 3, {150, 50, 50}, 0, ""},  // equal sizes: the first of them
      {{70, 50, 50}, 2, {70, 100, 50}, 1, ""},
      {{20, 30, 40}, 0, {20, 30, 40}, 0, ""},
      {{20, 30, 40}, 9, {}, 0, "invalid: Invalid volume pole atlas"},
      {{20, 0, 40}, 1, {}, 0, "invalid: Invalid volume pole atlas"},
      {{20, 2049, 40}, 1, {}, 0, "invalid: Invalid volume pole atlas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.size) + " " + std::to_string(c.poles));
    PoleAtlas a;
    EXPECT_EQ(refusalOf([&] { a = planPoleAtlas(c.size, c.poles); }), c.refusal);
    // A refused plan throws before a is assigned, so there is no atlas to compare in such a row.
    if (*c.refusal != '\0') continue;
    EXPECT_EQ(a.atlas, c.atlas);
    EXPECT_EQ(a.axis, c.axis);
    EXPECT_EQ(a.size, c.size);
  }
}

// The need is cells times a per-cell rate, plus the local term's own bytes, plus a fixed 33554432.
// The plain row gives 1728 x 96 + 33554432 = 33720320. Features raise the rate: two poles add 64
// and one pole adds 32, and the last row reaches 608 a cell plus 1536 bytes.
TEST(VolumeStepperBudget, TheFootprintFollowsTheTexturesAGridNeeds) {
  struct Case {
    const char* name;
    std::function<void(VolumeGrid&)> change;
    uint64_t perCell;
    uint64_t localBytes;
  };
  const Case cases[] = {
      {"plain", [](VolumeGrid&) {}, 96, 0},
      {"CPML", [](VolumeGrid& g) { g.cpml = true; }, 160, 0},
      {"two poles", [](VolumeGrid& g) {
         g.cpml = true;
         addDebyeBlock(g, {4, 4, 4}, {6, 6, 6});
       }, 160 + 64, 0},
      {"tensors and a local term", [](VolumeGrid& g) {
         g.cpml = true;
         g.poles = 1;
         g.tau[0] = 0.1f;
         g.tensors.assign(g.cells.size(), CellTensor{});
         g.local = {LocalRelaxationCell{100, {LocalRelaxationPole{}, LocalRelaxationPole{}}}};
       }, 160 + 32 + 96 + 320, 2 * 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = cubeGrid(12, 3);
    c.change(g);
    EXPECT_EQ(volumeStepperNeededBytes(g), 12 * 12 * 12 * c.perCell + c.localBytes + 33554432);
  }
}

// The limit is 0.8 x (budget - usage + held), and reaching it exactly is still accepted: 800 of
// 1000 passes, 801 does not. The values are unsigned, so a usage of 900 against a budget of 500
// has to count as zero free bytes instead of wrapping round to a huge number.
TEST(VolumeStepperBudget, RefusesBeyondEightyPercentOfWhatIsFreeAndHeld) {
  struct Case {
    uint64_t needed, budget, usage, held;
    bool refused;
  };
  const Case cases[] = {
      {800, 1000, 0, 0, false},
      {801, 1000, 0, 0, true},
      {800, 1500, 500, 0, false},
      {800, 500, 500, 1000, false},  // the solver's own textures are given back
      {1, 500, 900, 0, true},        // usage above the budget leaves nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exceedsVolumeMemory(c.needed, c.budget, c.usage, c.held), c.refused)
        << c.needed << " " << c.budget << " " << c.usage << " " << c.held;
  }
}

// Four channels of four bytes make 16, four of one byte make 4. Another format throws, so it
// cannot enter the memory total with a guessed size.
TEST(VolumeStepperBudget, OnlyTheSolversFormatsAreAccounted) {
  EXPECT_EQ(texelBytes(GlFormat::rgba32f), 16u);
  EXPECT_EQ(texelBytes(GlFormat::rgba8), 4u);
  EXPECT_EQ(messageOf([] { (void)texelBytes(GlFormat::depth32f); }),
            "Unaccounted volume texture format");
}

// The App attaches a stepper before each use: the engine it already holds keeps what it built,
// another engine starts unconfigured, and a refused grid leaves the stepper as it was.
TEST(VolumeStepperAttach, TheSameEngineKeepsItsBuildAndAnotherStartsUnconfigured) {
  const VolumeGrid g = cubeGrid(16, 0);
  VolumeStepper s;
  EXPECT_EQ(volumeStepperEngine(s), ComputeEngine::gpu);
  s.attach(nullptr, ComputeEngine::cpu);
  s.configure(g);
  std::vector<VolumeValue> state(g.cells.size());
  // The field must not be zero, or an engine built anew would read back the same as the stepped
  // one.
  state[cellIndex(g, 8, 8, 8)].electricA = {0.0f, 0.0f, 1.0f};
  s.reset(state, nullptr);
  s.step(3);
  const std::vector<VolumeValue> stepped = s.read();
  s.attach(nullptr, ComputeEngine::cpu);
  ASSERT_TRUE(s.configured());
  EXPECT_EQ(unequalCells(s.read(), stepped), 0u);
  EXPECT_NE(volumeCpuEngine(s), nullptr);
  // Changing the engine drops the CPU engine at once, but the stepper's grid member stays, which
  // is why its size can still be compared below.
  s.attach(nullptr, ComputeEngine::gpu);
  EXPECT_EQ(volumeStepperEngine(s), ComputeEngine::gpu);
  EXPECT_FALSE(s.configured());
  EXPECT_EQ(volumeCpuEngine(s), nullptr);
  // The refused grid has 18 cells a side against 16, so a configure that stored its grid before
  // checking the attachment would show in the size.
  EXPECT_EQ(messageOf([&] { s.configure(cubeGrid(18, 4)); }), "Volume GPU is not attached");
  EXPECT_EQ(s.grid.size, g.size);
}

// A stepper that holds no engine, new or moved from, reads as an unattached GL engine: nothing
// configured, every use refused with the unconfigured stepper's sentence, and no memory held;
// the stepper it moved to goes on with the engine and its field.
TEST(VolumeStepperAttach, AStepperWithoutEngineReadsAsAnUnattachedOne) {
  const VolumeGrid g = cubeGrid(16, 0);
  VolumeStepper fresh;
  VolumeStepper built;
  built.attach(nullptr, ComputeEngine::cpu);
  built.configure(g);
  built.step(2);
  const std::vector<VolumeValue> stepped = built.read();
  VolumeStepper taken = std::move(built);
  EXPECT_EQ(volumeStepperEngine(taken), ComputeEngine::cpu);
  EXPECT_EQ(unequalCells(taken.read(), stepped), 0u);
  // Reading built after the move is deliberate: a moved-from stepper has to give the same defined
  // answers as a new one.
  for (VolumeStepper* s : {&fresh, &built}) {
    SCOPED_TRACE(s == &fresh ? "new" : "moved from");
    EXPECT_FALSE(s->configured());
    EXPECT_EQ(volumeStepperEngine(*s), ComputeEngine::gpu);
    EXPECT_EQ(volumeCpuEngine(*s), nullptr);
    const VolumeStepperMemory m = s->memoryUsage();
    EXPECT_EQ(m.textures.bytes + m.tensor.bytes + m.buffers.bytes + m.readback.bytes, 0u);
    EXPECT_EQ(messageOf([&] { s->step(1); }), "Volume GPU not configured");
    EXPECT_EQ(messageOf([&] { (void)s->read(); }), "Volume GPU not configured");
    // The two sampling calls refuse with their own sentence, not the one that step and read give.
    EXPECT_EQ(messageOf([&] { (void)s->collectField(1, 0); }), "Invalid volume sample request");
    EXPECT_EQ(messageOf([&] { (void)s->sampleElectric({{0.05f, 0.05f, 0.05f}}); }),
              "Invalid volume sample request");
    EXPECT_EQ(messageOf([&] { s->configure(g); }), "Volume GPU is not attached");
    // Clearing without an engine must be accepted and change nothing.
    s->clear();
    EXPECT_FALSE(s->configured());
  }
}

// Once built, the CPU engine holds what it needs of the per-cell lists: the stepper keeps its grid
// without them, whether it copied the grid or took it, and steps as an engine built from the
// whole grid does, bit for bit.
TEST(VolumeStepperGrid, TheCpuEngineKeepsItsGridWithoutTheCellLists) {
  constexpr uint32_t kSteps = 5;
  for (const VolumeCase& c : volumeFeatureCases()) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    const std::vector<VolumeValue> start = randomVolumeState(g, 11);
    // The expected field comes from an engine driven directly with the full grid and no worker
    // pool, counting from step 0 as a stepper does after its reset.
    VolumeCpuEngine whole = makeVolumeCpuEngine(g, nullptr);
    loadVolumeCpuEngine(whole, start, nullptr);
    stepVolumeCpuEngine(whole, g, 0, kSteps);
    const std::vector<VolumeValue> expected = readVolumeCpuEngine(whole);
    // One stepper gets an lvalue and the other an rvalue, so both ways of handing over a grid are
    // covered while g stays whole for the checks.
    VolumeGrid taken = g;
    VolumeStepper copied, moved;
    copied.attach(nullptr, ComputeEngine::cpu);
    moved.attach(nullptr, ComputeEngine::cpu);
    copied.configure(g);
    moved.configure(std::move(taken));
    EXPECT_EQ(g.cells.size(), volumeCellCount(g));  // the caller's grid keeps its lists
    for (VolumeStepper* s : {&copied, &moved}) {
      EXPECT_TRUE(s->grid.cells.empty() && s->grid.tensors.empty() &&
                  s->grid.conductivity.empty());
      for (const std::vector<CellTensor>& pole : s->grid.debye) EXPECT_TRUE(pole.empty());
      EXPECT_EQ(s->grid.size, g.size);
      // The local relaxation cells are not dropped with the other lists.
      EXPECT_EQ(s->grid.local.size(), g.local.size());
      s->reset(start, nullptr);
      s->step(kSteps);
      EXPECT_EQ(unequalCells(s->read(), expected), 0u);
    }
  }
}

// Plane-wave light takes precedence over periodicity: the sheet on a periodic grid gets
// planeStepE, not mixedStepE. One periodic axis is enough for the mixed kernel.
TEST(VolumeKernelChoice, EachGridRunsTheKernelWithTheFewestFeaturesItNeeds) {
  struct Case {
    const char* name;
    VolumeGrid (*grid)();
    VolumeKernel pair;
    std::optional<VolumeCacheKernel> cache;  // none: the cache has no such kernel
  };
  const Case cases[] = {
      {"closed vacuum box", [] { return cubeGrid(16, 0); }, VolumeKernel::stepE,
       VolumeCacheKernel::stepE},
      {"periodic x",
       [] {
         VolumeGrid g = cubeGrid(16, 4);
         // The axes are a bit mask; bit 0 is x.
         g.periodicAxes = 1;
         return g;
       },
       VolumeKernel::mixedStepE, VolumeCacheKernel::mixedStepE},
      {"periodic on every axis", [] { return cubeGrid(16, 0, true); }, VolumeKernel::mixedStepE,
       VolumeCacheKernel::mixedStepE},
      {"closed plane-wave box", litScatterer, VolumeKernel::planeStepE,
       VolumeCacheKernel::planeStepE},
      {"plane-wave sheet on a periodic grid", [] { return sheetLit({8, 8, 30}, 2, 6.5); },
       VolumeKernel::planeStepE, VolumeCacheKernel::planeStepE},
      {"adiabatic absorber",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.adiabatic = 1.0f;
         return g;
       },
       VolumeKernel::adiabaticStepE, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    EXPECT_EQ(volumeKernelPair(g), c.pair);
    if (c.cache)
      EXPECT_EQ(volumeCacheKernel(g), *c.cache);
    else
      EXPECT_THROW(volumeCacheKernel(g), std::logic_error);
  }
  VolumeGrid both = litScatterer();  // refused by the grid's validation
  // No single kernel covers plane-wave light together with the adiabatic absorber, so the choice
  // throws rather than leave one of them out.
  both.adiabatic = 1.0f;
  EXPECT_THROW(volumeKernelPair(both), std::logic_error);
}

}  // namespace
}  // namespace pelk
