#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/project.hpp"

namespace pelk {

enum class SelectionEditMode : int32_t { move = 0, duplicate = 1, remove = 2 };

// The source changed for the elements whose identifiers the selection names (by identifier only,
// whatever the kind):
// - move: selected walls move by the offset and the wall ends they share follow; a selected
//   opening on an unselected wall slides along it; everything else selected moves;
// - duplicate: each selected element (and each opening of a selected wall) is copied with a fresh
//   identifier, moved by the offset, after the existing elements of its kind; an opening of an
//   uncopied wall slides along it; the copies' references go to `created` in creation order;
// - remove: the selected elements and the openings of selected walls are erased, captured groups
//   naming a removed emitter are released, and the emitter and receiver slots are rebuilt.
// Empty when a selected opening has no host wall. Validity and locks are the caller's.
std::optional<Project> editedSelection(const Project& source,
                                       const std::vector<ElementRef>& selection, PlanPoint offset,
                                       SelectionEditMode mode, std::vector<ElementRef>& created);

// The centre (fraction of the host wall) of a copy of the opening in the free gap of its wall
// nearest the original; empty when no gap is wide enough. The host wall must exist.
std::optional<float> openingCopyCenter(const Project& project, const Opening& opening);

// The displacement of a copy of the wall across itself, to its left, else its right, so that both
// ends stay on the plan; empty when neither side fits.
std::optional<PlanPoint> wallCopyShift(const Wall& wall);

// Whether the emitter's local region counts `id` among its member sources.
bool regionHasMember(const Source& emitter, std::string_view id);

// Enables the owner's other captured group members again and drops its pattern and region.
void releaseCapturedGroup(Project& project, const std::string& ownerId);

// The emitter copy of a duplicate: a copy carrying a local region keeps neither that region nor
// its captured pattern.
Source copiedEmitter(const Source& emitter, std::string id);

}  // namespace pelk
