/*
 * Puts the pattern captured by a study onto the selected source of a target project, which then
 * radiates for the whole captured group. Checks come first: study and target must agree on the
 * selected emitter, on the source state of the group and, for a coherent transfer, on the
 * building. The edits then go into a copy, which replaces the target once validateProject has
 * returned. A failure at any step before that leaves the target as it was.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/project_validation.hpp"
#include "model/antenna_pattern.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {
namespace {

[[noreturn]] void fail(const char* sentence) { throw std::runtime_error(sentence); }

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void transferFeedbackPattern(Project& target, const Project& studyProject,
                             const std::vector<std::string>& members, const glm::dvec3& low,
                             const glm::dvec3& high,
                             std::shared_ptr<const AntennaPattern> pattern,
                             bool preserveAbsolutePower, bool coherent) {
  if (!pattern || members.empty() || members.size() > kMaxCapturedGroupMembers)
    fail("No captured source group");
  const Source& studied = studyProject.selectedEmitter();
  if (target.selectedEmitter().id != studied.id || !contains(members, studied.id))
    fail("Select the original study emitter before applying its pattern");

  HybridRegion region = describeLocalRegion(studyProject, low, high);
  if (coherent) {
    if (target.rfClutter)
      fail("Disable empirical RF clutter before transferring a coherent feedback pattern");
    if (!preserveAbsolutePower) fail("Building feedback transfer must preserve captured absolute power");
    for (const Wall& wall : studyProject.walls)
      if (wall.rfOpaqueScreen && !contains(region.walls, wall.id))
        fail("Exterior RF screen feedback transfer needs a qualified global edge-energy audit; "
             "returning-edge previews are available but transfer is not yet qualified");
    // The fingerprint is stored in the region as well as compared, so the transferred pattern
    // carries the building state it was solved for.
    region.environmentState = feedbackFingerprint(studyProject);
    if (feedbackFingerprint(target) != region.environmentState)
      fail("Building changed since feedback converged: rebuild before transferring its pattern");
  }
  region.sourceMembers = members;
  region.sourceState = sourceStateText(studyProject, members);
  if (sourceStateText(target, members) != region.sourceState)
    fail("Sources changed since the study: rebuild before transferring");

  const HybridRegion* current = target.selectedEmitter().localRegion.get();
  // An earlier transfer has left the other members disabled and the owner with a pattern, which
  // the target checks below would refuse. The region stored on the owner identifies such a repeat
  // by equal source state and equal members; the lists are compared in order, so a reordered group
  // counts as new. The checks on the study's sources run either way.
  const bool repeated = current && current->sourceMembers == members &&
                        current->sourceState == region.sourceState;
  for (const std::string& id : members) {
    const Source& inStudy = studyProject.emitterById(id);
    if (!inStudy.enabled || inStudy.fieldPulseCycles != 0.0f ||
        inStudy.frequency != studied.frequency)
      fail("Coherent capture requires enabled continuous sources at exactly one carrier");
    if (repeated) continue;
    const Source& inTarget = target.emitterById(id);
    if (!inTarget.enabled || inTarget.radiationPattern || inTarget.localRegion)
      fail("Remove existing patterns before transferring this source group");
  }

  Project result = target;
  Source& owner = result.selectedEmitter();
  owner.radiationPattern = pattern;
  owner.localRegion = std::make_shared<const HybridRegion>(std::move(region));
  // A group takes its power from the pattern even when preserveAbsolutePower is false; a single
  // source then keeps its own power and losses. The division turns W into mW: 0.5 W is 500 mW,
  // about 27 dBm. The neutral efficiency, feed loss and port keep the owner's losses from being
  // applied on top.
  if (preserveAbsolutePower || members.size() > 1) {
    owner.power = static_cast<float>(dbmOfMilliwatts(pattern->power / 0.001));
    owner.radiationEfficiency = 1.0f;
    owner.feedLossDb = 0.0f;
    owner.port.enabled = false;
  }
  // The pattern already holds the radiation of these members; left enabled, they would count
  // twice.
  for (const std::string& id : members)
    if (id != studied.id) result.emitterById(id).enabled = false;
  result.polarizedAntennas = true;
  if (coherent) result.coherentPaths = true;
  validateProject(result);
  target = std::move(result);
}

}  // namespace pelk
