#pragma once
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <vector>

#include "model/project.hpp"

// The captured-region texts that project files keep with emitters, and the rules and edits of
// captured source groups. The texts are compared character for character when a project is
// validated, so their exact form is part of the file format.
namespace pelk {

constexpr double kMaxLocalRegionCoordinateM = 1000.0;
constexpr std::size_t kMaxCapturedGroupMembers = 8;

// The region of the box: the walls and field-enabled objects inside it and its geometry text;
// no source members. Throws std::invalid_argument "Invalid local radiation region" for a bad
// box, std::runtime_error when a structure, floor or ceiling crosses it.
HybridRegion describeLocalRegion(const Project& project, const glm::dvec3& low,
                                 const glm::dvec3& high);

// The building fingerprint text: walls, openings, objects, surfaces and the path flags.
std::string feedbackFingerprint(const Project& project);

// The source text of the emitters named by `members`, in that order.
std::string sourceStateText(const Project& project, const std::vector<std::string>& members);

// Throws the first violated rule of the captured source groups.
void validateCapturedGroups(const Project& project);

// The project rule of an emitter's local region (the emitter has a region and a pattern): the
// building and the box contents are those of the capture, and the pattern's phase centre lies in
// the box at the emitter's position with a launch range that encloses the box.
void validateLocalRegion(const Project& project, const Source& source);

// Puts a converged pattern on the target's active emitter as the pattern of the captured group
// `members` in the box. The target changes only when the whole transfer succeeds.
void transferFeedbackPattern(Project& target, const Project& studyProject,
                             const std::vector<std::string>& members, const glm::dvec3& low,
                             const glm::dvec3& high,
                             std::shared_ptr<const AntennaPattern> pattern,
                             bool preserveAbsolutePower, bool coherent);

}  // namespace pelk
