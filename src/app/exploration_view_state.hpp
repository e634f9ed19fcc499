#pragma once
#include <array>
#include <memory>
#include <optional>

#include "platform/gl/gl_objects.hpp"
#include "radio/coverage_snapshot.hpp"

namespace pelk {

struct DocumentState;
struct ExplorationState;
struct PendingCoverageSnapshot;

// What the "Explore and improve" window shows of the exploration studies: the study maps' images
// and the window's placement (src/ui/exploration_window.cpp, study_map.cpp).
struct ExplorationViewState {
  // The images of study maps, slots 0..2, held here so that copies of the state share no GPU
  // object; emptied whenever what a slot shows changes.
  std::array<GlTexture, 3> studyMapTextures;
  // The renderer computes the current job's map, and then a worker its snapshot.
  bool studyMapDispatched = false;
  std::shared_ptr<PendingCoverageSnapshot> studySnapshot;
  bool explorationWindowMoved = false;  // the next draw places the window for the walkthrough
  // The "Explore and improve" window's size and position for its next draw (width, height, x, y).
  std::optional<std::array<float, 4>> explorationPlacement;
};

// Empties the study map images, so that each slot is drawn again from its values.
void clearComparisonCaptures(ExplorationViewState& explorationView);
// Shows the window on tab `tab` (an ExplorationTab).
void showExploration(ExplorationState& exploration, ExplorationViewState& explorationView,
                     int32_t tab);
// The walking receiver's plan point while the sampled route matches the plan and the window
// shows the walkthrough.
std::optional<PlanPoint> walkthroughPosition(const ExplorationState& exploration,
                                             DocumentState& document);

}  // namespace pelk
