#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exploration_state.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/material_scenarios.hpp"

namespace pelk {

struct DocumentState;
struct PendingCoverageSnapshot;

// What of the exploration studies is never saved: the study being computed, the project the last
// one was computed for, the maps of its ranked candidates for their previews, the study maps'
// images and the window's placement (src/app/app_exploration.cpp, src/ui/exploration_window.cpp,
// study_map.cpp).
struct ExplorationViewState {
  std::vector<ExplorationJob> jobs;  // a study runs exactly while this is not empty
  Project studyProject;
  std::string studyIdentity;
  std::array<float, 4> studyBounds{};  // low x, low y, high x, high y
  std::size_t jobsDone = 0;
  ExplorationStudy studyKind = ExplorationStudy::none;
  std::vector<CoverageSnapshot> studyMaps;      // finished so far by the running study
  std::vector<CoverageSnapshot> candidateMaps;  // of the last placement study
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

// Drops the running study and what the last one left, as a replaced workspace does; the images
// and the window's placement stay.
void forgetStudies(ExplorationViewState& explorationView);

// Empties the study map images, so that each slot is drawn again from its values.
void clearComparisonCaptures(ExplorationViewState& explorationView);
// Shows the window on tab `tab` (an ExplorationTab).
void showExploration(ExplorationState& exploration, ExplorationViewState& explorationView,
                     ExplorationTab tab);
// The walking receiver's plan point while the sampled route matches the plan and the window
// shows the walkthrough.
std::optional<PlanPoint> walkthroughPosition(const ExplorationState& exploration,
                                             DocumentState& document);

}  // namespace pelk
