#pragma once

namespace pelk {

struct App;
struct ExplorationViewState;
struct LocalVolumeState;

// Busy rules over the App's records: which running activities refuse which operation. The studies
// count in them by their rows of the study table.
bool anyStudyRunning(const App& app);
bool studyRunningBesideBuild(const App& app);  // what anyStudyRunning counts but a local build
bool localVolumeStudyRunning(const App& app);  // what refuses a rebuild: exports and studies
bool globalActionsDisabled(const App& app);    // top-bar global actions and the middle band
bool guidedFieldActive(const App& app);
bool exchangeBusy(const App& app);  // the coupled regions or their audit
bool exportAlreadyRunning(const App& app);     // an animation export refuses another
bool receptionPaused(const App& app);          // the reception dashboard waits for exports and jobs
bool explorationToolsRefused(const App& app);  // the exploration window's tools wait
bool guideControlsRefused(const App& app);     // the guided field's choices wait
bool exportActivityRefused(const App& app);    // an export waits for explorations and lessons
bool guideStartRefused(const App& app);        // the guided field waits for any other work

// A study is queued or computing.
bool explorationRunning(const ExplorationViewState& explorationView);
bool sliceJobPending(const LocalVolumeState& localVolume);

}  // namespace pelk
