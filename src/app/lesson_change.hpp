#pragma once
#include <functional>

namespace pelk {

struct App;
struct Project;

// Applies a lesson control's change to a copy of the project and keeps it only when the copy
// is valid; otherwise the Explore window's status says why and nothing changes
// (src/app/app_lessons.cpp).
bool applyLessonChange(App& app, const std::function<void(Project&)>& change);

}  // namespace pelk
