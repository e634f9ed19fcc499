#pragma once
#include <imgui.h>

#include <optional>
#include <string>

namespace pelk {

struct Project;

// Inline help hints are shown; off at every start, never saved.
extern bool inlineGuidance;
// Smaller switches, while the frame draws the simulation controls bar.
extern bool compactToggles;

// A button with an icon in its accent colour beside a label that wraps inside it. Sizes as for
// wrappedButtonSize: 0 fits the label, negative counts from the right edge.
bool iconButton(const char* label, int icon, ImVec2 size = ImVec2(0, 0));
// A cell of a grid of buttons: exactly `size`, its label wrapped to the width, so the grid keeps
// its columns whatever the labels and the room beside a scrollbar; gridButtonHeight is the
// height its label needs at that width, at least `minimumHeight`.
bool gridIconButton(const char* label, int icon, ImVec2 size);
float gridButtonHeight(const char* label, float width, float minimumHeight);
// An icon button whose icon follows from the English label; a label beginning with "#" gives a
// plain button.
bool actionButton(const char* label, ImVec2 size = ImVec2(0, 0));
// An action button without vertical padding.
bool smallButton(const char* label);
// An on/off switch; a click inverts the value and returns true.
bool toggleSwitch(const char* label, bool* value);
// A one-line hint with a "?" that opens its details; nothing while inline guidance is off.
void helpNote(const char* hint, const char* details);
// A view tab of the top bar.
bool segmentButton(const char* label, bool active);

// The reading of a signal meter: "—" without a level, else the strength mark and the level.
std::string signalReading(std::optional<float> levelDbm);
// A 24-segment signal strength meter under the caller's identifier; without a level it shows
// the placeholder when one is given.
void signalMeter(const char* id, std::optional<float> levelDbm, ImVec2 size,
                 const char* placeholder = nullptr);

// The colour legend of the wave display: one row per emitter when the project has several,
// else the wave-front colours.
void drawWaveLegend(ImDrawList* drawList, ImVec2 topLeft, float availableWidth,
                    const Project* project);

}  // namespace pelk
