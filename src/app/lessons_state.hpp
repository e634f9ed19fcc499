#pragma once
#include <cstdint>
#include <memory>

namespace pelk {

struct LessonSandbox;  // app/lesson_sandbox.hpp

// The wave experiment "Around a finite wall (local 3D)", which studies the live local field.
inline constexpr int32_t kFiniteWallExperiment = 6;

// Lessons and wave experiments (src/app/app_lessons.cpp, src/ui/lessons_panel.cpp). A lesson
// runs in `lessonSandbox` while `activeLesson` is set, on step `lessonStep` (0..2).
struct LessonsState {
  LessonsState();
  ~LessonsState();
  LessonsState(const LessonsState&) = delete;
  LessonsState& operator=(const LessonsState&) = delete;

  int32_t activeExperiment = -1;
  int32_t activeLesson = -1;  // -1: no lesson runs
  std::unique_ptr<LessonSandbox> lessonSandbox;  // never null; apart, as it holds whole projects
  int32_t lessonStep = 0;
};

}  // namespace pelk
