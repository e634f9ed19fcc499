#pragma once
#include "model/elements.hpp"

struct ImDrawList;

namespace pelk {

struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct LessonsState;
struct PlanTransform;

// True while one of the exploration tools' marking modes takes the plan's clicks.
bool explorationMarking(const ExplorationState& exploration, const LessonsState& lessons);

// The route, targets, locations and search rectangle on the plan, and their clicks at `cursor`
// while a marking mode is on and `clickable`; a marked location modifies the document.
void planExplorationMarks(ExplorationState& exploration, ExplorationViewState& explorationView,
                          DocumentState& document, const LessonsState& lessons,
                          ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                          bool clickable);

}  // namespace pelk
