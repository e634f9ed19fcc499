#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelk {

struct App;
struct LocalVolumeState;  // app/local_volume_state.hpp
struct ShownVolumeField;  // app/volume_field_shown.hpp

// The busy rules a running study or activity counts in, as bits of `StudyRow::rules` and
// `ActivityRow::rules`.
enum StudyRule : uint32_t {
  kFieldStudyRule = 1u << 0,    // fieldStudyRunning: an animation export waits for it
  kStudyRule = 1u << 1,         // studyRunningBesideBuild, anyStudyRunning
  kCoupledRule = 1u << 2,       // exchangeBusy
  kLocalStudyRule = 1u << 3,    // localVolumeStudyRunning: a rebuild and the other local studies
  kGuideRule = 1u << 4,         // guidedFieldActive
  kBuildRule = 1u << 5,         // anyStudyRunning, beside the studies
  kActivityRule = 1u << 6,      // App::activityRefused, beside the studies and the guide
  kSaveRule = 1u << 7,          // App::saveRefused, beside the studies and the guide
  kRecoveryRule = 1u << 8,      // App::recoveryCopyRefused
  kGlobalRule = 1u << 9,        // globalActionsDisabled, beside the guide
  kShortcutRule = 1u << 10,     // App::shortcutsRefused
  kStudyWindowRule = 1u << 11,  // App::studyWindowsDisabled
  kExplorationRule = 1u << 12,  // explorationBusy, beside the studies and the guide
  kExportRule = 1u << 13,       // exportAlreadyRunning: one animation export at a time
  kReceptionRule = 1u << 14,    // receptionPaused: the reception dashboard waits
  kExplorationToolRule = 1u << 15,  // explorationToolsRefused: the exploration window's tools
  kGuideControlRule = 1u << 16,     // guideControlsRefused: the guided field's choices
  kExportActivityRule = 1u << 17,   // exportActivityRefused: an export waits for them
  kGuideStartRule = 1u << 18,       // guideStartRefused, beside the studies and the builds
};

// What closing the Local 3D window does to a running study.
enum class StudyOnClose : uint8_t {
  kRunsOn,           // it needs no window of the local volume
  kEndsOnClose,      // cancelled on the frame the window closed
  kEndsWhileClosed,  // cancelled on every frame the window stays closed
};

// One local-volume or 2D study: the per-frame tick, the busy rules, the window's close, the
// export refusal, the reset with a new build and the field the window shows go through these
// rows. A new study is one row (and its section, src/ui/volume_sections.cpp).
struct StudyRow {
  const char* key;
  bool (*running)(const App&);
  void (*tick)(App&);  // once per frame, also when the study is idle
  // Ends a running study whose window went away and says so in its status; null for kRunsOn.
  void (*cancelOnClose)(App&);
  const std::string& (*status)(const App&);
  uint32_t rules;  // StudyRule bits
  StudyOnClose onClose;
  // Ends a running study whose record outlives the local volume's reset when its project is
  // replaced; null where that reset ends it, or for the guide, whose run a replaced workspace
  // cancels.
  void (*endWithProject)(App&) = nullptr;
  // Drops what a new build of the local volume makes obsolete; null for a study whose record
  // outlives the build.
  void (*resetWithBuild)(LocalVolumeState&) = nullptr;
  // The study's own field while the Local 3D window shows it (a null stepper while it does
  // not), with `held` while a study's batch runs; null for a study that shows no field.
  ShownVolumeField (*shownField)(LocalVolumeState&, bool held) = nullptr;
  int32_t previewRank = 0;  // among the studies whose field shows, the lowest rank is shown
  // The switch that asks the window for the study's field; null for a study shown whenever it
  // runs.
  bool* (*previewSwitch)(LocalVolumeState&) = nullptr;
};

// What else keeps the program busy: the local build, the animation export, the exploration
// jobs, a lesson and the combined field's sampling. The busy rules ask these rows with the
// studies'.
struct ActivityRow {
  const char* key;
  bool (*running)(const App&);
  uint32_t rules;  // StudyRule bits
};

std::span<const StudyRow> studyTable();
std::span<const ActivityRow> activityTable();
// A running study or activity counts in one of the StudyRule bits of `rules`.
bool busyRuleHolds(const App& app, uint32_t rules);
// Null when no row has that key.
const StudyRow* findStudyRow(std::string_view key);
// A running study counts in `rule` (a StudyRule).
bool studyRuleHolds(const App& app, uint32_t rule, std::span<const StudyRow> rows = studyTable());
// Every row's tick, in the table's order.
void tickStudies(App& app);
// While the Local 3D window is closed: ends the studies that need it; `justClosed` on the frame
// it closed.
void endStudiesOfClosedWindow(App& app, bool justClosed,
                              std::span<const StudyRow> rows = studyTable());
// The project is being replaced: the local volume goes with its studies, then every other
// running study of the old project ends without a status.
void endStudiesOfReplacedProject(App& app);

// Every row's resetWithBuild, in the table's order.
void resetStudiesWithBuild(LocalVolumeState& localVolume,
                           std::span<const StudyRow> rows = studyTable());
// The field of the study of lowest rank that shows its own; a null stepper when none does.
ShownVolumeField studyPreviewField(LocalVolumeState& localVolume, bool held,
                                   std::span<const StudyRow> rows = studyTable());
// Shows the field of the study `key` in the window: its switch on, every other study's off.
void showStudyPreview(LocalVolumeState& localVolume, std::string_view key,
                      std::span<const StudyRow> rows = studyTable());
// Every study's preview switch off but that of `keep` (none when empty).
void hideStudyPreviews(LocalVolumeState& localVolume, std::string_view keep = {},
                       std::span<const StudyRow> rows = studyTable());

}  // namespace pelk
