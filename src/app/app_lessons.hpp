#pragma once
#include <cstdint>
#include <functional>

#include "model/project.hpp"

namespace pelk {

struct App;

// Applies a lesson control's change to a copy of the project and keeps it only when the copy is
// valid; otherwise the Explore window's status says why and nothing changes.
bool applyLessonChange(App& app, const std::function<void(Project&)>& change);

// Lessons and wave experiments.
// Throws "Finish the active study first." while a study runs.
void startLesson(App& app, int32_t lesson);

// Replaces the project by wave scene `scene` (0..6) and sets the views up for it.
void loadExperiment(App& app, int32_t scene);

}  // namespace pelk
