#pragma once
#include <cstdint>

namespace pelk {

struct App;
enum class ExplorationStudy : int32_t;
struct Project;
struct SampleInfo;
struct SampleRecipe;

// The coverage report and the placement search's results (src/app/app_placement.cpp,
// app_exploration.cpp).
// "Export PDF": asks for the file and writes the coverage report of the rooms study; the
// outcome is the exploration window's status line.
void exportCoverageReport(App& app);
// Selects ranking row `index` and shows its map, computed when none is kept and the plan still
// matches the search (src/app/app_placement.cpp).
void previewPlacementCandidate(App& app, int32_t index);
// Moves the router to the selected ranked position as one edit; throws the refusal.
void applyPlacementResult(App& app);
// What the study buttons call: a refusal becomes the window's status line.
void explorationAction(App& app, ExplorationStudy kind);
// Lessons and wave experiments (src/app/app_lessons.cpp, src/ui/lessons_panel.cpp).
// Throws "Finish the active study first." while a study runs.
void startLesson(App& app, int32_t lesson);
// Replaces the project by wave scene `scene` (0..6) and sets the views up for it.
void loadExperiment(App& app, int32_t scene);
// The sample library (src/app/app_samples.cpp, src/ui/sample_library.cpp). Opens sample
// `index` as an untitled working copy with its recipe; false when refused, cancelled, waiting
// for the save question or failed (the failure is `sampleLibrary.sampleError`).
bool openSample(App& app, int32_t index);
// The second half of openSample, once the current project may go; false when it failed.
bool installSample(App& app, const SampleInfo& sample, Project loaded, SampleRecipe recipe);

}  // namespace pelk
