#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/pending_services.hpp"
#include "files/json_numbers.hpp"
#include "files/project_file.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

namespace {

constexpr const char* kSampleFolder = "examples/showcase";

template <typename T>
T option(const nlohmann::json& options, const char* key, T fallback) {
  if (!options.is_object()) return fallback;
  const auto found = options.find(key);
  if (found == options.end()) return fallback;
  if constexpr (std::is_same_v<T, bool>) return found->get<bool>();
  else if constexpr (std::is_same_v<T, int32_t>) return json_numbers::readInt32(*found);
  else return json_numbers::readFloat(*found);
}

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
  if (!std::isfinite(s.wavelength) || s.wavelength < 0.5f || s.wavelength > 4.0f)
    throw std::runtime_error("Invalid sample wavelength.");
  s.contrast = 24.0f;
  s.relief = 0.35f;
  s.bandWidth = 0.65f;
  s.saturation = 0.65f;
  s.opacity = 0.7f;
  s.electromagnetic = option(options, "electromagnetic", false);
  s.transverseElectric = option(options, "transverseElectric", false);
  s.convolutionPml = s.extendedCpml = s.electromagnetic;
  s.monochrome = true;
  s.resolution = 384;
  s.sourceRadius = 0.12f;
  s.pulseCycles = 0.0f;
  s.physicalSpan = 1.0f;
  s.pmlFraction = 0.12f;
  return s;
}

}  // namespace

void App::loadSamplePreview() {
  try {
    samplePreviewProject = loadProjectFile(samples.at(size_t(selectedSample)).file);
    sampleError.clear();
  } catch (const std::exception& failure) {
    samplePreviewProject.reset();
    sampleError = reportError(failure.what(), std::source_location::current());
  }
}

void App::showSamples() {
  samplesOpen = true;
  try {
    if (samples.empty()) samples = loadSampleCatalog(kSampleFolder);
  } catch (const std::exception& failure) {
    samplePreviewProject.reset();
    sampleError = reportError(failure.what(), std::source_location::current());
    return;
  }
  selectedSample = std::clamp(selectedSample, 0, int32_t(samples.size()) - 1);
  loadSamplePreview();
}

bool App::openSample(int32_t index) {
  if (!exploration.jobs.empty() || explorationBusy()) {
    sampleError = "Finish the active study or lesson first.";
    return false;
  }
  try {
    const SampleInfo sample = samples.at(size_t(index));
    const nlohmann::json& options = sample.options;
    Project loaded = loadProjectFile(sample.file);
    const FieldSettings waveSettings = sampleFieldSettings(options);
    std::vector<PlanPoint> route = planPoints(sample, "route");
    std::vector<PlanPoint> targets = planPoints(sample, "targets");
    // Everything the sample needs is read: what follows waits for the save question.
    const auto installed = std::make_shared<bool>(false);
    confirmReplaceProject([this, sample, loaded = std::move(loaded), waveSettings,
                           route = std::move(route), targets = std::move(targets),
                           installed]() mutable {
      *installed = installSample(sample, std::move(loaded), waveSettings, std::move(route),
                                 std::move(targets));
    });
    return *installed;
  } catch (const std::exception& failure) {
    sampleError = reportError(failure.what(), std::source_location::current());
    return false;
  }
}

bool App::installSample(const SampleInfo& sample, Project loaded, const FieldSettings& waveSettings,
                        std::vector<PlanPoint> route, std::vector<PlanPoint> targets) {
  try {
    const nlohmann::json& options = sample.options;
    // No study of the previous project survives.
    savedGuide = nullptr;
    savedLocal = nullptr;
    volumeSettings = VolumeStudySettings{};
    liveFieldDisplay = VolumeFieldDisplay{};
    volumetricOpen = local3DOpen = combinedFieldOpen = false;
    resetProject(std::move(loaded), false);
    exploration = ExplorationState{};  // after the default workspace, which restores studies

    ViewSettings& view = viewSettings;
    view = ViewSettings{};
    view.cutaway = option(options, "cutaway", false);
    view.repeat = true;
    view.pathLimit = 0;
    view.coverageLowDbm = option(options, "lowDbm", -95.0f);
    view.coverageHighDbm = option(options, "highDbm", -30.0f);
    showStructure = showFurniture = showCoverage = showGrid = showRoomLabels = true;
    resolutionOverlay = false;
    viewMode = 2;
    renderer.camera.yaw = 0.75f;
    renderer.camera.pitch = 0.8f;
    renderer.camera.distance = std::clamp(option(options, "cameraDistance", 20.0f), 0.25f, 80.0f);
    playbackSpeed = 10.0f;
    fieldTime = 15.0f;
    fieldPlaying = false;
    fieldLoop = false;
    planFitBoxPending = false;
    renderer.field.reset();

    const std::string& mode = sample.mode;
    if (mode == "wave") {
      view.fieldSettings = waveSettings;
      showCoverage = showRoomLabels = false;
      playbackSpeed = 6.0f;
      loopStart = 0.0f;
      loopEnd = 70.0f;
      fieldLoop = !option(options, "pulse", false);
      setContinuousField(true);
    } else if (mode == "rooms") {
      showExploration(ExplorationTab::rooms);
    } else if (mode == "height") {
      view.heightSlice = true;
      view.sliceHeight = clampSliceHeight(option(options, "height", 1.2f), project.surfaceHeight);
    } else if (mode == "architecture") {
      view.architecturalVolume = true;
      view.architecturalDetail = 2;
      showCoverage = false;
      fieldTime = 35.0f;
    } else if (mode == "compare") {
      showExploration(ExplorationTab::compare);
    } else if (mode == "walk") {
      exploration.route = std::move(route);
      showExploration(ExplorationTab::walkthrough);
    } else if (mode == "uncertainty") {
      exploration.wall = option(options, "wall", int32_t(0));
      showExploration(ExplorationTab::uncertainty);
    } else if (mode == "placement") {
      exploration.targets = std::move(targets);
      exploration.searchLow = corner(options, "searchLow");
      exploration.searchHigh = corner(options, "searchHigh");
      showExploration(ExplorationTab::placement);
    }
    if (exploration.visible) explorationPlacement = std::array<float, 4>{1030.0f, 740.0f, 280.0f, 90.0f};

    if (mode == "guide") {
      const PlanPoint low = corner(options, "studyLow");
      const PlanPoint high = corner(options, "studyHigh");
      openGuidePending(*this);
      planFitBox = {low.x - 0.1f, low.y - 0.1f, high.x + 0.1f, high.y + 0.1f};
      planFitBoxPending = true;
      showCoverage = false;
    } else if (mode == "radio-map") {
      view.radioMap = true;
      view.visible = false;
      view.radioMapSettings = radioMapSettingsFromJson(options.at("radioMapSettings"));
      inspectorTab = 1;
    } else if (mode == "local-volume") {
      volumeSettings = volumeStudySettingsFromJson(options.at("volume"));
      liveFieldDisplay.volumetric = true;
      liveFieldDisplay.status = "Build the local field to begin.";
      volumetricOpen = true;
      showCoverage = showGrid = showRoomLabels = false;
      const Source& emitter = project.selectedEmitter();
      const glm::vec2 c = volumeSettings.customCenter
                              ? glm::vec2(volumeSettings.center.x, volumeSettings.center.y)
                              : emitter.pos;
      const VolumeGridPlan grid = planVolumeGrid(volumeSettings);
      const glm::vec2 half{0.65f * grid.extents[0], 0.8f * grid.extents[1]};
      planFitBox = {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
      planFitBoxPending = true;
      focusLocalVolume();
      inspectorTab = 1;
    }

    modified = false;
    samplesOpen = false;
    sampleError.clear();
    status = sample.hint;
    return true;
  } catch (const std::exception& failure) {
    sampleError = reportError(failure.what(), std::source_location::current());
    return false;
  }
}

}  // namespace pelk
