#pragma once
// What the decision-tools run's files share: its screenshots, the hold on the study queue, the
// workspace read back, and its last chapters (decision_comfort_chapters.cpp).
#include <cstdint>
#include <string>

#include "app/workspace_state.hpp"


namespace pelk {

struct App;

void decisionShot(App& app, const char* name);
// True (and the frame repeats) while the study queue is not empty.
bool decisionStudyQueued(App& app, std::int32_t& frame);
// The workspace as saved now, read back without applying it.
WorkspaceState decisionSavedWorkspace(App& app);

// Frames 3162 to 3184: focus and overlapping labels, the obstruction explanation, recovery
// copies in both languages, and router placement with marked points, a room and priorities.
// `baseline` is the run's project text that the "unchanged" checks compare with.
void decisionComfortStep(App& app, std::int32_t& frame, std::string& baseline);

}  // namespace pelk
