#pragma once
// The volume stepper's CPU engine (volume_engine/cpu_engine.hpp) with what the stepper keeps
// beside it: its sample slots, the orders of its gathers and the copies of its field that the
// drawing reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <span>
#include <deque>
#include <vector>

#include "platform/gl/gl_objects.hpp"
#include "solver/volume_sample_formulas.hpp"
#include "solver/volume_stepper_records.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {

struct VolumeStepper;

// The order in which the CPU engine's gather visits a set of sample points, and where each
// point falls on the lattice, in that order.
struct VolumeGatherOrder {
  std::vector<VolumePoint> points;
  std::vector<uint32_t> order;
  std::vector<GatherPlacement> placements;
};

struct VolumeCpuStepper {
  VolumeCpuEngine cpu;
  bool configured = false;
  std::array<std::vector<VolumePoint>, 2> samples;  // the readback slots
  // The last sets gathered; a deque, so that a set's order stays where it is while others are
  // placed.
  std::deque<VolumeGatherOrder> gatherOrders;
  // The drawing's copies: the electric totals as part A (part B stays zero) and material A.
  std::array<GlTexture, 2> fieldTextures;
  GlTexture materialTexture;
  uint64_t uploadedRevision = 0;  // the field revision the copies hold
  // The placed image: the visible field sprites coloured on the processor (index and signed
  // opacity each), drawn by a vertex stage that only places them.
  GlProgram spriteListShaders;
  GlBuffer spriteList;
  uint64_t spriteListCapacity = 0;  // records
  uint32_t spriteListCount = 0;
  VolumeSpriteKey spriteListKey;
  bool spriteListReady = false;
};

// The operations of the stepper (solver/volume_stepper.hpp) on this engine; `s` gives the grid,
// the step count and the worker pool.
bool volumeEngineConfigured(const VolumeCpuStepper& e);
void admitVolumeEngine(const VolumeCpuStepper& e, const VolumeStepper& s, const VolumeGrid& grid);
// The engine's host arrays, which the budget counts as held.
uint64_t volumeEngineHostBytes(const VolumeCpuStepper& e, const VolumeGrid& grid);
// Builds the engine from `configured`, the grid with its cell lists, then keeps `s.grid` without
// them.
void buildVolumeEngine(VolumeCpuStepper& e, VolumeStepper& s, const VolumeGrid& configured,
                       const std::stop_token& stop);
void dropVolumeEngine(VolumeCpuStepper& e);
void clearVolumeEngine(VolumeCpuStepper& e, const VolumeStepper& s);
// Advances `count` steps and counts them on `s`.
void stepVolumeEngine(VolumeCpuStepper& e, VolumeStepper& s, uint32_t count);
std::vector<VolumeValue> readVolumeEngine(const VolumeCpuStepper& e, const VolumeStepper& s);
void resetVolumeEngine(VolumeCpuStepper& e, const VolumeStepper& s,
                       const std::vector<VolumeValue>& state,
                       const std::vector<VolumeValue>* cpmlState);
void addVolumeEngineMemory(const VolumeCpuStepper& e, VolumeStepperMemory& m);
void submitVolumeField(VolumeCpuStepper& e, const VolumeStepper& s,
                       const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot);
std::vector<VolumePoint> collectVolumeField(VolumeCpuStepper& e, const VolumeStepper& s,
                                            size_t count, uint32_t slot);
void sampleVolumeFields(VolumeCpuStepper& e, const VolumeStepper& s,
                        const std::vector<VolumePoint>& points, VolumeFieldSamples& out);
bool sampleVolumeFieldSets(VolumeCpuStepper& e, const VolumeStepper& s,
                           std::span<const VolumeSampleSet> sets);
void sampleVolumeComponents(VolumeCpuStepper& e, const VolumeStepper& s,
                            const std::vector<VolumePoint>& points,
                            const std::vector<uint8_t>& electric,
                            const std::vector<uint8_t>& magnetic, VolumeComponentSamples& out);
std::vector<double> sampleVolumeSourceFields(VolumeCpuStepper& e, const VolumeStepper& s);

// The drawing's copies of the field, unless they already hold this revision (volume_view.cpp).
void uploadCpuFieldTextures(VolumeCpuStepper& e, const VolumeStepper& s);
// The placed sprites coloured from the field under these settings, unless already made from
// this field with these settings.
void prepareCpuSprites(VolumeCpuStepper& e, const VolumeStepper& s, float scale,
                       int32_t component, int32_t spritesPerAxis);

}  // namespace pelk
