#pragma once
#include <glm/vec3.hpp>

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

// Enables the owner's other group members again and drops its pattern and region.
void releaseCapturedGroup(Project& project, const std::string& ownerId);

}  // namespace pelk
