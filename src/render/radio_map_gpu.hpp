#pragma once
// The renderer's state of the progressive 3D radio map: build flags and progress, the work list,
// the volumes of the coarse and fine passes and the GPU objects of the build, the probes and the
// compositing pass.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_objects.hpp"
#include "radio/radio_map_key.hpp"
#include "radio/radio_map_settings.hpp"
#include "render/compute_engine.hpp"
#include "render/coverage_slice.hpp"
#include "render/radio_map_build.hpp"
#include "render/radio_map_probes.hpp"
#include "render/scene_section.hpp"

namespace pelk {

struct RadioMapCpuBuild;  // radio_map_cells.hpp

// Bindings of the radio map shaders (D3D slots kept as GL binding numbers).
constexpr unsigned kRadioMapViewBinding = 4;     // uniform block of radio_map_view.glsl
constexpr unsigned kRadioMapFirstTextureUnit = 7;  // t7..t11 of the compositing pass
constexpr unsigned kRadioMapSceneDepthUnit = 9;
constexpr unsigned kRadioMapLayerUnit = 12;  // the layer that Upsample blends over the scene
constexpr unsigned kRadioMapLayerImage = 0;  // the layer that MarchLayer writes

// What the compositing pass reads of the view settings, which live above the renderer.
struct RadioMapView {
  RadioMapSettings settings;
  float coverageLowDbm = -95.0f;
  float coverageHighDbm = -30.0f;
  SceneSection section = SceneSection::off;
  float sectionPosition = 0.5f;
  int32_t palette = 0;  // coverage palette preference 0..2
};

// The layer block of the map's compositing in a scene of width x height pixels: 1 (a ray per
// pixel) with the full scene passes; with the reduced ones as many pixels a side as keep the
// rays near kReducedRadioMapRays, at most kMaxRadioMapLayerBlock. A software rasterizer marches
// a few hundred samples per ray, so a ray per pixel takes most of a second a frame.
constexpr int kReducedRadioMapRays = 10000;
constexpr int kMaxRadioMapLayerBlock = 8;
int radioMapLayerBlock(int width, int height, bool reducedPasses);

// std140 twin of RadioMapViewConstants in shaders/radio_map_view.glsl.
struct RadioMapViewConstants {
  std::array<float, 16> inverseViewProjection{};  // row-vector convention, rows in order
  std::array<float, 4> gridLow{};
  std::array<float, 4> gridHigh{};
  float opacity = 0.0f;
  float minimumDbm = 0.0f;
  float coverageLow = 0.0f;
  float coverageRange = 0.0f;
  float section = 0.0f;
  float sectionPosition = 0.0f;
  float palette = 0.0f;
  float complete = 0.0f;
  std::array<float, 8> zeros0{};
  float display = 0.0f;
  float thresholdDbm = 0.0f;
  float layerBlock = 1.0f;  // scene pixels per layer pixel side
  float zero1 = 0.0f;
  float packed = 0.0f;
  float cellSteps = 0.0f;  // render stage 4: one step per crossed cell
  std::array<float, 2> zeros2{};
};
static_assert(sizeof(RadioMapViewConstants) == 192);
static_assert(offsetof(RadioMapViewConstants, opacity) == 96);
static_assert(offsetof(RadioMapViewConstants, display) == 160);
static_assert(offsetof(RadioMapViewConstants, layerBlock) == 168);
static_assert(offsetof(RadioMapViewConstants, packed) == 176);

// std140 twin of MapConstants in shaders/radio_map_kernel.glsl.
struct RadioMapConstants {
  uint32_t cellsX = 0, cellsY = 0, cellsZ = 0;
  uint32_t firstCell = 0;
  float lowX = 0.0f, lowY = 0.0f, lowZ = 0.0f;
  uint32_t tileCount = 0;
  float highX = 0.0f, highY = 0.0f, highZ = 0.0f;
  uint32_t itemKind = 0;
  float refine = 0.0f;
  float spreadThresholdDb = 3.0f;
  float indirect = 0.0f;
  float packed = 0.0f;
  float focusLowX = 0.0f, focusLowY = 0.0f;
  float zero0 = 0.0f;
  float focusRegion = 0.0f;
  float focusHighX = 0.0f, focusHighY = 0.0f;
  float zero1 = 0.0f, zero2 = 0.0f;
};
static_assert(sizeof(RadioMapConstants) == 96);
static_assert(offsetof(RadioMapConstants, refine) == 48);
static_assert(offsetof(RadioMapConstants, focusRegion) == 76);

// A value volume with its companion flag volume (packed) or one four-float volume.
struct RadioMapVolume {
  GlTexture value;
  GlTexture flags;  // packed format only
};

// One probe copy: the 2 x 2 x 2 cells of a value (and flag) volume in a pixel-pack buffer.
struct RadioMapProbeStaging {
  GlBuffer values;
  GlBuffer flags;
  GlFormat format = GlFormat::r32f;
};

struct RadioMapProbeSlot {
  RadioMapProbeStaging fine;
  RadioMapProbeStaging coarse;
  GlFence done;
  RadioMapCellBox fineBox;
  RadioMapCellBox coarseBox;
  std::array<float, 3> point{};
  uint64_t resetCount = 0;
  std::string buildKey;  // of the map the copy was taken from
  bool active = false;
  bool wantsCoarse = false;
  std::int64_t submittedNs = 0;  // monotonicNanoseconds
};

constexpr std::size_t kRadioMapProbeSlots = 3;

struct RadioMapProbeState {
  std::array<RadioMapProbeSlot, kRadioMapProbeSlots> slots;
  bool hasRequest = false;
  std::array<float, 3> point{};
  bool resultAvailable = false;
  RadioMapProbeResult result;
  int64_t submittedProgress = -1;
  int32_t submittedPhase = -1;
  bool pending = false;
  uint64_t submissions = 0;
  uint64_t completions = 0;
  uint64_t discards = 0;
  double totalLatencyMs = 0.0;
  double longestLatencyMs = 0.0;
};

struct RadioMapStatistics {
  uint64_t volumeCreations = 0;
  uint64_t volumeReuses = 0;
  uint64_t resets = 0;
  uint64_t frames = 0;
  uint64_t blockUploads = 0;
  uint64_t patternUploads = 0;
  uint32_t mostItems = 0;
  double longestCpuMs = 0.0;
};

// The status text while the driver still builds the map's kernel.
inline constexpr const char* kRadioMapPreparingStatus = "Preparing";

struct RadioMapState {
  std::string buildKey;
  RadioMapFingerprint previousFingerprint{};
  bool fingerprintValid = false;
  std::array<uint64_t, 5> laneChanges{};

  std::string status;  // empty while the build is healthy
  bool setUp = false;
  bool stale = false;  // a batch of another key may still be writing the volumes
  bool previewReady = false;
  bool complete = false;
  bool gpuBusy = false;
  bool finePhase = false;
  bool passComplete = false;
  bool batchSubmitted = false;
  bool preparing = false;  // waiting for the driver to build the kernel

  int32_t cellsDone = 0;
  int32_t cellsTotal = 0;
  RadioMapGrid fineGrid;
  RadioMapGrid coarseGrid;
  std::vector<RadioMapWorkItem> workList;
  uint64_t nextItem = 0;
  uint32_t passCellsDone = 0;
  uint32_t tile = kRadioMapStartTile;
  uint64_t resetCount = 0;

  int32_t propagationStage = kDefaultPropagationStage;
  MapWorkMode workMode = kDefaultMapWorkMode;
  bool packed = false;
  int volumesPrepared = 0;  // steps of prepareRadioMapVolumes done for the build

  RadioMapVolume fine;
  RadioMapVolume coarse;
  GlProgram buildProgram;
  GlProgram referenceProgram;
  bool buildProgramChecked = false;  // built and its link status read
  bool referenceProgramChecked = false;
  const GlProgram* kernel = nullptr;  // the one this build uses
  GlBuffer mapConstants;
  GlBuffer workingTile;
  GlBuffer geometryBounds;         // rebuilt at every setup
  GlBuffer geometryConfiguration;  // created once
  GlBuffer activeCells;            // indirect work only, created once
  GlBuffer dispatchArguments;      // active-cell count, then the three group counts
  PropagationConstants block;      // built at setup, edited per item
  PropagationConstants lastUpload;  // what the GPU holds
  GlFence batchDone;
  GlQuery batchStart;
  GlQuery batchEnd;
  std::int64_t lastMemoryQueryNs = 0;  // monotonicNanoseconds; 0 before the first query
  GlBuffer viewConstants;
  GlProgram viewProgram;
  GlProgram layerProgram;
  GlProgram upsampleProgram;
  GlBlendState compositing;
  GlTexture layer;  // the coarser picture of a layer block above 1, premultiplied

  RadioMapProbeStaging syncStaging;
  RadioMapProbeState probe;
  RadioMapStatistics statistics;

  // CPU engine (radio_map_cpu.cpp): the build in the workers' hands.
  CpuWorkGeneration cpuGeneration;
  std::shared_ptr<RadioMapCpuBuild> cpuBuild;
};

// A number that changes with everything the map shows of this project and settings (every write
// of its volumes, a reset, its status), or 0 while the map changes by itself: set up for other
// contents, building, waiting for a batch or for its kernel.
uint64_t radioMapRestingVersion(const RadioMapState& map, const Project& project,
                                const RadioMapSettings& settings);

// The formats of a build: packed when render stage 1 is on (RGBA8 images are core in GL 4.5).
GlFormat radioMapValueFormat(bool packed);
bool radioMapTextureMatches(const GlTexture& texture, const RadioMapGrid& grid, GlFormat format);

// The probe's cell box as a GL texel box.
GlTextureBox radioMapProbeTexels(const RadioMapCellBox& box);

}  // namespace pelk
