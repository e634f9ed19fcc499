/*
 * Chains the project checks by plain calls: an exception from one skips the rest, so their order
 * picks the reported message.
 */
#include "studies/project_validation.hpp"

#include "model/validation.hpp"
#include "studies/building_feedback.hpp"

namespace pelk {

void validateProject(const Project& project) {
  validateCapturedGroups(project);
  validateProjectRecords(project);
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& source = project.emitter(i);
    if (source.localRegion) validateLocalRegion(project, source);
  }
}

}  // namespace pelk
