// "--ui-test-demos12": the five demonstration scenes that close the showcase library, each opened
// through the library, drawn, captured in French, measured, saved, reopened and compared with its
// native file. The scene-specific steps are in demo_scenes_map.cpp and demo_scenes_field.cpp.
#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_samples.hpp"
#include "app/shell_state.hpp"
#include "field2d/convergence_study.hpp"
#include "model/project.hpp"
#include "validation/demo_scenes.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/error_report.hpp"
#include "app/inspector_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"
#include "interface/remembered_sections.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Applies to each wait separately, so a scene that updates its map several times may take longer
// in total.
constexpr double kDemoMapLimitSeconds = 100.0;

// Texts of the 3D radio map and local-field features that must read in French.
constexpr std::array kFrenchLabels = {
    "3D radio map", "Progressive 3D radio map", "Map detail", "Map opacity", "Hide below / dBm",
    "Radio map ready", "Refining the radio map...", "Building the preview...", "Pause", "Resume",
    "Rebuild map", "Region shape", "Size / XYZ m", "Cubic region", "Expand at same detail",
    "Grid: %d x %d x %d", "Cell spacing: %.2f mm", "GPU memory: at least %.0f MiB",
    "Preparing the local field...", "Cancel construction", "Field construction cancelled.",
    "Local field ready.", "New in 1.2"};
// Failures of those features whose guidance must read in French.
constexpr std::array kDemoErrors = {
    "Radio map volume (HRESULT 0x887a0005, device reason 0x887a0005)",
    "Invalid radio map quality", "Invalid region expansion factor",
    "Invalid rectangular material grid",
    "Absorber doubling exceeds 48 absorbing-border points or 512 points on the longest side; "
    "start smaller"};
// Filled in before it is looked up, so translate has to recognise the sentence with its number
// already in place.
constexpr const char* kRegionGuidance =
    "This region dimension needs Grid resolution of at least {}. Increase it or widen the region.";

// Needs interfaceLanguage set to French first, since a text counts as translated when translate
// returns something different from its input.
void checkFrenchTexts() {
  for (const char* label : kFrenchLabels) {
    // Presence in the table and a different result are checked apart: the first finds a missing
    // entry, the second an entry that merely repeats the English.
    const bool known = translationTable().count(label) == 1;
    const bool french = std::strcmp(translate(label), label) != 0 ||
                        std::string_view(label) == "Pause";  // the same word in French
    expect(known && french, std::string("Untranslated 1.2 label: ") + label);
  }
  for (const char* error : kDemoErrors) {
    // The lookup is made on the guidance that explainError returns, not on the raw error text
    // listed above.
    const std::string shown = explainError(error);
    expect(shown != translate(shown.c_str()), "Untranslated demonstration error: " + shown);
  }
  const std::string guidance = fmt::format(fmt::runtime(kRegionGuidance), 241);
  expect(guidance != translate(guidance.c_str()), "Untranslated formatted region guidance");
}

std::string narrowName(const std::filesystem::path& path) { return path.filename().string(); }
std::string narrowStem(const std::filesystem::path& path) { return path.stem().string(); }

void measureReceivers(App& app, const SampleInfo& entry, nlohmann::json& measure) {
  const Project& project = app.document.project;
  // A project without a receiver leaves the "recepteurs" key out of its measures instead of
  // writing an empty list.
  if (!project.hasReceiver) return;
  nlohmann::json receivers = nlohmann::json::array();
  for (std::int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    const PlanPoint at{r.position.x, r.position.y};
    // A receiver inside a solid stops the run before its power is recorded.
    expect(project.isAccessiblePoint(at, r.position.z), "Receiver inside a solid in " + entry.id);
    receivers.push_back({{"nom", r.name},
                         {"hauteur_m", r.position.z},
                         {"puissance_dbm", combinedReceivedPower(project, at, r.position.z)}});
  }
  measure["recepteurs"] = std::move(receivers);
}

// Compares the project with `reference` at three points: after the scene's own steps, after saving
// and reopening, and against a fresh load of the native file. The first comparison has to precede
// the save, or a change made by the steps would look like a fault of the round trip.
void closingSteps(DemoRun& run, const SampleInfo& entry, const std::string& reference,
                  bool radioMapScene) {
  App& app = run.app;
  expect(projectToJson(app.document.project) == reference,
         "Demonstration comparison changed its original physical project");
  // Saved under a name of its own in the run's folder, so the native file remains available for
  // the last comparison.
  const std::filesystem::path saved = run.folder / (narrowStem(entry.file) + "-controle.pelk");
  saveProjectTo(app, saved);
  openWorkspace(app, saved);
  expect(projectToJson(app.document.project) == reference,
         "Demonstration round-trip changed the physical project");
  // Read after openWorkspace, so it tests the mode restored from the saved file.
  expect(radioMapScene ? app.viewSettings.radioMap : app.liveFieldDisplay.volumetric,
         "Saved demonstration lost its display mode");
  expect(projectToJson(loadProjectFile(entry.file)) == reference,
         "Native scene and library template disagree");
}

void runScene(DemoRun& run, std::int32_t j) {
  App& app = run.app;
  // A copy, so the entry stays usable throughout the scene whatever happens to the library's list.
  const SampleInfo entry = app.sampleLibrary.samples.at(std::size_t(j));
  run.log("open " + entry.id);
  // What the previous scene left in the document should not count as unsaved work when the next
  // one opens.
  app.document.modified = false;
  expect(openSample(app, j), app.sampleLibrary.sampleError);
  run.log("opened");
  clearSelection(app.selection, app.selector);
  app.waveField.fieldPlaying = false;
  app.inspector.inspectorTab = 1;  // "Waves"
  run.frames();
  run.log("initial render");
  // Taken after opening and four frames, before any scene-specific step; closingSteps measures
  // against this text.
  const std::string reference = projectToJson(app.document.project);
  const std::string base = narrowStem(entry.file);
  nlohmann::json measure = nlohmann::json::object();
  measure["fichier"] = narrowName(entry.file);
  measure["titre"] = app.document.project.name;
  measure["mode"] = entry.mode;
  measureReceivers(app, entry, measure);
  // Any mode other than "radio-map" takes the local-field steps.
  const bool radioMapScene = entry.mode == "radio-map";
  if (radioMapScene)
    demoRadioMapSteps(run, j, base, measure);
  else
    demoLocalFieldSteps(run, entry, base, measure);
  closingSteps(run, entry, reference, radioMapScene);
  // Added only when the scene has passed its closing checks, since a failure leaves the function
  // earlier.
  run.measures.push_back(std::move(measure));
}

void libraryCapture(DemoRun& run) {
  App& app = run.app;
  app.document.modified = false;
  showSamples(app.sampleLibrary);
  SampleLibraryState& library = app.sampleLibrary;
  library.selectedSample = kFirstDemoScene;
  library.samplePreviewProject =
      loadProjectFile(library.samples.at(std::size_t(kFirstDemoScene)).file);
  // Clearing the whole buffer first leaves zeros after the three copied characters, which end the
  // string. Without it, the tail of a longer earlier search would remain.
  library.sampleSearch = {};
  std::memcpy(library.sampleSearch.data(), "1.2", 3);
  run.frames("bibliotheque-nouveautes");
  library.samplesOpen = false;
}

}  // namespace

DemoRun::DemoRun(App& app, std::filesystem::path folderPath)
    : app(app), folder(std::move(folderPath)) {
  // The folder has to exist before the log is opened in it. Truncation drops the lines of an
  // earlier run.
  std::filesystem::create_directories(folder);
  stepLog.open(folder / "etapes.txt", std::ios::binary | std::ios::trunc);
  expect(bool(stepLog), "Could not write the demonstration step log");
}

void DemoRun::log(std::string_view line) {
  stepLog << line << '\n';
  stepLog.flush();
}

void DemoRun::frames(std::string_view captureName) {
  expect(bool(app.shell.oneShotInterfaceFrame), "Interface frames are not available");
  // Remembered so that it can be put back after the fourth frame, and also before the interface
  // error is thrown.
  const bool forced = sectionsForcedOpen;
  if (app.liveFieldDisplay.volumetric) sectionsForcedOpen = true;
  for (int k = 0; k < 4; ++k) {
    app.shell.oneShotInterfaceFrame(app, {});
    // The first three frames let the layout settle; the capture is taken from the fourth before it
    // is presented.
    if (k == 3 && !captureName.empty())
      captureScreenshot(app.renderer, folder / (std::string(captureName) + ".bmp"));
    app.renderer.present();
    // Checked after each of the four frames, so a collision in an early frame is not hidden by a
    // later one.
    if (!findIdCollisions(recordedItems()).empty()) {
      sectionsForcedOpen = forced;
      throw std::runtime_error("ImGui error in demonstration " + std::string(captureName));
    }
  }
  sectionsForcedOpen = forced;
}

void waitForDemoRadioMap(App& app) {
  // A map already marked complete needs no wait, so a caller that changes settings has to update
  // the renderer first.
  if (app.renderer.radioMap.complete) return;
  waitForRadioMap(app, kDemoMapLimitSeconds, "Demonstration radio map timed out");
}

void updateAndWaitForDemoMap(App& app) {
  // In this order because a flag left over from the earlier map would otherwise end the wait at
  // once.
  app.renderer.updateRadioMap(app.document.project, app.viewSettings.radioMapSettings);
  waitForDemoRadioMap(app);
}

namespace {

void setHeaderIn(ImGuiWindow* window, const char* label, bool open, const char* scope) {
  const char* shown = translateLabel(label);
  // Rebuilds the identifier ImGui derives from the label and its scope. The label is hashed as
  // displayed, so it has to be translated in the current language; the scope is used as given. A
  // label that matches no header raises no error: the value is stored under a key that nothing
  // reads.
  const ImGuiID key = scope ? ImHashStr(shown, 0, window->GetID(scope)) : window->GetID(shown);
  window->StateStorage.SetInt(key, open ? 1 : 0);
}

// Matches part of the name because ImGui builds a child window's name from its parent's name and
// its own. Only windows that already exist are visited, so the interface must have been drawn
// once.
template <typename Visit>
void forActivityContent(Visit&& visit) {
  for (ImGuiWindow* window : GImGui->Windows)
    if (std::strstr(window->Name, "Activity content")) visit(window);
}

}  // namespace

void setActivityHeader(const char* label, bool open, const char* scope) {
  forActivityContent([&](ImGuiWindow* window) { setHeaderIn(window, label, open, scope); });
}

void setWindowHeader(const char* windowName, const char* label, bool open) {
  if (ImGuiWindow* window = ImGui::FindWindowByName(translateLabel(windowName)))
    setHeaderIn(window, label, open, nullptr);
}

void scrollActivityContent(float y) {
  // ImGui applies the scroll when the window next begins, so a frame has to be drawn before the
  // new position shows.
  forActivityContent([&](ImGuiWindow* window) { ImGui::SetScrollY(window, y); });
}

void placeWindow(const char* windowName, float x, float y, float width, float height) {
  if (ImGuiWindow* window = ImGui::FindWindowByName(translateLabel(windowName))) {
    ImGui::SetWindowPos(window, ImVec2(x, y), ImGuiCond_Always);
    ImGui::SetWindowSize(window, ImVec2(width, height), ImGuiCond_Always);
  }
}

// The step log is written as the run goes, but the measures and the summary only at the end, so a
// failed scene leaves the log as the trace of how far it came.
void runDemoScenes(App& app, const StartupOptions&) {
  DemoRun run(app, validationPath("demos12"));
  // Set before the text checks and the first frame, both of which depend on the language.
  interfaceLanguage = 0;
  registerImGuiLocalization();
  app.sampleLibrary.samples = loadSampleCatalog("examples/showcase");
  // This count also guarantees that the positions 55 to 59 used below exist.
  expect(app.sampleLibrary.samples.size() == kShowcaseSceneCount, "Expected sixty library scenes");
  app.mainWindow.activityChooserOpen = false;
  checkFrenchTexts();
  for (std::int32_t j = kFirstDemoScene; j < kFirstDemoScene + kDemoSceneCount; ++j)
    runScene(run, j);
  libraryCapture(run);
  writeResultFile("demos12/mesures.json", run.measures.dump(2));
  writeSummaryFile("demos12/validation.txt",
                   "5 scenes loaded from library and native files; save/reopen, physical "
                   "sampling, GPU calculation, expansion, bilingual labels and French screenshots "
                   "passed.\n");
}

}  // namespace pelk
