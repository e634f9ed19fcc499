/*
 * Opens a sample project and arranges the window to suit its mode. The work has two stages:
 * openSample reads and checks the project file and the options into a recipe, and installSample
 * then changes the application. Between them stands the question about unsaved work, which may be
 * answered later, so the second stage owns all it needs. Installation first clears the previous
 * project's studies, then sets a common starting view, and lastly applies what the mode asks for.
 */
#include "app/app_samples.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_exploration.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_wave_field.hpp"
#include "app/app_workspace.hpp"
#include "app/error_report.hpp"
#include "app/exploration_view_state.hpp"
#include "app/sample_recipe.hpp"
#include "app/view_commands.hpp"
#include "files/project_file.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "model/json_numbers.hpp"
#include "radio/radio_map_settings.hpp"
#include "radio/radio_map_settings_json.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

namespace {

// An absent key gives the fallback, but a present value of the wrong kind is not replaced by it: a
// text where a bool is expected throws.
template <typename T>
T option(const nlohmann::json& options, const char* key, T fallback) {
  if (!options.is_object()) return fallback;
  const auto found = options.find(key);
  if (found == options.end()) return fallback;
  // The fallback's type picks the reader, so it must be written with care: 0.0f reads a float,
  // int32_t(0) a whole number.
  if constexpr (std::is_same_v<T, bool>) return found->get<bool>();
  else if constexpr (std::is_same_v<T, int32_t>) return json_numbers::readInt32(*found);
  else return json_numbers::readFloat(*found);
}

// Unlike option, this has no fallback: at() throws when the key is missing, and the sample is
// refused.
PlanPoint corner(const nlohmann::json& options, const char* key) {
  const nlohmann::json& value = options.at(key);
  if (!value.is_array() || value.size() != 2) throw std::runtime_error("Invalid sample point.");
  return {json_numbers::readFloat(value[0]), json_numbers::readFloat(value[1])};
}

std::vector<PlanPoint> planPoints(const SampleInfo& sample, const char* key) {
  std::vector<PlanPoint> out;
  for (const auto& [x, y] : readSamplePoints(sample, key)) out.push_back({x, y});
  return out;
}

// The wave settings a sample opens with.
FieldSettings sampleFieldSettings(const nlohmann::json& options) {
  FieldSettings s;
  s.wavelength = option(options, "wavelength", 1.5f);
  // Both limits are accepted. The finite test is needed because a value that is not a number would
  // pass the two comparisons.
  if (!std::isfinite(s.wavelength) || s.wavelength < 0.5f || s.wavelength > 4.0f)
    throw std::runtime_error("Invalid sample wavelength.");
  s.contrast = 24.0f;
  s.relief = 0.35f;
  s.bandWidth = 0.65f;
  s.saturation = 0.65f;
  s.opacity = 0.7f;
  s.electromagnetic = option(options, "electromagnetic", false);
  s.transverseElectric = option(options, "transverseElectric", false);
  // Both boundary switches follow the electromagnetic option, so a sample cannot set them
  // separately.
  s.convolutionPml = s.extendedCpml = s.electromagnetic;
  s.monochrome = true;
  s.resolution = 384;
  s.sourceRadius = 0.12f;
  s.pulseCycles = 0.0f;
  s.physicalSpan = 1.0f;
  s.pmlFraction = 0.12f;
  return s;
}

// Reads the common options for each sample and then those of its mode, without touching the
// application. An error here leaves the open project as it was. A mode not named below simply adds
// nothing.
SampleRecipe readSampleRecipe(const SampleInfo& sample) {
  const nlohmann::json& options = *sample.options;
  const std::string& mode = sample.mode;
  SampleRecipe r;
  r.waveSettings = sampleFieldSettings(options);
  r.route = planPoints(sample, "route");
  r.targets = planPoints(sample, "targets");
  r.cutaway = option(options, "cutaway", false);
  r.lowDbm = option(options, "lowDbm", -95.0f);
  r.highDbm = option(options, "highDbm", -30.0f);
  // Brought into range rather than refused: 0.1 becomes 0.25 and 200 becomes 80.
  r.cameraDistance = std::clamp(option(options, "cameraDistance", 20.0f), 0.25f, 80.0f);
  if (mode == "wave") {
    r.pulse = option(options, "pulse", false);
  } else if (mode == "height") {
    r.height = option(options, "height", 1.2f);
  } else if (mode == "uncertainty") {
    // The cast selects the integer branch of option.
    r.wall = option(options, "wall", int32_t(0));
  } else if (mode == "placement") {
    r.searchLow = corner(options, "searchLow");
    r.searchHigh = corner(options, "searchHigh");
  } else if (mode == "guide") {
    r.studyLow = corner(options, "studyLow");
    r.studyHigh = corner(options, "studyHigh");
  } else if (mode == "radio-map") {
    r.radioMap = radioMapSettingsFromJson(options.at("radioMapSettings"));
  } else if (mode == "local-volume") {
    r.volume = volumeStudySettingsFromJson(options.at("volume"));
    // Planned along with the checks and carried in the recipe, since installation needs the grid's
    // extents to frame the plan.
    r.volumeGrid = planVolumeGrid(r.volume);
  }
  return r;
}

}  // namespace

// True only if the sample was installed before this returns. False can also mean that the save
// question is still open or was declined, in which case sampleError is not set here.
bool openSample(App& app, int32_t index) {
  if (explorationBusy(app)) {
    app.sampleLibrary.sampleError = "Finish the active study or lesson first.";
    return false;
  }
  try {
    // A negative index turns into a huge size_t, so at() rejects it like one past the end. The
    // entry is copied because the lambda below may outlive this call.
    const SampleInfo sample = app.sampleLibrary.samples.at(size_t(index));
    Project loaded = loadProjectFile(sample.file);
    SampleRecipe recipe = readSampleRecipe(sample);
    // Everything the sample needs is read and checked: what follows waits for the save question.
    const auto installed = std::make_shared<bool>(false);
    // The flag is shared because the callback may run after this function has returned and must
    // still have somewhere to write. The project and recipe are moved on, so the callback is good
    // for one run.
    confirmReplaceProject(app, [&app, sample, loaded = std::move(loaded),
                                recipe = std::move(recipe), installed]() mutable {
      *installed = installSample(app, sample, std::move(loaded), std::move(recipe));
    });
    return *installed;
  } catch (const std::exception& failure) {
    app.sampleLibrary.sampleError = reportError(failure.what(), std::source_location::current());
    return false;
  }
}

bool installSample(App& app, const SampleInfo& sample, Project loaded, SampleRecipe recipe) {
  // Has its own handler because, when the answer comes later, the one in openSample is no longer
  // on the stack.
  try {
    // No study of the previous project survives.
    app.savedGuide = KeptJson{};
    app.dropLocalRecordsLater();
    app.savedLocal = KeptJson{};
    app.volumeSettings = VolumeStudySettings{};
    app.liveFieldDisplay = VolumeFieldDisplay{};
    app.volumetricOpen = app.local3DOpen = app.waveField.combinedFieldOpen = false;
    cancelGuidedField(app);
    app.guidedField = GuidedFieldState{};
    resetProject(app, std::move(loaded), false);
    app.exploration = ExplorationState{};  // after the default workspace, which restores studies

    // A reference, so the reset on the next line and the settings made through view further down
    // act on the application itself.
    ViewSettings& view = app.viewSettings;
    view = ViewSettings{};
    view.cutaway = recipe.cutaway;
    view.repeat = true;
    view.pathLimit = 0;
    view.coverageLowDbm = recipe.lowDbm;
    view.coverageHighDbm = recipe.highDbm;
    app.plan.showStructure = app.plan.showFurniture = app.plan.showCoverage = app.plan.showGrid =
        app.plan.showRoomLabels = true;
    app.waveField.resolutionOverlay = false;
    app.mainWindow.viewMode = ViewMode::split;
    app.renderer.camera.yaw = 0.75f;
    app.renderer.camera.pitch = 0.8f;
    app.renderer.camera.distance = recipe.cameraDistance;
    app.waveField.playbackSpeed = 10.0f;
    app.waveField.fieldTime = 15.0f;
    app.waveField.fieldPlaying = false;
    app.waveField.fieldLoop = false;
    // Drops a fit still waiting from the previous project. The guide and local volume modes ask
    // for a new one below.
    app.plan.planFitBoxPending = false;
    app.renderer.field.reset();

    const std::string& mode = sample.mode;
    if (mode == "wave") {
      view.fieldSettings = recipe.waveSettings;
      app.plan.showCoverage = app.plan.showRoomLabels = false;
      app.waveField.playbackSpeed = 6.0f;
      app.waveField.loopStart = 0.0f;
      app.waveField.loopEnd = 70.0f;
      // A pulse runs through once, while a continuous wave repeats between 0 and 70.
      app.waveField.fieldLoop = !recipe.pulse;
      setContinuousField(app, true);
    } else if (mode == "rooms") {
      showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
    } else if (mode == "height") {
      view.heightSlice = true;
      // The limit is the surface height of the sample's project, so this must come after
      // resetProject.
      view.sliceHeight = clampSliceHeight(recipe.height, app.document.project.surfaceHeight);
    } else if (mode == "architecture") {
      view.architecturalVolume = true;
      view.architecturalDetail = 2;
      app.plan.showCoverage = false;
      app.waveField.fieldTime = 35.0f;
    } else if (mode == "compare") {
      showExploration(app.exploration, app.explorationView, ExplorationTab::compare);
    } else if (mode == "walk") {
      app.exploration.route = std::move(recipe.route);
      showExploration(app.exploration, app.explorationView, ExplorationTab::walkthrough);
    } else if (mode == "uncertainty") {
      app.exploration.wall = recipe.wall;
      showExploration(app.exploration, app.explorationView, ExplorationTab::uncertainty);
    } else if (mode == "placement") {
      app.exploration.targets = std::move(recipe.targets);
      app.exploration.searchLow = recipe.searchLow;
      app.exploration.searchHigh = recipe.searchHigh;
      showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
    }
    // Placed once here for whichever mode opened the study window, instead of in each branch.
    if (app.exploration.visible)
      app.explorationView.explorationPlacement =
          std::array<float, 4>{1030.0f, 740.0f, 280.0f, 90.0f};

    if (mode == "guide") {
      const PlanPoint low = recipe.studyLow;
      const PlanPoint high = recipe.studyHigh;
      GuidedFieldState& g = app.guidedField;
      g.hasArea = true;
      g.low = {low.x, low.y};
      g.high = {high.x, high.y};
      g.quality = GuideDetail::balanced;
      g.resultView = ViewMode::split;
      g.base = 0.1f;
      g.depth = 0.2f;
      openGuide(app);
      // Leaves a margin of 0.1 on each side: an area from 1 to 3 is framed from 0.9 to 3.1.
      app.plan.planFitBox = {low.x - 0.1f, low.y - 0.1f, high.x + 0.1f, high.y + 0.1f};
      app.plan.planFitBoxPending = true;
      app.plan.showCoverage = false;
    } else if (mode == "radio-map") {
      view.radioMap = true;
      view.visible = false;
      view.radioMapSettings = recipe.radioMap;
      app.inspector.inspectorTab = 1;
    } else if (mode == "local-volume") {
      app.volumeSettings = recipe.volume;
      app.liveFieldDisplay.volumetric = true;
      app.liveFieldDisplay.status = "Build the local field to begin.";
      app.volumetricOpen = true;
      app.plan.showCoverage = app.plan.showGrid = app.plan.showRoomLabels = false;
      const Source& emitter = app.document.project.selectedEmitter();
      // Centred where the volume will be: on its own centre if it has one, otherwise on the
      // emitter selected in the new project.
      const glm::vec2 c = app.volumeSettings.customCenter
                              ? glm::vec2(app.volumeSettings.center.x, app.volumeSettings.center.y)
                              : emitter.pos;
      const VolumeGridPlan& grid = recipe.volumeGrid;
      // Half sizes, so the box spans 1.3 times the first extent and 1.6 times the second: extents
      // of 2 by 2 are framed as 2.6 by 3.2.
      const glm::vec2 half{0.65f * grid.extents[0], 0.8f * grid.extents[1]};
      app.plan.planFitBox = {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
      app.plan.planFitBoxPending = true;
      // Reads the volume settings and the document, so both must already be the sample's.
      focusLocalVolume(app.renderer, app.volumeSettings, app.document);
      app.inspector.inspectorTab = 1;
    }

    // Cleared after all the set-up, so whatever the steps above did to the flag, a freshly opened
    // sample counts as unmodified.
    app.document.modified = false;
    app.sampleLibrary.samplesOpen = false;
    app.sampleLibrary.sampleError.clear();
    app.mainWindow.status = sample.hint;
    return true;
  } catch (const std::exception& failure) {
    app.sampleLibrary.sampleError = reportError(failure.what(), std::source_location::current());
    return false;
  }
}

}  // namespace pelk
