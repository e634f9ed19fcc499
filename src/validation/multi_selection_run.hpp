#pragma once
// The multi-selection frames of "--ui-test-render11" (16 to 207): group selection and group edits
// in the plan, the 3D view and the scene selector, framing, rooms, windows, tracing, locks and
// comfort settings, and the wall-group drag. Each segment is a function of the frame number that
// acts on its own frames and ignores the others.
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/view_mode.hpp"

#include "model/project.hpp"

namespace pelk {

struct App;

struct MultiSelectionRun {
  App& app;
  std::int32_t frame = 0;
};

// The run's check: when the condition is false it leaves "multiselect-failure.bmp" and
// "multiselect-failure.txt" (frame, selection count, anchor, one line per selected element) and
// throws the message.
void dumpMultiSelectFailure(const MultiSelectionRun& run, bool condition, std::string_view message);
// The capture and the description alone, for checks that throw their own message.
void captureMultiSelectFailure(const MultiSelectionRun& run);
// The description: "<frame> count <n> anchor <id>", then "<kind> <id>" per selected element.
std::string multiSelectFailureText(App& app, std::int32_t frame);

// The group fixture, built at frame 16 and kept for the rest of the process: one wall with a door,
// desks "Desk A" at (2, 2) and "Desk B" at (4, 2) of 1 x 1 m, an emitter at (7, 2) and a receiver
// at (7, 4).
const Project& groupFixture();
// Its compact JSON, for the checks that an action left no trace.
const std::string& fixtureJson();
const std::string& deskAId();
const std::string& deskBId();
// The App reset to a copy of the group fixture, nothing selected, the given view mode.
void installGroupFixture(App& app, ViewMode viewMode);

// The compact JSON of the App's project.
std::string currentJson(App& app);
// Replaces the multi-selection and resolves it.
void selectElements(App& app, std::vector<ElementRef> elements);
void selectBothDesks(App& app);
// Every window of the App's list closed.
void closeAllWindows(App& app);
// Writes `line` into "multiselect.txt", the first one replacing the file.
void writeMultiSelectLine(std::string_view line, bool first);
// A capture of the last frame drawn, under the validation folder.
void captureValidationImage(App& app, std::string_view name);

// The segments, in frame order.
void groupActionsSegment(const MultiSelectionRun& run);      // 16, 17
void planSelectionSegment(const MultiSelectionRun& run);     // 18..55
void sceneSelectionSegment(const MultiSelectionRun& run);    // 56..83
void scenePickingSegment(const MultiSelectionRun& run);      // 84..128
void groupFramingSegment(const MultiSelectionRun& run);      // 129..137
void roomEditSegment(const MultiSelectionRun& run);          // 138..147
void windowsTracingSegment(const MultiSelectionRun& run);    // 148..171
void locksComfortSegment(const MultiSelectionRun& run);      // 174..188
void wallGroupDragSegment(const MultiSelectionRun& run);     // 190..207

}  // namespace pelk
