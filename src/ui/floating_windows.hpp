#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

#include "ui/panel_records.hpp"

namespace pelk {

struct App;
struct CoverageSnapshot;
struct ExplorationState;
struct ExplorationViewState;
struct Renderer;
struct ReceiverObstacle;

// The floating windows of the main window (src/ui): each draws while its open flag is set.
// The "Reception dashboard" window while `reception.receptionOpen`
// (src/ui/reception_dashboard.cpp).
void receptionDashboard(const PanelRecords& r);
// Picks one obstruction: only it is outlined, and it is selected and framed; false when the
// framing could not be done.
bool highlightElement(const PanelRecords& r, const ReceiverObstacle& obstruction);
void experimentsPanel(App& app);
void receiverPathsWindow(const PanelRecords& r);
void sceneSelector(App& app);
void sampleWindow(App& app);
void commandPalette(const PanelRecords& r);
void furnitureLibrary(const PanelRecords& r);
void activityChooser(App& app);
// The Lessons tab of the "Explore and improve" window (src/ui/lessons_panel.cpp).
void lessonsPanel(App& app);
void explorationWindow(App& app);
// The grid of values and flags over the snapshot's rectangle as the image in `slot`, with the
// snapshot's plan over it, fitted into `size` px; `mode` is a StudyMapMode.
void drawStudyMap(ExplorationState& exploration, ExplorationViewState& view, Renderer& renderer,
                  const CoverageSnapshot& snapshot, const std::vector<float>& values,
                  const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                  glm::vec2 size, bool caption);

}  // namespace pelk
