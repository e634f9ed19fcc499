#pragma once
// Everything the application keeps of the local 3D study around one emitter: the build task, the
// built scene with the project it came from, the steppers of the live field and the movie, one
// record per study with its panel's state, and the window's view settings. Interface thread only;
// the build task hands its scene back through `construction`.
//
// What runs (the build task, the studies with their solves and jobs, the step batches, the
// movie's encoder) is held through pointers to records declared here and defined in their own
// headers, which only the code that runs or shows them includes; the record creates them all,
// so none is ever null.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/curved_study_state.hpp"
#include "app/exchange_study_state.hpp"
#include "app/feedback_study_state.hpp"
#include "app/radiation_study_state.hpp"
#include "app/source_coupling_state.hpp"
#include "app/step_pacer.hpp"
#include "app/volume_accuracy_state.hpp"
#include "app/volume_scattering_state.hpp"
#include "model/project.hpp"
#include "render/gpu_profiler.hpp"
#include "solver/far_field_transform.hpp"
#include "solver/volume_stepper.hpp"
#include "studies/exchange_slice.hpp"
#include "volume/field_component.hpp"
#include "volume/volume_grid_budget.hpp"
#include "volume/volume_scene.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

struct ExchangeSliceJob;        // studies/exchange_jobs.hpp
struct LiveFieldBatch;          // app/live_field_batch.hpp
struct ScatteringStudy;         // studies/scattering_study.hpp
struct StudyBatch;              // app/study_batch.hpp
struct VolumeConstruction;      // app/volume_construction.hpp
struct VolumeMovieJob;          // app/volume_movie_job.hpp

// Steps of one per-frame batch on a grid of `cells` cells: about 2,097,152 cell updates, never
// more than `limit` and never fewer than one.
uint32_t stepsPerFrame(uint64_t cells, uint32_t limit);

// Simulated time of a stepper, ns.
double volumeTime(uint64_t stepCount, float dt);

// Keeps the scene's cell records as runs (packVolumeSceneCells, or the runs given, packed off the
// frame) and frees the list on the shared pool: freeing a large one would hold the frame up.
void packSceneCells(VolumeScene& scene, std::optional<VolumeCellRuns> packed = std::nullopt);

// Steps of this frame: never more than stepsPerFrame(cells, limit), and no more than fit
// `budgetSeconds` at the measured cost. A step that costs more than the budget runs every few
// frames (0 in between); the first batch is one step, to measure it.
uint32_t pacedSteps(StepPacer& pacer, uint64_t cells, uint32_t limit, double budgetSeconds);
void recordStepBatch(StepPacer& pacer, uint32_t steps, double seconds);
// Steps of a study's frame: as many as fit `budgetSeconds` at the measured cost, 1 to `limit`;
// the first batch is one step, to measure it. Unlike the live field, a study is not held to the
// cell budget: one step a frame would leave a large grid's study waiting on the interface frames.
uint32_t studySteps(const StepPacer& pacer, uint32_t limit, double budgetSeconds);

// Whether the host and video memory can take the grid of `plan`: throws the sentence that tells
// the user what to reduce. `availableHost` 0 means unknown, an invalid `video` unavailable; each
// skips its test.
void checkVolumeBuildMemory(const VolumeGridPlan& plan, uint64_t availableHost,
                            const VideoMemoryInfo& video);

// What the local volume's movie shows of its stepper: the orbit, the colour scale and the field
// component of the window's image when the export began.
struct VolumeMovieView {
  float yaw = 0.0f;    // rad
  float pitch = 0.0f;  // rad
  float contrast = 1.0f;
  FieldComponent component = FieldComponent::ez;
};

// Which handle of the local region the plan's drag moves.
enum class RegionDrag : int32_t { none, centre, size };

// The edited settings are `App::volumeSettings` and the window's open flag `App::local3DOpen`:
// both are saved with the workspace and the layout.
// The plan's corner colours of the combined field's shown section, kept while their key (the
// slice held, its look and the view's) stays.
struct SliceColourCache {
  uint64_t key = 0;
  std::vector<uint32_t> corners;
  uint64_t computed = 0;  // times the colours were worked out
};

struct LocalVolumeState {
  LocalVolumeState();
  // A build still running is asked to stop before its future waits for it.
  ~LocalVolumeState();
  LocalVolumeState(const LocalVolumeState&) = delete;
  LocalVolumeState& operator=(const LocalVolumeState&) = delete;

  VideoMemoryInfo gpuMemory;        // last queried for the window's memory lines
  double gpuMemoryRefreshTime = 0;  // s of interface time: query again from then
  VolumeStudySettings builtSettings;  // what `scene` was built with
  std::unique_ptr<VolumeConstruction> construction;
  std::stop_source constructionStop;
  bool constructing = false;
  VolumeAccuracyState accuracy;  // the grid and pulse comparisons and their sections
  VolumeScene scene;
  Project sceneProject;  // what `scene` was, or is being, built from
  VolumeStepper liveStepper;
  VolumeStepper exportStepper;  // the local-volume movie's stepper
  // A built field's CPU engine while its set-up runs on `liveBatch`, off the frame, and the
  // scene's cell records that it packs there too.
  VolumeStepper preparedStepper;
  VolumeCellRuns preparedCellRuns;
  bool preparingLiveField = false;
  // The live field's running steps on the CPU engine (or the set-up above); declared after the
  // steppers and the scene so that it is stopped and joined before they go.
  std::unique_ptr<LiveFieldBatch> liveBatch;
  bool liveBatchAfterImage = false;  // the window starts the next batch after its image
  FarFieldTransform farField;
  RadiationStudyState radiationStudy;
  std::unique_ptr<ScatteringStudy> scattering;
  CurvedStudyState curvedStudy;
  ExchangeStudyState exchangeStudy;
  // The combined field of the coupled regions and its sampling job.
  std::optional<ExchangeSlice> slice;
  std::unique_ptr<ExchangeSliceJob> sliceJob;
  ExchangeSliceSettings sliceSettings;
  // The project JSON a restored slice was computed for; empty for one sampled in this session.
  std::string sliceIdentity;
  // Changes whenever `slice` is replaced or dropped: the views keep their pictures meanwhile.
  uint64_t sliceRevision = 0;
  SliceColourCache planSliceColours;
  ScatteringStudyState scatteringStudy;
  FeedbackStudyState feedbackStudy;
  SourceCouplingState coupling;  // the current-mode matrix and its section
  ReceivingState receiving;      // the receiving measurement and its section
  bool scrollToTop = false;
  // The movie's encoder and the frame settings it was started with.
  std::unique_ptr<VolumeMovieJob> movie;
  bool exporting = false;
  int32_t movieSeconds = 4;  // 1..30
  float movieEndNs = 4.0f;   // 0.01..100
  VolumeMovieView movieView;  // the window's view, held for the whole movie
  VolumeFieldView movieFieldView = VolumeFieldView::stored;
  double movieTimeStep = 0.0;  // ns, the scene grid's, held at start
  double movieEnd = 0.0;       // ns, held at start
  bool ready = false;    // `scene` is installed and `liveStepper` configured
  bool playing = false;  // the shown field advances each frame
  float viewYaw = 0.75f;    // rad, orbit of the window's image
  float viewPitch = 0.55f;  // rad, -1.3..1.3
  float contrast = 400.0f;
  FieldComponent displayComponent = FieldComponent::ez;
  std::string status;            // the window's status line
  std::string readyStatus;       // shown instead of "Local field ready." by the pending build
  bool revealMaterialAudit = false;  // open the absorber audit and scroll to it next frame

  // The live field of the 3D view; its display switch, snapshot text and message are the App's
  // `liveFieldDisplay`.
  bool liveFieldActive = false;  // built for the current plan and region: stepped and drawn
  bool regionEditInPlan = false;
  RegionDrag regionDragMode = RegionDrag::none;
  int32_t liveFieldFrame = -1;  // interface frame of the last step batch
  VolumeStudySettings regionDragStart;
  std::array<float, 2> regionDragAnchor{};  // plan point where the drag began
  std::array<std::array<float, 2>, 2> regionHandlePoints{};  // screen: centre, corner
  StepPacer pacer;
  bool windowWasOpen = false;  // the Local 3D window was open in the last frame
  // The field image is drawn again only when what it shows changed: drawing it costs more than
  // a step on a software GL device.
  uint64_t installs = 0;  // scenes installed so far
  uint64_t shownImageKey = 0;
  const VolumeStepper* shownField = nullptr;  // the stepper of the last drawn image
  // Where the build's memory checks read the machine's figures.
  uint64_t (*availableMemory)() = availableHostBytes;  // host bytes free now, 0 when unknown
  VideoMemoryInfo (*videoMemory)(const GlContext* device) = queryVideoMemory;
  // The running study's steps on the CPU engine; declared last so that it is stopped and joined
  // before the records and steppers it steps go.
  std::unique_ptr<StudyBatch> studyBatch;
};

}  // namespace pelk
