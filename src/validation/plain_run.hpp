#pragma once
// The plain interface run ("--ui-test" alone): its chapters by frame number, and what they share.
#include <cstdint>

#include "render/field_stepper.hpp"

namespace pelk {

struct App;
struct StartupOptions;

void plainRunStep(App& app, const StartupOptions& options, std::int32_t& frame);
void plainRunAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

// Frames 0 to 51, 52 to 106, 114 to 440 and 441 to 1025.
void drivePlanEditingChapter(App& app, std::int32_t frame);
void driveReceptionInspectionChapter(App& app, std::int32_t frame);
void driveLiveFieldChapter(App& app, std::int32_t frame);
void driveFieldMeasurementChapter(App& app, std::int32_t frame);
// Frames 1073 to 1131; its waits for the local studies hold the frame.
void driveVolumeStudiesChapter(App& app, std::int32_t& frame);
// Frames 1026 to 1070; its waits hold the frame while they return true.
void driveLocalVolumeChapter(App& app, std::int32_t frame);
bool localVolumeChapterWaits(App& app, std::int32_t& frame);

// The main 2D field's simulated time in ns: its step count times its time step.
inline double fieldSimulatedTime(const FieldStepper& field) {
  return double(field.stepCount) * double(field.study.dt);
}
double liveFieldTime(App& app);

}  // namespace pelk
