#pragma once
#include "model/project.hpp"

namespace pelk {

// The single statement of what a valid project is: the captured source groups, the records' own
// rules (validateProjectRecords), then each emitter's local region against the project. Throws
// std::runtime_error with the first violated rule's sentence (shown to the user after
// translation); the project is not changed.
void validateProject(const Project& project);

}  // namespace pelk
